// The toll options: the vehicle of the defaults under toll names, the toll factors of the
// defaults, the vignette switch, and the factor table and scenarios of the route lister's toll
// configuration.
//
// A factor table that the host puts is converted (its factors to floats) on a copy: the
// host's own array is an input and stays as it came.

#include "platform/com/SafeArray.h"
#include "routing/options/OptionTemplates.h"
#include "routing/options/OptionVariants.h"

namespace rtg {

namespace {

// Lowest factor accepted, itself included: -99 passes and -100 is refused.
constexpr int16_t kMinFactor = -99;

// The shared check of both toll factor setters. MalusValue::kBlocked is the upper end and is
// itself a legal factor.
bool IsFactor(SHORT value) noexcept {
    return value >= kMinFactor && value <= MalusValue::kBlocked;
}

// Properties and methods share this table. DispatchInvoke tells them apart by the id and, where it
// matters, by the flags. A name added here also needs a branch there.
const DispatchName kTollNames[] = {
    {u"UseTollCostExtension", ITollDispatch::dispidUseTollCostExtension},
    {u"NumberOfAxles", ITollDispatch::dispidNumberOfAxles},
    {u"VehicleWeight", ITollDispatch::dispidVehicleWeight},
    {u"TrailerWeight", ITollDispatch::dispidTrailerWeight},
    {u"VehicleLength", ITollDispatch::dispidVehicleLength},
    {u"VehicleHeight", ITollDispatch::dispidVehicleHeight},
    {u"VehicleWidth", ITollDispatch::dispidVehicleWidth},
    {u"EmissionClass", ITollDispatch::dispidEmissionClass},
    {u"VehicleType", ITollDispatch::dispidVehicleType},
    {u"TollFactorTable", ITollDispatch::dispidTollFactorTable},
    {u"ResetTollFactorTable", ITollDispatch::dispidResetTollFactorTable},
    {u"CurrentScenario", ITollDispatch::dispidCurrentScenario},
    {u"GetScenarioList", ITollDispatch::dispidGetScenarioList},
    {u"StandardTollFactor", ITollDispatch::dispidStandardTollFactor},
    {u"ExtraTollFactor", ITollDispatch::dispidExtraTollFactor},
    {u"AvoidVignette", ITollDispatch::dispidAvoidVignette},
    {u"ScenarioSelectionMode", ITollDispatch::dispidScenarioSelectionMode},
    {u"DateOfScenarioSelection", ITollDispatch::dispidDateOfScenarioSelection},
};

// Converts the cell (column, row) of every row of a two-dimensional table to vt in place; a
// cell that does not convert keeps its value.
void ConvertColumn(SAFEARRAY* table, LONG column, VARTYPE vt) {
    // The cells are treated as VARIANTs further down, which is not tested here: callers check with
    // IsVariantTable first. That check does not look at the number of dimensions, so this one
    // does.
    if (table == nullptr || table->cDims != 2) {
        return;
    }
    LONG firstColumn = 0;
    LONG lastColumn = -1;
    LONG firstRow = 0;
    LONG lastRow = -1;
    // Dimension 1 holds the columns and dimension 2 the rows, and neither needs to start at 0. A
    // table too narrow to have the column is left as it is.
    if (FAILED(SafeArrayGetLBound(table, 1, &firstColumn)) ||
        FAILED(SafeArrayGetUBound(table, 1, &lastColumn)) ||
        FAILED(SafeArrayGetLBound(table, 2, &firstRow)) ||
        FAILED(SafeArrayGetUBound(table, 2, &lastRow)) || column < firstColumn ||
        column > lastColumn) {
        return;
    }
    // Both bounds are inclusive. An empty dimension has an upper bound one below its lower bound,
    // so the loop does not run.
    for (LONG row = firstRow; row <= lastRow; ++row) {
        // The order follows the dimensions: column first, then row. Swapped, the loop would walk
        // along a row and convert cells of other columns.
        LONG index[2] = {column, row};
        void* cell = nullptr;
        if (SUCCEEDED(SafeArrayPtrOfIndex(table, index, &cell))) {
            // SafeArrayPtrOfIndex gives the address of the cell inside the array, not a copy, so
            // the conversion changes the table itself. VariantChangeType allows source and
            // destination to be the same variant. Its result is not read, so one cell that fails
            // does not stop the rows after it.
            auto* value = static_cast<VARIANT*>(cell);
            VariantChangeType(value, value, 0, vt);
        }
    }
}

// The type has to match exactly: an array passed by reference carries VT_BYREF as well and does
// not count. put_TollFactorTable therefore resolves references before it asks.
bool IsVariantTable(const VARIANT& v) {
    return v.vt == (VT_ARRAY | VT_VARIANT) && v.parray != nullptr;
}

} // namespace

// --- The lister's toll configuration --------------------------------------------------------

HRESULT CRouteOptions::ListerTollConfig(const char16_t* method,
                                        ComPtr<IConfigureToll>& toll) noexcept {
    // Takes a reference of its own while the lock is held. The query below can then run without
    // the lock, and the object stays alive even if m_TollConfig is replaced meanwhile.
    ComPtr<IUnknown> held;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        held = m_TollConfig;
    }
    // No configuration attached and one that lacks IConfigureToll end the same way, in the error
    // below. On success toll holds the reference for the caller.
    if (held && SUCCEEDED(held->QueryInterface(IID_IConfigureToll, toll.PutVoid()))) {
        return S_OK;
    }
    // This function is noexcept, so the exception must not leave it. Throwing inside Guard turns
    // it into the HRESULT that callers test, reported under the name of the method they passed in.
    return Guard(method, IID_ITollDispatch, [&]() -> HRESULT {
        throw RtgException(E_PENDING, ExtBSTR(u"no route lister attached"));
    });
}

