// The vehicle options of a route section, reached through IVehicle and the IVehicleOptions
// chain alike, and IVehicle's late-bound calls. A measure that its field cannot hold is refused
// (E_INVALIDARG, as a negative one), not cut to its low bits.

#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"
#include "routing/options/RouteOptions.h"

#include <array>
#include <limits>

namespace rtg {

namespace {

// Stored vehicle kind codes, by EVehicleType.
constexpr std::array<int32_t, 8> kVehicleCodes = {0,
                                                  tollvehicle::Car,
                                                  tollvehicle::Motorcycle,
                                                  tollvehicle::Truck,
                                                  tollvehicle::Camper,
                                                  tollvehicle::Bus,
                                                  tollvehicle::Van,
                                                  tollvehicle::Bicycle};
// Stored emission classes, by EEmissionClass - 1 (ecEuroEEV is stored between Euro 5 and 6).
constexpr std::array<int32_t, 9> kStoredEmissionClasses = {0, 1, 2, 3, 4, 5, 7, 8, 6};
// Must equal the last entry of kStoredEmissionClasses, since EmissionClassOf recognises the
// reordered class by this value alone.
constexpr int32_t kStoredEuroEEV = 6;
// Inclusive upper bound. It lies below 255, so a ratio that passed the test survives the cast to
// uint8_t in put_BioFuelRatio.
constexpr int32_t kMaxBioFuelRatio = 100;
// An axle weight of 0 stands for no limit.
constexpr uint16_t kUnlimitedAxleWeight = 65535;

// The measures kept in 16 bits (length, width, height, cylinder capacity, axle weight) take 0
// to 65535, the number of axles 0 to 255: a larger value is refused like a negative one
// rather than stored as its low bits, which would restrict the route for another vehicle
// (a length of 70000 would read 4464).
bool Fits16Bits(LONG value) noexcept {
    // Both bounds are tested on the full LONG, before a caller narrows it: 65535 passes, 65536 and
    // -1 do not. Testing after the cast would be too late, as any 16-bit result looks valid.
    return value >= 0 && value <= std::numeric_limits<uint16_t>::max();
}

// Reverses kVehicleCodes by searching for the code and returning its index, which is the
// EVehicleType. The first match wins, so the codes in the table have to differ from each other for
// a type to read back as it was put. A code that is not in the table reads as vtNone rather than
// as an error.
LONG VehicleTypeOf(int32_t code) noexcept {
    for (size_t i = 0; i < kVehicleCodes.size(); ++i) {
        if (kVehicleCodes[i] == code) {
            return static_cast<LONG>(i);
        }
    }
    return vtNone;
}

// Reverses kStoredEmissionClasses by rule instead of by search. Stored 0 to 5 are one below their
// class, 7 and 8 equal it, and 6 is the one moved out of order. Traced: class 6 is stored as 5 and
// read as 5 + 1; class 7 is stored as 7 and read unchanged; class 9 is stored as 6 and read as
// ecEuroEEV. A change to the table needs the matching change here.
LONG EmissionClassOf(int32_t stored) noexcept {
    return stored == kStoredEuroEEV ? ecEuroEEV
                                    : (stored == 7 || stored == 8 ? stored : stored + 1);
}

// Maps the names of late-bound callers to the ids that DispatchInvoke switches on. A new property
// needs a row here and a case there: without the row its name is not in this table, without the
// case the call ends in DISP_E_MEMBERNOTFOUND.
const DispatchName kVehicleNames[] = {
    {u"Type", IVehicle::dispidType},
    {u"Length", IVehicle::dispidLength},
    {u"Width", IVehicle::dispidWidth},
    {u"Height", IVehicle::dispidHeight},
    {u"HeightAboveFrontAxle", IVehicle::dispidHeightAboveFrontAxle},
    {u"NumberOfAxles", IVehicle::dispidNumberOfAxles},
    {u"Weight", IVehicle::dispidWeight},
    {u"TrailerWeight", IVehicle::dispidTrailerWeight},
    {u"EmptyWeight", IVehicle::dispidEmptyWeight},
    {u"LoadWeight", IVehicle::dispidLoadWeight},
    {u"AxleWeight", IVehicle::dispidAxleWeight},
    {u"CylinderCapacity", IVehicle::dispidCylinderCapacity},
    {u"FuelType", IVehicle::dispidFuelType},
    {u"FuelConsumption", IVehicle::dispidFuelConsumption},
    {u"BioFuelRatio", IVehicle::dispidBioFuelRatio},
    {u"EmissionClass", IVehicle::dispidEmissionClass},
    {u"EmissionTechnology", IVehicle::dispidEmissionTechnology},
    {u"ParticleFilterType", IVehicle::dispidParticleFilterType},
    {u"ParticleReductionClass", IVehicle::dispidParticleReductionClass},
};

// Gives the VARIANT type that matches a property's C++ type. Whatever is neither SHORT nor DOUBLE
// falls through to VT_I4, which suits LONG; a property of another type needs its own branch here
// and in ValueOf and StoreValue, because the three must agree.
template <class T> constexpr VARTYPE VarTypeOf() {
    if constexpr (std::is_same_v<T, SHORT>) {
        return VT_I2;
    } else if constexpr (std::is_same_v<T, DOUBLE>) {
        return VT_R8;
    } else {
        return VT_I4;
    }
}

// Reads the union member for T without looking at v.vt, so the variant must already have been
// converted to VarTypeOf<T>. Reading an unconverted one would interpret the bytes of some other
// type as the value.
template <class T> T ValueOf(const VARIANT& v) {
    if constexpr (std::is_same_v<T, SHORT>) {
        return v.iVal;
    } else if constexpr (std::is_same_v<T, DOUBLE>) {
        return v.dblVal;
    } else {
        return v.lVal;
    }
}

// Sets the type tag and the matching union member together. The old content is overwritten, not
// released, so a variant that may own a string or an interface has to be cleared before the call.
template <class T> void StoreValue(VARIANT& v, T value) {
    v.vt = VarTypeOf<T>();
    if constexpr (std::is_same_v<T, SHORT>) {
        v.iVal = value;
    } else if constexpr (std::is_same_v<T, DOUBLE>) {
        v.dblVal = value;
    } else {
        v.lVal = value;
    }
}

// A property of IVehicle called late-bound: the optional section first, for a put the value
// as the named DISPID_PROPERTYPUT argument.
template <class T>
HRESULT InvokeProperty(CRouteOptions& self, HRESULT (CRouteOptions::*put)(SHORT, T),
                       HRESULT (CRouteOptions::*get)(SHORT, T*), WORD flags, DISPPARAMS* params,
                       VARIANT* result, UINT* argErr) {
    // DispatchInvoke passes the address of a reference, so this test matters only to a caller that
    // hands over a pointer of its own.
    if (params == nullptr) {
        return E_INVALIDARG;
    }
    SHORT section = 0;
    // Arguments lie in rgvarg in reverse order with the named ones in front. For a put of Length
    // with section 3 and value 1200, rgvarg[0] is 1200 and rgvarg[1] is 3; cArgs is 2 and
    // cNamedArgs 1, which leaves one positional argument, found at index cArgs - 1 = 1. Without a
    // section the count is 0 and rgvarg is not touched here.
    const UINT positional = params->cArgs - params->cNamedArgs;
    // An omitted section (VT_ERROR with DISP_E_PARAMNOTFOUND) is the defaults, as none given.
    const VARIANT* given = positional > 0 ? &params->rgvarg[params->cArgs - 1] : nullptr;
    // The omitted marker has to be caught before the conversion, because a VT_ERROR variant cannot
    // be converted to VT_I2 and the call would fail instead of using section 0.
    if (given != nullptr && !(given->vt == VT_ERROR && given->scode == DISP_E_PARAMNOTFOUND)) {
        VARIANT converted;
        // Position 0 counts from the caller's side, so it is the same element that given points
        // to. The conversion also accepts other variant types, such as a VT_I4 of 3, and a number
        // beyond the SHORT range fails rather than being cut to another section.
        const HRESULT hr = DispGetParam(params, 0, VT_I2, &converted, argErr);
        if (FAILED(hr)) {
            return hr;
        }
        section = converted.iVal;
    }
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        // The value of a put has to be the one and only named argument. With that established,
        // rgvarg holds at least the element read below, and the section count above has not
        // mistaken the value for a section.
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
            params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_PARAMNOTFOUND;
        }
        VARIANT converted;
        // VariantChangeType clears its destination before writing, so the variant must be
        // initialised or stack garbage would be released as if it were owned data. The targets are
        // plain numbers, so nothing needs clearing afterwards.
        VariantInit(&converted);
        // The value sits at index 0 because named arguments come first. Conversion happens before
        // the setter's range test: for a SHORT property 40000 already fails here with an overflow,
        // while for a LONG property 70000 passes and is left to the setter to judge.
        const HRESULT hr = VariantChangeType(&converted, &params->rgvarg[0], 0, VarTypeOf<T>());
        if (FAILED(hr)) {
            // VariantChangeType knows nothing of argument positions, so the index of the value is
            // reported by hand. DispGetParam above does this itself for the section.
            if (argErr != nullptr) {
                *argErr = 0;
            }
            return hr;
        }
        // The setter's result goes back unaltered, so a late-bound caller sees the same
        // E_INVALIDARG or S_FALSE as a direct one.
        return (self.*put)(section, ValueOf<T>(converted));
    }
    // Tested with a mask, since callers may combine the get flag with DISPATCH_METHOD. A put has
    // already returned by this point.
    if ((flags & DISPATCH_PROPERTYGET) != 0) {
        T value{};
        const HRESULT hr = (self.*get)(section, &value);
        // The caller's variant is touched only after a successful read, so a failed get leaves its
        // former content intact. A null result still runs the getter and returns its status.
        if (SUCCEEDED(hr) && result != nullptr) {
            // The caller's result is replaced: its previous value is ours to release first.
            VariantClear(result);
            StoreValue(*result, value);
        }
        return hr;
    }
    // Reached when neither property flag is set, for instance on a pure method call or a put by
    // reference.
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace

// --- the setter and getter templates -------------------------------------------------------

template <class Storer>
HRESULT CRouteOptions::PutVehicle(const char16_t* method, SHORT section, bool valid,
                                  Storer&& store) noexcept {
    // The caller works out valid before the call, and a refused value returns before the lock is
    // taken or a section is looked up, so it changes nothing. The store callbacks rely on this:
    // they narrow the value or use it as a table index without testing it again.
    if (!valid) {
        return E_INVALIDARG;
    }
    // The function is noexcept, so an exception that got past Guard would terminate the process.
    // Locking, the section lookup and the store all belong inside the callback for that reason.
    return Guard(method, IID_IVehicleOptions, [&]() -> HRESULT {
        // Taken before the lookup, because options refers into m_Sections and must stay under the
        // lock until the store is done.
        const RouteLock lock(m_Lock, m_InUse);
        CSectionOptions& options = m_Sections.Find(section, true);
        const HRESULT result = store(options.Vehicle);
        // Only S_OK counts as a change. Another success code, such as the S_FALSE that put_Type
        // uses for an unchanged value, is returned without marking the route as modified.
        if (result == S_OK) {
            m_Modified = true;
        }
        return result;
    });
}

// Counterpart of PutVehicle for reads: the reader picks or converts one field and the result is
// cast to the property's type. The interface id is a parameter because some getters pass
// IID_ITollOptions, whereas PutVehicle names IID_IVehicleOptions for its setters.
template <class Out, class Reader>
HRESULT CRouteOptions::GetVehicle(const char16_t* method, REFIID iid, SHORT section, Out* value,
                                  Reader&& read) noexcept {
    // Checked before the lock, so a null pointer costs no wait and is never written through below.
    if (value == nullptr) {
        return E_POINTER;
    }
    return Guard(method, iid, [&]() -> HRESULT {
        // Constructing the lock object is followed by an explicit Lock call, which waits without a
        // time limit. The field is read and converted while it is held, so a concurrent put cannot
        // change the section halfway through.
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        *value = static_cast<Out>(read(SectionForRead(section).Vehicle));
        return S_OK;
    });
}

// --- the properties -------------------------------------------------------------------------

HRESULT CRouteOptions::put_Type(SHORT section, LONG value) {
    // The range test also protects the table index below: kVehicleCodes has 8 entries, so the
    // accepted types must stay within 0 to 7. A new vehicle type needs a table entry before the
    // upper bound is raised.
    if (value < vtNone || value > vtBike) {
        return E_INVALIDARG;
    }
    // Does its own locking instead of using PutVehicle, because one put may change two things, the
    // section's vehicle and the route-wide flag in m_General, and both must change under the same
    // lock.
    return Guard(u"put_Type", IID_IVehicleOptions, [&]() -> HRESULT {
        const RouteLock lock(m_Lock, m_InUse);
        CSectionOptions& options = m_Sections.Find(section, true);
        bool changed = SetOption(options.Vehicle.m_VehicleType,
                                 kVehicleCodes[static_cast<size_t>(value)]) == S_OK;
        // The route-wide lorry flag follows the vehicle of the defaults alone.
        const bool lorry = m_Sections.Defaults().Vehicle.m_VehicleType == tollvehicle::Truck;
        // Read after the store above, so a put to the defaults is already seen here. SetOption
        // stands left of || on purpose: with changed first, a changed vehicle type would
        // short-circuit the expression and the flag would stay stale. Putting a truck on another
        // section leaves the flag as the defaults dictate.
        changed = (SetOption(m_General.Lkw, lorry) == S_OK) || changed;
        if (changed) {
            m_Modified = true;
        }
        // S_FALSE tells the caller that neither the type nor the flag differed from before, as
        // when the same type is put twice.
        return changed ? S_OK : S_FALSE;
    });
}

// A stored code without an entry in kVehicleCodes comes back as vtNone with S_OK.
HRESULT CRouteOptions::get_Type(SHORT section, LONG* value) {
    return GetVehicle(u"get_Type", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return VehicleTypeOf(v.m_VehicleType); });
}

