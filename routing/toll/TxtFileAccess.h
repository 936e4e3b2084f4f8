#pragma once
// Base of the toll library's own files (currencies, modified cost factors, types): knows the
// file's folder and name, opens the file for reading behind its byte order mark, or a
// temporary file "<file>.tmp" for writing, and puts the temporary file in the place of the
// file once a save has succeeded, so an interrupted save never destroys the last good file.
//
// Reading adopts a temporary file left without its file (an interrupted save): it is renamed
// to the file's name and read. Failures are reported into the caller's TollError with the
// location "At CTxtFileAccess::OpenFile. " or "At CTxtFileAccess::Tmp2Original. ":
// -7011 cannot open, -7014 cannot close, -7003 byte order mark, -7007 wrong mode, -7012
// cannot rename. One object belongs to one thread.

#include "platform/base/StdioFile.h"

#include <cstdio>
#include <string>

#include "routing/toll/TollTypes.h"

namespace toll {

class CTxtFileAccess {
public:
    static constexpr int32_t kModeRead = 0;
    static constexpr int32_t kModeWrite = 1;

    CTxtFileAccess(const std::string& folder, const std::string& fileName);
    virtual ~CTxtFileAccess();
    CTxtFileAccess(const CTxtFileAccess&) = delete;
    CTxtFileAccess& operator=(const CTxtFileAccess&) = delete;

    // Mode 0 reads the file ("r"/"rb"), mode 1 writes the temporary file ("w"/"wb").
    bool OpenFile(TollError& status, int32_t mode, bool binary);
    // Flushes and closes the open stream; false when that fails.
    bool CloseFile();
    // Renames the temporary file over the file in one step; a missing file is no error.
    bool Tmp2Original(TollError& status);

    const std::string& FullPath() const noexcept { return m_fullPath; }
    const std::string& TmpPath() const noexcept { return m_tmpPath; }
    std::FILE* Stream() const noexcept { return m_file.get(); }

protected:
    platform::base::StdioFile m_file;
    std::string m_folder;
    std::string m_fileName;
    std::string m_fullPath;
    std::string m_tmpPath;
};

} // namespace toll
