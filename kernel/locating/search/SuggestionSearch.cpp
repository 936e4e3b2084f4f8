/*
 * Turns partly typed text into a list of suggestions, either "postcode town" or "postcode town,
 * street". Search answers short inputs from a cache and hands the rest to Compute, which splits
 * the text at a comma, lets FindTowns collect candidates from each open database and, if a street
 * part follows, asks AddStreets for streets inside the exactly matched towns. When no street comes
 * out, the ranked towns are the answer. The cache holds only while the open databases and the
 * maximum stay the same.
 */
#include "kernel/locating/search/SuggestionSearch.h"

#include <algorithm>
#include <set>

#include "common/log/LogClient.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/Dictionaries.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"
#include "kernel/locating/index/Preprocessor.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr const char* kPostcodeIndex = "Region.Postcode.SN";
constexpr const char* kTownIndex = "Region.Town.SN";
constexpr const char* kStreetIndex = "Region.Street.SN";
// The towns and postcodes are searched under this selector; the binary search mode.
constexpr int32_t kTownSelector = 1;
constexpr int32_t kBinaryMode = 1;
// A town hit in this language gives it to every hit of the same town.
constexpr uint16_t kPreferredLanguage = 52;
constexpr int16_t kStreetLanguage = 48;
// Inputs shorter than this are preprocessed and cached.
constexpr size_t kCachedBelow = 4;

// Building a std::string from a null pointer is undefined, so a null text becomes an empty one.
// Comparisons in this code go through these bytes, which makes the sort orders plain byte orders.
std::string Bytes(const Utf8String& text) {
    return text.CStr() == nullptr ? std::string() : std::string(text.CStr());
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

Utf8String Text(const std::string& bytes) {
    return Utf8String::FromUtf8(bytes.c_str());
}

} // namespace

Utf8String CSuggestionSearch::TownCandidate::DisplayText() const {
    // Trimming removes the joining blank when the postcode or the name is empty.
    return Text(Trimmed(Bytes(Postcode) + " " + Bytes(TownName)));
}

CSuggestionSearch::CSuggestionSearch(CAddressDatabaseList* databases, CPreprocessor* preprocessor)
    : m_databases(databases), m_preprocessor(preprocessor) {}

void CSuggestionSearch::SetMaxResults(int32_t maximum) {
    // Cached answers were cut to the old maximum, so they cannot serve a new one.
    if (maximum != m_maxResults) {
        m_cache.clear();
    }
    m_maxResults = maximum;
}

void CSuggestionSearch::Search(const Utf8String& input, std::vector<Utf8String>& out) {
    // The length counts UTF-8 bytes, not characters: two letters of two bytes each already bypass
    // the cache. Such input goes on as typed, since FindTowns and AddStreets preprocess their own
    // part.
    if (Bytes(input).size() >= kCachedBelow) {
        Compute(input, out);
        return;
    }
    // A list handle is never given twice, so other handles mean other databases.
    m_openDatabases.clear();
    if (m_databases != nullptr) {
        m_databases->GetDatabaseHandles(m_openDatabases);
    }
    // Must come before the lookup, or answers from databases that are closed by now could be
    // returned.
    if (m_openDatabases != m_cachedDatabases) {
        m_cache.clear();
        m_cachedDatabases.swap(m_openDatabases);
    }
    Utf8String key = input;
    if (m_preprocessor != nullptr) {
        m_preprocessor->Preprocess(key);
    }
    // The key is the preprocessed text, so spellings that preprocess to the same text share one
    // answer.
    const auto cached = m_cache.find(Bytes(key));
    if (cached != m_cache.end()) {
        out = cached->second;
        return;
    }
    Compute(key, out);
    // Empty answers are stored as well, so an input without a match is not searched again.
    m_cache[Bytes(key)] = out;
}