HRESULT CRouteOptions::put_Length(SHORT section, LONG value) {
    return PutVehicle(u"put_Length", section, Fits16Bits(value), [&](TollVehicleParameter& v) {
        return SetOption(v.m_Length, static_cast<uint16_t>(value));
    });
}

// The cast to uint16_t precedes the widening to LONG, so the upper half of the range stays
// positive even from a signed 16-bit field: 40000 reads as 40000, not as -25536. The other 16-bit
// measures are read the same way.
HRESULT CRouteOptions::get_Length(SHORT section, LONG* value) {
    return GetVehicle(
        u"get_Length", IID_IVehicleOptions, section, value,
        [](const TollVehicleParameter& v) { return static_cast<uint16_t>(v.m_Length); });
}

HRESULT CRouteOptions::put_Width(SHORT section, LONG value) {
    return PutVehicle(u"put_Width", section, Fits16Bits(value), [&](TollVehicleParameter& v) {
        return SetOption(v.m_Width, static_cast<uint16_t>(value));
    });
}

HRESULT CRouteOptions::get_Width(SHORT section, LONG* value) {
    return GetVehicle(
        u"get_Width", IID_IVehicleOptions, section, value,
        [](const TollVehicleParameter& v) { return static_cast<uint16_t>(v.m_Width); });
}

