#pragma once
// The published interfaces of the route options (coclass RouteOptions, which no class factory
// creates: every route object is a route options object and hosts reach the options by
// querying a route). Methods are listed in slot order. Section arguments are 16-bit route
// section numbers; 0 or below addresses the defaults that every section without options of
// its own uses.
//
// Every method answers E_INVALIDARG (without error info) for a value outside its range,
// -2001 "Route is in use!" from a setter while the route is calculated, S_FALSE from a setter
// whose value was already stored, and E_INVALIDARG with error info from a getter asked for a
// positive section that has no options of its own. Any thread may call.

#include "platform/com/Dispatch.h"

#include <cstdint>

inline constexpr CLSID CLSID_RouteOptions = MakeGuid("D5F8636E-5CBC-4FC0-822B-906783C74FEA");

// The option interfaces of RouteOptions, in the order of the object's interface map.
inline constexpr IID IID_IRoutingOptions_5_7_1_10 =
    MakeGuid("8BAB4557-BB65-4785-8D36-2A866B8E3F70");
inline constexpr IID IID_IRoutingOptions = MakeGuid("82127411-D8CB-485A-B841-C8F9321BB35A");
inline constexpr IID IID_ILinkingOptions = MakeGuid("A38B23DC-7473-4DAB-AE0A-4546180F133D");
inline constexpr IID IID_IRoadNetworkOptions = MakeGuid("25B1549A-7013-4B6C-A288-1595C719EC93");
inline constexpr IID IID_ITimeOptions = MakeGuid("26B18D33-52EB-409F-9A78-164A4FB6360C");
inline constexpr IID IID_IVehicle = MakeGuid("550AB4CC-50A3-4C6E-82CB-81DBDE301A2D");
inline constexpr IID IID_IRouteOptions = MakeGuid("7A3A91CD-5675-46EB-A2A4-CC596FC04484");
inline constexpr IID IID_IRouteOptions2 = MakeGuid("26039B2F-2240-4C67-B394-DCC28A8DE6D9");
inline constexpr IID IID_IRouteOptions3 = MakeGuid("16A712A1-078B-4CC2-97E7-272D1F98E6B0");
inline constexpr IID IID_IRouteOptions4 = MakeGuid("8B9D8EDF-A287-4EB4-B7F6-782BF56258F7");
inline constexpr IID IID_IRouteOptions5 = MakeGuid("635AB233-541C-4BE9-8EA0-E414C67588F6");
inline constexpr IID IID_IRouteOptions8 = MakeGuid("01295DF0-80D3-4772-B2DE-E44BD8CAA199");
inline constexpr IID IID_IRouteOptions10 = MakeGuid("13B6D2AF-76C4-45A3-A14E-E1C7BD82B796");
inline constexpr IID IID_IRouteOptions12 = MakeGuid("E958A0D3-738C-46AA-BE3A-DDA6D2025ED9");
inline constexpr IID IID_ITollOptions = MakeGuid("8F2E7181-6F54-467D-9F65-506E60C66868");
inline constexpr IID IID_ITollOptions2 = MakeGuid("80A74B48-D638-4495-AB2D-690F5F827EBD");
inline constexpr IID IID_ITollDispatch_5_5_1_23 = MakeGuid("FA4DE483-D1FC-45AA-BFE5-1867C632BAE9");
inline constexpr IID IID_ITollDispatch_5_6_2_39 = MakeGuid("3950F128-8619-44B3-83FD-70397B31A1CF");
inline constexpr IID IID_IVehicleOptions_5_6_1_13 =
    MakeGuid("579782C9-9C8D-4C39-9007-4AC064D223AD");
inline constexpr IID IID_IVehicleOptions_5_6_1_17 =
    MakeGuid("28D290F7-39BF-4591-90E4-96CB95695F9D");
inline constexpr IID IID_IVehicleOptions_5_6_2_13 =
    MakeGuid("30D1A26E-E6D5-4A30-B900-A0E3C6B0800D");
inline constexpr IID IID_IVehicleOptions = MakeGuid("5EB43E82-9441-4382-82F8-2327B1E40082");

inline constexpr IID IID__IInternalOptions = MakeGuid("71320B9E-CAC6-4781-86A5-9DA1176A7EC2");
// Option interfaces that the routing options hand out once their groups are offered.
inline constexpr IID IID_ITollDispatch = MakeGuid("0F1E1D16-5112-4907-BDD9-CA362E74A764");
inline constexpr IID IID_IDynamicRoutingOptions = MakeGuid("63EE31DB-A7AC-4340-AAE8-B9D0DD34579C");
inline constexpr IID IID_IRoadEditorOptionsDispatch =
    MakeGuid("BB8F63AE-8B08-42E2-9699-F3EE6FB33686");
inline constexpr IID IID_IRoadMatchingOptions = MakeGuid("DFE2807B-F796-4C66-B3CC-6BE157307620");
inline constexpr IID IID_IIsochroneOptions = MakeGuid("DA597A28-18C4-4C2B-A3B2-62424353ADD5");
inline constexpr IID IID_IDynamicOptions = MakeGuid("C736C341-B0F4-429F-A333-06AE37C609D9");
inline constexpr IID IID_IRoadEditorOptions_5_4_2_23 =
    MakeGuid("E9AADECF-CE06-4705-813A-DACFFA66DEFD");
inline constexpr IID IID_IRoadEditorOptions = MakeGuid("DEC6EDC4-BB14-459D-AC9F-AAA1A2779132");
inline constexpr IID IID_IProjectDrivingOptions = MakeGuid("537DA4AA-466E-4A2C-9312-30CF4CF10737");
inline constexpr IID IID_IExternalBreaks = MakeGuid("4AEABE85-5861-4D42-9B4D-3213852B4FC3");
inline constexpr IID IID_IDrivingOptions = MakeGuid("DEC992F8-7A7C-468E-A6FC-78591FE8723D");
inline constexpr IID IID_IDrivingOptions_5_4_0_0 = MakeGuid("00C54168-840C-4D4D-86CC-D9407DED69A3");
inline constexpr IID IID_IDrivingOptions_5_4_0_47 =
    MakeGuid("9D2EE7E3-F427-4BA9-A751-97A63F75AF34");
inline constexpr IID IID_IDrivingOptions_5_4_0_59 =
    MakeGuid("A2BDDCBC-FCE3-452E-8B7E-50072619C4E8");
inline constexpr IID IID_IDrivingOptions_5_4_2_13 =
    MakeGuid("48EEEAD2-7B17-4063-B59A-3D6178C7B950");
inline constexpr IID IID_IDrivingOptions_5_4_2_26 =
    MakeGuid("960415C3-14E1-43F9-9814-680E24976C41");
inline constexpr IID IID_IDrivingOptions_5_4_2_44 =
    MakeGuid("2EEC99EC-07C8-43B3-A493-D38BD3D5747A");
inline constexpr IID IID_IDrivingOptions_5_5_1_23 =
    MakeGuid("8903F430-6DB0-4BD1-A364-B5A3850BE26C");
inline constexpr IID IID_IDrivingOptions_5_5_1_29 =
    MakeGuid("E25217A0-A3EC-4CEE-B08E-8F0BFF122C0E");
inline constexpr IID IID_IDrivingOptions_5_6_2_12 =
    MakeGuid("C277097F-D3C5-466B-8B93-EC9781C09441");

// The host's break calculator, which a route holds and hands on (IExternalBreaks).
inline constexpr IID IID_IBreakCalculator = MakeGuid("A7566A50-7758-45C8-923F-33421135B863");
// The route lister's toll configuration, which a route holds for its toll options.
inline constexpr IID IID_IConfigureToll_5_5_1_23 = MakeGuid("0EF90881-78E5-44E4-8B72-7F01B57F33FB");
inline constexpr IID IID_IConfigureToll_5_6_0_79 = MakeGuid("C6D892FA-1EBC-453D-8918-B6E555000E31");
inline constexpr IID IID_IConfigureToll = MakeGuid("357B64BD-B222-4591-9DC5-A21965C78BE1");
// The route lister's road matching settings, which a route holds for its road-matching
// options. The identifier is this system's own.
inline constexpr IID IID_IRoadMatching = MakeGuid("5819D2A3-A959-4523-A931-5B74569BD7FE");

enum EVehicleType : int32_t {
    vtNone = 0,
    vtCar = 1,
    vtMotorCycle = 2,
    vtLorry = 3,
    vtMobilHome = 4,
    vtBus = 5,
    vtVan = 6,
    vtBike = 7,
    vtVehicleAmountPlus1EnumEntries = 8,
    vtAMOUNTVEHICLETYPES = 8,
};

enum EEmissionClass : int32_t {
    ecEuro0 = 1,
    ecEuro1 = 2,
    ecEuro2 = 3,
    ecEuro3 = 4,
    ecEuro4 = 5,
    ecEuro5 = 6,
    ecEuro6 = 7,
    ecEuro7 = 8,
    ecEuroEEV = 9,
    ecClassAmountPlus1EnumEntries = 10,
    ecAMOUNTCLASSES = 10,
};

