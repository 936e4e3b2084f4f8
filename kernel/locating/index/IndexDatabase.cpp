/*
 * Finds the index entries below a parent by following three linked files. The parent number
 * selects a connector record, which names a range of list entries; each list entry names a
 * language and a run of records in the entry index, and that index does the matching. SetLocation
 * has to come before Open or CreateFiles, since both build their paths from the stored directory
 * and name. Ranges are checked against the file sizes before they are walked, and a bad one is
 * noted as damage. The house-number variant supplies its own entry index, while the postcode
 * variant repeats the walk with different blank placements.
 */
#include "kernel/locating/index/IndexDatabase.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/ConnectorConsistency.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/LocatingStatistics.h"
#include "kernel/locating/index/MultiWordIndex.h"
#include "platform/base/Utf.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr uint16_t kUnknownLanguage = IndexHit::kUnknownLanguage;

} // namespace

IndexDatabase::IndexDatabase(std::unique_ptr<CIndexBase> entryIndex)
    : m_pEntryIndex(std::move(entryIndex)) {}

// The check works on word structures, so it applies only when the entry index is a MultiWordIndex;
// other kinds get FeatureNotSupported.
int32_t IndexDatabase::CheckConsistency() {
    auto* words = dynamic_cast<MultiWordIndex*>(m_pEntryIndex.get());
    if (words == nullptr) {
        return locerr::FeatureNotSupported;
    }
    return CheckMultiWordConsistency(m_name.c_str(), m_list, *words);
}

IndexDatabase::~IndexDatabase() = default;

// The entry index keeps its own copy of the location for its files, so both have to be set
// together.
void IndexDatabase::SetLocation(const std::string& directory, const std::string& name) {
    m_directory = directory;
    m_name = name;
    m_pEntryIndex->SetLocation(directory, name);
}

// The parent number is itself the connector's record number. A negative parent or a failed read
// gives 0, the same answer as a parent without children, because record 0 is the empty one and
// never a real list entry.
int32_t IndexDatabase::GetFirstListEntry(int32_t parent) {
    // Every search, count and listing of children starts here.
    m_bUsed = true;
    ConnectorRecord record;
    if (parent < 0 || m_connector.Read(static_cast<uint32_t>(parent), record) != 0) {
        return 0;
    }
    return static_cast<int32_t>(record.first);
}

// The connector stores the range as a first entry and the number of further ones: first 20 with
// extraCount 2 means entries 20, 21 and 22, so 22 is returned. With extraCount 0 the range is the
// single entry 20.
int32_t IndexDatabase::GetLastListEntry(int32_t parent) {
    ConnectorRecord record;
    if (parent < 0 || m_connector.Read(static_cast<uint32_t>(parent), record) != 0) {
        return 0;
    }
    return static_cast<int32_t>(record.first + record.extraCount);
}

// Returns 0 and the unknown language when the entry cannot be read, so callers test the number
// before they use the language.
int32_t IndexDatabase::GetFirstIndexEntry(int32_t listEntry, uint16_t& language) {
    ListRecord record;
    if (listEntry < 0 || m_list.Read(static_cast<uint32_t>(listEntry), record) != 0) {
        language = kUnknownLanguage;
        return 0;
    }
    language = record.language;
    return static_cast<int32_t>(record.firstIndex);
}

// The end is inclusive and stored directly, unlike the connector's, which is a count to be added.
int32_t IndexDatabase::GetLastIndexEntry(int32_t listEntry, uint16_t& language) {
    ListRecord record;
    if (listEntry < 0 || m_list.Read(static_cast<uint32_t>(listEntry), record) != 0) {
        language = kUnknownLanguage;
        return 0;
    }
    language = record.language;
    return static_cast<int32_t>(record.lastIndex);
}

// When the index has no open run file there is no size to check against. UINT32_MAX then serves as
// the limit, which every non-negative record number passes.
uint32_t IndexDatabase::RunRecords() const {
    const IndexDataFile* file = m_pEntryIndex->RunFile();
    return file != nullptr && file->IsOpen() ? file->RecordCount() : UINT32_MAX;
}