HRESULT CRouteOptions::put_Height(SHORT section, LONG value) {
    return PutVehicle(u"put_Height", section, Fits16Bits(value), [&](TollVehicleParameter& v) {
        return SetOption(v.m_Height, static_cast<uint16_t>(value));
    });
}

HRESULT CRouteOptions::get_Height(SHORT section, LONG* value) {
    return GetVehicle(
        u"get_Height", IID_IVehicleOptions, section, value,
        [](const TollVehicleParameter& v) { return static_cast<uint16_t>(v.m_Height); });
}

// The parameter is a SHORT, so its type already caps the value at 32767 and only the sign needs
// testing. Fits16Bits is not needed here.
HRESULT CRouteOptions::put_HeightAboveFrontAxle(SHORT section, SHORT value) {
    return PutVehicle(
        u"put_HeightAboveFrontAxle", section, value >= 0,
        [&](TollVehicleParameter& v) { return SetOption(v.m_HeightAboveFrontAxle, value); });
}

HRESULT CRouteOptions::get_HeightAboveFrontAxle(SHORT section, SHORT* value) {
    return GetVehicle(u"get_HeightAboveFrontAxle", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_HeightAboveFrontAxle; });
}

HRESULT CRouteOptions::put_NumberOfAxles(SHORT section, LONG value) {
    return PutVehicle(u"put_NumberOfAxles", section, value >= 0 && value <= 255,
                      [&](TollVehicleParameter& v) {
                          return SetOption(v.m_NumberOfAxles, static_cast<uint8_t>(value));
                      });
}