enum EFuelType : int32_t {
    eftEUROSUPER = 0,
    eftDIESEL = 1,
    eftCOMPRESSED_NATURAL_GAS = 2,
    eftLIQUEFIED_PETROLEUM_GAS = 3,
    eftE85 = 4,
};

enum EEmissionTechnology : int32_t {
    eteNONE = 0,
    eteEGR = 1,
    eteSCR = 2,
};

enum EParticleFilterType : int32_t {
    epfNONE = 0,
    epfFILTER = 1,
};

// The vehicle of a route section as a dual interface. Dispatch callers use the member ids
// below; the section argument is optional there and defaults to 0.
class IVehicle : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IVehicle;
    using Base = IDispatch;

    enum : DISPID {
        dispidType = 1,
        dispidLength = 2,
        dispidWidth = 3,
        dispidHeight = 4,
        dispidHeightAboveFrontAxle = 5,
        dispidNumberOfAxles = 6,
        dispidWeight = 7,
        dispidTrailerWeight = 8,
        dispidEmptyWeight = 9,
        dispidLoadWeight = 10,
        dispidAxleWeight = 11,
        dispidCylinderCapacity = 12,
        dispidFuelType = 13,
        dispidFuelConsumption = 14,
        dispidBioFuelRatio = 15,
        dispidEmissionClass = 16,
        dispidEmissionTechnology = 17,
        dispidParticleFilterType = 18,
        dispidParticleReductionClass = 19,
        dispidPutSpeedProfile = 20,
        dispidGetSpeedProfile = 21,
    };

    virtual HRESULT put_Type(SHORT section, LONG value) = 0;
    virtual HRESULT get_Type(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Length(SHORT section, LONG value) = 0;
    virtual HRESULT get_Length(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Width(SHORT section, LONG value) = 0;
    virtual HRESULT get_Width(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Height(SHORT section, LONG value) = 0;
    virtual HRESULT get_Height(SHORT section, LONG* value) = 0;
    virtual HRESULT put_HeightAboveFrontAxle(SHORT section, SHORT value) = 0;
    virtual HRESULT get_HeightAboveFrontAxle(SHORT section, SHORT* value) = 0;
    virtual HRESULT put_NumberOfAxles(SHORT section, LONG value) = 0;
    virtual HRESULT get_NumberOfAxles(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Weight(SHORT section, LONG value) = 0;
    virtual HRESULT get_Weight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_TrailerWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_TrailerWeight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_EmptyWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_EmptyWeight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_LoadWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_LoadWeight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_AxleWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_AxleWeight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_CylinderCapacity(SHORT section, LONG value) = 0;
    virtual HRESULT get_CylinderCapacity(SHORT section, LONG* value) = 0;
    virtual HRESULT put_FuelType(SHORT section, LONG value) = 0;
    virtual HRESULT get_FuelType(SHORT section, LONG* value) = 0;
    virtual HRESULT put_FuelConsumption(SHORT section, DOUBLE value) = 0;
    virtual HRESULT get_FuelConsumption(SHORT section, DOUBLE* value) = 0;
    virtual HRESULT put_BioFuelRatio(SHORT section, SHORT value) = 0;
    virtual HRESULT get_BioFuelRatio(SHORT section, SHORT* value) = 0;
    virtual HRESULT put_EmissionClass(SHORT section, LONG value) = 0;
    virtual HRESULT get_EmissionClass(SHORT section, LONG* value) = 0;
    virtual HRESULT put_EmissionTechnology(SHORT section, LONG value) = 0;
    virtual HRESULT get_EmissionTechnology(SHORT section, LONG* value) = 0;
    virtual HRESULT put_ParticleFilterType(SHORT section, LONG value) = 0;
    virtual HRESULT get_ParticleFilterType(SHORT section, LONG* value) = 0;
    virtual HRESULT put_ParticleReductionClass(SHORT section, SHORT value) = 0;
    virtual HRESULT get_ParticleReductionClass(SHORT section, SHORT* value) = 0;
    // The speed profile of the section: the maximum speed, then the fast and slow speeds of
    // the motorway and of NC1 to NC6, then the speed of roads not for cars.
    virtual HRESULT put_SpeedProfile(SHORT section, SHORT maxSpeed, SHORT motorWayFast,
                                     SHORT motorWaySlow, SHORT nc1Fast, SHORT nc1Slow,
                                     SHORT nc2Fast, SHORT nc2Slow, SHORT nc3Fast, SHORT nc3Slow,
                                     SHORT nc4Fast, SHORT nc4Slow, SHORT nc5Fast, SHORT nc5Slow,
                                     SHORT nc6Fast, SHORT nc6Slow, SHORT noCar) = 0;
    virtual HRESULT get_SpeedProfile(SHORT section, SHORT* maxSpeed, SHORT* motorWayFast,
                                     SHORT* motorWaySlow, SHORT* nc1Fast, SHORT* nc1Slow,
                                     SHORT* nc2Fast, SHORT* nc2Slow, SHORT* nc3Fast, SHORT* nc3Slow,
                                     SHORT* nc4Fast, SHORT* nc4Slow, SHORT* nc5Fast, SHORT* nc5Slow,
                                     SHORT* nc6Fast, SHORT* nc6Slow, SHORT* noCar) = 0;

protected:
    ~IVehicle() = default;
};

// The vehicle options as custom interfaces, each extending the one before; every method
// behaves as the IVehicle property of the same name.
class IVehicleOptions_5_6_1_13 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IVehicleOptions_5_6_1_13;
    using Base = IUnknown;

    virtual HRESULT put_EmissionClass(SHORT section, LONG value) = 0;
    virtual HRESULT get_EmissionClass(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Type(SHORT section, LONG value) = 0;
    virtual HRESULT get_Type(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Weight(SHORT section, LONG value) = 0;
    virtual HRESULT get_Weight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_TrailerWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_TrailerWeight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_EmptyWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_EmptyWeight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_EmissionTechnology(SHORT section, LONG value) = 0;
    virtual HRESULT get_EmissionTechnology(SHORT section, LONG* value) = 0;
    virtual HRESULT put_FuelType(SHORT section, LONG value) = 0;
    virtual HRESULT get_FuelType(SHORT section, LONG* value) = 0;
    virtual HRESULT put_CylinderCapacity(SHORT section, LONG value) = 0;
    virtual HRESULT get_CylinderCapacity(SHORT section, LONG* value) = 0;
    virtual HRESULT put_LoadWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_LoadWeight(SHORT section, LONG* value) = 0;
    virtual HRESULT put_NumberOfAxles(SHORT section, LONG value) = 0;
    virtual HRESULT get_NumberOfAxles(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Length(SHORT section, LONG value) = 0;
    virtual HRESULT get_Length(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Height(SHORT section, LONG value) = 0;
    virtual HRESULT get_Height(SHORT section, LONG* value) = 0;
    virtual HRESULT put_Width(SHORT section, LONG value) = 0;
    virtual HRESULT get_Width(SHORT section, LONG* value) = 0;
    virtual HRESULT put_AxleWeight(SHORT section, LONG value) = 0;
    virtual HRESULT get_AxleWeight(SHORT section, LONG* value) = 0;

protected:
    ~IVehicleOptions_5_6_1_13() = default;
};

class IVehicleOptions_5_6_1_17 : public IVehicleOptions_5_6_1_13 {
public:
    static constexpr const IID& kIid = IID_IVehicleOptions_5_6_1_17;
    using Base = IVehicleOptions_5_6_1_13;

    virtual HRESULT put_FuelConsumption(SHORT section, DOUBLE value) = 0;
    virtual HRESULT get_FuelConsumption(SHORT section, DOUBLE* value) = 0;
    virtual HRESULT put_BioFuelRatio(SHORT section, SHORT value) = 0;
    virtual HRESULT get_BioFuelRatio(SHORT section, SHORT* value) = 0;

protected:
    ~IVehicleOptions_5_6_1_17() = default;
};

class IVehicleOptions_5_6_2_13 : public IVehicleOptions_5_6_1_17 {
public:
    static constexpr const IID& kIid = IID_IVehicleOptions_5_6_2_13;
    using Base = IVehicleOptions_5_6_1_17;

    virtual HRESULT put_ParticleFilterType(SHORT section, LONG value) = 0;
    virtual HRESULT get_ParticleFilterType(SHORT section, LONG* value) = 0;

protected:
    ~IVehicleOptions_5_6_2_13() = default;
};

class IVehicleOptions : public IVehicleOptions_5_6_2_13 {
public:
    static constexpr const IID& kIid = IID_IVehicleOptions;
    using Base = IVehicleOptions_5_6_2_13;

    virtual HRESULT put_ParticleReductionClass(SHORT section, SHORT value) = 0;
    virtual HRESULT get_ParticleReductionClass(SHORT section, SHORT* value) = 0;
    virtual HRESULT put_HeightAboveFrontAxle(SHORT section, SHORT value) = 0;
    virtual HRESULT get_HeightAboveFrontAxle(SHORT section, SHORT* value) = 0;

protected:
    ~IVehicleOptions() = default;
};

enum EEvaluation : int32_t {
    eevStandard = 1,
    eevVariant1 = 2,
    eevVariant2 = 3,
    eevVariant3 = 4,
    eevStdWithAdditionalInfo = 5,
};

enum EOptimizeSequenzeTyp : int16_t {
    eostNone = 0,
    eostStraightLine = 1,
    eostNormal = 2,
    eostOpenEnd = 4,
    eostOEStraightLine = 5,
    eostOENormal = 6,
};

// The native route options: one custom interface chain, each version extending the one
// before. Flags are stored as set or clear and read back as VARIANT_TRUE or VARIANT_FALSE.
// Setters answer S_OK when a stored value changed and S_FALSE when every value was already
// stored; argument errors are E_INVALIDARG with error info unless noted. Reads of a positive
// section without options of their own answer E_INVALIDARG "no options for this section".
class IRouteOptions : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRouteOptions;
    using Base = IUnknown;

    virtual HRESULT put_TimeFactor(SHORT section, INT timeFactor) = 0;
    virtual HRESULT put_MaxLinkRad(INT maxLinkRad) = 0;
    // Accepted and ignored.
    virtual HRESULT put_Linkmode(SHORT section, INT linkmode) = 0;
    // Does not mark the options modified.
    virtual HRESULT put_AltRoutes(SHORT section, INT altRoutes) = 0;
    // The twelve class speeds (motorway fast .. city road slow), 0..255 each; always S_OK.
    virtual HRESULT put_Speed(SHORT section, SHORT speed1, SHORT speed2, SHORT speed3, SHORT speed4,
                              SHORT speed5, SHORT speed6, SHORT speed7, SHORT speed8, SHORT speed9,
                              SHORT speed10, SHORT speed11, SHORT speed12) = 0;
    // Accepted and ignored.
    virtual HRESULT put_TourFactor(SHORT section, INT tourFactor) = 0;
    virtual HRESULT put_AltRoutesMalus(SHORT section, INT altRouteMalus) = 0;
    virtual HRESULT put_HighwaySelrad(SHORT section, INT selrad) = 0;
    // Section 0 only; any other section answers E_INVALIDARG without error info.
    virtual HRESULT put_RouteWithoutVignette(SHORT section, VARIANT_BOOL newVal) = 0;
    virtual HRESULT put_Closings(VARIANT_BOOL lkw, VARIANT_BOOL lkw28t, VARIANT_BOOL gefGut,
                                 VARIANT_BOOL h2oGef, VARIANT_BOOL fahrweg) = 0;
    virtual HRESULT get_Closings(VARIANT_BOOL* lkw, VARIANT_BOOL* lkw28t, VARIANT_BOOL* gefGut,
                                 VARIANT_BOOL* h2oGef, VARIANT_BOOL* fahrweg) = 0;
    virtual HRESULT put_OptimizeSequenceMode(SHORT newVal) = 0;
    virtual HRESULT put_DateTime(DATE dateTime, VARIANT_BOOL start) = 0;
    // Does not mark the options modified.
    virtual HRESULT put_AmountRoutesToCalcImmediately(INT newVal) = 0;
    virtual HRESULT put_Pause(VARIANT_BOOL usePause, INT pauseTime, INT driveTime,
                              INT stayTime) = 0;
    virtual HRESULT AddCountryInfo(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_MaxAltRoutes(INT* maxAltRoutes) = 0;
    // Accepted and ignored: the route lister names the map.
    virtual HRESULT put_MapName(BSTR mapName) = 0;
    // A new copy for the caller to free (null when no map name is held).
    virtual HRESULT get_MapName(BSTR* mapName) = 0;
    // Accepted and ignored; the getter leaves its argument unwritten.
    virtual HRESULT put_DynamicLinking(VARIANT_BOOL newVal) = 0;
    virtual HRESULT get_DynamicLinking(VARIANT_BOOL* newVal) = 0;
    virtual HRESULT put_DynamicLinkRadius(LONG newVal) = 0;
    virtual HRESULT get_DynamicLinkRadius(LONG* newVal) = 0;
    // The section options list of a section with options (empty for any other section).
    virtual HRESULT GetOptionsVariantForSectionX(SHORT section, VARIANT* options) = 0;
    // The general options list (map, date and time, general groups) and the section map list.
    virtual HRESULT GetAllRoutingOptions(VARIANT* generalOptions, VARIANT* sectionOptions) = 0;
    // The general options list of the map, date and time and pause groups.
    virtual HRESULT GetAllListingOptions(VARIANT* options) = 0;
    virtual HRESULT GetGeneralOptions(VARIANT* options) = 0;
    // Every option back to its default (the map name stays).
    virtual HRESULT SetDefaultParams() = 0;
    // Section 1 or above; a section without options of its own is left as it is.
    virtual HRESULT DeleteOptionsForSectionX(SHORT section) = 0;

protected:
    ~IRouteOptions() = default;
};

class IRouteOptions2 : public IRouteOptions {
public:
    static constexpr const IID& kIid = IID_IRouteOptions2;
    using Base = IRouteOptions;

    // eevStdWithAdditionalInfo is stored as eevStandard; eevVariant3 answers E_NOTIMPL.
    virtual HRESULT put_EvaluationFlag(LONG flag) = 0;
    virtual HRESULT get_EvaluationFlag(LONG* flag) = 0;
    virtual HRESULT put_RouteWithoutAutoroute(SHORT section, VARIANT_BOOL newVal) = 0;
    // Ferries allowed when either ferry value is 1 (each must be 0 or 1), the residents
    // speed 0..255; always S_OK.
    virtual HRESULT put_AdditionalSpeed(SHORT section, SHORT speedFerry1, SHORT speedFerry2,
                                        SHORT speedResidents) = 0;
    virtual HRESULT get_AdditionalSpeed(SHORT section, SHORT* speedFerry1, SHORT* speedFerry2,
                                        SHORT* speedResidents) = 0;

protected:
    ~IRouteOptions2() = default;
};

class IRouteOptions3 : public IRouteOptions2 {
public:
    static constexpr const IID& kIid = IID_IRouteOptions3;
    using Base = IRouteOptions2;

    virtual HRESULT put_UseTrafficInformation(VARIANT_BOOL use, VARIANT_BOOL detailed) = 0;
    virtual HRESULT get_UseTrafficInformation(VARIANT_BOOL* use, VARIANT_BOOL* detailed) = 0;
    virtual HRESULT put_UTurnMalus(LONG malus) = 0;
    virtual HRESULT get_UTurnMalus(LONG* malus) = 0;
    virtual HRESULT put_BlockTollRoads(SHORT section, VARIANT_BOOL block) = 0;
    virtual HRESULT get_BlockTollRoads(SHORT section, VARIANT_BOOL* block) = 0;
    virtual HRESULT ResetBlockTollRoads(SHORT section) = 0;
    // Not offered: E_NOTIMPL.
    virtual HRESULT IsBlockTollRoadsSet(SHORT section, VARIANT_BOOL* set) = 0;
    virtual HRESULT put_IncludeTIUpToXMeter(LONG meters) = 0;
    virtual HRESULT get_IncludeTIUpToXMeter(LONG* meters) = 0;

protected:
    ~IRouteOptions3() = default;
};

class IRouteOptions4 : public IRouteOptions3 {
public:
    static constexpr const IID& kIid = IID_IRouteOptions4;
    using Base = IRouteOptions3;

    // 0 up to the stored value: the value can be kept or lowered.
    virtual HRESULT put_AltRouteToContionue(LONG alternative) = 0;
    virtual HRESULT get_AltRouteToContionue(LONG* alternative) = 0;

protected:
    ~IRouteOptions4() = default;
};

class IRouteOptions5 : public IRouteOptions4 {
public:
    static constexpr const IID& kIid = IID_IRouteOptions5;
    using Base = IRouteOptions4;

    virtual HRESULT UseMetricSystem(VARIANT_BOOL flag) = 0;
    // A negative time answers E_INVALIDARG without error info.
    virtual HRESULT put_Pause2(VARIANT_BOOL bufferResetsPrescribed, VARIANT_BOOL useRespite,
                               INT respiteTime, INT respiteDriveTime) = 0;

protected:
    ~IRouteOptions5() = default;
};

class IRouteOptions8 : public IRouteOptions5 {
public:
    static constexpr const IID& kIid = IID_IRouteOptions8;
    using Base = IRouteOptions5;

    // Allowed while the route is calculated.
    virtual HRESULT put_QuickInfoText(BSTR text) = 0;
    // A new copy for the caller to free.
    virtual HRESULT get_QuickInfoText(BSTR* text) = 0;

protected:
    ~IRouteOptions8() = default;
};

class IRouteOptions10 : public IRouteOptions8 {
public:
    static constexpr const IID& kIid = IID_IRouteOptions10;
    using Base = IRouteOptions8;

    // The blocked countries (a country code, an array of variants or an array of longs) and
    // whether the list names the allowed countries instead.
    virtual HRESULT put_BlockCountries(VARIANT countries, VARIANT_BOOL positiveList) = 0;
    virtual HRESULT get_BlockCountries(VARIANT* countries, VARIANT_BOOL* positiveList) = 0;

protected:
    ~IRouteOptions10() = default;
};

class IRouteOptions12 : public IRouteOptions10 {
public:
    static constexpr const IID& kIid = IID_IRouteOptions12;
    using Base = IRouteOptions10;

    // The twelve class cost factors, 0..255 each. A section of 0 or more sets the section's
    // CostFactorsActive; a negative one s addresses section -1 - s and clears it.
    virtual HRESULT put_CostFactors(SHORT section, SHORT factor1, SHORT factor2, SHORT factor3,
                                    SHORT factor4, SHORT factor5, SHORT factor6, SHORT factor7,
                                    SHORT factor8, SHORT factor9, SHORT factor10, SHORT factor11,
                                    SHORT factor12) = 0;
    virtual HRESULT get_CostFactors(SHORT section, SHORT* factor1, SHORT* factor2, SHORT* factor3,
                                    SHORT* factor4, SHORT* factor5, SHORT* factor6, SHORT* factor7,
                                    SHORT* factor8, SHORT* factor9, SHORT* factor10,
                                    SHORT* factor11, SHORT* factor12) = 0;
    virtual HRESULT put_AdditionalCostFactors(SHORT section, SHORT speedFerry1, SHORT speedFerry2,
                                              SHORT speedResidents) = 0;
    virtual HRESULT get_AdditionalCostFactors(SHORT section, SHORT* speedFerry1, SHORT* speedFerry2,
                                              SHORT* speedResidents) = 0;

protected:
    ~IRouteOptions12() = default;
};

class IRoadNetworkOptions;
class ITollDispatch;
class IDynamicRoutingOptions;
class IRoadEditorOptionsDispatch;
class IRoadMatchingOptions;
class IIsochroneOptions;

// Two linking options of the defaults as a dual interface. Each property keeps the value last
// set through it: a put equal to it answers S_FALSE, another value is handed to the native
// options (MaximumLinkRadius in metres as MaxLinkRad -metres, the tolerance radius as the
// highway selection radius of the defaults) and kept when they accept it.
class ILinkingOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ILinkingOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidMaximumLinkRadius = 1,
        dispidToleranceRadiusForHighwayLinking = 2,
    };

    virtual HRESULT put_MaximumLinkRadius(LONG meters) = 0;
    virtual HRESULT get_MaximumLinkRadius(LONG* meters) = 0;
    virtual HRESULT put_ToleranceRadiusForHighwayLinking(LONG radius) = 0;
    virtual HRESULT get_ToleranceRadiusForHighwayLinking(LONG* radius) = 0;

protected:
    ~ILinkingOptions() = default;
};

// The time options as a dual interface. TimeFactor, DateTime and DateTimeIsStart hand their
// value to the native options (the time factor of the defaults; the start date with the
// flag last set here) and keep it when the native options accept it; the getters read the
// kept values. ForceShortestTimeFactorTreshold is route-wide (0..100).
class ITimeOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ITimeOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidTimeFactor = 1,
        dispidUseOptimizedTimeFactor = 2,
        dispidForceShortestTimeFactorTreshold = 3,
        dispidDateTime = 4,
        dispidDateTimeIsStart = 5,
    };

    virtual HRESULT put_TimeFactor(LONG factor) = 0;
    virtual HRESULT get_TimeFactor(LONG* factor) = 0;
    // Not offered: E_NOTIMPL.
    virtual HRESULT UseOptimizedTimeFactor(LONG costPerKM, LONG costPerHour) = 0;
    virtual HRESULT put_ForceShortestTimeFactorTreshold(SHORT treshold) = 0;
    virtual HRESULT get_ForceShortestTimeFactorTreshold(SHORT* treshold) = 0;
    virtual HRESULT put_DateTime(DATE dateTime) = 0;
    virtual HRESULT get_DateTime(DATE* dateTime) = 0;
    virtual HRESULT put_DateTimeIsStart(VARIANT_BOOL isStart) = 0;
    virtual HRESULT get_DateTimeIsStart(VARIANT_BOOL* isStart) = 0;

protected:
    ~ITimeOptions() = default;
};

// The dispatch entry point of the route options: each property hands out another option
// interface of the same object with a reference added (E_POINTER for a null result; E_NOTIMPL
// for Drawing, which belongs to the routing view).
class IRoutingOptions_5_7_1_10 : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IRoutingOptions_5_7_1_10;
    using Base = IDispatch;

    enum : DISPID {
        dispidDrawing = 1,
        dispidLinking = 2,
        dispidRoadNetwork = 3,
        dispidTime = 4,
        dispidVehicle = 5,
        dispidToll = 6,
        dispidDynamicRouting = 7,
        dispidRoadEditor = 8,
        dispidRoadMatching = 9,
        dispidIsochrones = 10,
    };

    virtual HRESULT get_Drawing(IDispatch** drawing) = 0;
    virtual HRESULT get_Linking(ILinkingOptions** linking) = 0;
    virtual HRESULT get_RoadNetwork(IRoadNetworkOptions** roadNetwork) = 0;
    virtual HRESULT get_Time(ITimeOptions** time) = 0;
    virtual HRESULT get_Vehicle(IVehicle** vehicle) = 0;
    virtual HRESULT get_Toll(ITollDispatch** toll) = 0;
    virtual HRESULT get_DynamicRouting(IDynamicRoutingOptions** dynamicRouting) = 0;
    virtual HRESULT get_RoadEditor(IRoadEditorOptionsDispatch** roadEditor) = 0;
    virtual HRESULT get_RoadMatching(IRoadMatchingOptions** roadMatching) = 0;

protected:
    ~IRoutingOptions_5_7_1_10() = default;
};

class IRoutingOptions : public IRoutingOptions_5_7_1_10 {
public:
    static constexpr const IID& kIid = IID_IRoutingOptions;
    using Base = IRoutingOptions_5_7_1_10;

    virtual HRESULT get_Isochrones(IIsochroneOptions** isochrones) = 0;

protected:
    ~IRoutingOptions() = default;
};

// The road network options as a dual interface: the speed profile and the maluses of network
// classes and road kinds per section (-99..2501, 2501 blocks; "Invalid Factor" otherwise),
// route-wide link, traffic information, low-emission and country options, and one call that
// lifts every restriction of a section. The section argument of a dispatch property may be
// omitted (the defaults). Errors name IDrivingOptions, the blocked countries IRouteOptions8.
class IRoadNetworkOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IRoadNetworkOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidPutSpeedProfile = 1,
        dispidGetSpeedProfile = 2,
        dispidSpeed = 3,
        dispidSpeedForLinkDistance = 4,
        dispidPutNCFactors = 5,
        dispidGetNCFactors = 6,
        dispidIgnoreLinkFlags = 7,
        dispidRampFactor = 8,
        dispidUrbanFactor = 9,
        dispidMinimumUrbanNetworkClass = 10,
        dispidFerryFactor = 11,
        dispidPiggyBackFactor = 12,
        dispidResidentsOnlyFactor = 13,
        dispidEmergencyFactor = 14,
        dispidWinterFactor = 15,
        dispidTimeBlockingFactor = 16,
        dispidDeliveryFactor = 17,
        dispidOpenAllRestrictedRoads = 18,
        dispidRespectBannedTurns = 19,
        dispidRespectBlockedRoads = 20,
        dispidIgnoreAuthorizedVehiclesBannedTurn = 21,
        dispidLEZFactor = 22,
        dispidVehicleLEZClass = 23,
        dispidStandardTollFactor = 24,
        dispidExtraTollFactor = 25,
        dispidPutTrafficInformationFactors = 26,
        dispidGetTrafficInformationFactors = 27,
        dispidUseEmissionCalculation = 28,
        dispidMalusForAlternativeRoutes = 29,
        dispidPutBlockCountries = 30,
        dispidGetBlockCountries = 31,
    };

    // "Irresponsible speed (limit is 255)" for a value outside 0..255; maxSpeed 0 is no limit.
    virtual HRESULT put_SpeedProfile(SHORT section, SHORT maxSpeed, SHORT motorWayFast,
                                     SHORT motorWaySlow, SHORT nc1Fast, SHORT nc1Slow,
                                     SHORT nc2Fast, SHORT nc2Slow, SHORT nc3Fast, SHORT nc3Slow,
                                     SHORT nc4Fast, SHORT nc4Slow, SHORT nc5Fast, SHORT nc5Slow,
                                     SHORT nc6Fast, SHORT nc6Slow, SHORT noCar) = 0;
    virtual HRESULT get_SpeedProfile(SHORT section, SHORT* maxSpeed, SHORT* motorWayFast,
                                     SHORT* motorWaySlow, SHORT* nc1Fast, SHORT* nc1Slow,
                                     SHORT* nc2Fast, SHORT* nc2Slow, SHORT* nc3Fast, SHORT* nc3Slow,
                                     SHORT* nc4Fast, SHORT* nc4Slow, SHORT* nc5Fast, SHORT* nc5Slow,
                                     SHORT* nc6Fast, SHORT* nc6Slow, SHORT* noCar) = 0;
    // The speed of network class nc and speed category sc (0..7 each), capped by the maximum.
    virtual HRESULT get_Speed(SHORT section, SHORT nc, SHORT sc, SHORT* speed) = 0;
    // 1..255 km/h ("Invalid speed").
    virtual HRESULT put_SpeedForLinkDistance(SHORT speed) = 0;
    virtual HRESULT get_SpeedForLinkDistance(SHORT* speed) = 0;
    // Switches the section to its network-class maluses and sets the eight.
    virtual HRESULT put_NCFactors(SHORT section, SHORT motorway, SHORT nc1, SHORT nc2, SHORT nc3,
                                  SHORT nc4, SHORT nc5, SHORT nc6, SHORT noCar) = 0;
    virtual HRESULT get_NCFactors(SHORT section, SHORT* motorway, SHORT* nc1, SHORT* nc2,
                                  SHORT* nc3, SHORT* nc4, SHORT* nc5, SHORT* nc6, SHORT* noCar) = 0;
    virtual HRESULT put_IgnoreLinkFlags(VARIANT_BOOL ignore) = 0;
    virtual HRESULT get_IgnoreLinkFlags(VARIANT_BOOL* ignore) = 0;
    virtual HRESULT put_RampFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_RampFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_UrbanFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_UrbanFactor(SHORT section, SHORT* factor) = 0;
    // 0..8 ("Invalid NC value").
    virtual HRESULT put_MinimumUrbanNetworkClass(SHORT section, SHORT nc) = 0;
    virtual HRESULT get_MinimumUrbanNetworkClass(SHORT section, SHORT* nc) = 0;
    virtual HRESULT put_FerryFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_FerryFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_PiggyBackFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_PiggyBackFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_ResidentsOnlyFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_ResidentsOnlyFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_EmergencyFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_EmergencyFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_WinterFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_WinterFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_TimeBlockingFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_TimeBlockingFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_DeliveryFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_DeliveryFactor(SHORT section, SHORT* factor) = 0;
    // Lifts every restriction the section's options can express, step by step through the
    // other members; a failing step ends the call with its result, earlier steps stay.
    virtual HRESULT OpenAllRestrictedRoads(SHORT section) = 0;
    // One flag each of the driving options' restriction pair.
    virtual HRESULT put_RespectBannedTurns(SHORT section, VARIANT_BOOL respect) = 0;
    virtual HRESULT get_RespectBannedTurns(SHORT section, VARIANT_BOOL* respect) = 0;
    virtual HRESULT put_RespectBlockedRoads(SHORT section, VARIANT_BOOL respect) = 0;
    virtual HRESULT get_RespectBlockedRoads(SHORT section, VARIANT_BOOL* respect) = 0;
    virtual HRESULT put_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL ignore) = 0;
    virtual HRESULT get_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL* ignore) = 0;
    virtual HRESULT put_LEZFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_LEZFactor(SHORT section, SHORT* factor) = 0;
    // The vehicle's low-emission-zone class (1 green, 2 yellow, 3 red, 15 none; any of 1..15
    // is stored); also during a calculation.
    virtual HRESULT put_VehicleLEZClass(LONG lezClass) = 0;
    virtual HRESULT get_VehicleLEZClass(LONG* lezClass) = 0;
    virtual HRESULT put_StandardTollFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_StandardTollFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_ExtraTollFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_ExtraTollFactor(SHORT section, SHORT* factor) = 0;
    // Stored as given.
    virtual HRESULT put_TrafficInformationFactors(SHORT shortJam, SHORT longJam,
                                                  SHORT blocking) = 0;
    virtual HRESULT get_TrafficInformationFactors(SHORT* shortJam, SHORT* longJam,
                                                  SHORT* blocking) = 0;
    virtual HRESULT put_UseEmissionCalculation(VARIANT_BOOL use) = 0;
    virtual HRESULT get_UseEmissionCalculation(VARIANT_BOOL* use) = 0;
    // The alternative-route malus through IRouteOptions (110..200); the get answers the value
    // last accepted here, whatever the section.
    virtual HRESULT put_MalusForAlternativeRoutes(SHORT section, INT malus) = 0;
    virtual HRESULT get_MalusForAlternativeRoutes(SHORT section, INT* malus) = 0;
    virtual HRESULT put_BlockCountries(VARIANT countries, VARIANT_BOOL positiveList) = 0;
    virtual HRESULT get_BlockCountries(VARIANT* countries, VARIANT_BOOL* positiveList) = 0;

