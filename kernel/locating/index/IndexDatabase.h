#pragma once
// One index database of the address index: the connector file ".con" (for each parent record
// its first list entry and the count of further ones), the list file ".lst" (for each list
// entry a language and a run of index entries) and the entry index over ".idx". A search or
// count of a parent's children walks its list entries, skips those whose run starts or ends
// at 0 and those whose language the query's filter excludes, and lets the entry index search
// each run. The house-number instance checks a number against every range of a run; the
// postcode instance retries a query without blanks and with one blank at every position.
//
// Files are directory + name + extension; ".con" and ".lst" are written in 4 and 8 bytes and
// read in both sizes. Unreadable connector records give an empty walk, unreadable list entries
// language 57 and 0. A parent's list entries past the list file, and a list entry whose run
// lies past the entry file or ends before it begins, are left out of the walk and noted as
// damage of the file that names them (IndexDataFile::NoteDamage), which fails the search.
// Searching before Attach: the entry index's -4402 (see EntryIndex.h). CreateFiles keeps going
// after a failed step and logs the name once. The entry index and the files are owned; one
// thread at a time per object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/locating/index/EntryIndex.h"
#include "kernel/locating/index/IndexDataFile.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"

class IndexDatabase {
public:
    explicit IndexDatabase(std::unique_ptr<CIndexBase> entryIndex);
    virtual ~IndexDatabase();
    IndexDatabase(const IndexDatabase&) = delete;
    IndexDatabase& operator=(const IndexDatabase&) = delete;

    // directory ends in a separator; name is the relation key, the stem of the three files.
    void SetLocation(const std::string& directory, const std::string& name);
    const std::string& Name() const noexcept { return m_name; }

    // Hits of the children of the query's selector, added to hits; always 0.
    virtual int32_t SearchChildren(const IndexSearchQuery& query, IndexHitSet& hits);
    // Exact and prefix counts over the children; both start at 0; always 0 (the entry index's
    // exceptions pass through).
    virtual int32_t CountChildren(const IndexSearchQuery& query, int32_t& hits,
                                  int32_t& candidates);
    // Every index entry of the parent's runs; 0 or the first failing listing's code.
    int32_t ListChildren(int32_t parent, std::vector<IndexEntry>& entries);
    // Opens ".con", ".lst" and ".idx" for reading: 0 or the first failing file's code. The
    // later files are then left closed (the database leaves the whole group out) and the code
    // stays one the caller can read: the OR of two negative codes would name neither failure.
    int32_t Open();
    int32_t Close();
    // True once a search, count or listing has read the connector since construction.
    bool WasUsed() const noexcept { return m_bUsed; }
    // Marks the ranges of the three files in the usage map, and hands their head areas to the
    // collector (files read from a block container; plain files give nothing); the OR of the
    // files' results, so that a failure of the connector or list file is not hidden behind the
    // entry index's success.
    int32_t MarkUsage(CPreloadJob& usageMap);
    int32_t Preload(SpeedupIndex& collector);
    // True when the speedup file holds a copy of the head of one of the three files.
    bool HasSpeedupCopy() const;
    // Logs each hit at level 50 (an ANY hit by its language, others by their record).
    void DumpHits(const IndexHitSet& hits);
    // Creates the three files with the header; the OR of every step's result.
    int32_t CreateFiles(const VersionHeader& header);
    int32_t AppendConnector(const ConnectorRecord& record, uint32_t& number);
    int32_t AppendList(const ListRecord& record, uint32_t& number);
    int32_t AppendIndexEntry(uint32_t recordNumber, uint8_t flag, uint32_t& position);
    // Appends a word record {text offset, first and last posting, language offset} to a
    // multi-word index; -4111 for a single-word one.
    int32_t AppendWordRecord(uint32_t textOffset, uint32_t firstPosting, uint32_t lastPosting,
                             uint8_t languageOffset, uint32_t& number) {
        return m_pEntryIndex->AppendWord(languageOffset, textOffset, firstPosting, lastPosting,
                                         number);
    }
    int32_t AppendPosting(int32_t handle, uint32_t& number) {
        return m_pEntryIndex->AppendPosting(handle, number);
    }
    // First index entry of list entry n and its language; 0 and 57 when unreadable.
    int32_t GetFirstIndexEntry(int32_t listEntry, uint16_t& language);
    // Last index entry of list entry n and its language; 0 and 57 when unreadable.
    int32_t GetLastIndexEntry(int32_t listEntry, uint16_t& language);
    // First list entry of a parent; 0 when unreadable.
    int32_t GetFirstListEntry(int32_t parent);
    // First list entry + the count of further ones; 0 when unreadable.
    int32_t GetLastListEntry(int32_t parent);
    // Stores the number and name and hands the entry index its new connection (the previous
    // one is destroyed).
    void Attach(int32_t number, std::unique_ptr<IndexConnection> connection,
                const std::string& name);
    int32_t ClearEntryIndexCache() { return m_pEntryIndex->ClearCache(); }
    CIndexBase& GetEntryIndex() noexcept { return *m_pEntryIndex; }