HRESULT CRouteOptions::get_NumberOfAxles(SHORT section, LONG* value) {
    return GetVehicle(u"get_NumberOfAxles", IID_ITollOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_NumberOfAxles; });
}

// The weight is handed on as a full LONG without narrowing, so only negative values are refused.
HRESULT CRouteOptions::put_Weight(SHORT section, LONG value) {
    return PutVehicle(u"put_Weight", section, value >= 0,
                      [&](TollVehicleParameter& v) { return SetOption(v.m_TotalWeight, value); });
}

HRESULT CRouteOptions::get_Weight(SHORT section, LONG* value) {
    return GetVehicle(u"get_Weight", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_TotalWeight; });
}

HRESULT CRouteOptions::put_TrailerWeight(SHORT section, LONG value) {
    return PutVehicle(u"put_TrailerWeight", section, value >= 0,
                      [&](TollVehicleParameter& v) { return SetOption(v.m_TrailerWeight, value); });
}

HRESULT CRouteOptions::get_TrailerWeight(SHORT section, LONG* value) {
    return GetVehicle(u"get_TrailerWeight", IID_ITollOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_TrailerWeight; });
}

// Each weight is stored on its own: nothing here compares the empty weight with the total, load or
// trailer weight, so callers may put them in any order.
HRESULT CRouteOptions::put_EmptyWeight(SHORT section, LONG value) {
    return PutVehicle(u"put_EmptyWeight", section, value >= 0,
                      [&](TollVehicleParameter& v) { return SetOption(v.m_EmptyWeight, value); });
}