protected:
    ~IRoadNetworkOptions() = default;
};

// The driving options: the versions of one dual interface, each adding members to the one
// before. Every member but the restriction pair has the name, signature and implementation of
// the road network, toll or time options member of the same name; the dispatch ids are this
// interface's own.
class IDrivingOptions_5_4_0_0 : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_4_0_0;
    using Base = IDispatch;

    enum : DISPID {
        dispidPutSpeedProfile = 1,
        dispidGetSpeedProfile = 2,
        dispidPutNCFactors = 3,
        dispidGetNCFactors = 4,
        dispidPutUrbanFactor = 5,
        dispidGetUrbanFactor = 6,
        dispidPutFerryFactor = 7,
        dispidGetFerryFactor = 8,
        dispidPutResidentsOnlyFactor = 9,
        dispidGetResidentsOnlyFactor = 10,
        dispidPutRampFactor = 11,
        dispidGetRampFactor = 12,
        dispidPutRespectRestrictions = 13,
        dispidGetRespectRestrictions = 14,
        dispidPutLEZFactor = 15,
        dispidGetLEZFactor = 16,
        dispidPutVehicleLEZClass = 17,
        dispidGetVehicleLEZClass = 18,
        dispidPutMinimumUrbanNetworkClass = 19,
        dispidGetMinimumUrbanNetworkClass = 20,
        dispidPutStandardTollFactor = 21,
        dispidGetStandardTollFactor = 22,
        dispidPutExtraTollFactor = 23,
        dispidGetExtraTollFactor = 24,
        dispidGetSpeed = 25,
        dispidPutEmergencyFactor = 26,
        dispidGetEmergencyFactor = 27,
        dispidPutWinterFactor = 28,
        dispidGetWinterFactor = 29,
        dispidPutTimeBlockingFactor = 30,
        dispidGetTimeBlockingFactor = 31,
        dispidPutDeliveryFactor = 32,
        dispidGetDeliveryFactor = 33,
        dispidPutIgnoreAuthorizedVehiclesBannedTurn = 34,
        dispidGetIgnoreAuthorizedVehiclesBannedTurn = 35,
        dispidPutTrafficInformationFactors = 36,
        dispidGetTrafficInformationFactors = 37,
        dispidPutIgnoreLinkFlags = 38,
        dispidGetIgnoreLinkFlags = 39,
        dispidOpenAllRestrictedRoads = 40,
        dispidPutPiggyBackFactor = 41,
        dispidGetPiggyBackFactor = 42,
        dispidPutSpeedForLinkDistance = 43,
        dispidGetSpeedForLinkDistance = 44,
        dispidPutUseTollCostExtension = 0x600A0000,
        dispidGetUseTollCostExtension = 0x600A0001,
        dispidPutUseEmissionCalculation = 0x600A0002,
        dispidGetUseEmissionCalculation = 0x600A0003,
        dispidPutForceShortestTimeFactorTreshold = 0x600B0000,
        dispidGetForceShortestTimeFactorTreshold = 0x600B0001,
    };

    virtual HRESULT put_SpeedProfile(SHORT section, SHORT maxSpeed, SHORT motorWayFast,
                                     SHORT motorWaySlow, SHORT nc1Fast, SHORT nc1Slow,
                                     SHORT nc2Fast, SHORT nc2Slow, SHORT nc3Fast, SHORT nc3Slow,
                                     SHORT nc4Fast, SHORT nc4Slow, SHORT nc5Fast, SHORT nc5Slow,
                                     SHORT nc6Fast, SHORT nc6Slow, SHORT noCar) = 0;
    virtual HRESULT get_SpeedProfile(SHORT section, SHORT* maxSpeed, SHORT* motorWayFast,
                                     SHORT* motorWaySlow, SHORT* nc1Fast, SHORT* nc1Slow,
                                     SHORT* nc2Fast, SHORT* nc2Slow, SHORT* nc3Fast, SHORT* nc3Slow,
                                     SHORT* nc4Fast, SHORT* nc4Slow, SHORT* nc5Fast, SHORT* nc5Slow,
                                     SHORT* nc6Fast, SHORT* nc6Slow, SHORT* noCar) = 0;
    virtual HRESULT put_NCFactors(SHORT section, SHORT motorway, SHORT nc1, SHORT nc2, SHORT nc3,
                                  SHORT nc4, SHORT nc5, SHORT nc6, SHORT noCar) = 0;
    virtual HRESULT get_NCFactors(SHORT section, SHORT* motorway, SHORT* nc1, SHORT* nc2,
                                  SHORT* nc3, SHORT* nc4, SHORT* nc5, SHORT* nc6, SHORT* noCar) = 0;
    virtual HRESULT put_UrbanFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_UrbanFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_FerryFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_FerryFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_ResidentsOnlyFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_ResidentsOnlyFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_RampFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_RampFactor(SHORT section, SHORT* factor) = 0;
    // Whether the section's route respects banned turns and blocked roads: S_OK when either
    // flag changed, S_FALSE otherwise; the flags alone do not mark the options modified.
    virtual HRESULT put_RespectRestrictions(SHORT section, VARIANT_BOOL bannedTurns,
                                            VARIANT_BOOL blockings) = 0;
    virtual HRESULT get_RespectRestrictions(SHORT section, VARIANT_BOOL* bannedTurns,
                                            VARIANT_BOOL* blockings) = 0;

