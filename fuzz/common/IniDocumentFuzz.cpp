// Random bytes as an ini text, parsed from memory and from a file through the line reader.
// Whatever the text, every stored section name is unique (without regard to case) and
// trimmed, and every stored key is unique in its section, trimmed and has a value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "common/ini/IniDocument.h"
#include "common/text/AnsiString.h"
#include "common/text/WideString.h"
#include "fuzz/FuzzSeeds.h"

namespace {

bool IsTrimmed(const AnsiString& text) {
    AnsiString trimmed(text);
    trimmed.Trim();
    return trimmed == text;
}

void Check(const IniDocument& document) {
    const auto& sections = document.GetSections();
    if (sections.empty() || !sections.front().m_name.IsEmpty()) {
        __builtin_trap();
    }
    for (const IniDocument::SectionRecord& section : sections) {
        if (!IsTrimmed(section.m_name) || document.FindSection(section.m_name) != &section) {
            __builtin_trap();
        }
        for (const IniDocument::KeyRecord& key : section.m_keys) {
            if (key.m_key.IsEmpty() || key.m_value.IsEmpty() || !IsTrimmed(key.m_key) ||
                !IsTrimmed(key.m_value) || document.FindKey(key.m_key, section.m_name) != &key) {
                __builtin_trap();
            }
            bool flag = false;
            double real = 0;
            int32_t number = 0;
            document.GetBool(flag, key.m_key, section.m_name, false);
            document.GetDouble(real, key.m_key, section.m_name, 0.0);
            document.GetLong(number, key.m_key, section.m_name, 0);
        }
    }
}

// One in-memory file for the whole run, rewritten for each input.
int MemoryFile() {
    static const int fd = memfd_create("ini", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    IniDocument fromText;
    fromText.LoadText(AnsiString(bytes.c_str()));
    Check(fromText);

    const int fd = MemoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    IniDocument fromFile;
    if (!fromFile.Load(WideString::FromUtf8(path.c_str()))) {
        __builtin_trap();
    }
    Check(fromFile);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "top=1\n[Section]\nName = a value "
        "\nFlag=true\nReal=2.5\nNumber=-12\n\n[section]\nname=again\n",
        "\xEF\xBB\xBF; comment\r\n[ A ]\r\nkey\r\n=no key\r\nk=v=w\r\n[]\r\n[B\r\nx=1",
    });
    return 0;
}
