/*
 * Declares the binary contract of the geocoder: its ids, its dispatch numbers and one abstract
 * class for each incoming interface it defines. The main interface grows by inheritance, with
 * IGeocoder extending IGeocoder_5_6_2_18, which extends IGeocoder_5_6_0_12, so a pointer to the
 * newest one also serves the older method sets. The remaining interfaces derive straight from
 * IDispatch and are reached by QueryInterface. Outgoing events have only an id and a dispatch
 * number here, because they are raised through IDispatch. The two id arrays carry meaning in their
 * order as well as their content.
 */
#pragma once
// The geocoder's published interfaces: the class Geocoder, its incoming interfaces (all dual;
// the numbers are the dispatch ids of their members), and the three outgoing dispatch
// interfaces it names as sources. The interface language of the geocoder is the map
// presenter's ILanguageID (interfaces/map/LanguageId.h). Slot order is a binary contract:
// never reorder.

#include "interfaces/geocoder/GeocoderTypes.h"
#include "interfaces/map/LanguageId.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/Dispatch.h"

#include <array>

inline constexpr CLSID CLSID_Geocoder = MakeGuid("FA830658-A008-4209-B884-63EA06AE477A");

// Each id stands for one exact slot layout. A client built against an older id keeps asking for
// it, so a changed method set needs a new id and a new derived class, as the three geocoder
// generations show.
inline constexpr IID IID_IGeocoder_5_6_0_12 = MakeGuid("708C55FD-CFC9-4A11-8BE9-46E69798ADB3");
inline constexpr IID IID_IGeocoder_5_6_2_18 = MakeGuid("47329DF4-517C-40CC-B3C8-6D1B3FE579AB");
inline constexpr IID IID_IGeocoder = MakeGuid("E1814261-528B-4832-B0E4-4AB0382BEB9E");
inline constexpr IID IID_ICountryCode = MakeGuid("B91D730D-F4FB-4309-AA1B-E836DA851D9A");
inline constexpr IID IID_ILanguageID_5_3_2 = MakeGuid("3D05AF14-7976-41F9-A979-D4B23163BB85");
// The double underscore is the usual IID_ prefix followed by the interface name _IProfile.
inline constexpr IID IID__IProfile = MakeGuid("43B42630-7490-47A1-90E4-CF94BA5FFE0B");
inline constexpr IID IID_IGeocoderAdmin = MakeGuid("28669033-E0A7-40CD-BEEC-EED5FCC54057");
inline constexpr IID IID_ITableGeocoder = MakeGuid("32308DDB-82E0-4D2A-9E28-F4115CB1B0CB");
inline constexpr IID IID_IReverseGeocoder = MakeGuid("BF8FB36C-50DF-44DB-B735-58E2FF3E83CA");
inline constexpr IID IID_IAdditionalFlags = MakeGuid("278AC54A-89CE-41CC-81AD-0EC8565BA251");
inline constexpr IID IID_IGeocodingFlags = MakeGuid("AEFEE1C6-DEEC-4220-8C8D-D2C04A9E0498");

inline constexpr IID IID_ISuggestionEvents = MakeGuid("CCF6832A-12D3-4D88-902F-AE1D16216838");
inline constexpr IID IID_IGCNotification = MakeGuid("336C441C-BDAB-49F8-BE79-A5DCF9938424");
inline constexpr IID IID_IGeocodeTableProgressEvent =
    MakeGuid("C95F6A53-C985-4919-975C-3D2D195DFB21");

// The dispatch ids of the incoming interfaces' members. IGeocoder carries the members of the
// two interfaces it extends under their own ids.
enum EGeocoderDispid : DISPID {
    dispidGetReferenceTables = 1,
    dispidSearchCoordinates = 2,
    dispidSetMap = 3,
    dispidFindCoordinates = 4,
    // A property has one id for reading and writing; the Invoke flags tell the two apart. That is
    // why ten ids cover the twelve methods of the IGeocoder chain.
    dispidCCType = 5,
    dispidSetFlag = 6,
    dispidGetFlag = 7,
    dispidFindSuggestions = 8,
    dispidMinimalCharactersForSuggestions = 9,
    dispidFindCoordinatesBySingleString = 10,
};
// ICountryCode, IAdditionalFlags, ILanguageID_5_3_2, IGeocoderAdmin and ITableGeocoder have one
// member each, with id 1.
inline constexpr DISPID kDispidOnlyMember = 1;
// These are two methods with an id each, whereas the flag of IAdditionalFlags is a property whose
// put and get share id 1.
enum EGeocodingFlagsDispid : DISPID { dispidSetGeocodingFlag = 1, dispidGetGeocodingFlag = 2 };
enum EProfileDispid : DISPID { dispidProfilePath = 1, dispidResetProfilePath = 2 };
enum EReverseGeocoderDispid : DISPID {
    dispidSearchAddress = 1,
    dispidRefTables = 2,
    dispidCoordFormat = 3,
};

