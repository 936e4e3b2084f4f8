#pragma once
// The one owner of a C stdio stream: the stream closes when its owner goes, and a caller that
// must know whether the close wrote everything closes it through CloseStdioFile.

#include <cstdio>
#include <memory>

namespace platform::base {

struct StdioFileCloser {
    void operator()(std::FILE* file) const noexcept;
};

using StdioFile = std::unique_ptr<std::FILE, StdioFileCloser>;

// fopen of a native path; an empty owner when the file cannot be opened (errno tells why).
StdioFile OpenStdioFile(const char* path, const char* mode);

// Closes the stream now; true when the close succeeded (buffered data reached the file).
// An empty owner closes successfully.
bool CloseStdioFile(StdioFile& file) noexcept;

} // namespace platform::base
