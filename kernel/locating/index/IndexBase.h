#pragma once
// What every index of an index database offers its connector, the single-word entry index
// (EntryIndex.h) and the multi-word index (MultiWordIndex.h) alike: files, listing, counting
// and searching a run of records, the search cache, and the connection to the target level
// that turns records into keys and word texts. One thread at a time per object.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/text/Utf8String.h"
#include "kernel/locating/index/IndexDataFile.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/PrimData.h"

namespace indexcount {
// Adds amount (not negative) to a match counter, stopping at the largest int32. A damaged record
// can claim millions of matches and a connector's walk adds the counts of all its runs, so the
// plain sum would overflow; a counter that stops at its largest value still only grows.
inline void AddCapped(int32_t& counter, int64_t amount) {
    const int64_t sum = int64_t{counter} + amount;
    counter = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}
} // namespace indexcount

// Turns an index entry into the key and language of the name it points to. Implemented over an
// address level (LevelConnection.h) and by test doubles.
class IndexConnection {
public:
    virtual ~IndexConnection() = default;
    // The key of name variant languageOffset of target record handleId: its processed text
    // (phonetic when asked), and the name's language. 0 or the read's code.
    virtual int32_t ReadKey(uint32_t handleId, uint8_t languageOffset, bool phonetic,
                            Utf8String& key, uint16_t& language) = 0;
    // The level code every hit carries.
    virtual int32_t LevelId() const = 0;
    // The house-number range of record handleId (house-number levels); -4111 elsewhere.
    virtual int32_t ReadRange(uint32_t /*handleId*/, uint8_t /*flag*/, HNrPrimData& /*range*/) {
        return locerr::FeatureNotSupported;
    }
    // The word text at offset of the level's standard or phonetic names (multi-word indexes);
    // -4111 elsewhere.
    virtual int32_t ReadWord(uint32_t /*offset*/, bool /*phonetic*/, Utf8String& /*text*/) {
        return locerr::FeatureNotSupported;
    }
    // Logs record handleId at level 50 behind the prefix, as the level's records dump.
    virtual void DumpRecord(uint32_t handleId, const char* prefix) = 0;
};

// One index entry as a search sees it.
struct IndexEntry {
    uint32_t HandleId = 0;
    uint8_t LanguageOffset = 0;
    uint16_t Language = IndexHit::kUnknownLanguage;
    FieldMatch Match;
    int32_t Extra = 0;
};

class CIndexBase {
public:
    CIndexBase() = default;
    virtual ~CIndexBase() = default;
    CIndexBase(const CIndexBase&) = delete;
    CIndexBase& operator=(const CIndexBase&) = delete;

    // Folder (ending in a separator) and name, the stem of the index's files.
    void SetLocation(const std::string& directory, const std::string& name) {
        m_directory = directory;
        m_name = name;
    }
    // Replaces the connection (the previous one is destroyed); the number is kept for callers.
    void Attach(int32_t number, std::unique_ptr<IndexConnection> connection) {
        m_nAttachNumber = number;
        m_pConnection = std::move(connection);
    }
    bool IsAttached() const noexcept { return m_pConnection != nullptr; }
    // The connection set by Attach; null before. Owned by the index.
    IndexConnection* Connection() const noexcept { return m_pConnection.get(); }

    virtual int32_t Close() = 0;
    virtual int32_t Create(const VersionHeader& header) = 0;
    virtual int32_t WriteHeader(const VersionHeader& header) = 0;
    // Appends every entry of the records first ... last; 0 (a record past the file ends it).
    virtual int32_t GetEntries(int32_t first, int32_t last, std::vector<IndexEntry>& entries) = 0;
    virtual int32_t Open() = 0;
    virtual int32_t ClearCache() = 0;
    // Adds the exact and prefix matches of the query's text in the run to the two counts, each
    // stopping at the largest int32 (indexcount::AddCapped).
    virtual int32_t Count(const IndexSearchQuery& query, int32_t first, int32_t last,
                          uint16_t language, int32_t& exactCount, int32_t& prefixCount) = 0;
    // Adds the hits of the query in the run to hits.
    virtual int32_t Search(const IndexSearchQuery& query, int32_t first, int32_t last,
                           uint16_t language, IndexHitSet& hits) = 0;
    // Appends a record {record number, flag} to a single-word index file; -4111 elsewhere.
    virtual int32_t AppendEntry(uint32_t /*recordNumber*/, uint8_t /*flag*/,
                                uint32_t& /*position*/) {
        return locerr::FeatureNotSupported;
    }
    // Appends a word record to a multi-word word file, or a posting to its posting file;
    // -4111 elsewhere.
    virtual int32_t AppendWord(uint8_t /*languageOffset*/, uint32_t /*textOffset*/,
                               uint32_t /*firstPosting*/, uint32_t /*lastPosting*/,
                               uint32_t& /*number*/) {
        return locerr::FeatureNotSupported;
    }
    virtual int32_t AppendPosting(int32_t /*handle*/, uint32_t& /*number*/) {
        return locerr::FeatureNotSupported;
    }
    // Marks the ranges of the index's own files in the usage map, and hands their head areas to
    // the collector (for files read from a block container; 0 for plain files); the OR of the
    // files' results.
    virtual int32_t MarkUsage(CPreloadJob& /*usageMap*/) { return 0; }
    virtual int32_t CollectHeaders(SpeedupIndex& /*collector*/) { return 0; }
    // True when the speedup file holds a copy of the head of one of the index's files.
    virtual bool HasSpeedupCopy() const { return false; }
    // The file whose records the runs of the connector's list entries number (the entry
    // file, a multi-word index's word file); null for an index without one.
    virtual const IndexDataFile* RunFile() const { return nullptr; }
    // Records read from the files for searches since construction (tests and benchmarks).
    uint64_t EntryLoads() const noexcept { return m_nEntryLoads; }

protected:
    int32_t m_nAttachNumber = 0;
    std::string m_directory;
    std::string m_name;
    std::unique_ptr<IndexConnection> m_pConnection;
    uint64_t m_nEntryLoads = 0;
};