protected:
    ~IDrivingOptions_5_4_0_0() = default;
};

class IDrivingOptions_5_4_0_47 : public IDrivingOptions_5_4_0_0 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_4_0_47;
    using Base = IDrivingOptions_5_4_0_0;

    virtual HRESULT put_LEZFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_LEZFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_VehicleLEZClass(LONG lezClass) = 0;
    virtual HRESULT get_VehicleLEZClass(LONG* lezClass) = 0;
    virtual HRESULT put_MinimumUrbanNetworkClass(SHORT section, SHORT nc) = 0;
    virtual HRESULT get_MinimumUrbanNetworkClass(SHORT section, SHORT* nc) = 0;

protected:
    ~IDrivingOptions_5_4_0_47() = default;
};

class IDrivingOptions_5_4_0_59 : public IDrivingOptions_5_4_0_47 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_4_0_59;
    using Base = IDrivingOptions_5_4_0_47;

    virtual HRESULT put_StandardTollFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_StandardTollFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_ExtraTollFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_ExtraTollFactor(SHORT section, SHORT* factor) = 0;

protected:
    ~IDrivingOptions_5_4_0_59() = default;
};

class IDrivingOptions_5_4_2_13 : public IDrivingOptions_5_4_0_59 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_4_2_13;
    using Base = IDrivingOptions_5_4_0_59;

    virtual HRESULT get_Speed(SHORT section, SHORT nc, SHORT sc, SHORT* speed) = 0;

