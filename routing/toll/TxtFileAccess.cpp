/*
 * Opens a text or binary file for reading behind its byte order mark, or a temporary file beside
 * it for writing. A save takes four steps in this order: OpenFile in write mode, writing to the
 * stream, CloseFile, and Tmp2Original once the close has succeeded. Until the last step the file
 * keeps its old content. Both paths are built in the constructor, and the object holds at most one
 * open stream.
 */
#include "routing/toll/TxtFileAccess.h"

#include <cstdio>

#include "common/ini/TextFileReader.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

namespace toll {

namespace {

constexpr const char* kOpenLocation = "At CTxtFileAccess::OpenFile. ";

// Length of the byte order mark at the start of the file, as the text reader finds it.
bool MarkLength(const std::string& path, int32_t& length) {
    // Opens the file a second time, only to learn the offset; the caller's own stream is not moved
    // and has to be positioned afterwards.
    TextFileReader reader;
    const std::unique_ptr<char16_t[]> wide = Utf8String::FromUtf8(path.c_str()).ToWide();
    if (!reader.Open(WideString(wide.get()))) {
        return false;
    }
    length = reader.GetStartOffset();
    reader.Close();
    return true;
}

} // namespace

CTxtFileAccess::CTxtFileAccess(const std::string& folder, const std::string& fileName)
    : m_folder(folder), m_fileName(fileName) {
    m_fullPath = folder;
    // An empty folder must not get a slash, or the name would point to the root: "" and "a.ini"
    // give "a.ini".
    if (!m_fullPath.empty() && m_fullPath.back() != '/') {
        m_fullPath += '/';
    }
    m_fullPath += fileName;
    m_tmpPath = m_fullPath + ".tmp";
}

CTxtFileAccess::~CTxtFileAccess() {
    // Closes without renaming, so a save given up halfway leaves the file as it was.
    CloseFile();
}

bool CTxtFileAccess::CloseFile() {
    if (m_file == nullptr) {
        return true;
    }
    // The stream is closed even when the flush fails; either failure makes the result false, which
    // tells a saver not to rename.
    const bool flushed = std::fflush(m_file.get()) == 0;
    const bool closed = platform::base::CloseStdioFile(m_file);
    return flushed && closed;
}

bool CTxtFileAccess::OpenFile(TollError& status, int32_t mode, bool binary) {
    // The result is dropped here, so a writer that must know whether its data arrived calls
    // CloseFile itself.
    CloseFile();
    m_tmpPath = m_fullPath + ".tmp";
    if (mode == kModeWrite) {
        m_file = platform::base::OpenStdioFile(m_tmpPath.c_str(), binary ? "wb" : "w");
        if (m_file == nullptr) {
            status.Set(codes::kOpenFailed, kOpenLocation,
                       "Cannot open/create file: \"" + m_tmpPath + "\". ");
            return false;
        }
        return true;
    }
    if (mode != kModeRead) {
        status.Set(codes::kWrongParameter, kOpenLocation, "Wrong file open mode. ");
        return false;
    }
    const char* readMode = binary ? "rb" : "r";
    m_file = platform::base::OpenStdioFile(m_fullPath.c_str(), readMode);
    if (m_file == nullptr) {
        platform::base::StdioFile tmp = platform::base::OpenStdioFile(m_tmpPath.c_str(), readMode);
        if (tmp == nullptr) {
            status.Set(codes::kOpenFailed, kOpenLocation,
                       "Cannot open file: \"" + m_fullPath + "\". ");
            return false;
        }
        // A temporary file without its file is what an interrupted save leaves: adopt it.
        if (!platform::base::CloseStdioFile(tmp)) {
            status.Set(codes::kCloseFailed, kOpenLocation,
                       "Cannot close file: \"" + m_tmpPath + "\". ");
            return false;
        }
        if (!Tmp2Original(status)) {
            // Tmp2Original has already set the code and its own location; this adds the outer one
            // behind it.
            status.AppendLocation(kOpenLocation);
            return false;
        }
        m_file = platform::base::OpenStdioFile(m_fullPath.c_str(), readMode);
        if (m_file == nullptr) {
            status.Set(codes::kOpenFailed, kOpenLocation,
                       "Cannot open file: \"" + m_fullPath + "\". ");
            return false;
        }
    }
    int32_t markLength = 0;
    if (!MarkLength(m_fullPath, markLength) ||
        std::fseek(m_file.get(), markLength, SEEK_SET) != 0) {
        CloseFile();
        status.Set(codes::kBomCheck, kOpenLocation,
                   "Cannot check BOM in file: \"" + m_fullPath + "\". ");
        return false;
    }
    return true;
}

bool CTxtFileAccess::Tmp2Original(TollError& status) {
    // rename() replaces an existing file atomically, so the last good copy stays until the
    // new one is complete.
    if (std::rename(m_tmpPath.c_str(), m_fullPath.c_str()) != 0) {
        status.Set(codes::kRenameFailed, "At CTxtFileAccess::Tmp2Original. ",
                   "Cannot rename file: \"" + m_tmpPath + "\" in \"" + m_fullPath + "\". ");
        return false;
    }
    return true;
}

} // namespace toll
