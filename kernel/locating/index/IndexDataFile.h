#pragma once
// The typed address index files: each knows its extension and record layout, creates its file
// with an empty record 0, opens it with the checks of its record size and version header, and
// reads and appends records (IndexRecords.h gives the layouts). The file is directory +
// extension; owners pass the database folder followed by a relation key or a level stem.
//
// Results: 0 or a negative code: the file layer's (BufferedLocFile.h; -4215 without a file,
// -4213 for a record beyond the data, -4210 for an append to a read-only file), -4205 for a
// record size the class does not read, -4219 for a version above 1.1, -4401 at the end of a
// text table held in memory. Failures of Create and of the opens are logged on "ZudoradaZev".
//
// One thread at a time per object.

#include <cstdint>
#include <memory>
#include <string>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/BufferedLocFile.h"
#include "kernel/locating/index/IndexRecords.h"
#include "kernel/locating/index/LocFileFormat.h"
#include "kernel/locating/index/LocatingError.h"

// The six u32 of the 24-byte version header.
struct VersionHeader {
    uint32_t formatMajor = 0;
    uint32_t formatMinor = 0;
    uint32_t formatRevision = 0;
    uint32_t dataMajor = 0;
    uint32_t dataMinor = 0;
    uint32_t dataRevision = 0;

    static VersionHeader Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
};

// The file layer under the typed files, by the name the index side uses.
using LocatingFilePool = BufferedLocFile;

// Open option of text files: read the whole text data into memory.
inline constexpr uint32_t kLoadTextTable = 0x20000;

class IndexDataFile {
public:
    virtual ~IndexDataFile();
    IndexDataFile(const IndexDataFile&) = delete;
    IndexDataFile& operator=(const IndexDataFile&) = delete;

    // Creates directory + extension (1 MiB buffers) and appends the empty record 0; the
    // append's result (-4215 when the file could not be created).
    int32_t Create(const std::string& directory);
    // 0 when no file is open.
    int32_t Flush();
    // 0 when no file is open, else the file layer's close.
    int32_t Close();
    int32_t WriteVersionHeader(const VersionHeader& header);
    int32_t WriteHeaderExtension(const uint8_t* bytes, uint32_t length);
    int32_t ReadHeaderExtension(uint8_t* buffer, uint32_t length);

    const std::string& Extension() const { return m_extension; }
    const VersionHeader& Header() const { return m_header; }
    uint32_t ReadPosition() const { return m_nReadPosition; }
    // The file layer's object; null before Create or an open.
    BufferedLocFile* File() const { return m_pFile.get(); }
    bool IsRecordFile() const { return m_nRecordFile != 0; }
    bool IsOpen() const { return m_pFile && m_pFile->IsOpen(); }
    // The records the file holds, record 0 included (a text file: its bytes); 0 when none is
    // open.
    uint32_t RecordCount() const { return IsOpen() ? m_pFile->GetRecordCount() : 0; }
    // The file layer's preload support (BufferedLocFile.h); 0 and false when no file is open.
    int32_t MarkUsage(CPreloadJob& usageMap) const {
        return m_pFile ? m_pFile->MarkMemberUsage(usageMap) : 0;
    }
    int32_t CollectHeaders(SpeedupIndex& collector) const {
        return m_pFile ? m_pFile->CollectHeaders(collector) : 0;
    }
    bool HasSpeedupCopy() const { return m_pFile && m_pFile->HasSpeedupCopy(); }
    // Notes the file as damaged, "<path>: damaged address index file: <what>", for the search
    // or open under way to fail with (LocFileAccess.h, NoteLocFileDamage). Called where a
    // reader meets a record that the file's own structure rules out; never on a sound file.
    void NoteDamage(const std::string& what) const;

protected:
    IndexDataFile(std::string extension, uint32_t recordSize, bool scrambled);
    // Opens and checks; accepts(recordLength) decides the record size (null: no check).
    int32_t OpenFile(const std::string& directory, bool readOnly, bool direct, uint32_t options,
                     uint32_t bufferSize, bool (*accepts)(uint32_t));