protected:
    ~IDrivingOptions_5_4_2_13() = default;
};

class IDrivingOptions_5_4_2_26 : public IDrivingOptions_5_4_2_13 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_4_2_26;
    using Base = IDrivingOptions_5_4_2_13;

    virtual HRESULT put_EmergencyFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_EmergencyFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_WinterFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_WinterFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_TimeBlockingFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_TimeBlockingFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_DeliveryFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_DeliveryFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL ignore) = 0;
    virtual HRESULT get_IgnoreAuthorizedVehiclesBannedTurn(SHORT section, VARIANT_BOOL* ignore) = 0;

protected:
    ~IDrivingOptions_5_4_2_26() = default;
};

class IDrivingOptions_5_4_2_44 : public IDrivingOptions_5_4_2_26 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_4_2_44;
    using Base = IDrivingOptions_5_4_2_26;

    virtual HRESULT put_TrafficInformationFactors(SHORT shortJam, SHORT longJam,
                                                  SHORT blocking) = 0;
    virtual HRESULT get_TrafficInformationFactors(SHORT* shortJam, SHORT* longJam,
                                                  SHORT* blocking) = 0;

protected:
    ~IDrivingOptions_5_4_2_44() = default;
};

class IDrivingOptions_5_5_1_23 : public IDrivingOptions_5_4_2_44 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_5_1_23;
    using Base = IDrivingOptions_5_4_2_44;

    virtual HRESULT put_IgnoreLinkFlags(VARIANT_BOOL ignore) = 0;
    virtual HRESULT get_IgnoreLinkFlags(VARIANT_BOOL* ignore) = 0;