bool IndexDatabase::ListEntriesInside(int32_t parent, int32_t first, int32_t last) {
    // A list file that is not open reads no entry: the walk finds nothing, as it always did.
    if (!m_list.IsOpen()) {
        return false;
    }
    const uint32_t entries = m_list.RecordCount();
    // The count includes record 0, so with 50 records 49 is the highest valid number and 50 is
    // damage. The cast turns a last that wrapped to a negative value into a very large one, which
    // fails the test as well.
    if (static_cast<uint32_t>(last) < entries) {
        return true;
    }
    // The damage is noted on the connector, since its record holds the wrong numbers; the list
    // file is only named as the one they point past.
    m_connector.NoteDamage("record " + std::to_string(parent) + " names list entries " +
                           std::to_string(first) + " to " + std::to_string(last) + ", " +
                           m_list.Extension() + " holds " + std::to_string(entries) + " records");
    return false;
}

bool IndexDatabase::RunInside(int32_t listEntry, int32_t from, int32_t to, uint32_t runRecords) {
    // Both ends belong to the run, so from == to is a valid run of one record.
    if (from <= to && static_cast<uint32_t>(to) < runRecords) {
        return true;
    }
    const IndexDataFile* file = m_pEntryIndex->RunFile();
    // The list file is blamed here because its entry holds the run's bounds.
    m_list.NoteDamage("entry " + std::to_string(listEntry) + " runs from record " +
                      std::to_string(from) + " to " + std::to_string(to) + " of " +
                      (file != nullptr ? file->Extension() : std::string("the index")) +
                      ", which holds " + std::to_string(runRecords) + " records");
    return false;
}

// Shared by searching and counting, so both see the same runs. Example: parent 7 whose connector
// record has first 20 and extraCount 2 leads to list entries 20 to 22; if entry 20 holds 100 and
// 140, visit gets (100, 140) and that entry's language. It is a template so that each caller's
// lambda is called directly.
template <typename Visit>
void IndexDatabase::WalkChildren(const IndexSearchQuery& query, Visit&& visit) {
    const int32_t first = GetFirstListEntry(query.GetSelector());
    const int32_t last = GetLastListEntry(query.GetSelector());
    // The numbers are tested before ListEntriesInside, so a parent without children ends here
    // quietly and is not noted as damage.
    if (first == 0 || last == 0 || first > last ||
        !ListEntriesInside(query.GetSelector(), first, last)) {
        return;
    }
    const uint32_t runRecords = RunRecords();
    for (int32_t i = first; i <= last; ++i) {
        uint16_t language = kUnknownLanguage;
        const int32_t from = GetFirstIndexEntry(i, language);
        const int32_t to = GetLastIndexEntry(i, language);
        // The zero tests come first because 0 means that there is no run, which is not damage. The
        // language test comes last, so a bad run is noted even if its language is excluded. One
        // skipped entry does not end the walk.
        if (from != 0 && to != 0 && RunInside(i, from, to, runRecords) &&
            !query.IsLanguageExcluded(language)) {
            visit(from, to, language);
        }
    }
}

// Adds to the hits already in the set; a caller that wants only this query's hits has to pass an
// empty one.
int32_t IndexDatabase::SearchChildren(const IndexSearchQuery& query, IndexHitSet& hits) {
    WalkChildren(query, [&](int32_t from, int32_t to, uint16_t language) {
        m_pEntryIndex->Search(query, from, to, language, hits);
    });
    return locerr::NoError;
}

// Both counters restart at 0 on each call and then grow over the runs visited, so a caller summing
// several queries needs separate variables.
int32_t IndexDatabase::CountChildren(const IndexSearchQuery& query, int32_t& hits,
                                     int32_t& candidates) {
    hits = 0;
    candidates = 0;
    WalkChildren(query, [&](int32_t from, int32_t to, uint16_t language) {
        m_pEntryIndex->Count(query, from, to, language, hits, candidates);
    });
    return locerr::NoError;
}