HRESULT CRouteOptions::get_EmptyWeight(SHORT section, LONG* value) {
    return GetVehicle(u"get_EmptyWeight", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_EmptyWeight; });
}

HRESULT CRouteOptions::put_LoadWeight(SHORT section, LONG value) {
    return PutVehicle(u"put_LoadWeight", section, value >= 0,
                      [&](TollVehicleParameter& v) { return SetOption(v.m_LoadWeight, value); });
}

HRESULT CRouteOptions::get_LoadWeight(SHORT section, LONG* value) {
    return GetVehicle(u"get_LoadWeight", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_LoadWeight; });
}

HRESULT CRouteOptions::put_AxleWeight(SHORT section, LONG value) {
    return PutVehicle(u"put_AxleWeight", section, Fits16Bits(value), [&](TollVehicleParameter& v) {
        const auto weight = static_cast<uint16_t>(value);
        // Zero is replaced before the comparison in SetOption, so the field holds 65535 for no
        // limit. An explicit 65535 is therefore indistinguishable from a put of 0.
        return SetOption(v.m_AxleWeight, weight == 0 ? kUnlimitedAxleWeight : weight);
    });
}

// Returns the stored form: after a put of 0 this reads 65535, not 0. A caller that looks for no
// limit has to compare with 65535.
HRESULT CRouteOptions::get_AxleWeight(SHORT section, LONG* value) {
    return GetVehicle(
        u"get_AxleWeight", IID_IVehicleOptions, section, value,
        [](const TollVehicleParameter& v) { return static_cast<uint16_t>(v.m_AxleWeight); });
}

HRESULT CRouteOptions::put_CylinderCapacity(SHORT section, LONG value) {
    return PutVehicle(u"put_CylinderCapacity", section, Fits16Bits(value),
                      [&](TollVehicleParameter& v) {
                          return SetOption(v.m_CylinderCapacity, static_cast<uint16_t>(value));
                      });
}

HRESULT CRouteOptions::get_CylinderCapacity(SHORT section, LONG* value) {
    return GetVehicle(
        u"get_CylinderCapacity", IID_IVehicleOptions, section, value,
        [](const TollVehicleParameter& v) { return static_cast<uint16_t>(v.m_CylinderCapacity); });
}

// Accepts the span from eftEUROSUPER to eftE85 and stores the enum value itself, so the getter
// needs no conversion.
HRESULT CRouteOptions::put_FuelType(SHORT section, LONG value) {
    return PutVehicle(u"put_FuelType", section, value >= eftEUROSUPER && value <= eftE85,
                      [&](TollVehicleParameter& v) { return SetOption(v.m_FuelType, value); });
}

HRESULT CRouteOptions::get_FuelType(SHORT section, LONG* value) {
    return GetVehicle(u"get_FuelType", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_FuelType; });
}