protected:
    ~IDrivingOptions_5_5_1_23() = default;
};

class IDrivingOptions_5_5_1_29 : public IDrivingOptions_5_5_1_23 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_5_1_29;
    using Base = IDrivingOptions_5_5_1_23;

    virtual HRESULT OpenAllRestrictedRoads(SHORT section) = 0;

protected:
    ~IDrivingOptions_5_5_1_29() = default;
};

class IDrivingOptions_5_6_2_12 : public IDrivingOptions_5_5_1_29 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions_5_6_2_12;
    using Base = IDrivingOptions_5_5_1_29;

    virtual HRESULT put_UseTollCostExtension(VARIANT_BOOL use) = 0;
    virtual HRESULT get_UseTollCostExtension(VARIANT_BOOL* use) = 0;
    virtual HRESULT put_UseEmissionCalculation(VARIANT_BOOL use) = 0;
    virtual HRESULT get_UseEmissionCalculation(VARIANT_BOOL* use) = 0;

protected:
    ~IDrivingOptions_5_6_2_12() = default;
};

class IDrivingOptions : public IDrivingOptions_5_6_2_12 {
public:
    static constexpr const IID& kIid = IID_IDrivingOptions;
    using Base = IDrivingOptions_5_6_2_12;

    virtual HRESULT put_ForceShortestTimeFactorTreshold(SHORT treshold) = 0;
    virtual HRESULT get_ForceShortestTimeFactorTreshold(SHORT* treshold) = 0;
    virtual HRESULT put_PiggyBackFactor(SHORT section, SHORT factor) = 0;
    virtual HRESULT get_PiggyBackFactor(SHORT section, SHORT* factor) = 0;
    virtual HRESULT put_SpeedForLinkDistance(SHORT speed) = 0;
    virtual HRESULT get_SpeedForLinkDistance(SHORT* speed) = 0;

protected:
    ~IDrivingOptions() = default;
};

// The route-wide A* aggressiveness, handed to the router unchanged (any value).
class _IInternalOptions : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IInternalOptions;
    using Base = IUnknown;

    virtual HRESULT put_AStarAggressiveness(DOUBLE value) = 0;
    virtual HRESULT get_AStarAggressiveness(DOUBLE* value) = 0;

protected:
    ~_IInternalOptions() = default;
};

// The road editor options: whether the distance manager may switch road-editor attributes by
// itself (route-wide) and per section the fourteen attribute options, as VT_EMPTY (none
// given) or a one-dimensional array of fourteen variants (VT_EMPTY or VT_NULL for an option
// not given, VT_BOOL at positions 5 to 8, VT_I2, VT_I4 or VT_INT elsewhere; read back as
// VT_BOOL and VT_I4). The four methods sit in the slots of the older version; the newer one
// adds none.
class IRoadEditorOptions_5_4_2_23 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRoadEditorOptions_5_4_2_23;
    using Base = IUnknown;

    virtual HRESULT put_AllowAutomaticConfiguration(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_AllowAutomaticConfiguration(VARIANT_BOOL* allow) = 0;
    // E_INVALIDARG "Invalid dim count for options", "Invalid array size for options",
    // "Invalid type for option. VT_BOOL expected" or "... VT_I4 expected" for a bad list.
    virtual HRESULT put_AttributeOptions(SHORT section, VARIANT options) = 0;
    // A new variant for the caller to clear.
    virtual HRESULT get_AttributeOptions(SHORT section, VARIANT* options) = 0;

protected:
    ~IRoadEditorOptions_5_4_2_23() = default;
};

class IRoadEditorOptions : public IRoadEditorOptions_5_4_2_23 {
public:
    static constexpr const IID& kIid = IID_IRoadEditorOptions;
    using Base = IRoadEditorOptions_5_4_2_23;

protected:
    ~IRoadEditorOptions() = default;
};

// The road editor options for late-bound clients: a dispatch interface without members (every
// name lookup fails); a client queries it for IRoadEditorOptions.
class IRoadEditorOptionsDispatch : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IRoadEditorOptionsDispatch;
    using Base = IDispatch;

protected:
    ~IRoadEditorOptionsDispatch() = default;
};

// The per-section options of road-editor project roads. The three maluses take -99..2501
// (2501 blocks; E_INVALIDARG "Invalid Factor" otherwise). Errors name IDrivingOptions.
class IProjectDrivingOptions : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IProjectDrivingOptions;
    using Base = IUnknown;

    virtual HRESULT put_IgnoreFreeForProjectBannedTurns(SHORT section, VARIANT_BOOL ignore) = 0;
    virtual HRESULT get_IgnoreFreeForProjectBannedTurns(SHORT section, VARIANT_BOOL* ignore) = 0;
    virtual HRESULT put_FreeForProjectSegmentsMalus(SHORT section, SHORT malus) = 0;
    virtual HRESULT get_FreeForProjectSegmentsMalus(SHORT section, SHORT* malus) = 0;
    virtual HRESULT put_BlockedForProjectSegmentsMalus(SHORT section, SHORT malus) = 0;
    virtual HRESULT get_BlockedForProjectSegmentsMalus(SHORT section, SHORT* malus) = 0;
    virtual HRESULT put_FreeForProjectBannedTurnCosts(SHORT section, SHORT costs) = 0;
    virtual HRESULT get_FreeForProjectBannedTurnCosts(SHORT section, SHORT* costs) = 0;

protected:
    ~IProjectDrivingOptions() = default;
};

// The host's break calculator, held for the routing side and handed on in the general options
// list. S_FALSE when the held object was replaced or cleared, S_OK for the same object again
// (compared by identity); null clears the holder.
class IExternalBreaks : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IExternalBreaks;
    using Base = IUnknown;

    virtual HRESULT put_BreakCalculator(IUnknown* breakCalculator) = 0;

