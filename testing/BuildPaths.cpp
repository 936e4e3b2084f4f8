/*
 * Resolves build paths against the running program's folder, which is looked up anew for each
 * relative path; the joining works on the text alone, so the target need not exist.
 */
#include "testing/BuildPaths.h"

#include "platform/fs/FileSystem.h"

#include <filesystem>
#include <stdexcept>

namespace fixtures {

std::string ProgramFolder() {
    const std::string program = platform::fs::ProcessFileName();
    if (program.empty()) {
        throw std::runtime_error("the folder of the running program is unknown (/proc/self/exe)");
    }
    return std::filesystem::path(program).parent_path().string();
}

std::string FromProgramFolder(std::string_view relative) {
    const std::filesystem::path path(relative);
    if (path.is_absolute()) {
        return path.string();
    }
    std::string joined =
        (std::filesystem::path(ProgramFolder()) / path).lexically_normal().string();
    // "bin/.." is the build folder itself, not "build/ci/".
    if (joined.size() > 1 && joined.back() == '/') {
        // For "/b/bin" and "..", normalising leaves "/b/", trimmed here to "/b"; a lone "/" stays.
        joined.pop_back();
    }
    return joined;
}

} // namespace fixtures
