// The route lister's route files (saving a calculated route with its route lists, loading one
// into a new route) and the language of its route-list texts.

#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/core/RouteListerTemplates.h"
#include "routing/lister/routefile/RouteFile.h"
#include "routing/lister/routefile/RouteFileRecords.h"

namespace rtg {

namespace {

void CheckType(LONG type) {
    if (type != 0 && type != 1) {
        throw ArgumentError(ExtBSTR(u"Wrong Type; the argument has to be 0 or 1."));
    }
}

void CheckTypeAndMode(LONG type, LONG mode) {
    if (type == 0) {
        throw RtgException(E_NOTIMPL, ExtBSTR(u"function not yet available in cvn5"));
    }
    if (mode != 1) {
        throw ArgumentError(ExtBSTR(u"Wrong Mode; with Type=1 only Mode=1 is supported."));
    }
}

ExtBSTR SaveNameOf(CRoute& route) {
    OwnedBstr text;
    route.GetIdentifingString(text.Out());
    ExtBSTR name(text.Get());
    return name;
}

} // namespace

bool RouteListSteps::HasLanguage(CRouteLister&, uint16_t langId) {
    return langId == 9;
}

ListerStepState&
CRouteLister::StepState(const std::function<std::unique_ptr<ListerStepState>()>& make) {
    const std::lock_guard lock(m_holderLock);
    if (!m_stepState) {
        m_stepState = make();
        if (!m_stepState) {
            throw RtgException(E_FAIL, ExtBSTR(u"no state for the route-list steps"));
        }
    }
    return *m_stepState;
}

bool CRouteLister::HasRouteNamed(const ExtBSTR& name) {
    const std::lock_guard lock(m_routeListLock);
    for (const RouteEntry& entry : m_routes) {
        if (SaveNameOf(*entry.route) == name) {
            return true;
        }
    }
    return false;
}

void CRouteLister::SaveRouteToFile(CRoute& route, const ExtBSTR& folder, int32_t mask) {
    try {
        {
            const RouteListLocks locks(*this, route);
            // The route lists of the stored alternatives are part of the file: each is built
            // first, and the last one built decides whether saving goes on.
            HRESULT built = S_OK;
            for (int32_t i = 0; i < kAlternatives; ++i) {
                if (!route.Alternative(i).Calculated) {
                    mask &= ~(1 << i);
                }
                if ((mask & (1 << i)) != 0) {
                    built = m_steps->BuildRouteList(*this, route, i, 0);
                }
            }
            if (built != 0) {
                throw RtgException(built, ExtBSTR(u"Not able to build routelist."));
            }
        }
        SaveRouteFile(route, folder, SaveNameOf(route), mask);
    } catch (RtgException& failure) {
        failure.AddLocation(ExtBSTR(u"SaveRouteToFile"));
        throw;
    }
}

HRESULT CRouteLister::SaveRoute(BSTR path, LONG type, LONG mode, LONG altRoutesToSave,
                                IRoute* route, BSTR* name) {
    return Boundary(u"SaveRoute", IID_IRouteLister3, [&]() -> HRESULT {
        if (name == nullptr) {
            return E_POINTER;
        }
        *name = nullptr;
        CheckType(type);
        ComPtr<CRoute> found(FindRouteInList(route));
        if (!found) {
            return 1;
        }
        CheckTypeAndMode(type, mode);
        SaveRouteToFile(*found, ExtBSTR(path), altRoutesToSave);
        *name = SysAllocString(SaveNameOf(*found).Get());
        return S_OK;
    });
}

HRESULT CRouteLister::LoadRoute(BSTR path, LONG type, LONG mode, LONG /*altRoutesToLoad*/,
                                BSTR name, IRoute** route) {
    m_cancelRequested = false;
    if (route == nullptr) {
        return E_POINTER;
    }
    *route = nullptr;
    ComPtr<CRoute> created;
    const HRESULT hr = Boundary(u"LoadRoute", IID_IRouteLister3, [&]() -> HRESULT {
        CheckType(type);
        const ExtBSTR routeName(name);
        // The name becomes a file name in the host's folder and, when saved again, the file
        // written: only a plain name passes.
        if (!IsValidRouteName(routeName)) {
            throw ArgumentError(ExtBSTR(u"Invalid route name."));
        }
        if (HasRouteNamed(routeName)) {
            throw RtgException(routefile::kExisting, ExtBSTR(u"The route is already existing."));
        }
        created = CreateRouteIntern(routeName, route);
        CheckTypeAndMode(type, mode);
        LoadRouteFile(*created, ExtBSTR(path), routeName, m_mapPath);
        // A loaded route is not drawn until the host asks for it.
        created->SetDrawImmediately(false);
        return S_OK;
    });
    if (FAILED(hr) && created) {
        // A route that did not load is no route of the lister.
        FindRouteAndDeleteFromList(created.Get());
        if (*route != nullptr) {
            (*route)->Release();
            *route = nullptr;
        }
    }
    return hr;
}

HRESULT CRouteLister::GetSaveNameOfRoute(IRoute* route, BSTR* name) {
    return Boundary(u"GetSaveNameOfRoute", IID_IRouteLister3, [&]() -> HRESULT {
        if (name == nullptr) {
            return E_POINTER;
        }
        *name = nullptr;
        ComPtr<CRoute> found(FindRouteInList(route));
        if (!found) {
            throw RtgException(1, ExtBSTR(u"Did not find the route in the list."));
        }
        *name = SysAllocString(SaveNameOf(*found).Get());
        return S_OK;
    });
}

HRESULT CRouteLister::put_ActualLanguageID(USHORT newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        m_languageId = static_cast<int16_t>(newVal);
        return m_steps->HasLanguage(*this, newVal) ? S_OK : S_FALSE;
    });
}

} // namespace rtg
