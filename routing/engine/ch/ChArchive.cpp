/*
 * Supplies the archive head reader with the head of a file on disk and opens streams on single
 * members. AcquireHead fills m_headBuffer and points m_head and m_headEnd at it; ReleaseHead drops
 * these pointers and writes the buffer back for a writable file. The member calls run Parse before
 * they look up a name, and stop at the first error code. Members are read through their own
 * stream, so their position is independent of the head's.
 */
#include "routing/engine/ch/ChArchive.h"

#include <algorithm>

namespace kx {

KxFile::KxFile(std::string path, bool readOnly) : m_path(std::move(path)), m_readOnly(readOnly) {
    const std::ios::openmode mode = readOnly ? std::ios::in | std::ios::binary
                                             : std::ios::in | std::ios::out | std::ios::binary;
    m_file.open(m_path, mode);
}

int32_t KxFile::AcquireHead() noexcept {
    if (m_headRead) {
        return chcode::HeadAlreadyRead;
    }
    if (!m_file.is_open()) {
        return chcode::CannotOpenFile;
    }
    m_headBuffer.fill(0);
    // An earlier failed read leaves error bits set, and seekg would then fail even at offset 0.
    m_file.clear();
    if (!m_file.seekg(0)) {
        return chcode::SeekFailed;
    }
    // A file shorter than kHeadSize fails here, with m_headRead still false so that a later call
    // may try again.
    if (!m_file.read(reinterpret_cast<char*>(m_headBuffer.data()), kHeadSize)) {
        return chcode::UnknownArchiveError;
    }
    m_headRead = true;
    m_head = m_headBuffer.data();
    m_headEnd = m_headBuffer.data() + kHeadSize;
    return 0;
}

int32_t KxFile::ReleaseHead() noexcept {
    if (!m_headRead) {
        return chcode::HeadNotRead;
    }
    // The head counts as released before the write is tried, so a failed write does not block the
    // next AcquireHead.
    m_headRead = false;
    m_head = nullptr;
    m_headEnd = nullptr;
    if (m_readOnly) {
        return 0;
    }
    if (!m_file.is_open()) {
        return chcode::CannotOpenFile;
    }
    m_file.clear();
    if (!m_file.seekp(0)) {
        return chcode::SeekFailed;
    }
    if (!m_file.write(reinterpret_cast<const char*>(m_headBuffer.data()), kHeadSize) ||
        !m_file.flush()) {
        return chcode::UnknownArchiveError;
    }
    return 0;
}

int32_t KxFile::MemberOffset(const char16_t* name, int64_t& offset) {
    const int32_t parsed = Parse();
    if (parsed != 0) {
        return parsed;
    }
    uint16_t index = 0;
    const int32_t found = Find(name, index);
    if (found != 0) {
        return found;
    }
    return GetBegin(index, offset);
}

int32_t KxFile::MemberRange(const char16_t* name, int64_t& begin, int64_t& end) {
    const int32_t parsed = Parse();
    if (parsed != 0) {
        return parsed;
    }
    uint16_t index = 0;
    if (const int32_t found = Find(name, index); found != 0) {
        return found;
    }
    if (const int32_t r = GetBegin(index, begin); r != 0) {
        return r;
    }
    return GetEnd(index, end);
}

std::istream& KxFile::OpenMember(const char16_t* name, int32_t& error) {
    error = Parse();
    if (error != 0) {
        m_member.close();
        return m_member;
    }
    if (m_member.is_open()) {
        m_member.close();
    }
    // close() on a stream that was not open sets failbit, as the error path above can; the new
    // open starts without it.
    m_member.clear();
    m_member.open(m_path, std::ios::in | std::ios::binary);
    if (!m_member.is_open()) {
        error = chcode::CannotOpenFile;
        return m_member;
    }
    uint16_t index = 0;
    int64_t offset = 0;
    error = Find(name, index);
    if (error == 0) {
        error = GetBegin(index, offset);
    }
    if (error != 0) {
        m_member.close();
        return m_member;
    }
    if (!m_member.seekg(static_cast<int32_t>(offset))) {
        error = chcode::SeekFailed;
    }
    return m_member;
}

CResourceException::CResourceException(const std::string& resource, const std::string& sourcePath,
                                       int32_t line) {
    // "a/b/c.cpp" gives folder "a/b" and file "c.cpp"; a bare name leaves the folder empty.
    const size_t cut = sourcePath.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : sourcePath.substr(0, cut);
    const std::string file = cut == std::string::npos ? sourcePath : sourcePath.substr(cut + 1);
    m_message = "Fatal Error:\tCannot access resource '" + resource + "'\n" + "Referenced in:\n" +
                "{\n\tFile:\t\t" + file + "\n\tin folder:\t" + folder + "\n\tat line:\t" +
                std::to_string(line) + "\n}\nResolution:\tMake sure the resource exists.";
}

} // namespace kx
