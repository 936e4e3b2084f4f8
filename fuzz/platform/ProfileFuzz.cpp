// Reads and edits arbitrary ini bytes through the profile-string functions.

#include "fuzz/FuzzSeeds.h"
#include "platform/fs/TextCodec.h"
#include "platform/profile/ProfileStrings.h"
#include "testing/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// The scratch file of this process, in a folder removed when the fuzzer exits.
const std::string& FilePath() {
    // Built once on the first call and kept for the whole run, so each input reuses the same file
    // name.
    static const ScratchFolder folder("profile-fuzz", ScratchFolder::kInMemory);
    static const std::string path = folder.File("profile.ini");
    return path;
}

} // namespace

// Results are not compared: an input fails only by crashing or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FilePath();
    {
        // Truncation drops what the previous input and its edits left; the inner scope closes the
        // stream, so the bytes are in the file before it is read by name.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::u16string file = platform::fs::Utf8ToUtf16(path);
    char16_t buffer[64];
    // A null section asks for the section names, a null key for the keys of one section.
    GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 64, file.c_str());
    GetPrivateProfileStringW(u"a", nullptr, u"", buffer, 64, file.c_str());
    GetPrivateProfileStringW(u"a", u"b", u"default", buffer, 64, file.c_str());
    // Room for two characters and the terminator, so a longer value such as "default" must be cut.
    GetPrivateProfileStringW(u"A", u"B", u"default", buffer, 3, file.c_str());
    GetPrivateProfileIntW(u"a", u"n", 5, file.c_str());
    WritePrivateProfileStringW(u"a", u"b", u"value", file.c_str());
    // A null value deletes the key, a null key the whole section.
    WritePrivateProfileStringW(u"a", u"c", nullptr, file.c_str());
    WritePrivateProfileStringW(u"z", nullptr, nullptr, file.c_str());
    GetPrivateProfileStringW(u"a", u"b", u"default", buffer, 64, file.c_str());
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "[a]\nb=old value\nc = 12\nn=42\n\n[z]\nkey=1\n",
        "\xEF\xBB\xBF; comment\r\n[A]\r\nB=x\r\n[a]\r\nn=-7\r\n",
        "b=no section\n[a\nn=\n",
    });
    return 0;
}