// Takes no query, so runs of every language are listed. An error from the entry index ends the
// listing at once, and entries then keeps what earlier runs added.
int32_t IndexDatabase::ListChildren(int32_t parent, std::vector<IndexEntry>& entries) {
    entries.clear();
    const int32_t first = GetFirstListEntry(parent);
    const int32_t last = GetLastListEntry(parent);
    if (first == 0 || !ListEntriesInside(parent, first, last)) {
        return locerr::NoError;
    }
    const uint32_t runRecords = RunRecords();
    for (int32_t i = first; i <= last; ++i) {
        uint16_t language = kUnknownLanguage;
        const int32_t from = GetFirstIndexEntry(i, language);
        const int32_t to = GetLastIndexEntry(i, language);
        // Unlike the search walk, a run whose last record is 0 is let through: it skips the range
        // check and goes to GetEntries as it stands.
        if (from != 0 && (to == 0 || RunInside(i, from, to, runRecords))) {
            if (const int32_t code = m_pEntryIndex->GetEntries(from, to, entries); code != 0) {
                return code;
            }
        }
    }
    return locerr::NoError;
}

// All three parts must open. A failure returns at once and leaves the parts opened before it as
// they are, until Close, which also copes with connector and list files that were never opened.
int32_t IndexDatabase::Open() {
    if (const int32_t code = m_connector.Open(m_directory + m_name, true); code != 0) {
        return code;
    }
    if (const int32_t code = m_list.Open(m_directory + m_name, true); code != 0) {
        return code;
    }
    return m_pEntryIndex->Open();
}

// The first two calls stand in statements of their own and the results are joined with |, not ||,
// so a failure in one part does not keep the others from being marked.
int32_t IndexDatabase::MarkUsage(CPreloadJob& usageMap) {
    const int32_t connector = m_connector.MarkUsage(usageMap);
    const int32_t list = m_list.MarkUsage(usageMap);
    return connector | list | m_pEntryIndex->MarkUsage(usageMap);
}

int32_t IndexDatabase::Preload(SpeedupIndex& collector) {
    const int32_t connector = m_connector.CollectHeaders(collector);
    const int32_t list = m_list.CollectHeaders(collector);
    return connector | list | m_pEntryIndex->CollectHeaders(collector);
}

bool IndexDatabase::HasSpeedupCopy() const {
    return m_connector.HasSpeedupCopy() || m_list.HasSpeedupCopy() ||
           m_pEntryIndex->HasSpeedupCopy();
}

int32_t IndexDatabase::Close() {
    m_connector.Close();
    m_list.Close();
    m_pEntryIndex->Close();
    return locerr::NoError;
}

void IndexDatabase::DumpHits(const IndexHitSet& hits) {
    CIndexBase& index = *m_pEntryIndex;
    for (const IndexHit& hit : hits) {
        // A hit with handle 0 stands for "any" and has no record to look up, so it is logged here
        // without asking the connection.
        if (hit.HandleId == 0) {
            LogFormat(kChannel, loglevel::Detail,
                      "   result found, HandleId:%d, (ANY-result), Language:%d", 0, hit.Language);
            continue;
        }
        const Utf8String prefix =
            Utf8String::FormatNew("   result found, HandleId:%d, AliasId:%d, ",
                                  static_cast<int32_t>(hit.HandleId), hit.AliasId);
        // The connection writes the rest of the line from its own data; without one, these hits
        // produce no output.
        if (index.Connection() != nullptr) {
            index.Connection()->DumpRecord(hit.HandleId, prefix.CStr());
        }
    }
}

// The codes are OR-ed, so the result is 0 only if every step returned 0. When several steps fail,
// the value can be a mix of their codes, so test it for non-zero and do not compare it with a
// single code.
int32_t IndexDatabase::CreateFiles(const VersionHeader& header) {
    const std::string stem = m_directory + m_name;
    int32_t result = m_connector.Create(stem) | m_connector.WriteVersionHeader(header);
    result |= m_list.Create(stem) | m_list.WriteVersionHeader(header);
    result |= m_pEntryIndex->Create(header);
    if (result != 0) {
        const std::string message = "Couldn't build Index, List or Connector file for " + m_name;
        LogText(kChannel, loglevel::Error, message.c_str());
    }
    return result;
}

// The file must number these records by parent, as the lookups read record n for parent n.
int32_t IndexDatabase::AppendConnector(const ConnectorRecord& record, uint32_t& number) {
    return m_connector.Append(record, number);
}

