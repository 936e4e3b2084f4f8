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
inline constexpr IID IID_ITollOptions = MakeGuid("8F2E7181-6F54-467D-9F65-506E60C66868");
inline constexpr IID IID_IVehicleOptions_5_6_1_13 =
    MakeGuid("579782C9-9C8D-4C39-9007-4AC064D223AD");
inline constexpr IID IID_IVehicleOptions_5_6_1_17 =
    MakeGuid("28D290F7-39BF-4591-90E4-96CB95695F9D");
inline constexpr IID IID_IVehicleOptions_5_6_2_13 =
    MakeGuid("30D1A26E-E6D5-4A30-B900-A0E3C6B0800D");
inline constexpr IID IID_IVehicleOptions = MakeGuid("5EB43E82-9441-4382-82F8-2327B1E40082");

// The host's break calculator, which a route holds and hands on (IExternalBreaks).
inline constexpr IID IID_IBreakCalculator = MakeGuid("A7566A50-7758-45C8-923F-33421135B863");
// The route lister's toll configuration, which a route holds for its toll options.
inline constexpr IID IID_IConfigureToll = MakeGuid("357B64BD-B222-4591-9DC5-A21965C78BE1");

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
