#pragma once
// RtgFile: a route file as an RtgStream. The file starts with the version tag "V5" and a line
// feed, then the format version as int32, then the body the stream reads or writes.
//
// Reading: Open reads the whole file; the first line (at most nine characters before the line
// feed) "V1" to "V4" gives the versions 1 to 4, "V5" the int32 that follows, any other line
// the version the caller gives. The stream then reads the body. Writing: Create makes or
// empties the file at once; the body is collected and Close writes tag, version and body.
//
// Failures (RtgException -2005): a file that cannot be opened or created, "Error on opening
// file" at "RtgFile::open"; a write that does not complete, "Error on closing file" at
// "RtgFile::~". A writer given up without Close leaves the empty file behind. One thread.

#include "platform/base/StdioFile.h"
#include "routing/base/RtgStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace rtg {

class RtgFile final : public RtgStream {
public:
    // The route-file code of a file that cannot be opened, read or written.
    static constexpr HRESULT kFileError = -2005;

    static std::unique_ptr<RtgFile> Create(const std::string& path,
                                           int32_t version = kCurrentVersion);
    static std::unique_ptr<RtgFile> Open(const std::string& path, int32_t defaultVersion);

    // A writer: writes the tag, the version and the body, and closes the file.
    void Close();

private:
    RtgFile(platform::base::StdioFile file, int32_t version);
    RtgFile(std::vector<uint8_t> body, int32_t version);

    platform::base::StdioFile m_File;
};

} // namespace rtg
