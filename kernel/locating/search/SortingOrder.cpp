/*
 * Decides which of two results comes first, from a list of sort fields in priority order. Names
 * are resolved to numeric ids when the order is set and turned back into names when it is read, so
 * comparing works on ids alone. Precedes walks the ids and applies each direction, while
 * CompareField knows no direction and picks a helper by the kind of value. A result of 0 passes
 * the decision on to the next field.
 */
#include "kernel/locating/search/SortingOrder.h"

#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/ResultAddress.h"
#include "kernel/locating/search/ResultFields.h"

namespace {

// The highest id that CompareField handles. Precedes skips larger ids, so a new comparable id
// above 110 needs this raised as well.
constexpr int32_t kLastSortableId = 110;

template <typename T> int Three(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int Text(const Utf8String& a, const Utf8String& b) {
    const int c = a.Compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A result for which the property holds sorts before one for which it does not.
int Flag(bool a, bool b) {
    return a == b ? 0 : (a ? -1 : 1);
}

// -1 is the infinite penalty and sorts after every other value.
int Penalty(int32_t a, int32_t b) {
    // Equality is tested first so that two infinite penalties tie instead of each sorting after
    // the other. Comparing 40 with -1 gives -1, so 40 comes first in ascending order; a descending
    // field reverses this and puts -1 in front.
    if (a == b) {
        return 0;
    }
    if (a == -1) {
        return 1;
    }
    if (b == -1) {
        return -1;
    }
    return Three(a, b);
}

// The leading digits of the text's part before the first "-"; 0 without digits.
int32_t LeadingNumber(const Utf8String& houseNumber) {
    int64_t value = 0;
    for (const char* p = houseNumber.CStr(); *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Checked after each digit, so value is at most INT32_MAX before the next multiplication
        // and cannot overflow 64 bits. Larger numbers all clamp to INT32_MAX and tie.
        if (value > INT32_MAX) {
            return INT32_MAX;
        }
    }
    return static_cast<int32_t>(value);
}

int HouseNumber(const Utf8String& a, const Utf8String& b) {
    const int32_t na = LeadingNumber(a);
    const int32_t nb = LeadingNumber(b);
    // Numbers count only when both texts start with a nonzero one: "9" comes before "12a", which
    // text order would reverse. "12" and "12a" tie here and leave the choice to the next sort
    // field. If either number is 0, the whole texts are compared.
    if (na != 0 && nb != 0) {
        return Three(na, nb);
    }
    return Text(a, b);
}

// Here id is the offset within a block of location fields, not a result field id; CompareField
// subtracts the first id of the block before calling.
int Location(int32_t id, const TransportLocation& a, const TransportLocation& b) {
    switch (id) {
    case 0:
        return Three(a.countryCode, b.countryCode);
    case 1:
        return Three(a.coordinateX, b.coordinateX);
    case 2:
        return Three(a.coordinateY, b.coordinateY);
    case 3:
        return Three(a.TileX(), b.TileX());
    case 4:
        return Three(a.TileY(), b.TileY());
    case 5:
        return Three(a.nodeX, b.nodeX);
    case 6:
        return Three(a.nodeY, b.nodeY);
    case 7:
        return Three(a.nodeN, b.nodeN);
    default:
        return 0; // the virtual nodes are not comparable
    }
}

} // namespace

int32_t CSortingOrder::SetSortFields(const std::vector<SortFieldDescription>& fields) {
    // Collected in a local list, so an unknown name midway leaves the order in use untouched. An
    // empty input clears the order. A field listed twice is stored twice, but the second entry
    // never decides, as it is reached only after the first has tied.
    std::vector<SortField> order;
    order.reserve(fields.size());
    for (const SortFieldDescription& field : fields) {
        const std::optional<int32_t> id = ResultFieldIdOf(field.name);
        if (!id) {
            return locerr::InvalidParameter;
        }
        order.push_back({*id, field.ascending});
    }
    m_sortFields = std::move(order);
    return locerr::NoError;
}

int32_t CSortingOrder::GetSortFields(std::vector<SortFieldDescription>& fields) const {
    std::vector<SortFieldDescription> out;
    out.reserve(m_sortFields.size());
    for (const SortField& field : m_sortFields) {
        const char* name = ResultFieldName(field.id);
        // SetResolvedSortFields stores ids unchecked, so an id without a name can turn up here;
        // the caller's list is assigned only after the loop.
        if (name == nullptr) {
            return locerr::InvalidParameter;
        }
        out.push_back({Utf8String(name), field.ascending});
    }
    fields = std::move(out);
    return locerr::NoError;
}

bool CSortingOrder::Precedes(const ResultAddress& a, const ResultAddress& b) const {
    for (const SortField& field : m_sortFields) {
        if (field.id < 0 || field.id > kLastSortableId) {
            continue;
        }
        const int c = CompareField(field.id, a, b);
        if (c < 0) {
            // With Population descending, a at 500 and b at 900 give c = -1 and the answer false;
            // with the two swapped, c is 1 and the answer is true, so 900 comes first.
            return field.ascending;
        }
        if (c > 0) {
            return !field.ascending;
        }
    }
    // Results that tie on every compared field precede each other in neither direction, as a sort
    // comparator requires; returning true here would break sorting.
    return false;
}

int CSortingOrder::CompareField(int32_t id, const ResultAddress& a, const ResultAddress& b) {
    switch (id) {
    case 0:
        return Text(a.CountryName, b.CountryName);
    case 1:
        return Text(a.Names[niState], b.Names[niState]);
    case 2:
        return Text(a.Names[niAdminRegion], b.Names[niAdminRegion]);
    case 3:
        return Text(a.Names[niCity], b.Names[niCity]);
    case 4:
        return Text(a.Names[niCity2], b.Names[niCity2]);
    case 5:
        return Text(a.Names[niPostalCode], b.Names[niPostalCode]);
    case 6:
        return Text(a.Names[niStreet], b.Names[niStreet]);
    case 7:
        return HouseNumber(a.Names[niHouseNr], b.Names[niHouseNr]);
    case 8:
        return Three(a.CoordX, b.CoordX);
    case 9:
        return Three(a.CoordY, b.CoordY);
    // Ids 10 and 11 read the same value and so sort alike, as do the later paired labels, from 47
    // and 48 to 65 and 66.
    case 10:
    case 11:
        return Three(a.DetailLevel, b.DetailLevel);
    case 12:
        return Three(a.Population, b.Population);
    case 13:
        return Three(a.ExtensionClass, b.ExtensionClass);
    case 14:
        return Three(a.Level, b.Level);
    case 15:
        return Three<uint8_t>(a.IsCityDistrict, b.IsCityDistrict);
    case 16:
        return Text(a.CountryISO2, b.CountryISO2);
    case 17:
        return Text(a.CountryISO3, b.CountryISO3);
    case 18:
        return Text(a.CountryCodePlate, b.CountryCodePlate);
    case 19:
        return Text(a.CountryDialingCode, b.CountryDialingCode);
    case 20:
        return Text(a.CountryCapital, b.CountryCapital);
    case 21:
        return Three(a.HouseNrSide, b.HouseNrSide);
    case 22:
        return Three(a.HouseNrStructure, b.HouseNrStructure);
    case 23:
        return Three(a.HouseNrStartFormat, b.HouseNrStartFormat);
    case 24:
        return Three(a.HouseNrEndFormat, b.HouseNrEndFormat);
    case 25:
        return Text(a.CountryLongName, b.CountryLongName);
    case 26:
        return Text(a.Appendix, b.Appendix);
    case 27:
        return Three(a.TotalScore, b.TotalScore);
    case 28:
        return Penalty(a.FinalPenalty, b.FinalPenalty);
    case 29:
        return Three(a.FoundByCity, b.FoundByCity);
    case 30:
        return Three(a.FoundByCity2, b.FoundByCity2);
    case 31:
        return Three(a.FoundByPostcode, b.FoundByPostcode);
    case 32:
        return Three(a.FoundByStreet, b.FoundByStreet);
    case 33:
        return Three(a.FoundByHouseNr, b.FoundByHouseNr);
    case 34:
        return Three(a.SwapAndSplitMode, b.SwapAndSplitMode);
    case 35:
        return Three(a.AdminX, b.AdminX);
    case 36:
        return Three(a.AdminY, b.AdminY);
    case 37:
        return Three(a.StreetX, b.StreetX);
    case 38:
        return Three(a.StreetY, b.StreetY);
    case 39:
        return Text(a.ParentCityName, b.ParentCityName);
    case 40:
        return Three(a.HouseNrMode, b.HouseNrMode);
    case 41:
        return Three(a.TownMatch.score, b.TownMatch.score);
    case 42:
        return Three(a.CityMatch.score, b.CityMatch.score);
    case 43:
        return Three(a.City2Match.score, b.City2Match.score);
    case 44:
        return Three(a.PostcodeMatch.score, b.PostcodeMatch.score);
    case 45:
        return Three(a.StreetMatch.score, b.StreetMatch.score);
    case 46:
        return Three(a.HouseNrMatch.score, b.HouseNrMatch.score);
    case 47:
    case 48:
        return Three(a.Classification, b.Classification);
    case 49:
        return Three(a.ArtificialTownCharacterization, b.ArtificialTownCharacterization);
    case 50:
    case 51:
        return Three(a.AddressClassification, b.AddressClassification);
    case 53:
    case 54:
        return Three(a.PostalCodeClassification, b.PostalCodeClassification);
    case 56:
    case 57:
        return Three(a.TownClassification, b.TownClassification);
    case 59:
    case 60:
        return Three(a.StreetClassification, b.StreetClassification);
    case 62:
    case 63:
        return Three(a.HouseNrClassification, b.HouseNrClassification);
    case 65:
    case 66:
        return Three(a.AdditionalTextClassification, b.AdditionalTextClassification);
    case 67:
        return Three(a.MatchingPostalCodeDigits, b.MatchingPostalCodeDigits);
    case 68:
        // Compared as unsigned: a count of -1 would become 4294967295 and sort after the ordinary
        // counts in ascending order.
        return Three(static_cast<uint32_t>(a.NumberOfUnmatchedWords),
                     static_cast<uint32_t>(b.NumberOfUnmatchedWords));
    case 69:
        return Text(a.UnmatchedWords, b.UnmatchedWords);
    case 82:
        return Text(a.CombinedTransportStartName, b.CombinedTransportStartName);
    case 93:
        return Text(a.CombinedTransportDestinationName, b.CombinedTransportDestinationName);
    case 94:
        return Text(a.CombinedTransport.id, b.CombinedTransport.id);
    case 95:
        return Text(a.CombinedTransportName, b.CombinedTransportName);
    case 96:
        return Three(a.CombinedTransport.duration, b.CombinedTransport.duration);
    case 97:
        return Three(a.CombinedTransport.networkLevel, b.CombinedTransport.networkLevel);
    case 98:
        return Three(a.CombinedTransport.type, b.CombinedTransport.type);
    case 109:
        return Text(a.CombinedTransportStartCountry, b.CombinedTransportStartCountry);
    case 110:
        return Text(a.CombinedTransportDestinationCountry, b.CombinedTransportDestinationCountry);
    default:
        break;
    }
    // Ids 72 to 81 become offsets 0 to 9; 77, for example, gives 5, which is nodeX. Offsets 8 and
    // 9 reach the default of Location and tie. The destination block below works alike, with 88
    // giving 5.
    if (id >= 72 && id <= 81) {
        return Location(id - 72, a.CombinedTransport.start, b.CombinedTransport.start);
    }
    if (id >= 83 && id <= 92) {
        return Location(id - 83, a.CombinedTransport.destination, b.CombinedTransport.destination);
    }
    // Reads entries 0 to 9 of blockedFor, so id 103 compares entry 4. Flag puts true before false,
    // so blocked results come first in ascending order.
    if (id >= 99 && id <= 108) {
        return Flag(a.CombinedTransport.blockedFor[id - 99],
                    b.CombinedTransport.blockedFor[id - 99]);
    }
    return 0; // the characteristics and the object ids are not comparable
}
