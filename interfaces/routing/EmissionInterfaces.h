#pragma once
// The routing type library's emission results: the pollutant keys and IEmissionValues, a
// read-only collection of one list of pollutant values (doubles keyed by EEmissions) with the
// emission version they belong to. Item takes an integer index (by value) naming a pollutant
// 0 to 255; any other index or an absent pollutant gives E_INVALIDARG without error info.
// _NewEnum hands out an enumerator of the values (VT_R8) in ascending key order, a reference
// the caller releases. The object never changes once filled: any thread may read it.

#include "platform/com/Dispatch.h"

#include <cstdint>

enum EEmissions : int32_t {
    eemC6h6 = 0,
    eemC7h8 = 1,
    eemC8h10 = 2,
    eemCO = 3,
    eemCh4 = 4,
    eemCo2Fossil = 5,
    eemCo2Total = 6,
    eemFC = 7,
    eemHC = 8,
    eemN2o = 9,
    eemNh3 = 10,
    eemNmhc = 11,
    eemNo2 = 12,
    eemNox = 13,
    eemParticleNumber = 14,
    eemParticularMass = 15,
    eemPb = 16,
    eemSo2 = 17,
    eemEN_TTW = 18,
    eemEN_WTW = 19,
    eemCO2_TTW = 20,
    eemCO2_WTW = 21,
    eemEN_WTT = 22,
    eemCO2_WTT = 23,
    eemAmountFields = 24,
};

inline constexpr IID IID_IEmissionValues = MakeGuid("79FE5DE2-E74A-4012-8BE3-AE52B26D2D01");
inline constexpr CLSID CLSID_EmissionValues = MakeGuid("B045BC3D-E019-4E8D-8CA9-1676F22EEFB6");

class IEmissionValues : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IEmissionValues;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* c) = 0;                     // 0x60020000
    virtual HRESULT get_Item(VARIANT index, DOUBLE* value) = 0; // 0 (default member)
    virtual HRESULT get__NewEnum(IUnknown** ppvObject) = 0;     // -4
    virtual HRESULT get_Version(LONG* emVersion) = 0;           // 1, an EEmissionVersion

protected:
    ~IEmissionValues() = default;
};

// The route lister's emission calculation, in three interface revisions that derive one from
// the other. Versions are EEmissionVersion bits (0 HBEFA 2.1, 1 HBEFA 3.1, 2 CEN 2011, 4 CEN
// 2011 from HBEFA 3.1, 8 CEN 2012, 16 CEN 2012 from HBEFA 3.1), fuel types EFuelType values;
// both cross the interface as LONG. Slot order is a binary contract: never reorder.
class IRoute;

inline constexpr IID IID_IEmissionCalculation_5_6_1_13 =
    MakeGuid("BDEB1BD8-117B-48D3-8CE1-1C815DD18A96");
inline constexpr IID IID_IEmissionCalculation_5_6_2_39 =
    MakeGuid("EA7DAA75-FE7A-4A3D-8F89-EB0FB16B96A9");
inline constexpr IID IID_IEmissionCalculation = MakeGuid("D930468A-59F2-477C-A192-6C02E9746EEC");

class IEmissionCalculation_5_6_1_13 : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEmissionCalculation_5_6_1_13;
    using Base = IUnknown;

    virtual HRESULT put_EmissionDataPath(BSTR dataPath) = 0;
    virtual HRESULT get_EmissionDataPath(BSTR* dataPath) = 0;
    virtual HRESULT put_Version(LONG val) = 0;
    virtual HRESULT get_Version(LONG* pVal) = 0;
    virtual HRESULT GetTotalEmissions(IRoute* route, INT altRoute, VARIANT* pEmissionsList) = 0;
    virtual HRESULT GetVehicleEmissions(IRoute* route, int16_t section,
                                        VARIANT* pEmissionsList) = 0;

protected:
    ~IEmissionCalculation_5_6_1_13() = default;
};

class IEmissionCalculation_5_6_2_39 : public IEmissionCalculation_5_6_1_13 {
public:
    static constexpr const IID& kIid = IID_IEmissionCalculation_5_6_2_39;
    using Base = IEmissionCalculation_5_6_1_13;

    virtual HRESULT GetTotalEmissionsByVersion(IRoute* route, INT altRoute, LONG emVersion,
                                               IEmissionValues** pEmissionValues) = 0;
    virtual HRESULT GetSectionEmissionsByVersion(IRoute* route, INT altRoute, int16_t section,
                                                 LONG emVersion,
                                                 IEmissionValues** pEmissionValues) = 0;
    virtual HRESULT GetVehicleEmissionsByVersion(IRoute* route, int16_t section, LONG emVersion,
                                                 IEmissionValues** pEmissionValues) = 0;
    virtual HRESULT GetCENEmissionsFactors(LONG fuelType, int16_t bioFuelRatio,
                                           IEmissionValues** pEmissionFactors) = 0;

protected:
    ~IEmissionCalculation_5_6_2_39() = default;
};

class IEmissionCalculation : public IEmissionCalculation_5_6_2_39 {
public:
    static constexpr const IID& kIid = IID_IEmissionCalculation;
    using Base = IEmissionCalculation_5_6_2_39;

    virtual HRESULT GetEmissionsFactorsByVersion(LONG emVersion, LONG fuelType,
                                                 int16_t bioFuelRatio,
                                                 IEmissionValues** pEmissionFactors) = 0;

protected:
    ~IEmissionCalculation() = default;
};
