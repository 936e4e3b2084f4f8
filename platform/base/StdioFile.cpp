#include "platform/base/StdioFile.h"

#include "platform/base/OpenFaults.h"

namespace platform::base {

// The only fopen and fclose of the library: every stream is held by a StdioFile.
void StdioFileCloser::operator()(std::FILE* file) const noexcept {
    std::fclose(file); // NOLINT(cppcoreguidelines-owning-memory): the owner's deleter
}

StdioFile OpenStdioFile(const char* path, const char* mode) {
    if (openfaults::OpenRefused(path, openfaults::OpenKind::File)) {
        return StdioFile();
    }
    return StdioFile(std::fopen(path, mode)); // NOLINT(cppcoreguidelines-owning-memory)
}

bool CloseStdioFile(StdioFile& file) noexcept {
    std::FILE* stream = file.release();
    return stream == nullptr || std::fclose(stream) == 0; // NOLINT(cppcoreguidelines-owning-memory)
}

} // namespace platform::base
