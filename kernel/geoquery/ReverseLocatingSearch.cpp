/*
 * Turns one map position into address rows and hands them out one at a time. The constructor reads
 * the position from the search rows and keeps it in grid units. Reset runs Execute, which sets up
 * the borrowed locator, converts its hits into m_results and thins them with ReduceReverseRows.
 * FetchNext then walks m_results through m_cursor, so Reset has to come before the first fetch.
 * Once a search has succeeded, m_ready makes later Execute calls return at once, and a further
 * Reset just rewinds.
 */
#include "kernel/geoquery/ReverseLocatingSearch.h"

#include "common/bstr/LanguageCodes.h"
#include "common/coord/MercatorGrid.h"
#include "common/os/ScopedLocale.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/layers/GeoLanguage.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "platform/base/Utf.h"
#include "platform/com/Guard.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace geoquery {

namespace {

constexpr const char* kSearchLocale = "de_DE.UTF-8";
constexpr int32_t kRegionCodeType = 3;
constexpr int32_t kRowX = 6;
constexpr int32_t kRowY = 7;

// A null string counts as empty, so the conversion is never given a null pointer.
std::u16string Text(const Utf8String& text) {
    return platform::base::Utf8ToUtf16(text.CStr() != nullptr ? text.CStr() : "");
}

// Reads leading digits as strtol does: "49" gives 49, while null or text without a leading number
// gives 0.
int32_t IntegerOf(const Utf8String& text) {
    const char* bytes = text.CStr();
    return bytes != nullptr ? static_cast<int32_t>(std::strtol(bytes, nullptr, 10)) : 0;
}

// The second country code takes part, so towns of equal name and postcode stay apart when their
// region codes differ.
bool SameTown(const CLocatingResultRecord& a, const CLocatingResultRecord& b) {
    return a.m_secondCountryCode == b.m_secondCountryCode &&
           a.m_postalCode.View() == b.m_postalCode.View() && a.m_city.View() == b.m_city.View() &&
           a.m_city2.View() == b.m_city2.View();
}

bool SameAddress(const CLocatingResultRecord& a, const CLocatingResultRecord& b) {
    return SameTown(a, b) && a.m_street.View() == b.m_street.View() &&
           a.m_houseNr.View() == b.m_houseNr.View();
}

// Row and position must both be in Mercator units. Widening to double before subtracting keeps
// far-apart coordinates from overflowing an integer.
double Distance(const CLocatingResultRecord& row, const POINT& at) {
    return std::hypot(static_cast<double>(row.m_x) - at.x, static_cast<double>(row.m_y) - at.y);
}

// Reads whichever hit the locator has selected, so SelectResult must come first and the engine
// lock must still be held.
CLocatingResultRecord ConvertReverseResult(const ReverseLocator& locator) {
    CLocatingResultRecord record;
    Utf8String text;
    locator.GetResultCity(text);
    record.m_city.Set(Text(text));
    locator.GetResultCityDistrict(text);
    record.m_city2.Set(Text(text));
    locator.GetResultPostalCode(text);
    std::u16string postcode = Text(text);
    std::replace(postcode.begin(), postcode.end(), u'*', u'.');
    record.m_postalCode.Set(postcode);
    locator.GetResultStreet(text);
    record.m_street.Set(Text(text));
    locator.GetResultHouseNo(text);
    record.m_houseNr.Set(Text(text));
    int32_t x = 0;
    int32_t y = 0;
    locator.GetResultCoordinateX(x);
    locator.GetResultCoordinateY(y);
    record.m_x = coord::ScaleToMercatorOrigin(x);
    record.m_y = coord::ScaleToMercatorOrigin(y);
    Utf8String country;
    locator.GetResultCountry(country);
    record.m_countryCode = static_cast<int16_t>(IntegerOf(country));
    Utf8String state;
    locator.GetResultState(state);
    uint16_t second = 0;
    if (!Text(state).empty()) {
        second = CountryCodeOfText(Text(state), kRegionCodeType);
    }
    // A state that is empty or yields code 0 falls back to the country number, so SameTown still
    // has a country to compare.
    record.m_secondCountryCode =
        static_cast<int16_t>(second != 0 ? second : static_cast<uint16_t>(IntegerOf(country)));
    record.m_handle = 0;
    record.m_searchFlags = 0;
    return record;
}

} // namespace

