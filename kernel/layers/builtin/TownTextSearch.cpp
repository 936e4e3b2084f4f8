/*
 * Answers a town text predicate by one search whose records are kept and then handed out. Execute
 * guards Search, which asks the postcode index and then the shared address engine under the
 * caller's search lock. The hits become TownRecords in m_primary and m_matching, and m_results
 * holds pointers into one of these vectors, so neither may change while a cursor walks them.
 * FetchNext does not start a search itself, so Reset or Execute has to come first. Cancel works
 * from another thread through m_cancelled and, while m_searching is set, through the engine's
 * Stop.
 */
#include "kernel/layers/builtin/TownTextSearch.h"

#include "common/os/ScopedLocale.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/layers/builtin/PostcodeLookup.h"
#include "kernel/layers/builtin/TownLocation.h"
#include "kernel/layers/builtin/TownOrdering.h"
#include "platform/base/Utf.h"

#include <string>

namespace builtinlayers {

namespace {

// Non-zero search codes that SearchSucceeded still lets through, so that the hits counted with
// them are used.
constexpr int32_t kNotAllFound = -4150;
constexpr int32_t kTooManyFound = -4601;

// std::to_string yields only ASCII digits and a minus sign, so widening char by char loses
// nothing.
std::u16string Decimal(int32_t value) {
    std::u16string text;
    for (const char c : std::to_string(value)) {
        text += static_cast<char16_t>(c);
    }
    return text;
}

std::string Utf8(std::u16string_view text) {
    return platform::base::Utf16ToUtf8(text);
}

bool SearchSucceeded(int32_t code) {
    return code == 0 || code == kNotAllFound || code == kTooManyFound;
}

} // namespace

// The engine and the search lock are kept by reference, so both must outlive this object.
TownTextSearchEngine::TownTextSearchEngine(LocatingEngine& engine, std::mutex& searchLock,
                                           std::vector<std::u16string> indexFiles,
                                           ParsedAddressInput input, int32_t queryAttributes,
                                           SearchSetup setup)
    : GeoPredicate(geoquery::epkText), m_engine(engine), m_searchLock(searchLock),
      m_indexFiles(std::move(indexFiles)), m_input(std::move(input)),
      m_queryAttributes(queryAttributes), m_setup(std::move(setup)) {}

// Equal numbers give one number with the first suffix (12, 12, "a" gives "12a"), and 10 to 20
// gives "10-20". The full range 0 to 9999 means no house number was given and yields an empty
// text.
std::u16string TownTextSearchEngine::HouseNumberText(const ParsedAddressInput& input) {
    if (input.firstHouseNumber == input.lastHouseNumber) {
        return Decimal(input.firstHouseNumber) + input.firstSuffix;
    }
    if (input.firstHouseNumber != 0 || input.lastHouseNumber != 9999) {
        return Decimal(input.firstHouseNumber) + input.firstSuffix + u"-" +
               Decimal(input.lastHouseNumber) + input.lastSuffix;
    }
    return {};
}

// Sends the parsed address to the engine as UTF-8. The town "SOFIJA" in country 59 goes out as
// "SOFIA"; the comparison is exact, so another spelling or case is sent as typed.
int32_t TownTextSearchEngine::SetEngineInput() {
    LocatingInputAddress& address = m_engine.Input();
    int32_t result = 0;
    const auto set = [&](const char* key, std::u16string_view value) {
        const int32_t code = address.SetField(key, Utf8(value));
        // A later success does not clear an earlier code: one refused field fails the whole input,
        // though the remaining fields are still sent.
        if (code != 0) {
            result = code;
        }
    };
    set("Country", geoquery::CountryText(m_input.countryCode, 0));
    set("State", m_input.state);
    set("City", m_input.countryCode == 59 && m_input.town == u"SOFIJA" ? u"SOFIA" : m_input.town);
    set("City2", m_input.district);
    set("PostalCode", m_input.postcode);
    set("Street", m_input.street);
    // The same three cases as in HouseNumberText, but without suffixes and with spaces round the
    // dash; for 0 to 9999 the field is not set at all.
    if (m_input.firstHouseNumber == m_input.lastHouseNumber) {
        set("HouseNr", Decimal(m_input.firstHouseNumber));
    } else if (m_input.firstHouseNumber != 0 || m_input.lastHouseNumber != 9999) {
        set("HouseNr",
            Decimal(m_input.firstHouseNumber) + u" - " + Decimal(m_input.lastHouseNumber));
    }
    return result;
}

bool TownTextSearchEngine::RunSearch(int32_t& count) {
    if (m_cancelled) {
        return false;
    }
    count = 0;
    return SearchSucceeded(m_engine.Search(count));
}

bool TownTextSearchEngine::Search() {
    m_failure.clear();
    m_primary.clear();
    m_matching.clear();
    m_results.clear();
    // An answer from the index needs neither the engine nor its lock, and its records keep the
    // order in which the lookup left them.
    if (ExtendedPostcodeLookup(m_primary, m_indexFiles, m_input.postcode, m_input.street,
                               HouseNumberText(m_input))) {
        for (TownRecord& record : m_primary) {
            m_results.push_back(&record);
        }
        return true;
    }
    if (m_cancelled) {
        return false;
    }
    std::unique_lock<std::mutex> searchLock(m_searchLock);
    {
        std::lock_guard<std::mutex> guard(m_engineMutex);
        m_searching = true;
    }
    // Declared after searchLock and therefore destroyed before it: the flag is cleared while the
    // engine is still reserved for this search, on every way out, so Cancel cannot stop the search
    // of the next lock holder.
    struct SearchingFlag {
        TownTextSearchEngine& engine;
        ~SearchingFlag() {
            std::lock_guard<std::mutex> guard(engine.m_engineMutex);
            engine.m_searching = false;
        }
    } searching{*this};
    // A Cancel that came before m_searching was set did not call Stop, and the wait for the lock
    // may have been long; this check catches it. A later Cancel finds the flag set.
    if (m_cancelled) {
        return false;
    }
    // As a bit pattern -1 would switch on every option, so it is turned into 0 first. The default
    // 0x40F gives no best match and, with no other flags, the request options 0x01 | 0x04 = 0x05.
    const int32_t options = m_input.options == -1 ? 0 : m_input.options;
    const bool bestMatch = (options & 0x30) != 0;
    int32_t requestOptions = 0;
    // Both bits of 0x0A must be set; one alone does not count.
    requestOptions |= (options & 0x0A) == 0x0A ? 0x01 : 0;
    requestOptions |= m_input.exactPostcode ? 0x02 : 0;
    requestOptions |= (options & 0x400) != 0 ? 0x04 : 0;
    requestOptions |=
        (m_queryAttributes & tqaSpeedupLess5Letters) != 0 && m_input.town.size() <= 4 ? 0x20 : 0;
    requestOptions |= (m_queryAttributes & tqaOnlyPhoneticNotBinary) != 0 ? 0x40 : 0;
    requestOptions |= (m_queryAttributes & tqaCitySearch) != 0 ? 0x80 : 0;
    const auto setUp = [&] { return m_setup ? m_setup(bestMatch, requestOptions) : 0; };
    if (setUp() != 0 || SetEngineInput() != 0) {
        return false;
    }
    int32_t count = 0;
    if (!RunSearch(count) || m_cancelled) {
        return false;
    }
    // The two retries exclude each other through bestMatch. This one applies the set-up again but
    // leaves the input fields as they were sent.
    if (count == 0 && m_input.town.size() <= 4 && !bestMatch) {
        if (setUp() != 0 || !RunSearch(count)) {
            return false;
        }
    }
    bool asteriskRetry = false;
    if (count == 0 && !m_input.town.empty() && bestMatch) {
        m_engine.Parameters().SetLong("AsteriskMode", 1);
        if (!RunSearch(count)) {
            return false;
        }
        // Only a retry that found something is reported to the conversion.
        asteriskRetry = count > 0;
    }
    if (m_cancelled) {
        return false;
    }
    const LocatingResultList& list = m_engine.Results();
    m_lengthExceeded = false;
    if ((m_queryAttributes & tqaLIMITRESULT) != 0 && list.GetBool("LengthExceeded")) {
        m_lengthExceeded = true;
        return false;
    }
    ConversionContext context;
    // The conversion gets the addresses of the cancel flag and the failure text, so it can notice
    // a Cancel while it runs and leave its reason in m_failure.
    context.cancelled = &m_cancelled;
    context.queryAttributes = m_queryAttributes;
    context.countryTable = &geoquery::CountryText;
    context.parsedOptions = options;
    context.exactPostcode = m_input.exactPostcode;
    context.inputTown = m_input.town;
    context.inputStreet = m_input.street;
    context.helpers = m_helpers;
    context.failure = &m_failure;
    if (ConvertResults(list, count, m_engine.Input(), asteriskRetry, context, m_primary,
                       &m_matching) != 0) {
        return false;
    }
    // Pointers are taken only now that the conversion has finished filling the vectors; growth
    // after this point would leave them dangling.
    for (TownRecord& record : m_matching.empty() ? m_primary : m_matching) {
        m_results.push_back(&record);
    }
    TownQueryInput order;
    order.town = m_input.town;
    order.district = m_input.district;
    order.street = m_input.street;
    order.postcode = m_input.postcode;
    order.firstHouseNumber = m_input.firstHouseNumber;
    order.lastHouseNumber = m_input.lastHouseNumber;
    OrderResults(m_results, order, !m_input.sorting);
    return true;
}

bool TownTextSearchEngine::Execute() {
    if (m_ready) {
        return true;
    }
    // Only this thread's locale changes; a paint thread keeps formatting with its own.
    const ScopedLocale locale("german");
    // An exception counts as a failed search: m_ready is still false then, and the next Execute
    // starts afresh.
    try {
        if (Search()) {
            m_ready = true;
            m_cursor = 0;
        }
    } catch (...) {
        return m_ready;
    }
    return m_ready;
}

// After a successful search this only rewinds the cursor; the stored records are delivered again
// without asking the engine.
void TownTextSearchEngine::Reset() {
    if (!Execute()) {
        m_end = true;
    }
    m_cursor = 0;
}

bool TownTextSearchEngine::FetchNext(geoquery::GeoRecord& record) {
    if (m_end || m_cursor >= m_results.size()) {
        return false;
    }
    TownRecord* current = m_results[m_cursor++];
    // The "@" is written into the stored record, so it is there on later passes too.
    if (current->m_street.View().empty()) {
        current->m_street.Set(u"@");
    }
    // The cast requires that callers pass a TownRecord. The address check spares copying a record
    // onto itself.
    if (&record != current) {
        static_cast<TownRecord&>(record) = *current;
    }
    return true;
}

bool TownTextSearchEngine::Matches(geoquery::GeoRecord& record) {
    if (!Execute()) {
        m_end = true;
        return false;
    }
    // The handle list is built at the first call and kept, which holds because m_primary no longer
    // changes once Execute has succeeded.
    if (!m_handlesSorted) {
        m_handles.clear();
        for (const TownRecord& r : m_primary) {
            m_handles.push_back(r.GetID());
        }
        SortHandles(m_handles);
        m_handlesSorted = true;
    }
    return ContainsHandle(m_handles, record.GetID());
}

void TownTextSearchEngine::Cancel() {
    m_cancelled = true;
    // Stop is called under the mutex, so the search cannot clear m_searching and give up the
    // engine between the test and the call.
    std::lock_guard<std::mutex> guard(m_engineMutex);
    if (m_searching) {
        m_engine.Stop();
    }
}

} // namespace builtinlayers
