#pragma once
// The country lists of the route lister (IRouteLister2::GetCountryListSumedUp and
// GetCountryListSingle): an alternative's country entries as a two-dimensional array, first
// index the country (1 to n in route order), second the ECountryList column 0 to 29, with the
// nested extra toll list (EExtraTollList rows of the bridge, tunnel, ferry and pass sections),
// the toll via list (ETollViaList rows of the distance-based toll sections) and the vehicle
// class ids.
//
// Lengths go out in metres, or in yards (metres x 1.0936, truncated) without the metric
// system; costs as VT_CY currency values; times in seconds (the entries hold tenths).
// Failures throw RtgException: E_INVALIDARG "unknown currency" for a currency number without
// ECurrency, E_OUTOFMEMORY "No memory for country list." when the array cannot be made.

#include "platform/com/Variant.h"
#include "routing/lister/results/CountryInfo.h"

#include <cstdint>
#include <vector>

class IRoute;

namespace toll {
class CCountryInfo;
}

namespace rtg {

class CRoute;
class CRouteLister;
struct TollRouteSettings;

// Map units to Mercator metres.
int32_t BriskUnitsToMercator(int32_t value);
// The EManeuverType of a toll location from its manoeuvre and location type.
int32_t TollLocationManeuverType(int32_t manoeuvre, int32_t locationType);
// A length in the list's unit.
int32_t ListLength(int32_t metres, bool metric);
// Hundredths of the currency unit as a currency value.
CY CentsToCurrency(int64_t cents);

// The entries with each country once: later entries of a country merged into its first.
std::vector<CountryEntry> SummedUpCountries(const std::vector<CountryEntry>& countries);

// Fills out (overwritten, as an out parameter) with the list of countries: the extended
// layout (every column) or the older one (columns 0 to 8). countryInfo answers the name of
// each country's current toll scenario (column 27); null leaves the column empty.
void CreateCountryMautVariant(const std::vector<CountryEntry>& countries, VARIANT& out, bool metric,
                              bool extended, toll::CCountryInfo* countryInfo);

// Distributes the segment records' toll amounts over the alternative's countries and marks
// its country information valid: 0, 1 when the route adds no country information, E_FAIL
// with the error info "IRouteLister.GetCountryInfoData: Incorrect call".
HRESULT GetCountryInfoData(CRouteLister& lister, CRoute& route, int32_t alternative,
                           const TollRouteSettings& settings);

// The country list form of countries into out, summed up by country or as passed: the writer
// of the routes' country lists (CRoute::CountryListWriter).
void WriteCountryListForm(const std::vector<CountryEntry>& countries, VARIANT& out, bool metric,
                          bool extended, bool summedUp, toll::CCountryInfo* countryInfo);

// The country list of the route's alternative (summed up or as passed) into list: S_OK, 1
// (empty list) when the route is not the lister's or has no country information, or the
// failure, reported for IRouteLister with the method's name.
HRESULT GetCountryList(CRouteLister& lister, IRoute* route, int32_t alternative, VARIANT* list,
                       bool summedUp);

} // namespace rtg