HRESULT CRouteOptions::put_TollFactorTable(VARIANT table) {
    ComPtr<IConfigureToll> toll;
    // The lister is looked up before the table is copied, so without one the call ends before any
    // conversion work.
    const HRESULT hr = ListerTollConfig(u"put_TollFactorTable", toll);
    if (FAILED(hr)) {
        return hr;
    }
    // The factors go to the lister as floats; the conversion works on a copy, so the caller's
    // table stays as it came.
    OwnedVariant copy;
    // VariantCopyInd follows a by-reference variant and copies the array behind it, so a table
    // passed by reference is recognised too. The copy belongs to OwnedVariant, which keeps it
    // alive until the lister has returned.
    if (SUCCEEDED(VariantCopyInd(&copy.Get(), &table)) && IsVariantTable(copy.Get())) {
        // A factor given as a VT_R8 of 1.25 reaches the lister as a VT_R4 of 1.25; the other
        // columns keep their types.
        ConvertColumn(copy.Get().parray, tftFactor, VT_R4);
        return toll->SetTollFactorTable(copy.Get());
    }
    // Reached when the copy fails or the value is no table of variants. The original goes on
    // unconverted, and the lister decides what to make of it.
    return toll->SetTollFactorTable(table);
}

HRESULT CRouteOptions::get_TollFactorTable(VARIANT* table) {
    if (table == nullptr) {
        return E_POINTER;
    }
    ComPtr<IConfigureToll> toll;
    const HRESULT hr = ListerTollConfig(u"get_TollFactorTable", toll);
    if (FAILED(hr)) {
        return hr;
    }
    const HRESULT result = toll->GetTollFactorTable(table);
    if (FAILED(result)) {
        return result;
    }
    // The table has just been filled for the caller, so it can be converted in place without a
    // copy. An answer of another shape is passed on as it came.
    if (IsVariantTable(*table)) {
        // Callers get these four columns as VT_I4 where the cells convert. The factor column is
        // not among them and keeps the type the lister gave it.
        for (const LONG column : {tftCountry, tftCurrency, tftOriginalCurrency, tftClassID}) {
            ConvertColumn(table->parray, column, VT_I4);
        }
    }
    return result;
}