// Zero is accepted and there is no upper limit; the DOUBLE is stored without conversion.
HRESULT CRouteOptions::put_FuelConsumption(SHORT section, DOUBLE value) {
    return PutVehicle(
        u"put_FuelConsumption", section, !(value < 0.0),
        [&](TollVehicleParameter& v) { return SetOption(v.m_FuelConsumption, value); });
}

HRESULT CRouteOptions::get_FuelConsumption(SHORT section, DOUBLE* value) {
    return GetVehicle(u"get_FuelConsumption", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_FuelConsumption; });
}

HRESULT CRouteOptions::put_BioFuelRatio(SHORT section, SHORT value) {
    return PutVehicle(u"put_BioFuelRatio", section, value >= 0 && value <= kMaxBioFuelRatio,
                      [&](TollVehicleParameter& v) {
                          return SetOption(v.m_BioFuelRatio, static_cast<uint8_t>(value));
                      });
}

HRESULT CRouteOptions::get_BioFuelRatio(SHORT section, SHORT* value) {
    return GetVehicle(u"get_BioFuelRatio", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_BioFuelRatio; });
}

HRESULT CRouteOptions::put_EmissionClass(SHORT section, LONG value) {
    return PutVehicle(u"put_EmissionClass", section, value >= ecEuro0 && value <= ecEuroEEV,
                      [&](TollVehicleParameter& v) {
                          // The range test keeps value - 1 within the nine table entries, 0 to 8.
                          // The order of the public classes differs from the stored order only at
                          // the end: class 8 gives index 7 and is stored as 8, class 9 gives index
                          // 8 and is stored as 6.
                          return SetOption(v.m_EmissionClass,
                                           kStoredEmissionClasses[static_cast<size_t>(value - 1)]);
                      });
}

HRESULT CRouteOptions::get_EmissionClass(SHORT section, LONG* value) {
    return GetVehicle(
        u"get_EmissionClass", IID_ITollOptions, section, value,
        [](const TollVehicleParameter& v) { return EmissionClassOf(v.m_EmissionClass); });
}

// Stored one lower than the public value, and the getter adds the one back: 2 is kept as 1 and
// read as 2. Both sides must change together, and code that reads the field directly sees the
// lower number.
HRESULT CRouteOptions::put_EmissionTechnology(SHORT section, LONG value) {
    return PutVehicle(
        u"put_EmissionTechnology", section, value >= eteNONE && value <= eteSCR,
        [&](TollVehicleParameter& v) { return SetOption(v.m_EmissionTechnology, value - 1); });
}

HRESULT CRouteOptions::get_EmissionTechnology(SHORT section, LONG* value) {
    return GetVehicle(u"get_EmissionTechnology", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_EmissionTechnology + 1; });
}

// Unlike the emission technology, this enum is stored without a shift, so public and stored values
// are the same.
HRESULT CRouteOptions::put_ParticleFilterType(SHORT section, LONG value) {
    return PutVehicle(
        u"put_ParticleFilterType", section, value >= epfNONE && value <= epfFILTER,
        [&](TollVehicleParameter& v) { return SetOption(v.m_ParticleFilterType, value); });
}

HRESULT CRouteOptions::get_ParticleFilterType(SHORT section, LONG* value) {
    return GetVehicle(u"get_ParticleFilterType", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_ParticleFilterType; });
}

// Only the sign is tested; the class has no upper bound here beyond that of SHORT.
HRESULT CRouteOptions::put_ParticleReductionClass(SHORT section, SHORT value) {
    return PutVehicle(
        u"put_ParticleReductionClass", section, value >= 0,
        [&](TollVehicleParameter& v) { return SetOption(v.m_ParticleReductionClass, value); });
}

HRESULT CRouteOptions::get_ParticleReductionClass(SHORT section, SHORT* value) {
    return GetVehicle(u"get_ParticleReductionClass", IID_IVehicleOptions, section, value,
                      [](const TollVehicleParameter& v) { return v.m_ParticleReductionClass; });
}

// --- IDispatch of IVehicle -------------------------------------------------------------------

std::span<const DispatchName> CRouteOptions::DispatchNames(const IVehicle* /*tag*/) const noexcept {
    // The span refers to an array with static lifetime, so it remains valid after the call.
    return kVehicleNames;
}