void CSuggestionSearch::WarmUp() {
    if (m_warmedUp) {
        return;
    }
    m_warmedUp = true;
    LogFormat(kChannel, loglevel::Detail, "Warmup suggestion search.");
    std::vector<Utf8String> answer;
    // Runs every single letter and digit and every pair within one group: 26 + 676 + 10 + 100 =
    // 812 searches. The answers are dropped; what counts is the cache that Search fills. A mixed
    // pair such as "a1" is not covered.
    for (const auto& [first, last] : {std::pair('a', 'z'), std::pair('0', '9')}) {
        for (char c = first; c <= last; ++c) {
            Search(Text(std::string(1, c)), answer);
            for (char d = first; d <= last; ++d) {
                Search(Text(std::string{c, d}), answer);
            }
        }
    }
    LogFormat(kChannel, loglevel::Detail, "Warmup up suggestion search done");
}

// Lower type first, then higher attribute, then postcode and name as text, so postcode "10115"
// comes before "9000".
bool CSuggestionSearch::Before(const TownCandidate& a, const TownCandidate& b) {
    if (a.TownType != b.TownType) {
        return a.TownType < b.TownType;
    }
    if (a.TownAttribute != b.TownAttribute) {
        return a.TownAttribute > b.TownAttribute;
    }
    if (Bytes(a.Postcode) != Bytes(b.Postcode)) {
        return Bytes(a.Postcode) < Bytes(b.Postcode);
    }
    return Bytes(a.TownName) < Bytes(b.TownName);
}

void CSuggestionSearch::Compute(const Utf8String& text, std::vector<Utf8String>& out) {
    out.clear();
    std::vector<std::string> parts;
    const std::string bytes = Bytes(text);
    for (size_t start = 0;;) {
        const size_t comma = bytes.find(',', start);
        // At the last part comma is npos, and substr cuts the oversized length at the end of the
        // text. Empty input gives one empty part.
        parts.push_back(bytes.substr(start, comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // More than one comma gives an empty answer.
    if (parts.size() > 2) {
        return;
    }
    std::vector<TownCandidate> candidates;
    FindTowns(Text(Trimmed(parts[0])), candidates);
    if (parts.size() == 2) {
        const Utf8String street = Text(Trimmed(parts[1]));
        for (const TownCandidate& candidate : candidates) {
            // Streets are looked up only in towns with the exact flag, in the order FindTowns gave
            // them, and the loop ends once AddStreets reports a full list.
            if (candidate.Exact != 0 && AddStreets(candidate, street, out)) {
                break;
            }
        }
    }
    // Street suggestions are never mixed with towns. Without any street the code goes on to
    // suggest the towns, even for input with a comma.
    if (!out.empty()) {
        return;
    }
    std::sort(candidates.begin(), candidates.end(), Before);
    // Duplicates are recognised by their displayed text, so equal texts must become neighbours.
    // The sort is stable to keep the ranking from the sort before it, so unique leaves the
    // best-ranked candidate of each text; the sort after it then restores the ranking.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TownCandidate& a, const TownCandidate& b) {
                         return Bytes(a.DisplayText()) < Bytes(b.DisplayText());
                     });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const TownCandidate& a, const TownCandidate& b) {
                                     return Bytes(a.DisplayText()) == Bytes(b.DisplayText());
                                 }),
                     candidates.end());
    std::sort(candidates.begin(), candidates.end(), Before);
    for (const TownCandidate& candidate : candidates) {
        // Testing before adding makes a maximum of 0 or less give an empty list.
        if (static_cast<int32_t>(out.size()) >= m_maxResults) {
            break;
        }
        out.push_back(candidate.DisplayText());
    }
}

