// Arbitrary text through the child process's argument splitter: no argument is empty or holds
// a blank, the arguments are the text's non-blank runs in order, and joining them with one
// blank and splitting again gives them back.

#include "fuzz/FuzzSeeds.h"
#include "platform/ipc/ChildProcess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = platform::ipc::SplitArgumentText(text);
    std::string nonBlank;
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            nonBlank += c;
        }
    }
    std::string joined;
    std::string concatenated;
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument.find_first_of(" \t") != std::string::npos) {
            std::abort();
        }
        joined += argument + " ";
        concatenated += argument;
    }
    if (concatenated != nonBlank || platform::ipc::SplitArgumentText(joined) != arguments) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({"  --map maps/de\t-v  /tmp/a.log ", "one", "\t\t"});
    return 0;
}
