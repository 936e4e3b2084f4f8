#pragma once
// The printer and the map view that the print page's two buttons use. A PagePrinter is one
// opened printer: its name, its handle and the printer context made for it; the handle is
// closed and the context deleted with the object. The process keeps one print printer (the
// last one a print page chose) and one print source (the map view the preview draws, held
// with a counted reference until another replaces it or the module unloads), so that a page
// released before a preview never leaves a freed view or context behind.
//
// Threads: the host's user-interface thread, where the pages live.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/gdi/GdiTypes.h"

#include <memory>
#include <string>

namespace mappages {

class PagePrinter {
public:
    // Opens the printer `name` with default access; an unknown name keeps no handle.
    explicit PagePrinter(std::u16string name);
    ~PagePrinter();
    PagePrinter(const PagePrinter&) = delete;
    PagePrinter& operator=(const PagePrinter&) = delete;

    const std::u16string& Name() const noexcept { return m_name; }
    HANDLE Handle() const noexcept { return m_handle; }
    // Deletes the context made before and makes a new one for the printer's name as the handle
    // reports it (level 5, else level 2); null when the handle names no printer. The context
    // stays owned by this object.
    HDC CreatePrinterDC();
    HDC Context() const noexcept { return m_dc; }

private:
    std::u16string m_name;
    HANDLE m_handle = nullptr;
    HDC m_dc = nullptr;
};

// The process-wide print printer; null until a print page chose one.
std::shared_ptr<PagePrinter> PrintPrinter();
void SetPrintPrinter(std::shared_ptr<PagePrinter> printer);

// The process-wide print source; null until a print page loaded a view.
ComPtr<IMapView> PrintSource();
void SetPrintSource(IMapView* view);

// Drops both (the module's unload, and tests).
void ReleasePrintTargets();

} // namespace mappages