protected:
    ~IExternalBreaks() = default;
};

// The route lister's toll configuration (implemented by the route lister), in three revisions
// that derive one from the other: the toll factor table, the toll scenarios of each country,
// and the switch that picks each country's scenario by the route's date before every
// calculation. Each method runs as a call of the lister and reports a toll-library failure as
// E_FAIL with its text.
class IConfigureToll_5_5_1_23 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConfigureToll_5_5_1_23;
    using Base = IUnknown;

    // An array with one row per factor of the toll library; E_INVALIDARG "Invalid toll factor
    // table." for anything else, E_FAIL for another row count.
    virtual HRESULT SetTollFactorTable(VARIANT table) = 0;
    // The factor table (eight columns); left empty when the library has no factors.
    virtual HRESULT GetTollFactorTable(VARIANT* table) = 0;
    virtual HRESULT ResetTollFactorTable() = 0;

protected:
    ~IConfigureToll_5_5_1_23() = default;
};

class IConfigureToll_5_6_0_79 : public IConfigureToll_5_5_1_23 {
public:
    static constexpr const IID& kIid = IID_IConfigureToll_5_6_0_79;
    using Base = IConfigureToll_5_5_1_23;

    virtual HRESULT put_CurrentScenario(LONG countryCode, LONG scenario) = 0;
    virtual HRESULT get_CurrentScenario(LONG countryCode, LONG* scenario) = 0;
    // The country's scenarios (eight columns).
    virtual HRESULT GetScenarioList(LONG countryCode, VARIANT* scenarios) = 0;
    virtual HRESULT AutoSelectScenarioForAllCountries(DATE date) = 0;

protected:
    ~IConfigureToll_5_6_0_79() = default;
};

class IConfigureToll : public IConfigureToll_5_6_0_79 {
public:
    static constexpr const IID& kIid = IID_IConfigureToll;
    using Base = IConfigureToll_5_6_0_79;

    virtual HRESULT put_AutoSelectScenarioOnRouting(VARIANT_BOOL autoSelect) = 0;
    virtual HRESULT get_AutoSelectScenarioOnRouting(VARIANT_BOOL* autoSelect) = 0;

protected:
    ~IConfigureToll() = default;
};

// The route lister's road matching settings: the minimal distance of matched points and
// their minimal amount, handed to every road matching the lister starts.
class IRoadMatching : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IRoadMatching;
    using Base = IUnknown;

    virtual HRESULT put_MinMatchPointDist(LONG distance, LONG minAmount) = 0;
    // Writes each result that is not null.
    virtual HRESULT get_MinMatchPointDist(LONG* distance, LONG* minAmount) = 0;

protected:
    ~IRoadMatching() = default;
};

// The dynamic speed profile and its cut-speeds flag per section (fifteen speeds 0..255 for the
// base speeds 1, 10, 20, ... 140 km/h; E_INVALIDARG "exceeding max speed of 255" otherwise,
// nothing stored) and the route-wide travel-time intervals (stored without a range check).
class IDynamicOptions : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IDynamicOptions;
    using Base = IUnknown;

    virtual HRESULT put_DynamicSpeedProfile(SHORT section, SHORT speedVal1, SHORT speedVal10,
                                            SHORT speedVal20, SHORT speedVal30, SHORT speedVal40,
                                            SHORT speedVal50, SHORT speedVal60, SHORT speedVal70,
                                            SHORT speedVal80, SHORT speedVal90, SHORT speedVal100,
                                            SHORT speedVal110, SHORT speedVal120, SHORT speedVal130,
                                            SHORT speedVal140) = 0;
    virtual HRESULT get_DynamicSpeedProfile(SHORT section, SHORT* speedVal1, SHORT* speedVal10,
                                            SHORT* speedVal20, SHORT* speedVal30, SHORT* speedVal40,
                                            SHORT* speedVal50, SHORT* speedVal60, SHORT* speedVal70,
                                            SHORT* speedVal80, SHORT* speedVal90,
                                            SHORT* speedVal100, SHORT* speedVal110,
                                            SHORT* speedVal120, SHORT* speedVal130,
                                            SHORT* speedVal140) = 0;
    virtual HRESULT put_CutSpeeds(SHORT section, VARIANT_BOOL cutSpeeds) = 0;
    virtual HRESULT get_CutSpeeds(SHORT section, VARIANT_BOOL* cutSpeeds) = 0;
    virtual HRESULT put_TravelIntervalCount(LONG count, VARIANT_BOOL startAtMidnight) = 0;
    virtual HRESULT get_TravelIntervalCount(LONG* count, VARIANT_BOOL* startAtMidnight) = 0;
    virtual HRESULT put_TravelInterval(LONG interval) = 0;
    virtual HRESULT get_TravelInterval(LONG* interval) = 0;
    virtual HRESULT put_EnableTravelTimeCalculation(VARIANT_BOOL enable) = 0;
    virtual HRESULT get_EnableTravelTimeCalculation(VARIANT_BOOL* enable) = 0;

protected:
    ~IDynamicOptions() = default;
};

// The dynamic options of the defaults (section 0) as a dual interface: every member hands its
// call to IDynamicOptions, whose errors it answers. TravelIntervalCount and
// StartTravelIntervalAtMidnight each keep the other half of the stored pair.
class IDynamicRoutingOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IDynamicRoutingOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidPutDynamicSpeedProfile = 1,
        dispidGetDynamicSpeedProfile = 2,
        dispidCutSpeeds = 3,
        dispidEnableTravelTimeCalculation = 4,
        dispidTravelIntervalCount = 5,
        dispidStartTravelIntervalAtMidnight = 6,
        dispidTravelIntervalLength = 7,
    };

    virtual HRESULT put_DynamicSpeedProfile(SHORT speedVal1, SHORT speedVal10, SHORT speedVal20,
                                            SHORT speedVal30, SHORT speedVal40, SHORT speedVal50,
                                            SHORT speedVal60, SHORT speedVal70, SHORT speedVal80,
                                            SHORT speedVal90, SHORT speedVal100, SHORT speedVal110,
                                            SHORT speedVal120, SHORT speedVal130,
                                            SHORT speedVal140) = 0;
    virtual HRESULT get_DynamicSpeedProfile(SHORT* speedVal1, SHORT* speedVal10, SHORT* speedVal20,
                                            SHORT* speedVal30, SHORT* speedVal40, SHORT* speedVal50,
                                            SHORT* speedVal60, SHORT* speedVal70, SHORT* speedVal80,
                                            SHORT* speedVal90, SHORT* speedVal100,
                                            SHORT* speedVal110, SHORT* speedVal120,
                                            SHORT* speedVal130, SHORT* speedVal140) = 0;
    virtual HRESULT put_CutSpeeds(VARIANT_BOOL cutSpeeds) = 0;
    virtual HRESULT get_CutSpeeds(VARIANT_BOOL* cutSpeeds) = 0;
    virtual HRESULT put_EnableTravelTimeCalculation(VARIANT_BOOL enable) = 0;
    virtual HRESULT get_EnableTravelTimeCalculation(VARIANT_BOOL* enable) = 0;
    virtual HRESULT put_TravelIntervalCount(LONG count) = 0;
    virtual HRESULT get_TravelIntervalCount(LONG* count) = 0;
    virtual HRESULT put_StartTravelIntervalAtMidnight(VARIANT_BOOL startAtMidnight) = 0;
    virtual HRESULT get_StartTravelIntervalAtMidnight(VARIANT_BOOL* startAtMidnight) = 0;
    virtual HRESULT put_TravelIntervalLength(LONG length) = 0;
    virtual HRESULT get_TravelIntervalLength(LONG* length) = 0;

protected:
    ~IDynamicRoutingOptions() = default;
};

// The kind of the isochrone limits.
enum ELimitType : int32_t { ltTime = 0, ltDistance = 1 };
// The smoothing of the isochrone outlines, growing with the number.
enum ESmoothingFilter : int32_t {
    sfNone = 0,
    sfFilter1 = 1,
    sfFilter2 = 2,
    sfFilter3 = 3,
    sfFilter4 = 4,
    sfFilter5 = 5
};
// How the isochrone calculation searches the network.
enum ESearchMode : int32_t { smExactPosition = 0, smTileBased = 1 };

