#pragma once
// CEmissionValues: the EmissionValues object a host gets from the emission queries, one list
// of pollutant values with its emission version. It has no class factory and is not
// registered: the queries create it filled, and it never changes afterwards.
//
// FillEmissionValues turns an emission record into that list: each value under its pollutant
// key, and for a CEN record also the well-to-tank differences (eemEN_WTT, eemCO2_WTT).
//
// Item takes an integer index (by value) of a pollutant key; an index outside 0 to 255 names no
// pollutant and answers E_INVALIDARG, rather than the pollutant of its low byte (259 would
// otherwise read as key 3).

#include "interfaces/routing/EmissionInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/DualInterface.h"
#include "routing/emissions/EmissionRecords.h"

#include <cstdint>
#include <map>

using EmissionValueMap = std::map<int32_t, double>;

// The pollutant list of record (types 1 to 4; an empty list for any other).
EmissionValueMap FillEmissionValues(const emissions::EmissionValues& record);

class CEmissionValues final : public ComObject<CEmissionValues, DualInterface<IEmissionValues>> {
public:
    CEmissionValues(int32_t version, EmissionValueMap values);
    ~CEmissionValues() override;
    CEmissionValues(const CEmissionValues&) = delete;
    CEmissionValues& operator=(const CEmissionValues&) = delete;

    HRESULT get_Count(LONG* c) noexcept override;
    HRESULT get_Item(VARIANT index, DOUBLE* value) noexcept override;
    HRESULT get__NewEnum(IUnknown** ppvObject) noexcept override;
    HRESULT get_Version(LONG* emVersion) noexcept override;

protected:
    std::span<const DispatchName> DispatchNames(const IEmissionValues* tag) const noexcept override;
    HRESULT DispatchInvoke(const IEmissionValues* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    const int32_t m_Version;
    const EmissionValueMap m_Values;
};
