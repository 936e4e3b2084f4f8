/*
 * Gives route objects a process-wide serial number, an identifying string to compare by, a
 * listener list and travel times per alternative, and adds helpers for route lines, entry ids and
 * emission records. The listener list is the state guarded by a mutex; registration, removal and
 * notification all go through it, and a notification works on a copy. Emission records are written
 * and read through the same order tables, so both directions visit the values in the same
 * sequence.
 */
#include "routing/options/RouteObjectHelpers.h"

#include "platform/com/ComPtr.h"
#include "platform/com/OwnedBstr.h"
#include "routing/base/RtgStream.h"
#include "routing/emissions/EmissionRecords.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <span>

namespace rtg {

namespace {

// The process-wide serial numbers of route objects; the first route gets 1.
std::atomic<int32_t> g_NextSerialNumber{1};

// The fuel consumption of the CEN records exists in route files from this version on.
constexpr int32_t kCenFuelConsumptionVersion = 535;

using emissions::EmissionValues2_1;
using emissions::EmissionValues3_1;
using emissions::EmissionValuesCEN;

// Route-file order of the values, as indexes of the record of each type.
constexpr std::array<int32_t, EmissionValues2_1::kCount> kHbefa21Order = {
    EmissionValues2_1::CH4, EmissionValues2_1::HC,      EmissionValues2_1::N2O,
    EmissionValues2_1::NH3, EmissionValues2_1::NMHC,    EmissionValues2_1::NOx,
    EmissionValues2_1::PM,  EmissionValues2_1::Pb,      EmissionValues2_1::SO2,
    EmissionValues2_1::CO,  EmissionValues2_1::Benzene, EmissionValues2_1::Xylene,
    EmissionValues2_1::CO2, EmissionValues2_1::FC,      EmissionValues2_1::Toluene};
// The position in this table is the position in the stream. Reordering or inserting entries shifts
// the later values for both the writer and the reader, so route files already stored would be read
// into the wrong fields.
constexpr std::array<int32_t, EmissionValues3_1::kCount> kHbefa31Order = {
    EmissionValues3_1::CH4,    EmissionValues3_1::HC,     EmissionValues3_1::N2O,
    EmissionValues3_1::NH3,    EmissionValues3_1::NMHC,   EmissionValues3_1::NOx,
    EmissionValues3_1::PM,     EmissionValues3_1::Pb,     EmissionValues3_1::SO2,
    EmissionValues3_1::CO,     EmissionValues3_1::CO2,    EmissionValues3_1::FC,
    EmissionValues3_1::NO2,    EmissionValues3_1::CO2rep, EmissionValues3_1::PN,
    EmissionValues3_1::Benzene};
constexpr std::array<int32_t, EmissionValuesCEN::kCount> kCenOrder = {
    EmissionValuesCEN::GasTTW, EmissionValuesCEN::GasWTW, EmissionValuesCEN::EnergyTTW,
    EmissionValuesCEN::EnergyWTW, EmissionValuesCEN::FC};

// The spans view constants with static storage, so they stay valid after the return. An unlisted
// type yields an empty span, which makes the write and read loops pass over the record without
// touching the stream.
std::span<const int32_t> FileOrderOf(int32_t type) noexcept {
    switch (type) {
    case emissions::kResultHbefa21:
        return kHbefa21Order;
    case emissions::kResultHbefa31:
        return kHbefa31Order;
    case emissions::kResultCen2011:
    case emissions::kResultCen2012:
        return kCenOrder;
    default:
        return {};
    }
}

// For the CEN fuel consumption the caller's minVersion is replaced, not combined: with minVersion
// 500, FC gets 535 while GasTTW keeps 500. The HBEFA types keep minVersion for their FC too,
// because the index counts only together with a CEN type.
int32_t MinVersionOf(int32_t type, int32_t index, int32_t minVersion) noexcept {
    const bool cen = type == emissions::kResultCen2011 || type == emissions::kResultCen2012;
    return cen && index == EmissionValuesCEN::FC ? kCenFuelConsumptionVersion : minVersion;
}

} // namespace

// Relaxed ordering is enough: the atomic increment alone keeps concurrent constructors from
// drawing the same number, and no other data is published through it.
CRouteObjectBase::CRouteObjectBase()
    : m_SerialNumber(g_NextSerialNumber.fetch_add(1, std::memory_order_relaxed)) {}

HRESULT CRouteObjectBase::put_RouteIsSimple(LONG flag) noexcept {
    m_General.RouteIsSimple = flag != 0;
    return S_OK;
}

// The caller owns the returned copy and releases it with SysFreeString. A route without a string
// gives S_OK with a null result, so success alone does not mean there is text.
HRESULT CRouteObjectBase::GetIdentifingString(BSTR* pIdStr) const {
    if (pIdStr == nullptr) {
        return E_POINTER;
    }
    *pIdStr = nullptr;
    if (m_IdentifingString.Get() == nullptr) {
        return S_OK;
    }
    *pIdStr = SysAllocStringLen(m_IdentifingString.Get(), SysStringLen(m_IdentifingString.Get()));
    return *pIdStr == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Compares the identifying strings only, not the geometry or the travel times. S_FALSE is also a
// success code, so callers must test for S_OK and not use SUCCEEDED.
HRESULT CRouteObjectBase::IsRouteIdentical(IUnknown* piRoute) const {
    if (piRoute == nullptr) {
        return E_FAIL;
    }
    ComPtr<IRoute3> other;
    if (FAILED(piRoute->QueryInterface(IID_IRoute3, other.PutVoid())) || !other) {
        return E_FAIL;
    }
    OwnedBstr otherName;
    (void)other->GetIdentifingString(otherName.Out());
    // VarBstrCmp reports equality as VARCMP_EQ, which is not S_OK, hence the translation below. It
    // treats a null BSTR like an empty one, so two routes without a string compare as identical.
    const HRESULT compared =
        VarBstrCmp(m_IdentifingString.Get(), otherName.Get(), LOCALE_USER_DEFAULT, 0);
    return compared == VARCMP_EQ ? S_OK : S_FALSE;
}

// The listener arrives as an integer holding a RouteListener pointer. The list does not own it, so
// it must stay alive until it is removed. The serial returned is the one later passed to
// OnRouteChanged, which lets a listener tell routes apart.
HRESULT CRouteObjectBase::AddListener(intptr_t listener, LONG* serial) {
    if (serial == nullptr) {
        return E_POINTER;
    }
    *serial = m_SerialNumber;
    auto* added = reinterpret_cast<RouteListener*>(listener);
    const std::lock_guard<std::mutex> guard(m_ListenerLock);
    // Registering twice keeps one entry, so each change calls the listener once and a single
    // RemoveListener is enough.
    if (std::find(m_Listeners.begin(), m_Listeners.end(), added) == m_Listeners.end()) {
        try {
            m_Listeners.push_back(added);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

// Removing a listener that is not registered changes nothing and still returns S_OK.
HRESULT CRouteObjectBase::RemoveListener(intptr_t listener) {
    auto* removed = reinterpret_cast<RouteListener*>(listener);
    const std::lock_guard<std::mutex> guard(m_ListenerLock);
    const auto found = std::find(m_Listeners.begin(), m_Listeners.end(), removed);
    if (found != m_Listeners.end()) {
        m_Listeners.erase(found);
    }
    return S_OK;
}

void CRouteObjectBase::NotifyRouteChanged(int32_t alternatives) {
    std::vector<RouteListener*> listeners;
    {
        const std::lock_guard<std::mutex> guard(m_ListenerLock);
        // Iterating over a copy keeps the loop valid when a callback changes m_Listeners. A
        // listener added during the loop is not in the copy and is first called at the next
        // change.
        listeners = m_Listeners;
    }
    // The lock is not held while listeners run: a listener may register or unregister. One
    // that an earlier listener unregistered (and may have freed) is no longer called.
    try {
        for (RouteListener* listener : listeners) {
            bool registered = false;
            {
                const std::lock_guard<std::mutex> guard(m_ListenerLock);
                registered = std::find(m_Listeners.begin(), m_Listeners.end(), listener) !=
                             m_Listeners.end();
            }
            if (listener != nullptr && registered) {
                listener->OnRouteChanged(m_SerialNumber, alternatives);
            }
        }
    } catch (...) {
        // A failing listener ends this notification; the route's change itself stands.
    }
}

// An alternative out of range reads as 0, the same value as a stored time of 0; SetTravelTime
// ignores such an index.
int32_t CRouteObjectBase::TravelTime(int32_t alternative) const noexcept {
    if (alternative < 0 || alternative >= kAlternatives) {
        return 0;
    }
    return m_TravelTime[static_cast<size_t>(alternative)];
}

void CRouteObjectBase::SetTravelTime(int32_t alternative, int32_t seconds) noexcept {
    if (alternative >= 0 && alternative < kAlternatives) {
        m_TravelTime[static_cast<size_t>(alternative)] = seconds;
    }
}

// Ownership moves only on success: when the list is full, item is left untouched and still belongs
// to the caller.
bool RouteLineList::Append(std::unique_ptr<RouteLineData>& item) {
    if (m_Count + 1 > kAlternatives) {
        return false;
    }
    m_Items[static_cast<size_t>(m_Count)] = std::move(item);
    ++m_Count;
    return true;
}

// The pointer is borrowed from the list. The bound is m_Count, not the capacity, so slots not yet
// filled give null.
RouteLineData* RouteLineList::At(int32_t index) const noexcept {
    if (index < 0 || index >= m_Count) {
        return nullptr;
    }
    return m_Items[static_cast<size_t>(index)].get();
}

// Turns the one-based numbers of the text into zero-based keys: "3;1;2" gives 2, 0, 1 in the first
// three levels. On false, levels before the failing one have already been overwritten, so key
// should not be used.
bool ParseEntryId(const ExtBSTR& entryId, EntryKey& key) {
    try {
        for (int32_t level = 0; level < static_cast<int32_t>(key.size()); ++level) {
            const ExtBSTR field = entryId.Field(level, u';', ExtBSTR::Empty());
            // The text is the host's: a number at the bottom of the range stays there instead
            // of overflowing one below it (a negative level addresses nothing either way).
            const int64_t number = int64_t{field.ToLong()} - 1;
            key[static_cast<size_t>(level)] =
                static_cast<int32_t>(std::max<int64_t>(number, INT32_MIN));
        }
        return true;
    } catch (...) {
        return false;
    }
}

void WriteEmissionResult(RtgStream& stream, const emissions::EmissionValues& record,
                         int32_t minVersion) {
    for (const int32_t index : FileOrderOf(record.Type())) {
        stream.AddDouble(record[index], MinVersionOf(record.Type(), index, minVersion));
    }
}

// The record's type must be set before the call, since it selects the order table, and minVersion
// must match the one used for writing.
void ReadEmissionResult(RtgStream& stream, emissions::EmissionValues& record, int32_t minVersion) {
    for (const int32_t index : FileOrderOf(record.Type())) {
        stream.ReadDouble(record[index], MinVersionOf(record.Type(), index, minVersion));
    }
}

} // namespace rtg
