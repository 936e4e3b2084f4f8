#pragma once
// CExtMapView: the ExtMapView component, a map view that attaches to a window the host owns.
// It carries one CMapView (the view itself), the map-wide geo search over its layer views and
// a PropertyStore for its settings ("MapView" section of the bound map's "map.ini").
//
// Window: put_OwnerWindow subclasses the host's window. WM_PAINT goes to the view's OnDraw
// with the window's paint context and client rectangle; messages above WM_USER go straight to
// the previous window procedure; every other message goes through CMapView::ProcessMessage and
// on to the previous procedure unless the view handled it. Detaching restores the previous
// procedure.
//
// Binding: put_MapModel binds through the core and, when a model is bound (also the same one
// again), loads the settings from the map's settings file.
//
// Creation fails (E_FAIL) when the clip object cannot be created. The last release detaches
// the window and unbinds the model before the object goes.
//
// Threads: the host's thread (apartment).

#include "common/settings/PropertyStore.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "kernel/map/MapSearch.h"
#include "kernel/map/view/MapView.h"
#include "platform/com/PropertyPage.h"

namespace maps {

inline constexpr CLSID CLSID_MapViewPropertyPage = MakeGuid("94834AFF-29B8-41FC-807C-0AC34EFC97C7");
inline constexpr CLSID CLSID_NavigationPropertyPage =
    MakeGuid("60FB0B23-4AE0-41F9-9115-3DC68FC5691F");
inline constexpr CLSID CLSID_MapViewPropertyPage2 =
    MakeGuid("6D121641-337B-4C14-B347-C1362D184C96");

// The map view's property pages, in the order a property frame shows them: the map view page,
// the navigation page and the second map view page (a new list the caller frees with
// CoTaskMemFree). Every map view answers them: the ExtMapView component and the map control.
HRESULT MapViewPropertyPages(CAUUID* pPages);

class CExtMapView final : public PropertyStore,
                          public CMapView,
                          public IMapGeoSearch,
                          public ISpecifyPropertyPages {
public:
    CExtMapView();
    ~CExtMapView() override;
    CExtMapView(const CExtMapView&) = delete;
    CExtMapView& operator=(const CExtMapView&) = delete;

    // The creator for the class's factory: constructs and runs FinalConstruct.
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

    // IUnknown: the view's interfaces, then the store's.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return PropertyStore::AddRef(); }
    ULONG Release() override { return PropertyStore::Release(); }

    // IMapViewManager: binds, then loads the map's settings.
    HRESULT put_MapModel(IMapModel* newVal) override;

    // ISpecifyPropertyPages: the map view page, the navigation page and the second map view
    // page.
    HRESULT GetPages(CAUUID* pPages) override;

    // IMapGeoSearch
    HRESULT PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;
    HRESULT EllipseSearch(RECT boundingRect, VARIANT* vResult) override;
    HRESULT NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) override;
    HRESULT IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) override;

protected:
    bool SubclassWindow(HWND window) override;
    void UnsubclassWindow() override;

    // PropertyStore
    void SaveProperties() override;
    void LoadProperties() override;
    void GetSectionName(ExtBSTR& name) override;
    void GetDefaultFilePath(ExtBSTR& path) override;

private:
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    WNDPROC m_previous = nullptr;
    CMapGeoSearch m_geoSearch;
};

} // namespace maps
