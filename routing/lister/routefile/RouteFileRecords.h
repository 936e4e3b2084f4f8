#pragma once
// The route file's own records: the checks of a file's version and of a route name, and the
// stream forms of an alternative's block (its route data with entries and emission results,
// its countries, leg tolls and corridor objects). The stations, options, section options and
// entries write themselves; these functions put them in the file's order.
//
// Every count read from a file is checked against the bytes left before anything is
// reserved: a negative count or one that cannot fit throws RtgException -2005 "Damaged route
// file.", as does a file that ends early. Readers fill records already emptied by the
// caller. One thread at a time.

#include "common/bstr/ExtBSTR.h"
#include "routing/lister/results/CountryInfo.h"
#include "routing/lister/results/RouteCorridorObject.h"

#include <cstdint>
#include <ctime>

namespace rtg {

struct AlternativeRouteData;
class RtgStream;

namespace routefile {
inline constexpr int32_t kOldestVersion = 504;
inline constexpr HRESULT kUnsupported = -15;
inline constexpr HRESULT kWrongMode = -10;
inline constexpr HRESULT kExisting = -2002;
inline constexpr HRESULT kDifferentMap = -2003;
inline constexpr HRESULT kDamaged = -2005;
} // namespace routefile

// A route name that may become a file name in the route folder: not empty, not "." or "..",
// without "/", "\", a double quote or a control character.
bool IsValidRouteName(const ExtBSTR& name);

// Throws RtgException -15 for a version outside 504..538, and for a version-515 file modified
// (modified: seconds since 1970) at or after 2008-07-31 08:00 local time.
void CheckRouteFileVersion(int32_t version, std::time_t modified);

// A count of items of at least itemBytes bytes each, checked against the bytes left.
int32_t ReadCount(RtgStream& stream, size_t itemBytes, int32_t minVersion);

void WriteAlternativeData(RtgStream& stream, const AlternativeRouteData& data);
void ReadAlternativeData(RtgStream& stream, AlternativeRouteData& data);

void WriteCountry(RtgStream& stream, const CountryEntry& country);
void ReadCountry(RtgStream& stream, CountryEntry& country);

void WriteSectionTolls(RtgStream& stream, const std::vector<SectionTollRecord>& tolls);
void ReadSectionTolls(RtgStream& stream, std::vector<SectionTollRecord>& tolls);

void WriteCorridorObject(RtgStream& stream, const RouteCorridorObject& object);
void ReadCorridorObject(RtgStream& stream, RouteCorridorObject& object);

// The alternative block: route data, country-valid flag, countries, leg tolls and corridor
// objects.
void WriteAlternativeBlock(RtgStream& stream, const AlternativeRouteData& data,
                           const CountryInfoList& countries);
void ReadAlternativeBlock(RtgStream& stream, AlternativeRouteData& data,
                          CountryInfoList& countries);

} // namespace rtg