// Forwards to the lister, as do the scenario functions below: without a lister the lookup error is
// returned, otherwise the lister's own code. Nothing is cached here, and this object's lock is not
// held by the forwarding function during the call.
HRESULT CRouteOptions::ResetTollFactorTable() {
    ComPtr<IConfigureToll> toll;
    const HRESULT hr = ListerTollConfig(u"ResetTollFactorTable", toll);
    return FAILED(hr) ? hr : toll->ResetTollFactorTable();
}

HRESULT CRouteOptions::put_CurrentScenario(LONG countryCode, LONG scenario) {
    ComPtr<IConfigureToll> toll;
    const HRESULT hr = ListerTollConfig(u"put_CurrentScenario", toll);
    return FAILED(hr) ? hr : toll->put_CurrentScenario(countryCode, scenario);
}

HRESULT CRouteOptions::get_CurrentScenario(LONG countryCode, LONG* scenario) {
    ComPtr<IConfigureToll> toll;
    const HRESULT hr = ListerTollConfig(u"get_CurrentScenario", toll);
    return FAILED(hr) ? hr : toll->get_CurrentScenario(countryCode, scenario);
}

HRESULT CRouteOptions::GetScenarioList(LONG countryCode, VARIANT* scenarios) {
    ComPtr<IConfigureToll> toll;
    const HRESULT hr = ListerTollConfig(u"GetScenarioList", toll);
    return FAILED(hr) ? hr : toll->GetScenarioList(countryCode, scenarios);
}

// Brings the lister into the new mode first and stores the mode last. ssmEXPLICITDATE switches
// automatic selection off and then selects by the kept date; ssmROUTINGSTARTDATE just switches it
// on; other modes just switch it off.
HRESULT CRouteOptions::put_ScenarioSelectionMode(EScenarioSelectionMode mode) {
    DATE date = 0.0;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        // Tested before the lister is looked up, so repeating the current mode gives S_FALSE even
        // when no lister is attached.
        if (mode == m_ScenarioSelectionMode) {
            return S_FALSE;
        }
        // Read under the same lock as the mode, so the pair belongs together even if another
        // thread sets a date right afterwards.
        date = m_DateOfScenarioSelection;
    }
    ComPtr<IConfigureToll> toll;
    HRESULT hr = ListerTollConfig(u"put_ScenarioSelectionMode", toll);
    if (FAILED(hr)) {
        return hr;
    }
    hr = toll->put_AutoSelectScenarioOnRouting(mode == ssmROUTINGSTARTDATE ? VARIANT_TRUE
                                                                           : VARIANT_FALSE);
    if (FAILED(hr)) {
        return hr;
    }
    // Comes after automatic selection has been switched off. If selecting by the date fails, the
    // old mode stays stored, so a second put of ssmEXPLICITDATE is not cut short as unchanged and
    // runs both steps again.
    if (mode == ssmEXPLICITDATE) {
        hr = toll->AutoSelectScenarioForAllCountries(date);
        if (FAILED(hr)) {
            return hr;
        }
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    m_ScenarioSelectionMode = mode;
    return hr;
}