// The class's incoming interfaces, the default (IGeocoder) first, and its outgoing ones, the
// default (ISuggestionEvents) first. The class offers connection points for the first two
// outgoing interfaces only.
inline constexpr std::array<const IID*, 12> kGeocoderIncomingInterfaces = {
    &IID_IGeocoder,          &IID_ICountryCode,      &IID_ILanguageID,      &IID_IGeocoder_5_6_0_12,
    &IID_IGeocoder_5_6_2_18, &IID_ILanguageID_5_3_2, &IID__IProfile,        &IID_IGeocoderAdmin,
    &IID_ITableGeocoder,     &IID_IReverseGeocoder,  &IID_IAdditionalFlags, &IID_IGeocodingFlags};

// The dispatch id of the single member of each outgoing interface: OnSuggestionsFound(VARIANT
// result), OnNotify(ENotifyID* msgID, long val1, DATE val2) and OnNotifyProgress(long
// progress, long done, VARIANT_BOOL* proceed).
inline constexpr DISPID kDispidOnEvent = 1;
// The stated size has to match the list: an array with more places than entries ends in null
// pointers, which code that dereferences each element would trip over. Reordering would also
// change the default event interface and which two have connection points.
inline constexpr std::array<const IID*, 3> kGeocoderSourceInterfaces = {
    &IID_ISuggestionEvents, &IID_IGCNotification, &IID_IGeocodeTableProgressEvent};

class IGeocoder_5_6_0_12 : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IGeocoder_5_6_0_12;
    using Base = IDispatch;

    virtual HRESULT GetReferenceTables(VARIANT* referenceTables) = 0; // 1
    // The address parts are BSTR pointers, so the call can replace the caller's strings; by the
    // COM rule for in-out strings the old one is freed and the new one belongs to the caller. Each
    // of the five result arguments gives a decision for one kind of outcome, and furtherProcessing
    // returns one of the same type. The mask combines EInfoDistribution bits: country and postcode
    // both known correct is 1 | 2 = 3.
    virtual HRESULT SearchCoordinates(VARIANT referenceTables, BSTR* countryCode, BSTR* postalCode,
                                      BSTR* location, BSTR* district, BSTR* street,
                                      LONG infoDistributionMask, furtherResultProcessing emptyRes,
                                      furtherResultProcessing uniqueRes,
                                      furtherResultProcessing ambiguousRes,
                                      furtherResultProcessing phoneticRes,
                                      furtherResultProcessing correctedRes,
                                      ECoordFormat coordFormat, VARIANT* searchResult,
                                      furtherResultProcessing* furtherProcessing) = 0; // 2

protected:
    ~IGeocoder_5_6_0_12() = default;
};

// The inherited slots come first, so the methods below can be appended but not moved ahead of
// SearchCoordinates.
class IGeocoder_5_6_2_18 : public IGeocoder_5_6_0_12 {
public:
    static constexpr const IID& kIid = IID_IGeocoder_5_6_2_18;
    using Base = IGeocoder_5_6_0_12;

    virtual HRESULT SetMap(VARIANT varMap) = 0; // 3
    // The address parts are passed by value here, so corrections can't come back through them as
    // in SearchCoordinates; whatever is found has to be read from searchResult. The house number
    // has an argument of its own.
    virtual HRESULT FindCoordinates(BSTR countryCode, BSTR postalCode, BSTR location, BSTR district,
                                    BSTR street, BSTR houseNo, ECoordFormat coordFormat,
                                    VARIANT* searchResult) = 0;                       // 4
    virtual HRESULT put_CCType(ECountryCodeType value) = 0;                           // 5
    virtual HRESULT get_CCType(ECountryCodeType* value) = 0;                          // 5
    // Takes a flag's bit value, not its position: afFuzzySearch is 262144, which is bit 18.
    // VARIANT_TRUE is -1, so test a returned state against VARIANT_FALSE and not against 1.
    virtual HRESULT SetFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL state) = 0;  // 6
    virtual HRESULT GetFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL* state) = 0; // 7

protected:
    ~IGeocoder_5_6_2_18() = default;
};

class IGeocoder : public IGeocoder_5_6_2_18 {
public:
    static constexpr const IID& kIid = IID_IGeocoder;
    using Base = IGeocoder_5_6_2_18;

    // The suggestions have a VARIANT here and another in OnSuggestionsFound of ISuggestionEvents,
    // the event interface that belongs with the asynchronous argument.
    virtual HRESULT FindSuggestions(BSTR userInput, VARIANT_BOOL asynchronous,
                                    VARIANT* result) = 0;                 // 8
    virtual HRESULT put_MinimalCharactersForSuggestions(LONG value) = 0;  // 9
    virtual HRESULT get_MinimalCharactersForSuggestions(LONG* value) = 0; // 9
    virtual HRESULT FindCoordinatesBySingleString(BSTR address, ECoordFormat coordFormat,
                                                  VARIANT* searchResult) = 0; // 10

protected:
    ~IGeocoder() = default;
};

