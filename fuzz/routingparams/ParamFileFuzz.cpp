// Random text read as an engine parameter file, with and without the version block in front,
// then written back and read again: nothing may fail beyond the documented codes. Byte 0 picks
// what is written back (one section by its place in the list of sections, or all of them when
// it is 0xFF); the rest is the file's text. The file as it stands is read from disk, the versioned
// text and what was written back from memory.

#include "common/text/WideString.h"
#include "fuzz/FuzzSeeds.h"
#include "routing/engine/params/ParamManager.h"
#include "testing/ScratchFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const ScratchFolder& Folder() {
    static const ScratchFolder folder("paramfuzz", ScratchFolder::kInMemory);
    return folder;
}

const std::vector<std::string>& SectionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        rtg::params::ParamManager().ListSections(list);
        return list;
    }();
    return names;
}

// The text as the file the reader opens, written without a stream and its buffer: one file an
// input.
void WriteFile(const std::string& path, const std::string& text) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(file, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    ::close(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::vector<std::string>& sections = SectionNames();
    // Writing all of them costs as much as a dozen inputs that write one.
    const std::string writeBack =
        data[0] == 0xFF ? std::string() : sections[data[0] % sections.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::string path = Folder().File("params.ini");
    static const WideString widePath = WideString::FromUtf8(path.c_str());
    rtg::params::ParamManager manager;

    WriteFile(path, text);
    int32_t code = manager.ReadFile(widePath, true);
    if (code != 0 && code != rtg::params::paramcode::WrongVersion) {
        __builtin_trap();
    }
    // The text may set a version of its own.
    code = manager.ReadText("[Version]\nVersion = 2.0.0.0\n" + text, true);
    if (code != 0 && code != rtg::params::paramcode::WrongVersion) {
        __builtin_trap();
    }

    // A single section is written without the version block; the reader wants it in front.
    // The first read already takes the file path, so what was written is read from memory.
    std::ostringstream written;
    if (!writeBack.empty()) {
        written << "[Version]\nVersion = 2.0.0.0\n";
    }
    if (manager.WriteSections(written, writeBack) != 0) {
        __builtin_trap();
    }
    code = manager.ReadText(std::move(written).str(), false);
    if (code != 0) {
        __builtin_trap();
    }
    return 0;
}

// Sections as the parameter manager writes its defaults, behind the byte that picks what is
// written back (0xFF: all).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<std::string>& sections = SectionNames();
    std::vector<fuzzseeds::Seed> seeds;
    for (size_t i = 0; i < sections.size() && i < 2; ++i) {
        std::ostringstream written;
        written << "[Version]\nVersion = 2.0.0.0\n";
        rtg::params::ParamManager().WriteSections(written, sections[i]);
        seeds.emplace_back(std::string(1, static_cast<char>(i == 0 ? 0xFF : i)) + written.str());
    }
    fuzzseeds::Write({seeds.front(), seeds.back(), "\x02[Version]\nVersion = 9.9\n[x]\ny = \n"});
    return 0;
}
