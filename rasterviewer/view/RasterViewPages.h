#pragma once
// The raster layer's two property pages, shown after the kernel's layer view page:
// - the settings page edits a raster view: the raster image folder of its model, the scale
//   range in which it draws, its transparent colour and its drawing priority;
// - the database page converts a raster list into a new raster database with a model of its
//   own; it edits nothing, so it is never dirty.
//
// Threads: apartment-threaded; a conversion runs on the page's (user-interface) thread.

#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "kernel/layers/PropertyPageBase.h"
#include "platform/gdi/GdiTypes.h"

namespace rasterviewer {

class CRasterViewPropertyPage final : public PropertyPage<CRasterViewPropertyPage> {
public:
    CRasterViewPropertyPage();

protected:
    void ReadObject(IUnknown* object) override;
    void WriteObject(IUnknown* object) override;
    void OnControlChanged(int code, int id, HWND control) override;

private:
    COLORREF m_transparent = 0;
};

class CRasterViewDatabasePage final : public PropertyPage<CRasterViewDatabasePage> {
public:
    CRasterViewDatabasePage();

    ECoordFormat CoordFormat() const noexcept { return m_format; }

protected:
    void OnInitPage() override;
    void ReadObject(IUnknown*) override {}
    void WriteObject(IUnknown*) override {}
    void OnControlChanged(int code, int id, HWND control) override;

private:
    void CreateDatabase();

    ECoordFormat m_format = cfMERCATOR;
};

} // namespace rasterviewer