    int32_t m_nRecordFile;
    uint32_t m_nReadPosition = 0;
    std::string m_extension;
    VersionHeader m_header;
    std::unique_ptr<BufferedLocFile> m_pFile;
    uint32_t m_nRecordSize;
    bool m_bScrambled;
};

// A record file of one codec (IndexRecords.h).
template <typename Codec> class RecordFile : public IndexDataFile {
public:
    using Record = typename Codec::Record;

    explicit RecordFile(std::string extension)
        : IndexDataFile(std::move(extension), Codec::kSize, false) {}

    // OpenChecked(directory, readOnly, false, 0).
    int32_t Open(const std::string& directory, bool readOnly) {
        return OpenChecked(directory, readOnly, false, 0);
    }
    // direct: a plain file with 1 MiB buffers, else 1024-byte buffers.
    int32_t OpenChecked(const std::string& directory, bool readOnly, bool direct,
                        uint32_t options) {
        return OpenFile(directory, readOnly, direct, options,
                        direct ? locfile::kLargeBuffer : locfile::kSmallBuffer, &Codec::Accepts);
    }
    // Reads record n; the read position becomes n + 1 also on failure.
    virtual int32_t Read(uint32_t n, Record& record) {
        m_nReadPosition = n + 1;
        if (!m_pFile) {
            return locerr::FileNotOpen;
        }
        const uint32_t size = m_pFile->RecordLength();
        if (!Codec::Accepts(size)) {
            return locerr::RecordSize;
        }
        uint8_t bytes[Codec::kMaxSize];
        const int32_t result = m_pFile->ReadRecord(bytes, n);
        if (result == locerr::NoError) {
            Codec::Unpack(bytes, size, record);
        }
        return result;
    }
    int32_t ReadFirst(Record& record) {
        m_nReadPosition = 1;
        return Read(1, record);
    }
    int32_t ReadNext(Record& record) { return Read(m_nReadPosition, record); }
    // Appends in the size the file was made with; the new record's number.
    virtual int32_t Append(const Record& record, uint32_t& number) {
        if (!m_pFile) {
            return locerr::FileNotOpen;
        }
        if (m_pFile->RecordLength() != Codec::kSize) {
            return locerr::RecordSize;
        }
        uint8_t bytes[Codec::kMaxSize] = {};
        Codec::Pack(record, bytes);
        return m_pFile->AppendRecord(bytes, number);
    }
};

using IndexFile = RecordFile<BytesCodec<5>>;
// The house-number index's ".idx" of 4-byte records.
using HouseNumberIndexFile = RecordFile<BytesCodec<4>>;
using ConnectorFile = RecordFile<ConnectorCodec>;
using ListFile = RecordFile<ListCodec>;
using WordFile = RecordFile<WordCodec>;
using PostingFile = RecordFile<PostingCodec>;
using LanguageFile = RecordFile<LanguageCodec>;

// Text files: NUL-terminated texts addressed by byte offset, scrambled on disk.
class StringFile : public IndexDataFile {
public:
    explicit StringFile(std::string extension = ".nam");
    ~StringFile() override;

    // 1024-byte buffers; direct and options go to the file layer; kLoadTextTable reads the
    // whole text data into memory (the result of that read).
    int32_t Open(const std::string& directory, bool readOnly, bool direct, uint32_t options);
    // The text at the offset; the read position moves behind its terminator.
    int32_t Read(uint32_t offset, Utf8String& text);
    int32_t ReadFirst(Utf8String& text) { return Read(1, text); }
    int32_t ReadNext(Utf8String& text) { return Read(m_nReadPosition, text); }
    int32_t Append(const Utf8String& text, uint32_t& offset);
    bool HasTextTable() const { return !m_table.empty(); }

private:
    std::string m_table;
};

using LocatingFile = IndexDataFile;
using NameFile = StringFile;
