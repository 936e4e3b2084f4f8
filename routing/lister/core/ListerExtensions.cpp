/*
 * Supplies the fallback behaviour of the lister's extension points and keeps the one extensions
 * object that the whole process shares. The base class methods answer E_NOTIMPL, or do nothing
 * where they return no code, so an installed class overrides just what it supports. A mutex guards
 * the shared slot while it is swapped or copied, but not the calls made on the object afterwards.
 * The slot is never null: it starts with a default object and gets a new one when null is
 * installed.
 */
#include "routing/lister/core/ListerExtensions.h"

#include <mutex>
#include <utility>

namespace rtg {

// Like the other defaults below, this leaves its arguments untouched, so an out parameter keeps
// the value the caller gave it.
HRESULT ListerExtensions::SetTollFactorTable(CRouteLister&, const VARIANT&) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetTollFactorTable(CRouteLister&, VARIANT*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::ResetTollFactorTable(CRouteLister&) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::PutCurrentScenario(CRouteLister&, LONG, LONG) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetCurrentScenario(CRouteLister&, LONG, LONG*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetScenarioList(CRouteLister&, LONG, VARIANT*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::AutoSelectScenarioForAllCountries(CRouteLister&, DATE) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::PutAutoSelectScenarioOnRouting(CRouteLister&, VARIANT_BOOL) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetAutoSelectScenarioOnRouting(CRouteLister&, VARIANT_BOOL*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::PutEmissionDataPath(CRouteLister&, BSTR) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetEmissionDataPath(CRouteLister&, BSTR*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::PutEmissionVersion(CRouteLister&, int32_t) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetEmissionVersion(CRouteLister&, int32_t*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetTotalEmissions(CRouteLister&, IRoute*, int32_t, VARIANT*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetVehicleEmissions(CRouteLister&, IRoute*, int16_t, VARIANT*) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetTotalEmissionsByVersion(CRouteLister&, IRoute*, int32_t, int32_t,
                                                     IEmissionValues**) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetSectionEmissionsByVersion(CRouteLister&, IRoute*, int32_t, int16_t,
                                                       int32_t, IEmissionValues**) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetVehicleEmissionsByVersion(CRouteLister&, IRoute*, int16_t, int32_t,
                                                       IEmissionValues**) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetCENEmissionsFactors(CRouteLister&, int32_t, int16_t,
                                                 IEmissionValues**) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetEmissionsFactorsByVersion(CRouteLister&, int32_t, int32_t, int16_t,
                                                       IEmissionValues**) {
    return E_NOTIMPL;
}
HRESULT ListerExtensions::GetCountryList(CRouteLister&, IRoute*, int32_t, VARIANT*, bool) {
    return E_NOTIMPL;
}
// Returning without an exception lets the calculation go on with the scenarios as they are.
void ListerExtensions::AutoSelectScenarios(CRouteLister&, CRoute&) {}
void ListerExtensions::MapPresenterAttached(CRouteLister&, IUnknown*) {}

namespace {

// A function-local static is built on first use, and thread-safely, so it also works when called
// during static initialisation.
std::mutex& ExtensionsLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<ListerExtensions>& ExtensionsSlot() {
    static std::shared_ptr<ListerExtensions> extensions = std::make_shared<ListerExtensions>();
    return extensions;
}

} // namespace

// The replaced object may be destroyed here with the lock held, if nobody else refers to it. Its
// destructor must therefore not call back into this function or the getter, as the mutex is not
// recursive.
void SetListerExtensions(std::shared_ptr<ListerExtensions> extensions) {
    const std::lock_guard lock(ExtensionsLock());
    ExtensionsSlot() = extensions ? std::move(extensions) : std::make_shared<ListerExtensions>();
}

// Returns a counted copy, so the object stays alive for a caller even when another thread replaces
// it meanwhile.
std::shared_ptr<ListerExtensions> CurrentListerExtensions() {
    const std::lock_guard lock(ExtensionsLock());
    return ExtensionsSlot();
}

} // namespace rtg