HRESULT CRouteOptions::get_ScenarioSelectionMode(EScenarioSelectionMode* mode) {
    if (mode == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *mode = static_cast<EScenarioSelectionMode>(m_ScenarioSelectionMode);
    return S_OK;
}

// Outside ssmEXPLICITDATE the date is just stored, and no lister is needed. It takes effect when
// put_ScenarioSelectionMode switches to that mode, so a host may set date and mode in either
// order.
HRESULT CRouteOptions::put_DateOfScenarioSelection(DATE date) {
    bool explicitDate = false;
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        if (date == m_DateOfScenarioSelection) {
            return S_FALSE;
        }
        explicitDate = m_ScenarioSelectionMode == ssmEXPLICITDATE;
    }
    HRESULT hr = S_OK;
    // In explicit mode the scenarios depend on the date, so they are selected again at once. A
    // failure returns before the date is stored, and the same date can then be put again without
    // being taken for unchanged.
    if (explicitDate) {
        ComPtr<IConfigureToll> toll;
        hr = ListerTollConfig(u"put_DateOfScenarioSelection", toll);
        if (FAILED(hr)) {
            return hr;
        }
        hr = toll->AutoSelectScenarioForAllCountries(date);
        if (FAILED(hr)) {
            return hr;
        }
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    m_DateOfScenarioSelection = date;
    return hr;
}

// Answers the kept date in every mode, including those that do not use it.
HRESULT CRouteOptions::get_DateOfScenarioSelection(DATE* date) {
    if (date == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *date = m_DateOfScenarioSelection;
    return S_OK;
}

// --- Route-wide and native ------------------------------------------------------------------

HRESULT CRouteOptions::put_UseTollCostExtension(VARIANT_BOOL use) {
    // Also during a calculation: the route lister reads it when it gathers the toll information.
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    // Any nonzero value counts as true, so a put of 1 is read back as VARIANT_TRUE, which is -1.
    m_General.UseTollCostExtension = use != VARIANT_FALSE;
    return S_OK;
}

HRESULT CRouteOptions::get_UseTollCostExtension(VARIANT_BOOL* use) {
    if (use == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *use = m_General.UseTollCostExtension ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CRouteOptions::put_AvoidVignette(VARIANT_BOOL avoid) {
    {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        // Raw values are compared: 1 and VARIANT_TRUE (-1) both mean true but differ here, so the
        // second of them still goes to the native setter.
        if (avoid == m_DispAvoidVignette) {
            return S_FALSE;
        }
    }
    // The vignette switch is a native option per section; this property covers section 0, the
    // defaults. Its own copy is updated after success.
    const HRESULT hr = put_RouteWithoutVignette(0, avoid);
    if (SUCCEEDED(hr)) {
        CSyncLock lock(m_Lock);
        lock.Lock(INFINITE);
        m_DispAvoidVignette = avoid;
    }
    return hr;
}

HRESULT CRouteOptions::get_AvoidVignette(VARIANT_BOOL* avoid) {
    if (avoid == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_Lock);
    lock.Lock(INFINITE);
    *avoid = m_DispAvoidVignette;
    return S_OK;
}

// Find is called with create: a section without options of its own first receives a copy of the
// defaults, and then its factor is set. After a put for section 3, later changes to the defaults
// no longer reach that section. Section 0 or below changes the defaults themselves.
HRESULT CRouteOptions::put_StandardTollFactor(SHORT section, SHORT factor) {
    return PutNative(u"put_StandardTollFactor", IID_IDrivingOptions,
                     IsFactor(factor) ? nullptr : u"Invalid Factor", true, [&] {
                         return SetOption(m_Sections.Find(section, true).StandardTollFactor,
                                          factor) == S_OK;
                     });
}

// Reads through SectionForRead and not through Find with create, as the setter does, because
// creating a set also marks the options as modified.
HRESULT CRouteOptions::get_StandardTollFactor(SHORT section, SHORT* factor) {
    if (factor == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_StandardTollFactor", IID_IDrivingOptions,
                     [&] { *factor = SectionForRead(section).StandardTollFactor; });
}

// Same course as put_StandardTollFactor, with the same range and the same creation of a section's
// set.
HRESULT CRouteOptions::put_ExtraTollFactor(SHORT section, SHORT factor) {
    return PutNative(
        u"put_ExtraTollFactor", IID_IDrivingOptions, IsFactor(factor) ? nullptr : u"Invalid Factor",
        true,
        [&] { return SetOption(m_Sections.Find(section, true).ExtraTollFactor, factor) == S_OK; });
}

HRESULT CRouteOptions::get_ExtraTollFactor(SHORT section, SHORT* factor) {
    if (factor == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_ExtraTollFactor", IID_IDrivingOptions,
                     [&] { *factor = SectionForRead(section).ExtraTollFactor; });
}

// The forms without a section belong to the toll interface and work on the defaults. The literal 0
// selects the two-argument overload, so this is no call to itself.
HRESULT CRouteOptions::put_StandardTollFactor(SHORT factor) {
    return put_StandardTollFactor(0, factor);
}

HRESULT CRouteOptions::get_StandardTollFactor(SHORT* factor) {
    return get_StandardTollFactor(0, factor);
}

HRESULT CRouteOptions::put_ExtraTollFactor(SHORT factor) {
    return put_ExtraTollFactor(0, factor);
}

HRESULT CRouteOptions::get_ExtraTollFactor(SHORT* factor) {
    return get_ExtraTollFactor(0, factor);
}

// --- The vehicle of the defaults ------------------------------------------------------------

HRESULT CRouteOptions::put_NumberOfAxles(LONG value) {
    return put_NumberOfAxles(0, value);
}
HRESULT CRouteOptions::get_NumberOfAxles(LONG* value) {
    return get_NumberOfAxles(0, value);
}
HRESULT CRouteOptions::put_VehicleWeight(LONG value) {
    // Some toll names differ from the native ones: VehicleWeight, VehicleLength, VehicleHeight and
    // VehicleWidth stand for Weight, Length, Height and Width of section 0. Nothing is kept here,
    // so both interfaces read the same vehicle.
    return put_Weight(0, value);
}
HRESULT CRouteOptions::get_VehicleWeight(LONG* value) {
    return get_Weight(0, value);
}
HRESULT CRouteOptions::put_TrailerWeight(LONG value) {
    return put_TrailerWeight(0, value);
}
HRESULT CRouteOptions::get_TrailerWeight(LONG* value) {
    return get_TrailerWeight(0, value);
}
HRESULT CRouteOptions::put_VehicleLength(LONG value) {
    return put_Length(0, value);
}
HRESULT CRouteOptions::get_VehicleLength(LONG* value) {
    return get_Length(0, value);
}
HRESULT CRouteOptions::put_VehicleHeight(LONG value) {
    return put_Height(0, value);
}
HRESULT CRouteOptions::get_VehicleHeight(LONG* value) {
    return get_Height(0, value);
}
HRESULT CRouteOptions::put_VehicleWidth(LONG value) {
    return put_Width(0, value);
}
HRESULT CRouteOptions::get_VehicleWidth(LONG* value) {
    return get_Width(0, value);
}
HRESULT CRouteOptions::put_EmissionClass(EEmissionClass value) {
    // The enumeration is passed on as a plain number; no check that it is a known class is made at
    // this point.
    return put_EmissionClass(0, static_cast<LONG>(value));
}
HRESULT CRouteOptions::get_EmissionClass(EEmissionClass* value) {
    // Checked here because the native getter receives the address of the local number and would
    // not notice a null from the caller.
    if (value == nullptr) {
        return E_POINTER;
    }
    LONG read = 0;
    const HRESULT hr = get_EmissionClass(0, &read);
    // The caller's variable is written after success alone and otherwise keeps its value.
    if (SUCCEEDED(hr)) {
        *value = static_cast<EEmissionClass>(read);
    }
    return hr;
}
HRESULT CRouteOptions::put_VehicleType(EVehicleType value) {
    return put_Type(0, static_cast<LONG>(value));
}
HRESULT CRouteOptions::get_VehicleType(EVehicleType* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    LONG read = 0;
    const HRESULT hr = get_Type(0, &read);
    if (SUCCEEDED(hr)) {
        *value = static_cast<EVehicleType>(read);
    }
    return hr;
}
HRESULT CRouteOptions::put_VehicleAxleWeight(LONG value) {
    return put_AxleWeight(0, value);
}
HRESULT CRouteOptions::get_VehicleAxleWeight(LONG* value) {
    return get_AxleWeight(0, value);
}

// --- IDispatch of ITollDispatch -------------------------------------------------------------

std::span<const DispatchName>
CRouteOptions::DispatchNames(const ITollDispatch* /*tag*/) const noexcept {
    return kTollNames;
}

// Simple properties go through InvokeValue or InvokeLong with a setter and a getter. The factor
// table, the reset and the two members that take a country code are unpacked by hand below.
HRESULT CRouteOptions::DispatchInvoke(const ITollDispatch* /*tag*/, DISPID id, WORD flags,
                                      DISPPARAMS& paramsGiven, VARIANT* result, UINT* argErr) {
    DISPPARAMS* params = &paramsGiven;
    using Self = CRouteOptions;
    using LongPut = HRESULT (Self::*)(LONG);
    using LongGet = HRESULT (Self::*)(LONG*);
    using ShortPut = HRESULT (Self::*)(SHORT);
    using ShortGet = HRESULT (Self::*)(SHORT*);
    using BoolPut = HRESULT (Self::*)(VARIANT_BOOL);
    using BoolGet = HRESULT (Self::*)(VARIANT_BOOL*);
    // The parameter types do real work: names such as put_NumberOfAxles are overloaded, and
    // converting to LongPut and LongGet picks the form without a section.
    const auto longs = [&](LongPut put, LongGet get) {
        return InvokeValue<LONG, Self>(*this, put, get, flags, params, result, argErr);
    };
    switch (id) {
    case ITollDispatch::dispidUseTollCostExtension:
        return InvokeValue<SHORT, Self>(*this,
                                        static_cast<BoolPut>(&Self::put_UseTollCostExtension),
                                        static_cast<BoolGet>(&Self::get_UseTollCostExtension),
                                        flags, params, result, argErr, VT_BOOL);
    case ITollDispatch::dispidNumberOfAxles:
        return longs(&Self::put_NumberOfAxles, &Self::get_NumberOfAxles);
    case ITollDispatch::dispidVehicleWeight:
        return longs(&Self::put_VehicleWeight, &Self::get_VehicleWeight);
    case ITollDispatch::dispidTrailerWeight:
        return longs(&Self::put_TrailerWeight, &Self::get_TrailerWeight);
    case ITollDispatch::dispidVehicleLength:
        return longs(&Self::put_VehicleLength, &Self::get_VehicleLength);
    case ITollDispatch::dispidVehicleHeight:
        return longs(&Self::put_VehicleHeight, &Self::get_VehicleHeight);
    case ITollDispatch::dispidVehicleWidth:
        return longs(&Self::put_VehicleWidth, &Self::get_VehicleWidth);
    case ITollDispatch::dispidEmissionClass:
        // InvokeLong moves plain numbers, while this setter takes an enumeration, so a lambda
        // casts in between. The getter asks the native function for section 0 directly, as that
        // already delivers a number.
        return InvokeLong(
            flags, params, result, argErr,
            [this](int32_t v) { return put_EmissionClass(static_cast<EEmissionClass>(v)); },
            [this](int32_t* v) { return get_EmissionClass(0, v); });
    case ITollDispatch::dispidVehicleType:
        return InvokeLong(
            flags, params, result, argErr,
            [this](int32_t v) { return put_VehicleType(static_cast<EVehicleType>(v)); },
            [this](int32_t* v) { return get_Type(0, v); });
    case ITollDispatch::dispidScenarioSelectionMode:
        return InvokeLong(
            flags, params, result, argErr,
            [this](int32_t v) {
                return put_ScenarioSelectionMode(static_cast<EScenarioSelectionMode>(v));
            },
            [this](int32_t* v) {
                // Given a value up front, so that the number written to v is defined whatever the
                // getter answers.
                EScenarioSelectionMode mode = ssmUNCHANGED;
                const HRESULT hr = get_ScenarioSelectionMode(&mode);
                *v = mode;
                return hr;
            });
    case ITollDispatch::dispidStandardTollFactor:
        // The casts choose the overloads for the defaults; the forms with a section number have
        // the same names.
        return InvokeValue<SHORT, Self>(*this, static_cast<ShortPut>(&Self::put_StandardTollFactor),
                                        static_cast<ShortGet>(&Self::get_StandardTollFactor), flags,
                                        params, result, argErr);
    case ITollDispatch::dispidExtraTollFactor:
        return InvokeValue<SHORT, Self>(*this, static_cast<ShortPut>(&Self::put_ExtraTollFactor),
                                        static_cast<ShortGet>(&Self::get_ExtraTollFactor), flags,
                                        params, result, argErr);
    case ITollDispatch::dispidAvoidVignette:
        return InvokeValue<SHORT, Self>(*this, &Self::put_AvoidVignette, &Self::get_AvoidVignette,
                                        flags, params, result, argErr, VT_BOOL);
    case ITollDispatch::dispidDateOfScenarioSelection:
        return InvokeValue<DOUBLE, Self>(*this, &Self::put_DateOfScenarioSelection,
                                         &Self::get_DateOfScenarioSelection, flags, params, result,
                                         argErr, VT_DATE);
    case ITollDispatch::dispidTollFactorTable:
        // Handled by hand because the value is a whole VARIANT holding an array. The put flag is
        // tested before the get flag, so a call that carries both is treated as a put.
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            // A property put passes the new value as its single argument, named
            // DISPID_PROPERTYPUT. Other shapes are refused before rgvarg[0] is read.
            if (params == nullptr || params->cArgs != 1 || params->cNamedArgs != 1 ||
                params->rgdispidNamedArgs == nullptr ||
                params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
                return DISP_E_PARAMNOTFOUND;
            }
            return put_TollFactorTable(params->rgvarg[0]);
        }
        if ((flags & DISPATCH_PROPERTYGET) != 0) {
            // Read into a variant of its own first: on failure, or when no result is wanted, the
            // table is freed on return and the caller's variant is left alone.
            OwnedVariant table;
            const HRESULT hr = get_TollFactorTable(&table.Get());
            if (SUCCEEDED(hr) && result != nullptr) {
                // The caller's result is replaced: its previous value is ours to release first.
                VariantClear(result);
                *result = table.Release();
            }
            return hr;
        }
        return DISP_E_MEMBERNOTFOUND;
    case ITollDispatch::dispidResetTollFactorTable:
        // Works as a method call alone; a property read of this name is refused, so it cannot
        // reset the table by accident.
        return (flags & DISPATCH_METHOD) != 0 ? ResetTollFactorTable() : DISP_E_MEMBERNOTFOUND;
    case ITollDispatch::dispidCurrentScenario:
    // Both members begin with a country code, so it is decoded once here before their ways part.
    case ITollDispatch::dispidGetScenarioList: {
        // Arguments come last to first: the country code is the last one.
        if (params == nullptr || params->cArgs < 1) {
            return DISP_E_BADPARAMCOUNT;
        }
        OwnedVariant country;
        // For a put of scenario 2 to country 7, rgvarg is {2, 7} and this index is 1. For a read,
        // rgvarg is {7} and the index is 0.
        const UINT countryAt = params->cArgs - 1;
        // Converted into a local variant, so the caller's argument stays as it is and a code
        // passed as a short or as numeric text is accepted too. On failure argErr receives the
        // position within rgvarg.
        HRESULT hr = VariantChangeType(&country.Get(), &params->rgvarg[countryAt], 0, VT_I4);
        if (FAILED(hr)) {
            if (argErr != nullptr) {
                *argErr = countryAt;
            }
            return hr;
        }
        const LONG code = country.Get().lVal;
        // Decided before the flags are looked at, so the list is delivered for a method call and
        // for a property read alike.
        if (id == ITollDispatch::dispidGetScenarioList) {
            OwnedVariant list;
            hr = GetScenarioList(code, &list.Get());
            if (SUCCEEDED(hr) && result != nullptr) {
                // The caller's result is replaced: its previous value is ours to release first.
                VariantClear(result);
                *result = list.Release();
            }
            return hr;
        }
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            // A put needs the country code and the new scenario, the latter as the one named
            // argument. Named arguments come first in rgvarg, which is why the scenario is read
            // from index 0 below.
            if (params->cArgs != 2 || params->cNamedArgs != 1) {
                return DISP_E_BADPARAMCOUNT;
            }
            OwnedVariant scenario;
            hr = VariantChangeType(&scenario.Get(), &params->rgvarg[0], 0, VT_I4);
            if (FAILED(hr)) {
                if (argErr != nullptr) {
                    *argErr = 0;
                }
                return hr;
            }
            return put_CurrentScenario(code, scenario.Get().lVal);
        }
        // Everything that is no put is treated as a read, including a plain method call. The
        // number goes into result after success alone.
        LONG scenario = 0;
        hr = get_CurrentScenario(code, &scenario);
        if (SUCCEEDED(hr) && result != nullptr) {
            // The caller's result is replaced: its previous value is ours to release first.
            VariantClear(result);
            result->vt = VT_I4;
            result->lVal = scenario;
        }
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace rtg