std::vector<std::pair<Utf8String, Utf8String>>
CSuggestionSearch::SplitTownInput(const Utf8String& text) {
    std::vector<std::pair<Utf8String, Utf8String>> readings;
    const std::string bytes = Bytes(text);
    // Each pair is a reading as postcode and town. Since either may come first and a name may hold
    // blanks, each blank gives two readings: "Bad Ems 56130" has two blanks and gives six in all,
    // among them "56130" with "Bad Ems".
    for (size_t i = bytes.find(' '); i != std::string::npos; i = bytes.find(' ', i + 1)) {
        const Utf8String before = Text(bytes.substr(0, i));
        const Utf8String after = Text(bytes.substr(i + 1));
        readings.emplace_back(before, after);
        readings.emplace_back(after, before);
    }
    // The whole text is also tried as a postcode alone and as a town alone.
    readings.emplace_back(text, Utf8String());
    readings.emplace_back(Utf8String(), text);
    return readings;
}

void CSuggestionSearch::FindTowns(const Utf8String& input, std::vector<TownCandidate>& out) {
    out.clear();
    if (m_databases == nullptr) {
        return;
    }
    Utf8String text = input;
    if (m_preprocessor != nullptr) {
        m_preprocessor->Preprocess(text);
    }
    const auto readings = SplitTownInput(text);
    for (size_t at = m_databases->EntriesBegin(); at < m_databases->EntriesEnd(); ++at) {
        CAddressDatabase& database = m_databases->EntryDatabase(at);
        for (const auto& [postcode, town] : readings) {
            std::vector<SuggestionHit> hits;
            // With one half empty the other is searched alone, and its hits are taken as they
            // come.
            if (town.IsEmpty() || postcode.IsEmpty()) {
                SearchIndex(town.IsEmpty() ? kPostcodeIndex : kTownIndex,
                            town.IsEmpty() ? postcode : town, database, hits);
            } else {
                std::vector<SuggestionHit> postcodes;
                SearchIndex(kPostcodeIndex, postcode, database, postcodes);
                // Without a postcode hit this reading cannot match, so the town search is spared.
                if (postcodes.empty()) {
                    continue;
                }
                std::vector<SuggestionHit> towns;
                SearchIndex(kTownIndex, town, database, towns);
                std::set<uint32_t> named;
                for (const SuggestionHit& hit : towns) {
                    named.insert(hit.HandleId);
                }
                // A pair counts only if the postcode's linked town is among the towns found by
                // name. The postcode's hit is the one kept, so the candidate has its handle,
                // language and exact flag.
                for (const SuggestionHit& hit : postcodes) {
                    const int32_t linked = database.Town().GetLinkedIndex(hit.HandleId);
                    if (linked > 0 && named.count(static_cast<uint32_t>(linked)) != 0) {
                        hits.push_back(hit);
                    }
                }
            }
            // Several readings may yield the same town; Compute removes the repeats by their
            // displayed text.
            for (const SuggestionHit& hit : hits) {
                TownCandidate candidate;
                if (MakeCandidate(hit, candidate)) {
                    out.push_back(candidate);
                }
            }
        }
        // Done once per database after all its readings, so that the readings can still share what
        // the caches hold.
        if (DictionaryDb* dictionaries = database.Preprocessor().GetDictionaryDb();
            dictionaries != nullptr) {
            dictionaries->ClearCaches();
        }
        database.ClearIndexCaches();
        database.ReleaseDataCaches();
    }
}

void CSuggestionSearch::SearchIndex(const char* relation, const Utf8String& text,
                                    CAddressDatabase& database, std::vector<SuggestionHit>& out) {
    out.clear();
    // A database without this index simply adds no hits.
    IndexDatabase* index = database.FindIndex(relation);
    if (index == nullptr) {
        return;
    }
    IndexHitSet hits;
    index->SearchChildren(IndexSearchQuery(text, kTownSelector, kBinaryMode, 0, 0), hits);
    for (const IndexHit& hit : hits) {
        out.push_back({&database, hit.HandleId, hit.Language, hit.Match.Exact});
    }
    const auto byHandle = [](const SuggestionHit& a, const SuggestionHit& b) {
        return a.HandleId < b.HandleId;
    };
    // Sorting by handle gathers the hits of one town, which both the language step and unique
    // need.
    std::stable_sort(out.begin(), out.end(), byHandle);
    // Must run before the duplicates go, because unique keeps the first hit of a handle whatever
    // its language. With handle 7 found in languages 48 and 52, both hits are set to 52 and the
    // one that stays names the town in 52.
    if (std::string(relation) == kTownIndex) {
        for (auto run = out.begin(); run != out.end();) {
            const auto end = std::upper_bound(run, out.end(), *run, byHandle);
            if (std::any_of(run, end, [](const SuggestionHit& h) {
                    return h.Language == kPreferredLanguage;
                })) {
                std::for_each(run, end, [](SuggestionHit& h) { h.Language = kPreferredLanguage; });
            }
            run = end;
        }
    }
    out.erase(std::unique(out.begin(), out.end(),
                          [](const SuggestionHit& a, const SuggestionHit& b) {
                              return a.HandleId == b.HandleId;
                          }),
              out.end());
}

