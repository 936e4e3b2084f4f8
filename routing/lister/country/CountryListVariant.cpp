/*
 * Builds the host's country list of a route's alternative as a two-dimensional VARIANT array.
 * GetCountryList is the way in: when the alternative's country information is not valid yet,
 * GetCountryInfoData has the route listed and spreads the segment records' toll amounts over the
 * countries. The route then calls WriteCountryListForm back with its entries, which merges
 * repeated countries if asked and fills a row per entry through ExtendedRow or OlderRow. The
 * route's options are read first, and the engine lock is taken before the route's data lock. The
 * toll object is needed for the extended layout alone, and the engine lock then stays held until
 * the rows are written.
 */
#include "routing/lister/country/CountryListVariant.h"

#include "common/sync/SyncObject.h"
#include "common/variant/VariantArray.h"
#include "interfaces/routing/RouteListFields.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryEntryOps.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/results/Route.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace rtg {

namespace {

// The toManoeuvre value that closes a toll: ExtraTollList writes a row at such a section, and
// TollViaList adds a second row for its exit.
constexpr int32_t kManoeuvreExit = 5;
// A segment record with this code, like one with code 0, does not start a new country: its amount
// counts toward the current one.
constexpr int32_t kUnknownCountry = 99;

VARIANT Long(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT Currency(CY value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_CY;
    v.cyVal = value;
    return v;
}

// Returns a variant with its own BSTR, which the caller must adopt or free. The copy is needed
// because the converted string ends with this function.
VARIANT Text(const std::string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    const ExtBSTR value(text.c_str());
    v.bstrVal = SysAllocStringLen(value.Get(), static_cast<UINT>(value.Length()));
    return v;
}

// The length is passed along, so the copy does not stop at a null character inside the text.
VARIANT Text(const ExtBSTR& value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(value.Get(), static_cast<UINT>(value.Length()));
    return v;
}

// Moves value into the cell.
void Put(VariantArray& cells, int32_t first, int32_t second, VARIANT value) {
    // Adopted before the array is touched, so a BSTR or nested array in value is freed on every
    // way out, also when SetAt throws.
    const OwnedVariant owned = OwnedVariant::Adopt(value);
    cells.SetAt(owned.Get(), first, second);
}

// The types of the extra toll list. They do not overlap those of ViaToll, so a section lands in at
// most one of the two nested lists; types outside both ranges appear in neither.
bool ExtraToll(int32_t type) {
    return type >= 3 && type <= 7;
}

bool ViaToll(int32_t type) {
    return type >= 8 && type <= 10;
}

// Gives one row per closed toll, not per section: prices of extra toll sections add up until one
// has the exit manoeuvre. Two sections of 200 and 300 cents, of which the second closes, make one
// row of 500 cents.
VARIANT ExtraTollList(const CountryEntry& entry, bool metric) {
    const std::vector<toll::STollSection>& sections = entry.TollSections;
    // Counted ahead because the array is created at its final size. The condition must stay the
    // same as the one that writes a row below, or rows would be missing or fall outside the array.
    int32_t rows = 0;
    for (const toll::STollSection& section : sections) {
        rows += ExtraToll(section.type) && section.toManoeuvre == kManoeuvreExit ? 1 : 0;
    }
    // Owned until it is handed out: a currency refused in a later row throws past it.
    OwnedVariant list;
    {
        // In the nested lists the field is the first index and the row the second, both from 0;
        // the country list itself has them the other way round. The block ends cells before the
        // variant it fills is released.
        VariantArray cells(list.Get(), eetlAmountFields, 0, rows, 0);
        int64_t price = 0;
        int32_t row = 0;
        for (size_t i = 0; i < sections.size(); ++i) {
            const toll::STollSection& section = sections[i];
            if (!ExtraToll(section.type)) {
                continue;
            }
            // Added before the exit test, so the closing section's own price is part of its row.
            price += section.price;
            if (section.toManoeuvre != kManoeuvreExit) {
                continue;
            }
            // SectionPositions runs parallel to TollSections by index and may be shorter. A
            // section without a position is placed at 0, 0, which goes out as -20015087 in both
            // coordinates.
            const POINT position =
                i < entry.SectionPositions.size() ? entry.SectionPositions[i] : POINT{0, 0};
            Put(cells, eetlCosts, row, Currency(CentsToCurrency(price)));
            // A section whose currency the toll library left unset (0) gives its row without
            // currency cells, as the country's own currency column does: 0 has no counterpart,
            // and refusing the whole list for it would lose every country's row.
            if (section.currency != 0) {
                Put(cells, eetlCurrency, row, Long(CurrencyOfId(section.currency)));
                Put(cells, eetlOriginalCurrency, row, Long(section.currency));
            }
            // Name, distance, currency and position come from the closing section; the price is
            // the one value summed over the sections before it.
            Put(cells, eetlDescription, row, Text(section.sectionName));
            Put(cells, eetlDistance, row, Long(ListLength(section.distance, metric)));
            Put(cells, eetlXCoord, row, Long(BriskUnitsToMercator(position.x)));
            Put(cells, eetlYCoord, row, Long(BriskUnitsToMercator(position.y)));
            price = 0;
            ++row;
        }
    }
    return list.Release();
}

// Writes an entry row for each distance-based section and an exit row after it when the section
// closes the toll. Two such sections, of which the second closes, give 1 + 2 = 3 rows.
VARIANT TollViaList(const CountryEntry& entry) {
    int32_t rows = 0;
    for (const toll::STollSection& section : entry.TollSections) {
        if (ViaToll(section.type)) {
            // Must match the rows written below: two for a closing section, one otherwise.
            rows += section.toManoeuvre == kManoeuvreExit ? 2 : 1;
        }
    }
    OwnedVariant list;
    {
        VariantArray cells(list.Get(), etvlAmountFields, 0, rows, 0);
        int32_t row = 0;
        for (const toll::STollSection& section : entry.TollSections) {
            if (!ViaToll(section.type)) {
                continue;
            }
            Put(cells, etvlID, row, Long(section.fromId));
            Put(cells, etvlName, row, Text(section.fromName));
            // The entry row points to the route list position where the section begins, the exit
            // row further down to the one where it ends.
            Put(cells, etvlRouteListStartPos, row, Long(section.entryRouteListIndex));
            Put(cells, etvlStreetNumber, row, Text(section.streetName));
            Put(cells, etvlManeuverType, row,
                Long(TollLocationManeuverType(section.fromManoeuvre, section.fromType)));
            Put(cells, etvlTollCosts, row, Currency(CentsToCurrency(section.price)));
            Put(cells, etvlTollVehicleClassID, row, Long(section.vehicleClassId));
            ++row;
            if (section.toManoeuvre != kManoeuvreExit) {
                continue;
            }
            Put(cells, etvlID, row, Long(section.toId));
            Put(cells, etvlName, row, Text(section.toName));
            Put(cells, etvlRouteListStartPos, row, Long(section.exitRouteListIndex));
            Put(cells, etvlStreetNumber, row, Text(section.streetName));
            Put(cells, etvlManeuverType, row,
                Long(TollLocationManeuverType(section.toManoeuvre, section.toType)));
            // The price already stands in the entry row. With 0 here, adding up the column counts
            // each section once.
            Put(cells, etvlTollCosts, row, Currency(CentsToCurrency(0)));
            Put(cells, etvlTollVehicleClassID, row, Long(section.vehicleClassId));
            ++row;
        }
    }
    return list.Release();
}

// Fills a row of the extended layout. Columns that are not written, such as the currency of a
// country without one, stay empty. An exception leaves the row half filled, which
// CreateCountryMautVariant answers by clearing the whole list.
void ExtendedRow(VariantArray& cells, int32_t row, const CountryEntry& entry, bool metric,
                 toll::CCountryInfo* countryInfo) {
    const toll::SCountry& result = entry.CountryResult;
    const auto length = [metric](int32_t metres) { return Long(ListLength(metres, metric)); };
    // The step through uint32_t keeps a value with the top bit set positive: 0x80000000 reads as
    // 2147483648 cents and not as a negative amount. The 64-bit result lets the sum of three types
    // below exceed 32 bits.
    const auto costs = [&](int32_t type) {
        return static_cast<int64_t>(static_cast<uint32_t>(result.costsByTollType[type]));
    };
    Put(cells, row, eclCountryCode, Long(entry.CountryCode));
    // Sums the toll types 0, 1 and 2. The mandatory toll, type 8, is not part of it and has its
    // own columns further down.
    Put(cells, row, eclSummedTollCosts, Currency(CentsToCurrency(costs(0) + costs(1) + costs(2))));
    Put(cells, row, eclExtraTollList, ExtraTollList(entry, metric));
    Put(cells, row, eclNeedsVignette, Bool(entry.NeedsVignette));
    Put(cells, row, eclStandardTollDistance, length(result.distanceByTollType[1]));
    Put(cells, row, eclMeterStandardMaut, length(result.distanceByTollType[1]));
    Put(cells, row, eclHighWayDistance, length(entry.MetresOnMotorways));
    Put(cells, row, eclSummedDistance, length(entry.Distance));
    // The division drops the rest: 1259 tenths go out as 125 seconds.
    Put(cells, row, eclSummedTime, Long(entry.Time / 10));
    Put(cells, row, eclStandardTollCosts, Currency(CentsToCurrency(costs(1))));
    // The two toll table columns repeat the standard toll's distance and costs, each behind its
    // own flag of the result; without the flag the cell holds 0 rather than staying empty.
    Put(cells, row, eclMeterTollTable,
        length(result.byTypeFlag != 0 ? result.distanceByTollType[1] : 0));
    Put(cells, row, eclTollTableCosts,
        Currency(CentsToCurrency(result.hasTollSections != 0 ? costs(1) : 0)));
    Put(cells, row, eclStandardMautCosts, Currency(CentsToCurrency(costs(1))));
    Put(cells, row, eclViaList, TollViaList(entry));
    // A number other than 0 that has no counterpart makes CurrencyOfId throw, which fails the
    // whole list.
    if (result.currency != 0) {
        Put(cells, row, eclCurrency, Long(CurrencyOfId(result.currency)));
        Put(cells, row, eclOriginalCurrency, Long(result.currency));
    }
    Put(cells, row, eclExtraTollSummedPrice, Currency(CentsToCurrency(costs(0))));
    // Relies on the columns of the network classes following eclTollDistanceNC0 without a gap, in
    // the order of the class index.
    for (int32_t nc = 0; nc < toll::kNetworkClasses; ++nc) {
        Put(cells, row, eclTollDistanceNC0 + nc, length(result.tollDistanceByClass[nc]));
    }
    // Without vehicle classes the cell stays empty; the host does not get an array of length 0.
    if (!entry.VehicleClasses.empty()) {
        OwnedVariant ids;
        {
            const std::unique_ptr<VariantArray> list = VariantArray::CreateArray(
                ids.Get(), static_cast<int32_t>(entry.VehicleClasses.size()));
            for (size_t i = 0; i < entry.VehicleClasses.size(); ++i) {
                // A plain number owns no memory, so it needs no adopting as the texts do.
                VARIANT id = Long(entry.VehicleClasses[i]);
                list->SetAt(id, static_cast<int32_t>(i));
            }
        }
        Put(cells, row, eclTollVehicleClassIDList, ids.Release());
    }
    Put(cells, row, eclMandatoryTollDistance, length(result.distanceByTollType[8]));
    Put(cells, row, eclMandatoryTollCosts, Currency(CentsToCurrency(costs(8))));
    // The toll object is shared by the process, so whoever passes it must hold the engine lock
    // until the rows are written, as GetCountryList does.
    if (countryInfo != nullptr) {
        std::string name;
        countryInfo->GetCurrentScenarioName(static_cast<uint16_t>(entry.CountryCode), name);
        Put(cells, row, eclMandatoryTollName, Text(name));
    }
    Put(cells, row, eclSummedTollDistance, length(result.tollDistance));
}

// Fills the older layout from the entry's own totals, without CountryResult or the toll object.
// That is why the plain list can be answered after the lister has let go of its router.
void OlderRow(VariantArray& cells, int32_t row, const CountryEntry& entry, bool metric) {
    const auto length = [metric](int32_t metres) { return Long(ListLength(metres, metric)); };
    Put(cells, row, eclCountryCode, Long(entry.CountryCode));
    CY maut{};
    // Copied without CentsToCurrency, so the sum must already count ten-thousandths as CY does:
    // 12500 stands for 1.25.
    maut.int64 = entry.SegmentTollSum;
    Put(cells, row, eclMaut, Currency(maut));
    if (!entry.Descriptions.empty()) {
        OwnedVariant texts;
        {
            // One-dimensional and counted from 1, unlike the vehicle class ids of the extended
            // layout, which are counted from 0.
            VariantArray list(texts.Get(), static_cast<int32_t>(entry.Descriptions.size()), 1, -1,
                              0);
            for (size_t i = 0; i < entry.Descriptions.size(); ++i) {
                const OwnedVariant text = OwnedVariant::Adopt(Text(entry.Descriptions[i]));
                list.SetAt(text.Get(), static_cast<int32_t>(i) + 1);
            }
        }
        Put(cells, row, eclDescriptionList, texts.Release());
    }
    Put(cells, row, eclNeedsVignette, Bool(entry.NeedsVignette));
    Put(cells, row, eclMeterVignette, length(entry.MetresOnVignetteRoads));
    Put(cells, row, eclMeterStandardMaut, length(entry.MetresOnTollRoads));
    Put(cells, row, eclMeterHighWay, length(entry.MetresOnMotorways));
    Put(cells, row, eclDistance, length(entry.Distance));
    Put(cells, row, eclTime, Long(entry.Time / 10));
}

} // namespace

int32_t BriskUnitsToMercator(int32_t value) {
    // Half a unit added and the fraction cut toward zero, as the map's conversion does.
    return static_cast<int32_t>(static_cast<int64_t>(std::trunc(value * 4.809543 + 0.5)) -
                                20015087);
}

// The same manoeuvre gives different types depending on the location: manoeuvre 5 becomes 9 at
// location type 1 but 3 at types 3 and 4 and at the types of the default branch.
int32_t TollLocationManeuverType(int32_t manoeuvre, int32_t locationType) {
    // Location types 3 and 4 are left out because they have results of their own for manoeuvre 0,
    // namely 6 and 4.
    if (manoeuvre == 0 && locationType != 3 && locationType != 4) {
        return 12;
    }
    switch (locationType) {
    case 1:
        return manoeuvre == 4 ? 8 : manoeuvre == 5 ? 9 : 5;
    case 3:
        return manoeuvre == 0 ? 6 : manoeuvre == 9 ? 7 : manoeuvre == 4 ? 2 : 3;
    case 4:
        return manoeuvre == 0 ? 4 : manoeuvre == 9 ? 5 : manoeuvre == 4 ? 2 : 3;
    default:
        return manoeuvre == 4 ? 2 : manoeuvre == 5 ? 3 : 12;
    }
}

// Without the metric system 1000 metres give 1093 yards: 1093.6 is truncated, not rounded.
int32_t ListLength(int32_t metres, bool metric) {
    if (metric) {
        return metres;
    }
    // A stored route may carry any length: yards that do not fit go out at the limit.
    const double yards = std::trunc(metres * 1.0936);
    // Tested before the cast, since converting a double outside the int32_t range is undefined.
    // 2,000,000,000 metres would be 2,187,200,000 yards and go out as 2,147,483,647.
    if (yards >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (yards <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(yards);
}

CY CentsToCurrency(int64_t cents) {
    CY value{};
    // CY counts ten-thousandths, so cents are multiplied by 100: 1250 cents become 125000, which
    // reads as 12.50. The trace left by the small addend is cut off by the cast.
    value.int64 = static_cast<int64_t>((static_cast<double>(cents) + 0.000001) * 100.0);
    return value;
}

// Keeps the order of first appearance: entries of countries A, B, A give A, B, with the third
// merged into the first. The entries passed in are not changed.
std::vector<CountryEntry> SummedUpCountries(const std::vector<CountryEntry>& countries) {
    std::vector<CountryEntry> summed;
    for (const CountryEntry& entry : countries) {
        // Points into summed and is looked up anew for each entry, because emplace_back may move
        // the elements and leave an older pointer dangling.
        CountryEntry* first = nullptr;
        for (CountryEntry& kept : summed) {
            if (kept.CountryCode == entry.CountryCode) {
                first = &kept;
                break;
            }
        }
        if (first != nullptr) {
            MergeCountryEntry(*first, entry);
        } else {
            summed.emplace_back();
            AssignCountryEntry(summed.back(), entry);
        }
    }
    return summed;
}

void CreateCountryMautVariant(const std::vector<CountryEntry>& countries, VARIANT& out, bool metric,
                              bool extended, toll::CCountryInfo* countryInfo) {
    try {
        // Rows count from 1 and columns from 0. Both layouts get the full number of columns, and
        // the older one leaves those it does not know empty. Declared inside the try block, cells
        // is gone before the handler clears out.
        VariantArray cells(out, static_cast<int32_t>(countries.size()), 1, eclAmountColumns, 0);
        // An array without data is a failure only when there are countries to write; a route
        // without countries is no error.
        if (!cells.HasData() && !countries.empty()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for country list."));
        }
        for (size_t i = 0; i < countries.size(); ++i) {
            const auto row = static_cast<int32_t>(i) + 1;
            if (extended) {
                ExtendedRow(cells, row, countries[i], metric, countryInfo);
            } else {
                OlderRow(cells, row, countries[i], metric);
            }
        }
    } catch (RtgException& e) {
        // A refused list (a currency without counterpart in a later row) is not handed out
        // half filled beside the failure: the host would read rows that stop in the middle,
        // or keep an array it never frees.
        VariantClear(&out);
        e.AddLocation(ExtBSTR(u"CreateCountryMautVariant"));
        throw;
    }
}

// Has the alternative listed if needed, then walks its segment records and country entries side by
// side to fill SegmentTollSum. Takes the engine lock and then the data lock itself, so the caller
// must not hold the data lock.
HRESULT GetCountryInfoData(CRouteLister& lister, CRoute& route, int32_t alternative,
                           const TollRouteSettings& settings) {
    try {
        RTG_LISTER_LOG("GetCountryInfoData BEGIN");
        RouterPort* router = lister.Router();
        if (router == nullptr) {
            throw RtgException(E_FAIL, ExtBSTR());
        }
        const ExtBSTR& path = lister.MapPath();
        CSyncLock engine(router->EngineLock(
            path.Get() == nullptr
                ? std::u16string()
                : std::u16string(path.Get(), static_cast<size_t>(path.Length()))));
        engine.Lock(INFINITE);
        // Leaves before anything is changed, so the country information is not marked valid.
        if (!settings.countryList) {
            return 1;
        }
        // The extended list holds the toll costs, which the list build works out: a route
        // listed only as segments so far (no pauses, station buffers or corridor) is listed
        // first, or its countries would be marked valid without them and never costed. The
        // plain list needs at least the segment evaluation, which makes the countries: a
        // route calculated without drawing holds only the engine's records until a reader
        // lists it, and would answer "no list" though it passes countries. An alternative
        // without segment records (not calculated) has no list to build and answers as
        // before: no countries.
        bool listable = false;
        bool evaluated = false;
        {
            // Held just for these two reads; the block gives it back before BuildRouteListOf is
            // called.
            CSyncLock data(route.DataLock());
            data.Lock(INFINITE);
            const AlternativeRouteData& results = route.Alternative(alternative);
            listable = !results.Entries.empty();
            evaluated = results.SegmentsEvaluated;
        }
        if ((settings.extendedList || !evaluated) && listable &&
            FAILED(lister.BuildRouteListOf(route, alternative))) {
            throw RtgException(E_FAIL, ExtBSTR());
        }
        // Taken afresh after the build, and the records and countries are looked up under it, so
        // the walk sees what the build left.
        CSyncLock data(route.DataLock());
        data.Lock(INFINITE);
        const std::vector<RouteListEntry>& records = route.Alternative(alternative).Entries;
        CountryInfoList& list = route.CountryInfo(alternative);
        // Countries 1, 2, 1 and records with codes 1, 1, 0, 2, 1 and amounts 10, 20, 5, 7, 3 give
        // the sums 35, 7 and 3: code 0 stays with the country before it, and the return to country
        // 1 fills its second entry.
        size_t current = 0;
        int64_t sum = 0;
        for (const RouteListEntry& record : records) {
            int32_t code = 0;
            // With any other evaluation the code stays 0, no change of country is seen and the
            // whole sum goes to the first entry.
            if (settings.evaluation == 1) {
                code = static_cast<uint16_t>(record.m_CountryCode);
            } else if (settings.evaluation == 2) {
                code = static_cast<uint16_t>(record.m_SegmentCountryCode);
            }
            // Changes beyond the last entry add to the last one.
            if (code != 0 && code != kUnknownCountry && current < list.Countries.size() &&
                code != list.Countries[current].CountryCode &&
                current + 1 < list.Countries.size()) {
                list.Countries[current].SegmentTollSum = sum;
                sum = 0;
                ++current;
            }
            // Added after the change of country, so the record that enters a country counts toward
            // the new one.
            sum += record.m_SpareValue;
        }
        // The last country has no change after it and gets its sum here. Without countries there
        // is nowhere to store it.
        if (current < list.Countries.size()) {
            list.Countries[current].SegmentTollSum = sum;
        }
        // Set last: if anything above throws, the information stays invalid and the next request
        // works it out again.
        list.Valid = true;
        RTG_LISTER_LOG("GetCountryInfoData END");
        return 0;
    } catch (...) {
        ReportErrorInfo(E_FAIL, IID_IRouteLister, u"IRouteLister",
                        u"IRouteLister.GetCountryInfoData: Incorrect call");
        return E_FAIL;
    }
}

// Handed to CRoute::BuildCountryList by address, so its signature must stay that of
// CRoute::CountryListWriter. When summing up, the merged entries are a temporary that lives until
// the array is filled.
void WriteCountryListForm(const std::vector<CountryEntry>& countries, VARIANT& out, bool metric,
                          bool extended, bool summedUp, toll::CCountryInfo* countryInfo) {
    if (summedUp) {
        CreateCountryMautVariant(SummedUpCountries(countries), out, metric, extended, countryInfo);
    } else {
        CreateCountryMautVariant(countries, out, metric, extended, countryInfo);
    }
}

HRESULT GetCountryList(CRouteLister& lister, IRoute* route, int32_t alternative, VARIANT* list,
                       bool summedUp) {
    if (list == nullptr) {
        return E_POINTER;
    }
    const char16_t* name = summedUp ? u"GetCountryListSumedUp" : u"GetCountryListSingle";
    if (summedUp) {
        RTG_LISTER_LOG("GetCountryListSumedUp BEGIN");
    }
    CRoute* found = lister.FindRouteInList(route);
    if (found == nullptr) {
        return 1;
    }
    // Every answer for a route of the lister leaves no list but its own: a host asking again
    // with the variable of an earlier list would otherwise read that list as the answer when
    // the route gives none.
    VariantClear(list);
    try {
        // Checked before the number is used to pick an alternative's data.
        if (alternative < 0 || alternative >= kAlternatives) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"Invalid alternative route index"));
        }
        const CRouteLister::RouterCall call(lister, found);
        const TollRouteSettings settings = ReadTollRouteSettings(*found);
        // Read before the engine lock, which follows the options' lock.
        const CRoute::CountryListOptions options = found->ReadCountryListOptions();
        bool valid = false;
        {
            CSyncLock data(found->DataLock());
            data.Lock(INFINITE);
            valid = found->CountryInfo(alternative).Valid;
        }
        if (!valid) {
            // Held across the whole of GetCountryInfoData, which takes the engine lock and the
            // data lock inside it. The order is therefore this lock, engine, data.
            const std::lock_guard lock(lister.TollState().countryInfoLock);
            const HRESULT hr = GetCountryInfoData(lister, *found, alternative, settings);
            // Passed on as it is: 1 means the route adds no country information, and for a failure
            // GetCountryInfoData has already set the error info.
            if (hr != 0) {
                return hr;
            }
        }
        // Only the extended list needs the toll object and with it the engine of the map; a
        // lister that let go of the router still answers the plain list.
        RouterPort* router = lister.Router();
        const ExtBSTR& path = lister.MapPath();
        // Declared outside the branch below so that, once taken, the lock lasts through
        // BuildCountryList, whose rows ask the toll object for scenario names.
        std::optional<CSyncLock> engine;
        toll::CCountryInfo* countryInfo = nullptr;
        if (options.Extended) {
            if (router == nullptr) {
                throw RtgException(E_FAIL, ExtBSTR(u"Failed to init CountryInfo"));
            }
            engine.emplace(router->EngineLock(
                path.Get() == nullptr
                    ? std::u16string()
                    : std::u16string(path.Get(), static_cast<size_t>(path.Length()))));
            engine->Lock(INFINITE);
            countryInfo = InitCountryInfoLib(lister);
        }
        // The route builds the list from its own options, with the lister's toll object for the
        // extended list.
        ExtBSTR error;
        const HRESULT built = found->BuildCountryList(alternative, options, summedUp, countryInfo,
                                                      &WriteCountryListForm, *list, error);
        if (error.Length() > 0) {
            throw RtgException(built, error);
        }
        if (built == S_FALSE) {
            return 1;
        }
        if (summedUp) {
            RTG_LISTER_LOG("GetCountryListSumedUp END");
        }
        return S_OK;
    } catch (RtgException& e) {
        e.AddLocation(ExtBSTR(name));
        return e.Report(static_cast<IRouteLister15*>(&lister), IID_IRouteLister,
                        ExtBSTR(u"ROUTELISTER"));
    } catch (...) {
        // Exceptions of other types must not reach the host either; they are reported as E_FAIL
        // with the method's name as location.
        RtgException failure(E_FAIL, ExtBSTR());
        failure.AddLocation(ExtBSTR(name));
        return failure.Report(static_cast<IRouteLister15*>(&lister), IID_IRouteLister,
                              ExtBSTR(u"ROUTELISTER"));
    }
}

} // namespace rtg