// The number returned is what a connector record's first has to hold for this entry to be found.
int32_t IndexDatabase::AppendList(const ListRecord& record, uint32_t& number) {
    return m_list.Append(record, number);
}

int32_t IndexDatabase::AppendIndexEntry(uint32_t recordNumber, uint8_t flag, uint32_t& position) {
    return m_pEntryIndex->AppendEntry(recordNumber, flag, position);
}

// Only the name changes; the directory from the last SetLocation stays in use. Ownership of the
// connection passes to the entry index.
void IndexDatabase::Attach(int32_t number, std::unique_ptr<IndexConnection> connection,
                           const std::string& name) {
    m_nAttachNumber = number;
    m_name = name;
    m_pEntryIndex->SetLocation(m_directory, name);
    m_pEntryIndex->Attach(number, std::move(connection));
}

// House numbers -----------------------------------------------------------------------------

HouseNumberEntryIndex::HouseNumberEntryIndex() : EntryIndex(aftHOUSENR, false) {}

int32_t HouseNumberEntryIndex::Close() {
    return m_houseNumbers.Close();
}

int32_t HouseNumberEntryIndex::MarkUsage(CPreloadJob& usageMap) {
    return m_houseNumbers.MarkUsage(usageMap);
}

int32_t HouseNumberEntryIndex::CollectHeaders(SpeedupIndex& collector) {
    return m_houseNumbers.CollectHeaders(collector);
}

bool HouseNumberEntryIndex::HasSpeedupCopy() const {
    return m_houseNumbers.HasSpeedupCopy();
}

int32_t HouseNumberEntryIndex::Create(const VersionHeader& header) {
    return m_houseNumbers.Create(m_directory + m_name) | m_houseNumbers.WriteVersionHeader(header);
}

int32_t HouseNumberEntryIndex::WriteHeader(const VersionHeader& header) {
    return m_houseNumbers.WriteVersionHeader(header);
}

int32_t HouseNumberEntryIndex::Open() {
    return m_houseNumbers.Open(m_directory + m_name, true);
}

// The flag is dropped because the record has room for the 4-byte number only; ReadRecord
// accordingly hands back 0 in its place.
int32_t HouseNumberEntryIndex::AppendEntry(uint32_t recordNumber, uint8_t /*flag*/,
                                           uint32_t& position) {
    std::array<uint8_t, 4> record{};
    locbytes::Put32(record.data(), recordNumber);
    return m_houseNumbers.Append(record, position);
}

int32_t HouseNumberEntryIndex::ReadRecord(int64_t p, IndexRecord& record) {
    // The range is tested before the narrowing cast, which would otherwise turn position
    // 4294967301 into record 5 and return a wrong entry as if it were right.
    if (p < 0 || p > INT32_MAX) {
        return locerr::BadBufferIndex;
    }
    // A 4-byte record leaves the flag byte 0.
    std::array<uint8_t, 4> bytes{};
    const int32_t code = m_houseNumbers.Read(static_cast<uint32_t>(p), bytes);
    if (code == locerr::NoError) {
        record = {bytes[0], bytes[1], bytes[2], bytes[3], 0};
    }
    return code;
}

// Reads every record from first to last in turn and does not halve the range. Each one costs a
// record read and a range lookup through the connection, so the time grows with the length of the
// run.
int32_t HouseNumberEntryIndex::BinarySearch(const Utf8String& text, int32_t first, int32_t last,
                                            uint16_t /*language*/, int32_t searchCode,
                                            IndexHitSet& hits, uint8_t /*overrideFlag*/) {
    if (!m_pConnection) {
        LogText("ZudoradaZev", loglevel::Error, "BinarySearch: Connection not set");
        return locerr::DataLevelNotInitialized;
    }
    CHouseNumberField query;
    query.SetFromText(text);
    // Records past the file cannot be read: the walk ends with the file.
    const int64_t end = std::min<int64_t>(last, int64_t{RecordCount()} - 1);
    for (int64_t i = first; i <= end; ++i) {
        IndexRecord record{};
        HNrPrimData range;
        {
            StatisticsTimer timer(lcActBinarySearchDataAccess);
            ++m_nEntryLoads;
            // A record that cannot be read, or whose range cannot be fetched, is passed over and
            // the rest of the run is still searched. It has been counted as a load by then.
            if (ReadRecord(i, record) != 0) {
                continue;
            }
            if (m_pConnection->ReadRange(IndexRecordHandle(record), record[4], range) != 0) {
                continue;
            }
        }
        FieldMatch match;
        // House numbers compare as numbers: no preprocessing.
        if (query.CompareWithSource(nullptr, range, searchCode, 1, 0, &match) == 0) {
            IndexHit hit;
            // The hit is marked with the unknown language, whatever language the caller's list
            // entry had.
            hit.SetSource(aftHOUSENR, IndexRecordHandle(record), IndexHit::kUnknownLanguage);
            hit.Match = match;
            hits.Insert(hit);
        }
    }
    return locerr::NoError;
}

