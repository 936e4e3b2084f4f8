/*
 * Wraps one BufferedLocFile per object and adds the parts its typed files share: the leading empty
 * record, the checks at open and the version header. Create or OpenFile sets m_pFile and Close
 * drops it, so the other methods test that pointer first. OpenFile runs its checks in a fixed
 * order (file layer, record size, header present, format version, data version) and stops at the
 * first that fails. StringFile adds NUL-terminated texts, served from m_table when that is filled
 * and from the file otherwise. Reads leave m_nReadPosition at the next item, which is what
 * ReadNext continues from.
 */
#include "kernel/locating/index/IndexDataFile.h"

#include <cstring>
#include <string>

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocFileAccess.h"

namespace {
constexpr const char* kChannel = "ZudoradaZev";
} // namespace

// Needs 24 readable bytes: the six fields lie 4 bytes apart, so dataMajor starts at offset 12 and
// dataRevision ends the block at byte 23.
VersionHeader VersionHeader::Decode(const uint8_t* bytes) {
    VersionHeader h;
    h.formatMajor = locbytes::U32(bytes);
    h.formatMinor = locbytes::U32(bytes + 4);
    h.formatRevision = locbytes::U32(bytes + 8);
    h.dataMajor = locbytes::U32(bytes + 12);
    h.dataMinor = locbytes::U32(bytes + 16);
    h.dataRevision = locbytes::U32(bytes + 20);
    return h;
}

// Must use the same offsets as Decode, or a header written here would read back with its fields
// swapped.
void VersionHeader::Encode(uint8_t* bytes) const {
    locbytes::Put32(bytes, formatMajor);
    locbytes::Put32(bytes + 4, formatMinor);
    locbytes::Put32(bytes + 8, formatRevision);
    locbytes::Put32(bytes + 12, dataMajor);
    locbytes::Put32(bytes + 16, dataMinor);
    locbytes::Put32(bytes + 20, dataRevision);
}

// A record size of 1 marks a text file, addressed by byte; a larger size marks a record file,
// addressed by record number. StringFile passes 1 and gets m_nRecordFile 0, while IndexFile passes
// 5 and gets 1.
IndexDataFile::IndexDataFile(std::string extension, uint32_t recordSize, bool scrambled)
    : m_nRecordFile(recordSize > 1 ? 1 : 0), m_extension(std::move(extension)),
      m_nRecordSize(recordSize), m_bScrambled(scrambled) {}

IndexDataFile::~IndexDataFile() {
    Close();
}

// A failed creation is logged but does not return here. The append that follows then supplies the
// result, so a caller sees one code for both steps.
int32_t IndexDataFile::Create(const std::string& directory) {
    LogFormat(kChannel, loglevel::Detail, "Creating file %s%s", directory.c_str(),
              m_extension.c_str());
    m_pFile.reset();
    m_pFile = std::make_unique<BufferedLocFile>();
    if (m_pFile->Create(directory + m_extension, m_bScrambled, m_nRecordSize,
                        locfile::kLargeBuffer) != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "Error creating file: %s%s", directory.c_str(),
                  m_extension.c_str());
    }
    // The buffer holds at least one byte, so data() points at real storage whatever the record
    // size.
    const std::vector<uint8_t> zeros(m_nRecordSize == 0 ? 1 : m_nRecordSize, 0);
    uint32_t number = 0;
    // Taking up number 0 lets 0 mean "none" wherever one file refers to a record of another. In a
    // text file the empty string is a lone terminator at offset 0, so the first real text starts
    // at offset 1, where ReadFirst looks.
    const int32_t result = m_nRecordFile != 0 ? m_pFile->AppendRecord(zeros.data(), number)
                                              : m_pFile->AppendString(Utf8String(), number);
    if (result != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "Error writing to file: %s%s", directory.c_str(),
                  m_extension.c_str());
    }
    return result;
}

int32_t IndexDataFile::OpenFile(const std::string& directory, bool readOnly, bool direct,
                                uint32_t options, uint32_t bufferSize, bool (*accepts)(uint32_t)) {
    // The previous file object is destroyed before the new one is constructed, so reopening never
    // holds both.
    m_pFile.reset();
    m_pFile = std::make_unique<BufferedLocFile>();
    const std::string path = directory + m_extension;
    int32_t result = m_pFile->Open(path, bufferSize, readOnly, direct, options);
    // The record length is asked for only after a successful open. Text files pass null, as they
    // have no record size to check.
    if (result == locerr::NoError && accepts != nullptr && !accepts(m_pFile->RecordLength())) {
        // The file is there and holds together, but not in this class's records.
        NoteLocFileDamage(path, "damaged address index file: record length " +
                                    std::to_string(m_pFile->RecordLength()) +
                                    " where this file has records of " +
                                    std::to_string(m_nRecordSize) + " bytes");
        // Replacing the result sends this case through the common error exit below, which logs it
        // like any other failed open.
        result = locerr::RecordSize;
    }
    if (result != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "Error opening file: %s%s", directory.c_str(),
                  m_extension.c_str());
        return result;
    }
    uint8_t bytes[locfile::kHeaderSize];
    result = m_pFile->ReadHeader(bytes);
    if (result != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "Missing header for file: %s%s", directory.c_str(),
                  m_extension.c_str());
        NoteLocFileDamage(path, "damaged address index file: no version header");
        return result;
    }
    // The header is stored before the version checks, so Header() shows the version found even
    // when the file is refused.
    m_header = VersionHeader::Decode(bytes);
    // A file of a version this software does not read is refused by name, as a damaged one
    // is: the searches would otherwise go on without it as if the map had no such data.
    auto refuseVersion = [&](const char* what, uint32_t major, uint32_t minor) {
        NoteLocFileDamage(path, std::string("address index file refused: ") + what + " version " +
                                    std::to_string(major) + "." + std::to_string(minor) +
                                    ", this software reads up to " +
                                    std::to_string(locfile::kSoftwareMajor) + "." +
                                    std::to_string(locfile::kSoftwareMinor));
        return locerr::IncompatibleFormat;
    };
    if (!locfile::IsSupportedVersion(m_header.formatMajor, m_header.formatMinor)) {
        LogFormat(kChannel, loglevel::Error, "Incompatible format for file: %s%s",
                  directory.c_str(), m_extension.c_str());
        return refuseVersion("format", m_header.formatMajor, m_header.formatMinor);
    }
    if (!locfile::IsSupportedVersion(m_header.dataMajor, m_header.dataMinor)) {
        LogFormat(kChannel, loglevel::Error, "Incompatible data for file: %s%s", directory.c_str(),
                  m_extension.c_str());
        LogFormat(kChannel, loglevel::Error, "  Data: %d.%d  Software: %d.%d",
                  static_cast<int>(m_header.dataMajor), static_cast<int>(m_header.dataMinor),
                  static_cast<int>(locfile::kSoftwareMajor),
                  static_cast<int>(locfile::kSoftwareMinor));
        return refuseVersion("data", m_header.dataMajor, m_header.dataMinor);
    }
    return locerr::NoError;
}

