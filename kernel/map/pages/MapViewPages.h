#pragma once
// The map view's three property pages, in the order the view lists them:
// - CMapViewPropertyPage ("Darstellung"): interruptible painting, background colour, the
//   painting quality (shown, never editable, written back as read), refresh rate, quick infos
//   and their delay, and the interface and place-name languages of the map's presenter;
// - CNavigationPropertyPage ("Navigation"): the current section, the largest section the map
//   may show (taken from the current section or reset to the whole map), pixels per map metre,
//   rotation in degrees, undo steps, animation and what the left mouse button does;
// - CMapViewPropertyPage2 ("Drucken"): the printer, the print kind and colour mode (both set
//   on the view at the click), the print preview and direct print.
//
// Each page edits the first of its objects (the map view or the map control); an interface the
// object lacks leaves its controls as the dialog has them. Numbers that do not parse read as 0.
// A host may create each page alone or as part of an object of its own (aggregated).
// The print page makes its view the process's print source and its printer the process's print
// printer (kernel/map/pages/PrintTarget.h) each time it loads.
//
// Threads: apartment-threaded; every call comes on the host's user-interface thread.

#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/layers/PropertyPageBase.h"
#include "kernel/map/pages/PrintTarget.h"
#include "platform/gdi/GdiTypes.h"

#include <memory>

namespace mappages {

// Tells the kernel's object lifetime counter that a page of class `name` (a literal) was made,
// and that it went.
class PageLifetime {
public:
    explicit PageLifetime(const char* name) noexcept;
    ~PageLifetime();
    PageLifetime(const PageLifetime&) = delete;
    PageLifetime& operator=(const PageLifetime&) = delete;

private:
    const char* m_name;
};

class CMapViewPropertyPage : public PropertyPage<CMapViewPropertyPage> {
public:
    static constexpr bool kAggregatable = true;

    CMapViewPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    PageLifetime m_lifetime{"CMapViewPropertyPage"};
    COLORREF m_Color = 0;
};

class CNavigationPropertyPage : public PropertyPage<CNavigationPropertyPage> {
public:
    static constexpr bool kAggregatable = true;

    CNavigationPropertyPage();

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    void ShowSection(const RECT& section);

    PageLifetime m_lifetime{"CNavigationPropertyPage"};
};

class CMapViewPropertyPage2 : public PropertyPage<CMapViewPropertyPage2> {
public:
    static constexpr bool kAggregatable = true;

    CMapViewPropertyPage2();

    // The page's printer; null before the page loaded.
    const std::shared_ptr<PagePrinter>& Printer() const noexcept { return m_printer; }

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    void ChoosePrinter(const std::u16string& name);
    void FillPrinterList();

    PageLifetime m_lifetime{"CMapViewPropertyPage2"};
    ComPtr<IMapView6> m_view;
    std::shared_ptr<PagePrinter> m_printer;
};

} // namespace mappages