    // The names the connector side uses.
    int32_t SearchTargets(const IndexSearchQuery& query, IndexHitSet& hits) {
        return SearchChildren(query, hits);
    }
    int32_t CountTargets(const IndexSearchQuery& query, int32_t& exact, int32_t& prefix) {
        return CountChildren(query, exact, prefix);
    }
    int32_t FirstListEntry(int32_t parent) { return GetFirstListEntry(parent); }
    int32_t LastListEntry(int32_t parent) { return GetLastListEntry(parent); }
    int32_t ReadListEntry(int32_t n, uint16_t& language) { return GetFirstIndexEntry(n, language); }
    int32_t ReadListEntryEnd(int32_t n, uint16_t& language) {
        return GetLastIndexEntry(n, language);
    }
    int32_t Build(const VersionHeader& header) { return CreateFiles(header); }
    int32_t CollectTargets(int32_t parent, std::vector<IndexEntry>& entries) {
        return ListChildren(parent, entries);
    }
    int32_t ClearIndexCache() { return ClearEntryIndexCache(); }
    void Bind(int32_t number, std::unique_ptr<IndexConnection> connection,
              const std::string& name) {
        Attach(number, std::move(connection), name);
    }
    void LogResults(const IndexHitSet& hits) { DumpHits(hits); }
    // The consistency check of a multi-word connector (ConnectorConsistency.h): 0, or -4219
    // when a posting leads to a record of another language than its list entry's. A
    // diagnostic that neither opening nor searching runs; -4111 on a single-word connector.
    int32_t CheckConsistency();

protected:
    // Calls visit(from, to, language) for every list entry of the parent that passes the
    // checks of a search.
    template <typename Visit> void WalkChildren(const IndexSearchQuery& query, Visit&& visit);
    // Whether the parent's list entries first ... last lie inside the list file, and the run
    // from ... to of list entry n inside the entry index's file; a run or list entries outside
    // are noted as damage of the file that names them (IndexDataFile::NoteDamage).
    bool ListEntriesInside(int32_t parent, int32_t first, int32_t last);
    bool RunInside(int32_t listEntry, int32_t from, int32_t to, uint32_t runRecords);
    uint32_t RunRecords() const;

    ConnectorFile m_connector{".con"};
    ListFile m_list{".lst"};
    int32_t m_nAttachNumber = 0;
    std::string m_directory;
    std::string m_name;
    std::unique_ptr<CIndexBase> m_pEntryIndex;
    bool m_bUsed = false;
};

using Connector = IndexDatabase;

// The entry index of house-number ranges (4-byte records): a query's number is compared with
// the range of every entry of the run, without the cache.
class HouseNumberEntryIndex : public EntryIndex {
public:
    HouseNumberEntryIndex();
    int32_t Close() override;
    int32_t Create(const VersionHeader& header) override;
    int32_t WriteHeader(const VersionHeader& header) override;
    int32_t Open() override;
    int32_t AppendEntry(uint32_t recordNumber, uint8_t flag, uint32_t& position) override;
    int32_t MarkUsage(CPreloadJob& usageMap) override;
    int32_t CollectHeaders(SpeedupIndex& collector) override;
    bool HasSpeedupCopy() const override;
    const IndexDataFile* RunFile() const override { return &m_houseNumbers; }
    // Every entry whose range the comparison with the given method accepts (0) becomes a hit
    // with FieldType 64, Language 57 and the record number as HandleId; 0 or -4402.
    int32_t BinarySearch(const Utf8String& text, int32_t first, int32_t last, uint16_t language,
                         int32_t searchCode, IndexHitSet& hits, uint8_t overrideFlag) override;

protected:
    int32_t ReadRecord(int64_t p, IndexRecord& record) override;
    uint32_t RecordCount() const override { return m_houseNumbers.RecordCount(); }

private:
    HouseNumberIndexFile m_houseNumbers{".idx"};
};

// The index database of house-number ranges.
class HouseNumberIndexDatabase : public IndexDatabase {
public:
    HouseNumberIndexDatabase();
};

// The postcode index database: a query that finds nothing as typed is retried without blanks
// and with one blank at every position.
class PostcodeIndexDatabase : public IndexDatabase {
public:
    explicit PostcodeIndexDatabase(std::unique_ptr<CIndexBase> entryIndex);
    int32_t SearchChildren(const IndexSearchQuery& query, IndexHitSet& hits) override;
    int32_t CountChildren(const IndexSearchQuery& query, int32_t& hits,
                          int32_t& candidates) override;

    // [text, text without blanks, then that text with one blank after 1 ... n-1 characters].
    static std::vector<Utf8String> BlankVariants(const Utf8String& text);
};
