#pragma once
// The address search of the kernel's town layer as other modules call it: the town layer model
// (class TownModel) answers _ILocatingEngineProvider with the search by key/value request and
// the splitting of one address text, and _ILocatingEngineProfileProvider with the search under
// a parameter profile file. The town presenter (class TownPresenter), inserted into a Locator,
// locates one town layer model in every map that has a town table. Slot order is a binary
// contract: never reorder.
//
// Every method returns an HRESULT; a failure result means no recordset. An in BSTR or VARIANT
// stays the caller's; an out BSTR or recordset belongs to the caller afterwards.

#include "interfaces/kernel/GeoInterfaces.h"

inline constexpr CLSID CLSID_TownPresenter = MakeGuid("5D7FA713-3690-4EA5-B599-1DAD28172506");
inline constexpr CLSID CLSID_TownModel = MakeGuid("316CA8EA-3ECA-4DB8-9967-B615B85E0A15");

inline constexpr IID IID__ILocatingEngineProvider =
    MakeGuid("9690A011-90F5-42DB-BC2A-EF16000185C2");
inline constexpr IID IID__ILocatingEngineProfileProvider =
    MakeGuid("944B5086-ECA3-489C-A2C4-FE21974929CD");

// The keys of an executeSearch request: a VT_ARRAY | VT_VARIANT array of two dimensions, the
// first the pair, the second 0 for the VT_I4 key and 1 for the value.
enum ELocatingSearchKey : int32_t {
    lskCountry = 0,          // VT_BSTR
    lskPostcode = 1,         // VT_BSTR
    lskLocation = 2,         // VT_BSTR
    lskDistrict = 3,         // VT_BSTR
    lskStreet = 4,           // VT_BSTR
    lskHouseNumber = 5,      // VT_BSTR
    lskX = 6,                // VT_I4, map units
    lskY = 7,                // VT_I4, map units
    lskOptions = 8,          // VT_UI4, the option bits below
    lskCountryCodeType = 10, // VT_I4: 0 licence plate, 1 two-letter ISO, 2 three-letter ISO
};

// Option bits of an address request.
inline constexpr uint32_t kLocatingOptionPhonetic = 0x01;
inline constexpr uint32_t kLocatingOptionExactPostcode = 0x02;
inline constexpr uint32_t kLocatingOptionFuzzy = 0x04;
inline constexpr uint32_t kLocatingOptionBestMatch = 0x08;
inline constexpr uint32_t kLocatingOptionChoiceWithoutHouseNumbers = 0x10;
inline constexpr uint32_t kLocatingOptionCitySearch = 0x80;

// Base profiles of executeSearch: an address search, the candidates at a coordinate, and the
// location names that complete a typed text.
inline constexpr LONG kLocatingProfileAddress = 1;
inline constexpr LONG kLocatingProfileReverse = 100;
inline constexpr LONG kLocatingProfileSuggestion = 200;

// The candidate recordset has 31 fields in this order: IDHigh, IDLow, xCoordinate,
// yCoordinate, CountryCode, Postcode, Town, Townpart, StreetName, HouseNumbers, SearchFlags,
// AddressClassification, FoundByTown, FoundByTownPart, FoundByPostcode, FoundByStreet,
// FoundByHouseNo, HouseNoExact, Population, DistanceFromTownCenter, AngleFromTownCenter,
// CartavionCountryCode, PostcodeClassification, TownClassification, StreetClassification,
// HouseNrClassification, ExtAddressClassification, PostcodeCharacteristics,
// TownCharacteristics, StreetCharacteristics, HNrCharacteristics. Fields 5 to 9 are texts,
// field 17 a bool, the others integers.
inline constexpr int32_t kLocatingCandidateFields = 31;

class _ILocatingEngineProvider : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ILocatingEngineProvider;
    using Base = IUnknown;

    virtual HRESULT executeSearch(LONG baseProfile, VARIANT searchInfo, IGeoRecordset** result) = 0;
    // Splits one address text; shortcutType is the country code type of the text.
    virtual HRESULT parseAddress(BSTR address, LONG shortcutType, LONG* countryCode,
                                 BSTR* postalCode, BSTR* location, BSTR* district, BSTR* street,
                                 BSTR* houseNo) = 0;

protected:
    ~_ILocatingEngineProvider() = default;
};

class _ILocatingEngineProfileProvider : public IUnknown {
public:
    static constexpr const IID& kIid = IID__ILocatingEngineProfileProvider;
    using Base = IUnknown;

    virtual HRESULT Geocode(BSTR countryCode, BSTR postCode, BSTR town, BSTR townpart, BSTR street,
                            BSTR houseNumber, BSTR profilePath, LONG countryCodeType,
                            IGeoRecordset** result) = 0;

protected:
    ~_ILocatingEngineProfileProvider() = default;
};
