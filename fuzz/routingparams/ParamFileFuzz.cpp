// Random text read as an engine parameter file, with and without the version block in front,
// then written back and read again: nothing may fail beyond the documented codes.

#include "common/text/WideString.h"
#include "routing/engine/params/ParamManager.h"
#include "testing/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const ScratchFolder& Folder() {
    static const ScratchFolder folder("paramfuzz", ScratchFolder::kInMemory);
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = Folder().File("params.ini");
    const WideString widePath = WideString::FromUtf8(path.c_str());
    rtg::params::ParamManager manager;
    for (const std::string& content : {text, "[Version]\nVersion = 2.0.0.0\n" + text}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        const int32_t code = manager.ReadFile(widePath, true);
        if (code != 0 && code != rtg::params::paramcode::WrongVersion) {
            __builtin_trap();
        }
    }
    std::ostringstream written;
    if (manager.WriteSections(written, std::string()) != 0) {
        __builtin_trap();
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << written.str();
    if (manager.ReadFile(widePath, false) != 0) {
        __builtin_trap();
    }
    return 0;
}