HouseNumberIndexDatabase::HouseNumberIndexDatabase()
    : IndexDatabase(std::make_unique<HouseNumberEntryIndex>()) {}

// Postcodes ----------------------------------------------------------------------------------

PostcodeIndexDatabase::PostcodeIndexDatabase(std::unique_ptr<CIndexBase> entryIndex)
    : IndexDatabase(std::move(entryIndex)) {}

// The order matters: the text as typed comes first, as the callers stop after it when it matches.
// "12 34" gives "12 34", "1234", "1 234", "12 34" and "123 4".
std::vector<Utf8String> PostcodeIndexDatabase::BlankVariants(const Utf8String& text) {
    std::u16string joined;
    for (const char16_t c : platform::base::Utf8ToUtf16(std::string_view(text.CStr()))) {
        if (c != u' ') {
            joined.push_back(c);
        }
    }
    const auto utf8 = [](const std::u16string& units) {
        return Utf8String::FromUtf8(platform::base::Utf16ToUtf8(units).c_str());
    };
    std::vector<Utf8String> variants;
    variants.push_back(text);
    variants.push_back(utf8(joined));
    // Starts at 1 and stops before the end, so the inserted blank is always between two
    // characters, and a text of one character gets no split.
    for (size_t i = 1; i < joined.size(); ++i) {
        variants.push_back(utf8(joined.substr(0, i) + u" " + joined.substr(i)));
    }
    return variants;
}

// The typed text can occur again among the variants. That adds nothing, as the later ones are
// tried only when the typed text found no hit.
int32_t PostcodeIndexDatabase::SearchChildren(const IndexSearchQuery& query, IndexHitSet& hits) {
    IndexHitSet empty;
    hits.Swap(empty);
    const std::vector<Utf8String> variants = BlankVariants(query.GetText());
    for (size_t i = 0; i < variants.size(); ++i) {
        IndexSearchQuery variant = query;
        variant.SetText(variants[i]);
        // A fresh set per variant lets the test below see what this variant alone found.
        IndexHitSet found;
        // The qualified name runs the plain walk of the base class; without it the method would
        // call itself.
        IndexDatabase::SearchChildren(variant, found);
        for (const IndexHit& hit : found) {
            hits.Insert(hit);
        }
        if (i == 0 && !found.IsEmpty()) {
            break;
        }
    }
    return locerr::NoError;
}

// Follows the same variants and the same stop as SearchChildren, so the two have to be changed
// together.
int32_t PostcodeIndexDatabase::CountChildren(const IndexSearchQuery& query, int32_t& hits,
                                             int32_t& candidates) {
    hits = 0;
    candidates = 0;
    const std::vector<Utf8String> variants = BlankVariants(query.GetText());
    for (size_t i = 0; i < variants.size(); ++i) {
        IndexSearchQuery variant = query;
        variant.SetText(variants[i]);
        // The base method resets its outputs, so each variant counts into its own pair, which is
        // then added to the totals.
        int32_t exact = 0;
        int32_t prefix = 0;
        IndexDatabase::CountChildren(variant, exact, prefix);
        hits += exact;
        candidates += prefix;
        // Candidates count here as well as exact hits: a typed text with 0 hits and 3 candidates
        // already stops the other variants from being tried.
        if (i == 0 && exact + prefix != 0) {
            break;
        }
    }
    return locerr::NoError;
}
