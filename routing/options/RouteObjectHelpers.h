#pragma once
// What the route object keeps beside its options and the helpers that serve it: the
// identifying string, the serial number, the listener list and the travel time of each
// alternative (CRouteObjectBase); the private interfaces _IRouteInternal and _IRouteListeners;
// the route line list handed to the routing view; the parse of route-list entry ids; the
// emission result record of route files.
//
// None of these sets error info. The listener list is guarded by a lock of its own, which is
// not held while a listener is called; everything else belongs to the route object's callers
// (route results are guarded by the route's own lock).

#include "common/bstr/ExtBSTR.h"
#include "interfaces/routing/RouteInterfaces.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/options/RouteOptions.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace emissions {
class EmissionValues;
}

namespace rtg {

class RtgStream;

inline constexpr IID IID__IRouteInternal = MakeGuid("61A6B521-0809-4E9D-9F22-1810DE88F049");
inline constexpr IID IID__IRouteListeners = MakeGuid("D7B2079C-E6D1-4E7C-AB41-BDB23E3B5672");

// The route's simplicity flag, set by the route lister before each calculation; it takes no
// lock and works while the route is calculated.
class _IRouteInternal : public IRoute3 {
public:
    static constexpr const IID& kIid = IID__IRouteInternal;
    using Base = IRoute3;

    virtual HRESULT put_RouteIsSimple(LONG flag) = 0;

protected:
    ~_IRouteInternal() = default;
};

// Registration of RouteListener objects of the routing module. The listener crosses as its
// address in a pointer-sized integer; the route neither takes a reference nor frees it.
class _IRouteListeners : public IUnknown {
public:
    static constexpr const IID& kIid = IID__IRouteListeners;
    using Base = IUnknown;

    virtual HRESULT AddListener(intptr_t listener, LONG* serial) = 0;
    virtual HRESULT RemoveListener(intptr_t listener) = 0;

protected:
    ~_IRouteListeners() = default;
};

// An object that learns of changes of a route's results: the route's serial number and a mask
// of the changed alternatives (bit i for alternative i, 31 for all five).
class RouteListener {
public:
    virtual void OnRouteChanged(int32_t serial, int32_t alternatives) = 0;

protected:
    RouteListener() = default;
    RouteListener(const RouteListener&) = default;
    RouteListener& operator=(const RouteListener&) = default;
    virtual ~RouteListener() = default;
};

// The members of a route object that the helpers work on, over its options; the route object
// derives from it and answers its interfaces with these implementations.
class CRouteObjectBase : public CRouteOptions {
public:
    CRouteObjectBase();
    ~CRouteObjectBase() override = default;

    CRouteObjectBase(const CRouteObjectBase&) = delete;
    CRouteObjectBase& operator=(const CRouteObjectBase&) = delete;

    // _IRouteInternal: RouteIsSimple = (flag != 0), without a lock and without touching
    // m_Modified, so it also works while the route is calculated. Always S_OK.
    HRESULT put_RouteIsSimple(LONG flag) noexcept;

    // IRoute3: a new copy of the identifying string (a null string when there is none);
    // E_POINTER, E_OUTOFMEMORY.
    HRESULT GetIdentifingString(BSTR* pIdStr) const;
    // IRoute3: S_OK when the other route's identifying string equals this one's exactly,
    // S_FALSE when not, E_FAIL for null or an object without IRoute3.
    HRESULT IsRouteIdentical(IUnknown* piRoute) const;

    // _IRouteListeners: the serial number into *serial and the listener registered once;
    // E_POINTER for a null serial. RemoveListener of a stranger changes nothing; both S_OK.
    HRESULT AddListener(intptr_t listener, LONG* serial);
    HRESULT RemoveListener(intptr_t listener);
    // Calls every listener in order of registration; a listener that throws ends the round.
    void NotifyRouteChanged(int32_t alternatives);

    void SetIdentifingString(const ExtBSTR& name) { m_IdentifingString = name; }
    int32_t SerialNumber() const noexcept { return m_SerialNumber; }
    // Travel time in seconds of alternative 0..4; 0 for any other.
    int32_t TravelTime(int32_t alternative) const noexcept;
    void SetTravelTime(int32_t alternative, int32_t seconds) noexcept;

protected:
    int32_t TravelTimeOfAlternative(int32_t alternative) const override {
        return TravelTime(alternative);
    }

private:
    ExtBSTR m_IdentifingString;
    int32_t m_SerialNumber;
    mutable std::mutex m_ListenerLock;
    std::vector<RouteListener*> m_Listeners; // guarded by m_ListenerLock; borrowed
    std::array<int32_t, kAlternatives> m_TravelTime{};
};

// The line data of one alternative route; the routing view's data derives from it.
class RouteLineData {
public:
    RouteLineData() = default;
    RouteLineData(const RouteLineData&) = delete;
    RouteLineData& operator=(const RouteLineData&) = delete;
    virtual ~RouteLineData() = default;
};

// Up to five line data objects, item i for alternative i; the list owns them.
class RouteLineList {
public:
    // Takes the item unless five are held (then false, and item stays with the caller).
    bool Append(std::unique_ptr<RouteLineData>& item);
    int32_t Count() const noexcept { return m_Count; }
    RouteLineData* At(int32_t index) const noexcept;

private:
    std::array<std::unique_ptr<RouteLineData>, kAlternatives> m_Items;
    int32_t m_Count = 0;
};

// The four-level key of a route-list entry: 0-based positions, -1 for an empty level.
using EntryKey = std::array<int32_t, 4>;

// Fills key from "p1;p2;p3;p4" (1-based positions; a missing, empty, blank, non-numeric or 0
// field gives -1; fields after the fourth are ignored). False when a string operation fails,
// the levels stored before it kept.
bool ParseEntryId(const ExtBSTR& entryId, EntryKey& key);

// The values of an emission record in route-file order (types 1 to 4; other types write and
// read nothing), each a double written with minVersion (the fuel consumption of types 3 and 4
// from version 535 only).
void WriteEmissionResult(RtgStream& stream, const emissions::EmissionValues& record,
                         int32_t minVersion);
void ReadEmissionResult(RtgStream& stream, emissions::EmissionValues& record, int32_t minVersion);

} // namespace rtg