// On false the candidate may be partly filled, so the caller must drop it.
bool CSuggestionSearch::MakeCandidate(const SuggestionHit& hit, TownCandidate& candidate) {
    PrimaryDataResult<TownLevel>* record = nullptr;
    if (hit.Database->Town().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
        return false;
    }
    CityRecordCursor& cursor = record->PositionCursor();
    int32_t found = 0;
    // A record whose map object cannot be read gives no candidate.
    if (cursor.GetName(hit.Language, candidate.TownName, found) != 0) {
        return false;
    }
    cursor.GetPostcode(candidate.Postcode);
    cursor.GetType(candidate.TownType);
    cursor.GetAttribute(candidate.TownAttribute);
    candidate.Database = hit.Database;
    candidate.HandleId = hit.HandleId;
    candidate.Exact = hit.Exact;
    return true;
}

bool CSuggestionSearch::AddStreets(const TownCandidate& candidate, const Utf8String& street,
                                   std::vector<Utf8String>& out) {
    CAddressDatabase& database = *candidate.Database;
    // The town's extra value is the selector for the street index, and so ties the search to this
    // town.
    const int32_t selector = database.Town().GetExtraValue(candidate.HandleId);
    Utf8String text = street;
    if (m_preprocessor != nullptr) {
        m_preprocessor->Preprocess(text);
    }
    IndexDatabase* index = database.FindIndex(kStreetIndex);
    if (index != nullptr) {
        IndexHitSet hits;
        index->SearchChildren(IndexSearchQuery(text, selector, kBinaryMode, 0, 0), hits);
        int32_t taken = 0;
        for (const IndexHit& hit : hits) {
            // Counts hits, not streets added: a hit whose record cannot be read uses up a place
            // too.
            if (taken++ >= m_maxResults) {
                break;
            }
            PrimaryDataResult<StreetLevel>* record = nullptr;
            if (database.Street().GetRecord(hit.HandleId, 0, record) != 0 || record == nullptr) {
                continue;
            }
            Utf8String name;
            int32_t found = 0;
            record->PositionCursor().GetName(kStreetLanguage, name, &found);
            out.push_back(Text(Bytes(candidate.DisplayText()) + ", " + Bytes(name)));
        }
    }
    // out also holds the streets of earlier towns, so the whole list is sorted and cleared of
    // repeats before it is counted. With a maximum of 5, three streets from the first town return
    // false; four new ones from the next make seven, which are cut to the first five in byte
    // order.
    if (out.size() > 1) {
        std::sort(out.begin(), out.end(),
                  [](const Utf8String& a, const Utf8String& b) { return Bytes(a) < Bytes(b); });
        out.erase(std::unique(out.begin(), out.end(),
                              [](const Utf8String& a, const Utf8String& b) {
                                  return Bytes(a) == Bytes(b);
                              }),
                  out.end());
    }
    if (static_cast<int32_t>(out.size()) < m_maxResults) {
        return false;
    }
    // A negative maximum would turn into a huge size in the cast, hence the lower bound of 0.
    out.resize(static_cast<size_t>(std::max(m_maxResults, 0)));
    return true;
}
