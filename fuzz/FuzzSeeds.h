#pragma once
// The seed inputs of a fuzz target. With CARTAVION_FUZZ_SEEDS naming a folder, a target's start
// (LLVMFuzzerInitialize) writes its seeds into it, one file each, and then runs as it would
// without; scripts/fuzz-smoke replays them before it fuzzes. Without it, nothing is written.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) {
//       fuzzseeds::Write({"a text", "bytes \x00\x01 with a zero", fixtures::SomeFileBytes()});
//       return 0;
//   }
//
// Seeds are small (a few hundred bytes), and none is empty (libFuzzer leaves empty files out;
// it runs the empty input by itself). An input that once made the target fail belongs here too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzzseeds {

// One seed's bytes: a string literal (embedded zero bytes included), a string or a byte vector.
struct Seed {
    std::string bytes;

    template <size_t N> Seed(const char (&text)[N]) : bytes(text, N - 1) {}
    Seed(std::string text) : bytes(std::move(text)) {}
    Seed(const std::vector<uint8_t>& data) : bytes(data.begin(), data.end()) {}
};

// UTF-16 text as byte pairs, low byte first, for the targets that read their input so.
inline std::string Utf16(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The folder CARTAVION_FUZZ_SEEDS names, or empty when it names none.
inline std::string Folder() {
    const char* folder = std::getenv("CARTAVION_FUZZ_SEEDS");
    return folder != nullptr ? std::string(folder) : std::string();
}

// The path of the seed file `name`, for writers that write files themselves; empty without a
// seed folder.
inline std::string Path(const std::string& name) {
    const std::string folder = Folder();
    return folder.empty() ? folder : folder + "/" + name;
}

// Writes the seeds as seed-01, seed-02, ... of the seed folder, when there is one.
inline void Write(std::initializer_list<Seed> seeds) {
    const std::string folder = Folder();
    if (folder.empty()) {
        return;
    }
    int index = 0;
    for (const Seed& seed : seeds) {
        char name[16];
        std::snprintf(name, sizeof name, "seed-%02d", ++index);
        std::ofstream(folder + "/" + name, std::ios::binary)
            .write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    }
}

} // namespace fuzzseeds