// The settings of an isochrone calculation. The puts store any value (enumerations outside
// their members included), answer S_FALSE for the stored one and leave the modified flag.
// Limits takes a number or a one-dimensional array of variants that convert to 32-bit integers
// (E_INVALIDARG without error info otherwise, the stored limits kept) and is read back as an
// array of VT_I4 variants that the caller owns.
class IIsochroneOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IIsochroneOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidCenterX = 1,
        dispidCenterY = 2,
        dispidLimitType = 3,
        dispidLimits = 4,
        dispidSmoothingFilter = 5,
        dispidSearchMode = 6,
    };

    virtual HRESULT put_CenterX(LONG x) = 0;
    virtual HRESULT get_CenterX(LONG* x) = 0;
    virtual HRESULT put_CenterY(LONG y) = 0;
    virtual HRESULT get_CenterY(LONG* y) = 0;
    virtual HRESULT put_LimitType(ELimitType type) = 0;
    virtual HRESULT get_LimitType(ELimitType* type) = 0;
    virtual HRESULT put_Limits(VARIANT limits) = 0;
    virtual HRESULT get_Limits(VARIANT* limits) = 0;
    virtual HRESULT put_SmoothingFilter(ESmoothingFilter filter) = 0;
    virtual HRESULT get_SmoothingFilter(ESmoothingFilter* filter) = 0;
    virtual HRESULT put_SearchMode(ESearchMode mode) = 0;
    virtual HRESULT get_SearchMode(ESearchMode* mode) = 0;

protected:
    ~IIsochroneOptions() = default;
};

// The minimal distance between the trail points of a road matching, kept by the route lister
// that made the route: each member answers the lister's own result.
class IRoadMatchingOptions : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IRoadMatchingOptions;
    using Base = IDispatch;

    enum : DISPID {
        dispidMinimalDistanceForTrailPoints = 1,
    };

    virtual HRESULT put_MinimalDistanceForTrailPoints(LONG distance) = 0;
    virtual HRESULT get_MinimalDistanceForTrailPoints(LONG* distance) = 0;

protected:
    ~IRoadMatchingOptions() = default;
};

// How toll scenarios are chosen: left as they are, by the start date of each calculation, or
// once for an explicit date.
enum EScenarioSelectionMode : int32_t {
    ssmUNCHANGED = 0,
    ssmROUTINGSTARTDATE = 1,
    ssmEXPLICITDATE = 2,
};

// The columns of a toll factor table (first dimension; the second runs over the rows).
enum ETollFactorTable : int32_t {
    tftFactor = 0,
    tftCountry = 1,
    tftCurrency = 2,
    tftClassName = 3,
    tftClassID = 4,
    tftSpecialFactorID = 4,
    tftSpecialFactorText = 5,
    tftFactorEditable = 6,
    tftOriginalCurrency = 7,
    tftAMOUNTCOLUMNS = 8,
};

// The toll options as a dual interface, without section arguments. The vehicle members are the
// vehicle options of the defaults (IVehicle with section 0, its checks and errors);
// UseTollCostExtension is route-wide and never fails. The factor table and the scenarios belong
// to the route lister's toll configuration: its results and error info are answered, and a
// route without a lister answers E_PENDING with error info. The caller's factor table is never
// changed.
class ITollDispatch_5_5_1_23 : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ITollDispatch_5_5_1_23;
    using Base = IDispatch;

    enum : DISPID {
        dispidUseTollCostExtension = 1,
        dispidNumberOfAxles = 2,
        dispidVehicleWeight = 3,
        dispidTrailerWeight = 4,
        dispidVehicleLength = 5,
        dispidVehicleHeight = 6,
        dispidVehicleWidth = 7,
        dispidEmissionClass = 8,
        dispidVehicleType = 9,
        dispidTollFactorTable = 10,
        dispidResetTollFactorTable = 11,
        dispidCurrentScenario = 12,
        dispidGetScenarioList = 13,
        dispidStandardTollFactor = 14,
        dispidExtraTollFactor = 15,
        dispidAvoidVignette = 16,
        dispidScenarioSelectionMode = 17,
        dispidDateOfScenarioSelection = 18,
    };

    virtual HRESULT put_UseTollCostExtension(VARIANT_BOOL use) = 0;
    virtual HRESULT get_UseTollCostExtension(VARIANT_BOOL* use) = 0;
    virtual HRESULT put_NumberOfAxles(LONG value) = 0;
    virtual HRESULT get_NumberOfAxles(LONG* value) = 0;
    virtual HRESULT put_VehicleWeight(LONG value) = 0;
    virtual HRESULT get_VehicleWeight(LONG* value) = 0;
    virtual HRESULT put_TrailerWeight(LONG value) = 0;
    virtual HRESULT get_TrailerWeight(LONG* value) = 0;
    virtual HRESULT put_VehicleLength(LONG value) = 0;
    virtual HRESULT get_VehicleLength(LONG* value) = 0;
    virtual HRESULT put_VehicleHeight(LONG value) = 0;
    virtual HRESULT get_VehicleHeight(LONG* value) = 0;
    virtual HRESULT put_VehicleWidth(LONG value) = 0;
    virtual HRESULT get_VehicleWidth(LONG* value) = 0;
    virtual HRESULT put_EmissionClass(EEmissionClass value) = 0;
    virtual HRESULT get_EmissionClass(EEmissionClass* value) = 0;
    virtual HRESULT put_VehicleType(EVehicleType value) = 0;
    virtual HRESULT get_VehicleType(EVehicleType* value) = 0;
    virtual HRESULT put_TollFactorTable(VARIANT table) = 0;
    // The table (VT_R4 factors, VT_I4 countries, currencies and class ids) for the caller.
    virtual HRESULT get_TollFactorTable(VARIANT* table) = 0;
    virtual HRESULT ResetTollFactorTable() = 0;

protected:
    ~ITollDispatch_5_5_1_23() = default;
};

class ITollDispatch_5_6_2_39 : public ITollDispatch_5_5_1_23 {
public:
    static constexpr const IID& kIid = IID_ITollDispatch_5_6_2_39;
    using Base = ITollDispatch_5_5_1_23;

    virtual HRESULT put_CurrentScenario(LONG countryCode, LONG scenario) = 0;
    virtual HRESULT get_CurrentScenario(LONG countryCode, LONG* scenario) = 0;
    virtual HRESULT GetScenarioList(LONG countryCode, VARIANT* scenarios) = 0;

protected:
    ~ITollDispatch_5_6_2_39() = default;
};

// Adds the toll factors of the defaults (-99..2501, E_INVALIDARG "Invalid Factor"), the
// vignette switch (the native route-wide option) and the scenario selection.
class ITollDispatch : public ITollDispatch_5_6_2_39 {
public:
    static constexpr const IID& kIid = IID_ITollDispatch;
    using Base = ITollDispatch_5_6_2_39;

    virtual HRESULT put_StandardTollFactor(SHORT factor) = 0;
    virtual HRESULT get_StandardTollFactor(SHORT* factor) = 0;
    virtual HRESULT put_ExtraTollFactor(SHORT factor) = 0;
    virtual HRESULT get_ExtraTollFactor(SHORT* factor) = 0;
    // S_FALSE without a call when the value was the last one set here.
    virtual HRESULT put_AvoidVignette(VARIANT_BOOL avoid) = 0;
    virtual HRESULT get_AvoidVignette(VARIANT_BOOL* avoid) = 0;
    virtual HRESULT put_ScenarioSelectionMode(EScenarioSelectionMode mode) = 0;
    virtual HRESULT get_ScenarioSelectionMode(EScenarioSelectionMode* mode) = 0;
    virtual HRESULT put_DateOfScenarioSelection(DATE date) = 0;
    virtual HRESULT get_DateOfScenarioSelection(DATE* date) = 0;

protected:
    ~ITollDispatch() = default;
};

// The vehicle part of the toll options for early-bound clients: the ITollDispatch members of
// the same names.
class ITollOptions : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ITollOptions;
    using Base = IUnknown;

    virtual HRESULT put_UseTollCostExtension(VARIANT_BOOL use) = 0;
    virtual HRESULT get_UseTollCostExtension(VARIANT_BOOL* use) = 0;
    virtual HRESULT put_NumberOfAxles(LONG value) = 0;
    virtual HRESULT get_NumberOfAxles(LONG* value) = 0;
    virtual HRESULT put_VehicleWeight(LONG value) = 0;
    virtual HRESULT get_VehicleWeight(LONG* value) = 0;
    virtual HRESULT put_TrailerWeight(LONG value) = 0;
    virtual HRESULT get_TrailerWeight(LONG* value) = 0;
    virtual HRESULT put_VehicleLength(LONG value) = 0;
    virtual HRESULT get_VehicleLength(LONG* value) = 0;
    virtual HRESULT put_VehicleHeight(LONG value) = 0;
    virtual HRESULT get_VehicleHeight(LONG* value) = 0;
    virtual HRESULT put_VehicleWidth(LONG value) = 0;
    virtual HRESULT get_VehicleWidth(LONG* value) = 0;
    virtual HRESULT put_EmissionClass(EEmissionClass value) = 0;
    virtual HRESULT get_EmissionClass(EEmissionClass* value) = 0;
    virtual HRESULT put_VehicleType(EVehicleType value) = 0;
    virtual HRESULT get_VehicleType(EVehicleType* value) = 0;

protected:
    ~ITollOptions() = default;
};

// Adds the axle weight of the defaults (0 stores the unlimited 65535).
class ITollOptions2 : public ITollOptions {
public:
    static constexpr const IID& kIid = IID_ITollOptions2;
    using Base = ITollOptions;

    virtual HRESULT put_VehicleAxleWeight(LONG value) = 0;
    virtual HRESULT get_VehicleAxleWeight(LONG* value) = 0;

protected:
    ~ITollOptions2() = default;
};
