/*
 * Answers one address request and hands the rows out through a cursor. The constructors store the
 * request and derive a house number; Reset calls Execute, which takes the rows from the extended
 * postcode files or, under the engine lock, lets Run set up the engine, send the fields, search
 * and convert the results. The rows live in m_results and m_preferred, and m_order points into one
 * of them, so neither vector may change once m_order is filled. After a success m_ready makes
 * later calls of Reset a plain rewind. Cancel reaches the searching thread through m_cancelled and
 * m_busy.
 */
#include "kernel/geoquery/LocatingEngineSearch.h"

#include "common/coord/TransformFailure.h"
#include "common/os/ScopedLocale.h"
#include "common/text/Utf8String.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/geoquery/ExtendedPostcodeLookup.h"
#include "kernel/geoquery/LeafPredicates.h"
#include "kernel/geoquery/LocatingResultConversion.h"
#include "kernel/geoquery/SearchProfiles.h"
#include "kernel/geoquery/StreetAddress.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultFields.h"
#include "kernel/locating/search/ResultSet.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"

#include <exception>
#include <map>

namespace geoquery {

namespace {

// The searching thread's number and text rules of the search; other threads keep theirs.
constexpr const char* kSearchLocale = "de_DE.UTF-8";
constexpr int32_t kTimeoutOccurred = -4150;
constexpr int32_t kResultListFull = -4601;
constexpr uint16_t kBulgaria = 59;

// The values 0 to 5 double as indexes into the target table in ReadSearchInfo, so the two must
// change together.
enum ERequestKind : int32_t {
    rkCountry = 0,
    rkPostcode = 1,
    rkTown = 2,
    rkTownPart = 3,
    rkStreet = 4,
    rkHouseNumber = 5,
    rkFlags = 8,
    rkCountryCodeType = 10,
};

// A null BSTR stands for empty text. The explicit length keeps zero units inside the text.
std::u16string TextOf(const ExtBSTR& text) {
    const BSTR units = text.Get();
    return units != nullptr ? std::u16string(units, static_cast<size_t>(text.Length()))
                            : std::u16string();
}

Utf8String Utf8(const std::u16string& text) {
    return Utf8String::FromUtf8(platform::base::Utf16ToUtf8(text).c_str());
}

// One engine result read by key. The engine hands out one current result at a time and
// refills it with every GetResult, so each result keeps its own copy of the values.
class FieldSetResult final : public LocatingEngineResult {
public:
    explicit FieldSetResult(const CResultFieldSet& fields) {
        // The field list is fetched once, by the first result constructed, and reused by later
        // ones.
        static const std::vector<std::pair<int32_t, Utf8String>> schema =
            ResultFieldTypes().ListFields();
        for (const auto& [type, name] : schema) {
            if (type == ptLONG) {
                int32_t value = 0;
                // A field that cannot be read is left out of the map instead of being stored as 0.
                // The getters then report it as InvalidParameter, which makes ConvertResult fail
                // for a field it needs.
                if (fields.GetLong(name, value) == 0) {
                    m_longs.emplace(name.CStr(), value);
                }
            } else if (type == ptSTRING) {
                Utf8String text;
                if (fields.GetString(name, text) == 0) {
                    m_texts.emplace(name.CStr(), text.CStr() != nullptr ? text.CStr() : "");
                }
            }
        }
    }
    // On a missing key the caller's value stays untouched, so callers preset it; GetString clears
    // its output instead.
    int32_t GetLong(const char* key, int32_t& value) const override {
        const auto found = m_longs.find(key);
        if (found == m_longs.end()) {
            return locerr::InvalidParameter;
        }
        value = found->second;
        return 0;
    }
    int32_t GetString(const char* key, std::string& value) const override {
        const auto found = m_texts.find(key);
        if (found == m_texts.end()) {
            value.clear();
            return locerr::InvalidParameter;
        }
        value = found->second;
        return 0;
    }

private:
    std::map<std::string, int32_t, std::less<>> m_longs;
    std::map<std::string, std::string, std::less<>> m_texts;
};

// The kernel's transform object; null with what failed in failure.
ComPtr<ITransform> MakeTransform(std::u16string& failure) {
    ComPtr<ITransform> transform;
    if (FAILED(coord::CreateTransform(IID_ITransform, transform.PutVoid(), &failure))) {
        return nullptr;
    }
    return transform;
}

} // namespace

// The engine lock is taken first, with no time limit, and the node's own lock afterwards, just for
// setting the mark. In the opposite order a Cancel from another thread would block for as long as
// this node waits for the engine.
EngineBusyGuard::EngineBusyGuard(CSyncMutex* engineLock, bool& busy, std::mutex& own)
    : m_busy(busy), m_own(own) {
    if (engineLock != nullptr) {
        m_engineLock.emplace(*engineLock);
        m_engineLock->Lock(INFINITE);
    }
    const std::lock_guard<std::mutex> lock(m_own);
    m_busy = true;
}

EngineBusyGuard::~EngineBusyGuard() {
    {
        // The mark is cleared while the engine lock is still held. Otherwise another user of the
        // engine could start a search and a late Cancel of this node would stop that one.
        const std::lock_guard<std::mutex> lock(m_own);
        m_busy = false;
    }
    if (m_engineLock) {
        m_engineLock->Unlock();
    }
}

CLocatingEngineSearch::CLocatingEngineSearch(ILocatingEngine* engine, CSyncMutex* engineLock,
                                             int32_t timeoutSeconds,
                                             const std::vector<ExtBSTR>* files, VARIANT& searchInfo,
                                             int32_t baseProfile, int32_t maxResults)
    : GeoPredicate(epkAddressSearch), m_engine(engine), m_engineLock(engineLock),
      m_timeoutSeconds(timeoutSeconds), m_maxResults(maxResults), m_baseProfile(baseProfile),
      m_postcodeIndexFiles(files) {
    // The rows must be read before DeriveHouseNumber, which looks at the street and house number
    // they supply.
    ReadSearchInfo(searchInfo);
    DeriveHouseNumber();
}

// The postcode is taken as given, without the prefix split of the searchInfo rows. m_baseProfile
// keeps its default 0, so Run does a full search here and not a suggestion search.
CLocatingEngineSearch::CLocatingEngineSearch(ILocatingEngine* engine, CSyncMutex* engineLock,
                                             const NativeRequest& request, int32_t timeoutSeconds,
                                             const std::vector<ExtBSTR>* files, int32_t maxResults)
    : GeoPredicate(epkAddressSearch), m_engine(engine), m_engineLock(engineLock),
      m_timeoutSeconds(timeoutSeconds), m_maxResults(maxResults), m_postcodeIndexFiles(files),
      m_country(request.country), m_postcode(request.postcode), m_town(request.town),
      m_townPart(request.townPart), m_street(request.street), m_houseNumber(request.houseNumber),
      m_countryCodeType(request.countryCodeType), m_profilePath(request.profilePath) {
    DeriveHouseNumber();
}

void CLocatingEngineSearch::ReadSearchInfo(VARIANT& searchInfo) {
    VariantArray rows(searchInfo);
    // Without data or without a value column the request fields keep their defaults.
    if (!rows.HasData() || rows.Columns() < 2) {
        return;
    }
    const int32_t column = rows.ColumnLowerBound();
    int32_t kind = rkCountry;
    bool havePostcode = false;
    std::u16string postcode;
    // Array bounds need not start at 0, so rows and columns are counted from the reported lower
    // bounds.
    for (int32_t i = rows.RowLowerBound(); i < rows.RowLowerBound() + rows.Rows(); ++i) {
        rows.GetLong(kind, i, column);
        ExtBSTR text;
        switch (kind) {
        case rkCountry:
        case rkPostcode:
        case rkTown:
        case rkTownPart:
        case rkStreet:
        case rkHouseNumber: {
            if (rows.GetString(text, i, column + 1) != S_OK) {
                break;
            }
            // The table is indexed by kind. The postcode goes to a local string because splitting
            // it needs the country and the code type, which may stand in later rows.
            std::u16string* targets[] = {&m_country,  &postcode, &m_town,
                                         &m_townPart, &m_street, &m_houseNumber};
            *targets[kind] = TextOf(text);
            havePostcode = havePostcode || kind == rkPostcode;
            break;
        }
        case rkFlags: {
            uint32_t flags = 0;
            if (rows.GetULong(flags, i, column + 1) == S_OK) {
                m_flags = static_cast<int32_t>(flags);
            }
            break;
        }
        case rkCountryCodeType: {
            int32_t type = 0;
            if (SUCCEEDED(rows.GetLong(type, i, column + 1))) {
                m_countryCodeType = type == 1 || type == 2 ? type : 0;
            }
            break;
        }
        default:
            break;
        }
    }
    // All rows are read by now, so the split sees the final country and code type whatever the row
    // order was.
    if (havePostcode) {
        TakeCombinedPostcode(postcode);
    }
}

void CLocatingEngineSearch::TakeCombinedPostcode(const std::u16string& text) {
    if (text.empty() || m_country == u"GB") {
        m_postcode = text;
        return;
    }
    CAddressInput input(m_countryCodeType);
    input.Build({TextCondition{text, "COMBINEDPOSTCODE", tokIdentifier, addressoption::WholeText}},
                m_countryCodeType);
    // Country and region parts add up to one code, which CountryText turns into text of the
    // requested code type.
    const int32_t code = input.m_country + input.m_region;
    const std::u16string country = CountryText(code, m_countryCodeType);
    // No country was recognised, so the whole text counts as the postcode.
    if (country.empty()) {
        m_postcode = text;
        return;
    }
    // A country given by the request wins over the prefix, but the prefix is dropped either way: a
    // text read as country D and postcode 12345 leaves 12345 in m_postcode even if the request
    // names another country.
    if (m_country.empty()) {
        m_country = country;
    }
    m_postcode = input.m_postcode;
}

void CLocatingEngineSearch::DeriveHouseNumber() {
    if (!m_houseNumber.empty()) {
        return;
    }
    int32_t position = hnpNone;
    // The null argument means the shortened street is not asked for, so m_street stays whole. The
    // derived number is not sent to the engine; ReduceResults uses it when the request has no
    // house number of its own.
    SplitStreetAndHouseNumber(m_street, nullptr, &m_derivedHouseNumber, &position);
}

void CLocatingEngineSearch::Reset() {
    // A search that failed runs again at the next rewind; when that run succeeds its rows are
    // handed out.
    m_exhausted = !Execute();
    m_cursor = 0;
}

bool CLocatingEngineSearch::FetchNext(GeoRecord& record) {
    // Before the first Reset m_order is empty, so a fetch without a rewind yields no row.
    if (m_exhausted || m_cursor >= m_order.size()) {
        return false;
    }
    CLocatingResultRecord* row = m_order[m_cursor++];
    if (row->m_street.View().empty()) {
        // The mark is written into the stored row and is therefore still there after a rewind.
        row->m_street.Set(u"@");
    }
    // Only a record of the row type receives the values. The test against row avoids copying a row
    // onto itself.
    if (auto* target = dynamic_cast<CLocatingResultRecord*>(&record);
        target != nullptr && target != row) {
        *target = *row;
    }
    return true;
}

void CLocatingEngineSearch::Cancel() {
    // The flag is set before the lock is taken, so a cancel that arrives while the node is not yet
    // busy is still seen by the checks in Execute, Run and ConvertResult.
    m_cancelled = true;
    const std::lock_guard<std::mutex> lock(m_lock);
    // m_busy is true only while this node holds the engine, so StopSearch is not sent during
    // another node's turn. The own lock keeps the mark from changing during the call.
    if (m_busy && m_engine != nullptr) {
        m_engine->StopSearch();
    }
}

bool CLocatingEngineSearch::Execute() {
    if (m_ready) {
        return true;
    }
    // A run again after one that failed starts from nothing: neither that run's failure text
    // nor the exact matches it kept before it failed belong to this one (the postcode lookup
    // below empties the other results).
    m_failure.clear();
    m_preferred.clear();
    try {
        const ScopedLocale locale(kSearchLocale);
        std::vector<std::string> files;
        if (m_postcodeIndexFiles != nullptr) {
            for (const ExtBSTR& path : *m_postcodeIndexFiles) {
                files.push_back(platform::base::Utf16ToUtf8(TextOf(path)));
            }
        }
        // A hit here answers the request without the engine and without waiting for its lock.
        if (ExtendedPostcodeLookup(m_results, m_postcodeIndexFiles != nullptr ? &files : nullptr,
                                   m_postcode, m_street, m_houseNumber)) {
            m_order.clear();
            for (CLocatingResultRecord& row : m_results) {
                m_order.push_back(&row);
            }
            m_ready = true;
            return true;
        }
        if (m_cancelled || m_engine == nullptr) {
            return false;
        }
        const EngineBusyGuard busy(m_engineLock, m_busy, m_lock);
        return Run();
    } catch (const std::exception&) {
        // m_ready is set after the rows are in order, so an exception before that point counts as
        // a failed run.
        return m_ready;
    }
}

bool CLocatingEngineSearch::Run() {
    ILocatingEngine& engine = *m_engine;
    CInputAddressSet* input = nullptr;
    if (engine.GetInputAddress(input) != 0 || input == nullptr) {
        return false;
    }
    const bool suggestions = m_baseProfile == kSuggestionProfile;
    if (suggestions) {
        // A suggestion search sends just the town text, as one address line; the other request
        // fields, the profile and the flags play no part.
        input->SetString(Utf8String("Address"), Utf8(m_town));
        engine.SearchSuggestions();
    } else {
        if (m_cancelled) {
            return false;
        }
        // A profile file replaces the built-in setup entirely: time-out, flags and result limit
        // are then not passed on.
        const int32_t profile =
            !m_profilePath.empty()
                ? LoadSearchProfileFile(engine, m_profilePath)
                : ConfigureSearchProfile(engine, m_timeoutSeconds,
                                         (m_flags & kSearchFlagBestMatch) != 0, m_flags,
                                         m_countryCodeType, m_maxResults);
        // The last cancel check before the search sits behind the setup steps, so a cancel during
        // them does not start a search.
        if (profile != 0 || SendFields() != 0 || m_cancelled) {
            return false;
        }
        int32_t count = 0;
        const int32_t status = engine.Search(count);
        if ((status != 0 && status != kTimeoutOccurred && status != kResultListFull) ||
            m_cancelled) {
            return false;
        }
    }
    CResultSet* results = nullptr;
    if (engine.GetResultSet(results) != 0 || results == nullptr) {
        return false;
    }
    int32_t length = 0;
    results->GetResultCount(length);
    std::vector<FieldSetResult> held;
    // A negative count would turn into a huge size when cast, hence the lower limit of 0.
    held.reserve(static_cast<size_t>(std::max(length, 0)));
    for (int32_t i = 0; i < length; ++i) {
        const CResultFieldSet* fields = nullptr;
        if (results->GetResult(static_cast<uint32_t>(i), fields) != 0 || fields == nullptr) {
            return false;
        }
        // The copy has to be made before the next GetResult, which refills the same field set.
        held.emplace_back(*fields);
    }
    std::vector<const LocatingEngineResult*> list;
    list.reserve(held.size());
    for (const FieldSetResult& result : held) {
        // The addresses are taken after held is complete, so no later growth can move the results
        // they point to.
        list.push_back(&result);
    }
    int32_t status = 0;
    if (suggestions) {
        status = CollectSuggestions(list, m_results);
    } else {
        ResultCollection collection;
        collection.cancelled = &m_cancelled;
        // Without the transform no result can be placed on the map: the search fails and says
        // so, rather than hand out the engine's geographic values as map units.
        std::u16string created;
        const ComPtr<ITransform> transform = MakeTransform(created);
        if (!transform) {
            m_failure = u"the results cannot be placed on the map: " + created;
            return false;
        }
        collection.transform = transform.Get();
        collection.failure = &m_failure;
        collection.countryCodeType = m_countryCodeType;
        collection.flags = m_flags;
        collection.houseNumber = m_houseNumber;
        collection.derivedHouseNumber = m_derivedHouseNumber;
        // SendFields has filled m_sent, so exact matches are judged against the normalised values
        // the engine received, not the raw request.
        collection.sent = m_sent;
        // With a profile file the results are taken over one to one; the merging, house number and
        // best-match rules apply only to the built-in profile.
        status = m_profilePath.empty() ? ReduceResults(collection, list, m_results, m_preferred)
                                       : CollectAll(collection, list, m_results);
    }
    if (status != 0) {
        return false;
    }
    // Exact matches, if there are any, replace the full list and are not merely sorted to its
    // front.
    std::vector<CLocatingResultRecord>& shown = m_preferred.empty() ? m_results : m_preferred;
    m_order.clear();
    for (CLocatingResultRecord& row : shown) {
        m_order.push_back(&row);
    }
    m_ready = true;
    return true;
}

int32_t CLocatingEngineSearch::SendFields() {
    CInputAddressSet* input = nullptr;
    if (m_engine->GetInputAddress(input) != 0 || input == nullptr) {
        return -1;
    }
    // One code carries both country and region. State is sent only when the region part is not 0.
    const uint16_t code = CountryCodeOfText(m_country, m_countryCodeType);
    const uint16_t country = CountryOfCode(code);
    m_sent.country = CountryText(country, m_countryCodeType);
    const uint8_t region = RegionOfCode(code);
    m_sent.state = region != 0 ? RegionText(country, region, 1) : std::u16string();
    // Only this exact spelling is replaced, and only without a profile file.
    m_sent.town = country == kBulgaria && m_town == u"SOFIJA" && m_profilePath.empty()
                      ? std::u16string(u"SOFIA")
                      : m_town;
    m_sent.townPart = m_townPart;
    m_sent.postcode = m_postcode;
    m_sent.street = m_street;
    // Works on the copy, so m_street keeps the request's wording for another run.
    NormaliseStreetAddress(m_sent.street);
    m_sent.houseNumber = m_houseNumber;
    int32_t last = 0;
    const std::pair<const char*, const std::u16string*> fields[] = {
        {"Country", &m_sent.country},     {"State", &m_sent.state},
        {"City", &m_sent.town},           {"City2", &m_sent.townPart},
        {"PostalCode", &m_sent.postcode}, {"Street", &m_sent.street},
        {"HouseNr", &m_sent.houseNumber}};
    // Empty fields are handed over as well, since skipping them could leave a value of an earlier
    // search in the engine's input. The loop goes on after a failure, but Run gives up on any
    // non-zero status.
    for (const auto& [key, value] : fields) {
        if (const int32_t status = input->SetString(Utf8String(key), Utf8(*value)); status != 0) {
            last = status;
        }
    }
    return last;
}

} // namespace geoquery