// Both passes compare neighbours only, so matching rows that are separated by a different one both
// stay. Writing the bound as i + 1 < size also covers an empty list, where size - 1 would wrap
// around.
void ReduceReverseRows(std::vector<CLocatingResultRecord>& rows, int32_t gridX, int32_t gridY) {
    using Difference = std::vector<CLocatingResultRecord>::difference_type;
    // Pass 1: a row without street goes beside a row of its town with a street.
    for (size_t i = 0; i + 1 < rows.size();) {
        const CLocatingResultRecord& a = rows[i];
        const CLocatingResultRecord& b = rows[i + 1];
        if (!SameTown(a, b) || a.m_street.View() == b.m_street.View()) {
            ++i;
        } else if (a.m_street.View().empty()) {
            rows.erase(rows.begin() + static_cast<Difference>(i));
            // The row before now has a new neighbour and must be compared again. With streets "",
            // "", "S" in one town, the first pair is equal and passed over; erasing the second row
            // and stepping back lets the first meet "S" and go too.
            i = i > 0 ? i - 1 : 0;
        } else if (b.m_street.View().empty()) {
            rows.erase(rows.begin() + static_cast<Difference>(i + 1));
        } else {
            ++i;
        }
    }
    // Pass 2: of one address the row nearer to the position stays.
    const POINT at{coord::ScaleToMercatorOrigin(gridX), coord::ScaleToMercatorOrigin(gridY)};
    // The index stays put after the later row is dropped, so a run of one address shrinks to a
    // single row: distances 5, 3, 4 leave the row at 3.
    for (size_t i = 0; i + 1 < rows.size();) {
        if (!SameAddress(rows[i], rows[i + 1])) {
            ++i;
        } else if (Distance(rows[i + 1], at) < Distance(rows[i], at)) {
            rows.erase(rows.begin() + static_cast<Difference>(i));
            i = i > 0 ? i - 1 : 0;
        } else {
            rows.erase(rows.begin() + static_cast<Difference>(i + 1));
        }
    }
}

CReverseLocatingSearch::CReverseLocatingSearch(ReverseLocator* locator, CSyncMutex* locatorLock,
                                               VARIANT& searchInfo, IUnknown* model)
    : GeoPredicate(epkReverseSearch), m_locator(locator), m_engineLock(locatorLock),
      m_connection(model) {
    VariantArray rows(searchInfo);
    POINT position{0, 0};
    if (rows.HasData() && rows.Columns() >= 2) {
        const int32_t column = rows.ColumnLowerBound();
        // Counts from the array's own lower bound: with bound 1 and two rows it visits 1 and 2. A
        // row with an unreadable cell is skipped, and a repeated kind overwrites the earlier
        // value.
        for (int32_t i = rows.RowLowerBound(); i < rows.RowLowerBound() + rows.Rows(); ++i) {
            int32_t kind = -1;
            int32_t value = 0;
            if (rows.GetLong(kind, i, column) != S_OK ||
                rows.GetLong(value, i, column + 1) != S_OK) {
                continue;
            }
            if (kind == kRowX) {
                position.x = value;
            } else if (kind == kRowY) {
                position.y = value;
            }
        }
    }
    coord::MercatorToGrid(position);
    m_x = position.x;
    m_y = position.y;
}

void CReverseLocatingSearch::Reset() {
    // On failure the cursor goes to the end, so FetchNext yields nothing even if m_results still
    // holds rows.
    m_cursor = Execute() ? 0 : m_results.size();
}

bool CReverseLocatingSearch::FetchNext(GeoRecord& record) {
    if (m_cursor >= m_results.size()) {
        return false;
    }
    const CLocatingResultRecord& row = m_results[m_cursor++];
    // A record of another type is left untouched, yet the cursor has moved on and the result is
    // still true.
    if (auto* target = dynamic_cast<CLocatingResultRecord*>(&record);
        target != nullptr && target != &row) {
        *target = row;
    }
    return true;
}

bool CReverseLocatingSearch::Execute() {
    if (m_ready) {
        return true;
    }
    // Declared outside the try so that the failure text outlives the lock and locale scopes and
    // can be raised after the handler, which would otherwise turn exceptions into a plain false.
    std::string unreadable;
    try {
        const ScopedLocale locale(kSearchLocale);
        if (m_cancelled || m_locator == nullptr) {
            return false;
        }
        {
            // This scope ends before the rows are reduced, since that step works on the node's own
            // rows and needs no locator.
            const EngineBusyGuard busy(m_engineLock, m_busy, m_lock);
            ReverseLocator& locator = *m_locator;
            locator.SetCountryCodeType(reverse::kCountryAsCode);
            locator.SetFilterMode(reverse::kKeepAll);
            ExtBSTR language = LanguageIdToCode(layers::GeoLanguageID());
            locator.SetResultLanguage(Utf8String(language.ToNarrow()));
            locator.SetCoordinateX(m_x);
            locator.SetCoordinateY(m_y);
            uint32_t count = 0;
            const int32_t located = locator.Locate(count);
            if (m_cancelled) {
                return false;
            }
            m_results.clear();
            if (located == reverse::kUnreadableData) {
                unreadable = locator.DataFailure();
            }
            m_results.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                locator.SelectResult(static_cast<int32_t>(i));
                m_results.push_back(ConvertReverseResult(locator));
            }
        }
        if (unreadable.empty()) {
            ReduceReverseRows(m_results, m_x, m_y);
            // Set only after a complete search, so one that failed or was cancelled is not taken
            // for a finished one.
            m_ready = true;
            return true;
        }
    } catch (const std::exception&) {
        return false;
    }
    // Map data that cannot be read answer no rows as if there were none: the search fails,
    // naming the file.
    throw com::SystemError(E_FAIL, "the reverse search cannot read the map data: " + unreadable);
}

} // namespace geoquery