// Exposes a value of the same type as CCType, but under id 1 instead of 5. The interface is
// unrelated to IGeocoder by inheritance, so a cast between the two isn't valid; use
// QueryInterface.
class ICountryCode : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ICountryCode;
    using Base = IDispatch;

    virtual HRESULT put_countryCodeType(ECountryCodeType value) = 0;  // 1
    virtual HRESULT get_countryCodeType(ECountryCodeType* value) = 0; // 1

protected:
    ~ICountryCode() = default;
};

// Has an id of its own beside IID_ILanguageID, and the class lists both, so a client can ask for
// either one.
class ILanguageID_5_3_2 : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ILanguageID_5_3_2;
    using Base = IDispatch;

    virtual HRESULT put_LanguageID(LONG value) = 0;  // 1
    virtual HRESULT get_LanguageID(LONG* value) = 0; // 1

protected:
    ~ILanguageID_5_3_2() = default;
};

class _IProfile : public IDispatch {
public:
    static constexpr const IID& kIid = IID__IProfile;
    using Base = IDispatch;

    virtual HRESULT put_ProfilePath(BSTR value) = 0;  // 1
    // The returned string belongs to the caller, who frees it with SysFreeString.
    virtual HRESULT get_ProfilePath(BSTR* value) = 0; // 1
    virtual HRESULT ResetProfilePath() = 0;           // 2

protected:
    ~_IProfile() = default;
};

class IGeocoderAdmin : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IGeocoderAdmin;
    using Base = IDispatch;

    // The table arrives as a bare IUnknown, so using it as a table takes a QueryInterface first.
    virtual HRESULT AddReferenceTable(BSTR refTableName, IUnknown* refTable) = 0; // 1

protected:
    ~IGeocoderAdmin() = default;
};

// The C++ declaration has no default arguments, so a direct caller must pass all fourteen values;
// the optional ones exist only for callers that come through Invoke.
class ITableGeocoder : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ITableGeocoder;
    using Base = IDispatch;

    // The last five arguments are optional for late-bound callers: VARIANT_TRUE, cfMERCATOR,
    // 0, 100 and 100.
    virtual HRESULT GeocodeTable(VARIANT referenceTables, BSTR providerStr, BSTR tableName,
                                 BSTR generalFilter, BSTR ungeocodedFilter, BSTR idField,
                                 VARIANT refColNames, VARIANT trgColNames, VARIANT searchList,
                                 VARIANT_BOOL sortTableData, ECoordFormat coordFormat,
                                 LONG infoDistributionMask, LONG progressNotifyInterval,
                                 LONG progressBlockSize) = 0; // 1

protected:
    ~ITableGeocoder() = default;
};

// SearchAddress receives only the point. The reference tables and the coordinate format come from
// the two properties, so set them before searching. Both can be written but not read back.
class IReverseGeocoder : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IReverseGeocoder;
    using Base = IDispatch;

    // The coordinates are whole numbers; a fractional value would lose its fraction on the way in.
    virtual HRESULT SearchAddress(LONG x, LONG y, VARIANT* searchResult) = 0; // 1
    virtual HRESULT put_RefTables(VARIANT value) = 0;                         // 2
    virtual HRESULT put_coordFormat(ECoordFormat value) = 0;                  // 3

protected:
    ~IReverseGeocoder() = default;
};

class IAdditionalFlags : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IAdditionalFlags;
    using Base = IDispatch;

    virtual HRESULT put_AdditionalFlag(EAdditionalFlags flag, signed char state) = 0;  // 1
    // The state is a single byte, not the 16-bit VARIANT_BOOL of the other flag methods. Passing
    // the address of a VARIANT_BOOL through a cast would leave its second byte unwritten.
    virtual HRESULT get_AdditionalFlag(EAdditionalFlags flag, signed char* state) = 0; // 1

protected:
    ~IAdditionalFlags() = default;
};

class IGeocodingFlags : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IGeocodingFlags;
    using Base = IDispatch;

    // Same arguments as SetFlag and GetFlag of IGeocoder_5_6_2_18, but with ids 1 and 2 instead of
    // 6 and 7, so a late-bound caller can't carry an id from one interface to the other.
    virtual HRESULT SetGeocodingFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL state) = 0; // 1
    virtual HRESULT GetGeocodingFlag(EAdditionalFlags geocodingFlag,
                                     VARIANT_BOOL* state) = 0; // 2

protected:
    ~IGeocodingFlags() = default;
};