HRESULT CRouteOptions::DispatchInvoke(const IVehicle* /*tag*/, DISPID dispIdMember, WORD wFlags,
                                      DISPPARAMS& pDispParamsGiven, VARIANT* pVarResult,
                                      UINT* puArgErr) {
    DISPPARAMS* pDispParams = &pDispParamsGiven;
    using Self = CRouteOptions;
    // T is deduced from the setter and the getter at once, so the two must agree, as in (SHORT,
    // LONG) and (SHORT, LONG*). That same T then decides which VARIANT type the value is converted
    // to and returned as.
    const auto call = [&](auto put, auto get) {
        return InvokeProperty(*this, put, get, wFlags, pDispParams, pVarResult, puArgErr);
    };
    switch (dispIdMember) {
    case IVehicle::dispidType:
        return call(&Self::put_Type, &Self::get_Type);
    case IVehicle::dispidLength:
        return call(&Self::put_Length, &Self::get_Length);
    case IVehicle::dispidWidth:
        return call(&Self::put_Width, &Self::get_Width);
    case IVehicle::dispidHeight:
        return call(&Self::put_Height, &Self::get_Height);
    case IVehicle::dispidHeightAboveFrontAxle:
        return call(&Self::put_HeightAboveFrontAxle, &Self::get_HeightAboveFrontAxle);
    case IVehicle::dispidNumberOfAxles:
        // The cast spells out the signature to pick one overload, because an auto parameter cannot
        // be deduced from an overloaded name. The trailer weight and the emission class below are
        // cast for the same reason.
        return call(static_cast<HRESULT (Self::*)(SHORT, LONG)>(&Self::put_NumberOfAxles),
                    static_cast<HRESULT (Self::*)(SHORT, LONG*)>(&Self::get_NumberOfAxles));
    case IVehicle::dispidWeight:
        return call(&Self::put_Weight, &Self::get_Weight);
    case IVehicle::dispidTrailerWeight:
        return call(static_cast<HRESULT (Self::*)(SHORT, LONG)>(&Self::put_TrailerWeight),
                    static_cast<HRESULT (Self::*)(SHORT, LONG*)>(&Self::get_TrailerWeight));
    case IVehicle::dispidEmptyWeight:
        return call(&Self::put_EmptyWeight, &Self::get_EmptyWeight);
    case IVehicle::dispidLoadWeight:
        return call(&Self::put_LoadWeight, &Self::get_LoadWeight);
    case IVehicle::dispidAxleWeight:
        return call(&Self::put_AxleWeight, &Self::get_AxleWeight);
    case IVehicle::dispidCylinderCapacity:
        return call(&Self::put_CylinderCapacity, &Self::get_CylinderCapacity);
    case IVehicle::dispidFuelType:
        return call(&Self::put_FuelType, &Self::get_FuelType);
    case IVehicle::dispidFuelConsumption:
        return call(&Self::put_FuelConsumption, &Self::get_FuelConsumption);
    case IVehicle::dispidBioFuelRatio:
        return call(&Self::put_BioFuelRatio, &Self::get_BioFuelRatio);
    case IVehicle::dispidEmissionClass:
        return call(static_cast<HRESULT (Self::*)(SHORT, LONG)>(&Self::put_EmissionClass),
                    static_cast<HRESULT (Self::*)(SHORT, LONG*)>(&Self::get_EmissionClass));
    case IVehicle::dispidEmissionTechnology:
        return call(&Self::put_EmissionTechnology, &Self::get_EmissionTechnology);
    case IVehicle::dispidParticleFilterType:
        return call(&Self::put_ParticleFilterType, &Self::get_ParticleFilterType);
    case IVehicle::dispidParticleReductionClass:
        return call(&Self::put_ParticleReductionClass, &Self::get_ParticleReductionClass);
    // The speed profile ids do not fit the one-value pattern of InvokeProperty, so both go to a
    // separate handler, with a bool telling put from get. pVarResult is not passed on, so neither
    // call returns anything through it.
    case IVehicle::dispidPutSpeedProfile:
    case IVehicle::dispidGetSpeedProfile:
        return InvokeSpeedProfile(dispIdMember == IVehicle::dispidPutSpeedProfile, wFlags,
                                  pDispParams, puArgErr);
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace rtg