// Without a file object there is no path to report, so the extension alone has to name the file.
void IndexDataFile::NoteDamage(const std::string& what) const {
    NoteLocFileDamage(m_pFile ? m_pFile->Path() : m_extension,
                      "damaged address index file: " + what);
}

int32_t IndexDataFile::Flush() {
    return m_pFile ? m_pFile->Flush() : locerr::NoError;
}

// Dropping the object makes a second Close, such as the destructor's, return at once with NoError.
int32_t IndexDataFile::Close() {
    if (!m_pFile) {
        return locerr::NoError;
    }
    const int32_t result = m_pFile->Close();
    m_pFile.reset();
    return result;
}

// Only the file changes: m_header keeps what the last open decoded, so Header() does not reflect
// the header written here.
int32_t IndexDataFile::WriteVersionHeader(const VersionHeader& header) {
    if (!m_pFile) {
        return locerr::FileNotOpen;
    }
    uint8_t bytes[locfile::kHeaderSize];
    header.Encode(bytes);
    return m_pFile->WriteHeader(bytes);
}

int32_t IndexDataFile::WriteHeaderExtension(const uint8_t* bytes, uint32_t length) {
    return m_pFile ? m_pFile->WriteHeaderExtension(bytes, length) : locerr::FileNotOpen;
}

int32_t IndexDataFile::ReadHeaderExtension(uint8_t* buffer, uint32_t length) {
    return m_pFile ? m_pFile->ReadHeaderExtension(buffer, length) : locerr::FileNotOpen;
}

StringFile::StringFile(std::string extension) : IndexDataFile(std::move(extension), 1, true) {}

StringFile::~StringFile() = default;

int32_t StringFile::Open(const std::string& directory, bool readOnly, bool direct,
                         uint32_t options) {
    // Cleared before anything can fail, because Read prefers the table to the file and would
    // otherwise answer from the texts of an earlier open.
    m_table.clear();
    int32_t result = OpenFile(directory, readOnly, direct, options, locfile::kSmallBuffer, nullptr);
    if (result != locerr::NoError || (options & kLoadTextTable) == 0) {
        return result;
    }
    const uint32_t size = m_pFile->DataLength();
    LogFormat(kChannel, loglevel::Detail, "### Building memory string table of size %ld... ###",
              static_cast<long>(size));
    std::string table(size, '\0');
    result = size == 0
                 ? locerr::NoError
                 : m_pFile->ReadBytes(reinterpret_cast<uint8_t*>(table.data()), 0, 0, 0, size);
    // The table is taken over only when the whole read succeeded. After a failure m_table stays
    // empty, so Read never sees a half-filled one.
    if (result == locerr::NoError) {
        m_table = std::move(table);
    }
    return result;
}

// Example with a table of 7 bytes, NUL "ab" NUL "cd" NUL: Read(1) gives "ab", finds the terminator
// at 3 and sets the position to 4; the next read gives "cd" and sets 7; the one after that finds 7
// >= 7 and returns EndOfRecords.
int32_t StringFile::Read(uint32_t offset, Utf8String& text) {
    m_nReadPosition = offset;
    if (!m_table.empty()) {
        text.Clear();
        if (offset >= m_table.size()) {
            return locerr::EndOfRecords;
        }
        // Finds the end of a stored name; nothing is copied here.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        const void* nul = std::memchr(m_table.data() + offset, 0, m_table.size() - offset);
        if (nul == nullptr) {
            // An unterminated tail yields no text, and moving the position to the end makes the
            // following ReadNext report the end too.
            m_nReadPosition = static_cast<uint32_t>(m_table.size());
            return locerr::EndOfRecords;
        }
        const char* begin = m_table.data() + offset;
        text.Assign(begin, static_cast<const char*>(nul));
        m_nReadPosition = static_cast<uint32_t>(static_cast<const char*>(nul) - m_table.data()) + 1;
        return locerr::NoError;
    }
    if (!m_pFile) {
        return locerr::FileNotOpen;
    }
    // Starts as the offset so that the position has a defined value even if the file layer leaves
    // it untouched.
    uint32_t next = offset;
    const int32_t result = m_pFile->ReadString(text, offset, next);
    m_nReadPosition = next;
    return result;
}

int32_t StringFile::Append(const Utf8String& text, uint32_t& offset) {
    if (!m_pFile) {
        return locerr::FileNotOpen;
    }
    return m_pFile->AppendString(text, offset);
}
