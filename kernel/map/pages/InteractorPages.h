#pragma once
// The property pages of the map interactors, one interactor each (the first object):
// - CInteractorScalePropertyPage ("Maßstab/Kompaß"): the scale bar's visibility, unit,
//   position (no bottom-right entry) and distance; the compass's visibility, position, size and
//   distance;
// - CInteractorScalePropertyPage2 ("Copyright"): the copyright stripe of the interactor's map
//   view, its colour and the two supplier texts, each changed only with a password typed (the
//   interactor judges it; a password is never shown), and the map's name, version and path,
//   read-only;
// - CInteractorZoomPropertyPage ("Zoomen"): zooming and its smallest rubber band on the map
//   view, the wheel, its direction and the two wheel factors, the rubber band's line style;
// - CInteractorScrollPropertyPage ("Scrollen"): scrolling and its step on the map view, the
//   border bands' width, pattern (three dot bitmaps, six hatches or none) and hatch colour;
// - CInteractorSelectPropertyPage ("Selektion"): the line style, the selection kinds of Shift
//   and of Alt+Shift, and the choice menu of a nearest search;
// - CInteractorTemporaryPropertyPage ("Temporäre Objekte"): display, unit, text, shape, blink
//   rate, size and colour of the temporary point.
//
// A page whose interactor has no map view leaves the view's controls alone and writes nothing
// to a view. Setters' answers are not checked: after Apply the controls show what the
// interactor and the view kept.
// A host may create each page alone or as part of an object of its own (aggregated).
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "interfaces/map/ScaleInteractorInterfaces.h"
#include "interfaces/map/ScrollInteractorInterfaces.h"
#include "kernel/layers/PropertyPageBase.h"
#include "kernel/map/pages/MapViewPages.h"
#include "platform/gdi/GdiTypes.h"

namespace mappages {

// The classes of the scale interactor's two pages and the scroll interactor's page, as those
// interactors list them.
using ::CLSID_InteractorScalePropertyPage;
using ::CLSID_InteractorScalePropertyPage2;
using ::CLSID_InteractorScrollPropertyPage;

class CInteractorScalePropertyPage : public PropertyPage<CInteractorScalePropertyPage> {
public:
    static constexpr bool kAggregatable = true;

    CInteractorScalePropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;

private:
    PageLifetime m_lifetime{"CInteractorScalePropertyPage"};
};

class CInteractorScalePropertyPage2 : public PropertyPage<CInteractorScalePropertyPage2> {
public:
    static constexpr bool kAggregatable = true;

    CInteractorScalePropertyPage2();

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    COLORREF m_Color = 0;
};

class CInteractorZoomPropertyPage : public PropertyPage<CInteractorZoomPropertyPage> {
public:
    static constexpr bool kAggregatable = true;

    CInteractorZoomPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;

private:
    PageLifetime m_lifetime{"CInteractorZoomPropertyPage"};
};

class CInteractorScrollPropertyPage : public PropertyPage<CInteractorScrollPropertyPage> {
public:
    static constexpr bool kAggregatable = true;

    CInteractorScrollPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    PageLifetime m_lifetime{"CInteractorScrollPropertyPage"};
    COLORREF m_Color = 0;
};

class CInteractorSelectPropertyPage : public PropertyPage<CInteractorSelectPropertyPage> {
public:
    static constexpr bool kAggregatable = true;

    CInteractorSelectPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;

private:
    PageLifetime m_lifetime{"CInteractorSelectPropertyPage"};
};

class CInteractorTemporaryPropertyPage : public PropertyPage<CInteractorTemporaryPropertyPage> {
public:
    static constexpr bool kAggregatable = true;

    CInteractorTemporaryPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    PageLifetime m_lifetime{"CInteractorTemporaryPropertyPage"};
    COLORREF m_Color = 0;
};

} // namespace mappages
