#pragma once
// The print page's two ways to the printer without the host:
// - PrintNow prints a map view at once: one page titled "Presentation Printing" (print kind 0)
//   or "Fast Printing" (any other) above a black frame inset by a tenth of the page on every
//   side, the map printed into the frame;
// - ShowPrintPreview opens the modal "Print Preview" dialog, whose preview window shows the
//   process's print source as the print printer would print it: the map recorded once, into
//   a frame of 0.8 of the page, and drawn on a white page of the printer's proportions between
//   grey bands, shifted 10 pixels right and 20 down.
// Both use the process's print printer (kernel/map/pages/PrintTarget.h) and make its context
// afresh. Without a printer that names itself nothing is printed or recorded, and the preview
// stays empty. The wait cursor shows while they work and the arrow comes back after.
//
// Threads: the host's user-interface thread.

#include "interfaces/map/MapInterfaces.h"
#include "kernel/map/pages/PrintTarget.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/window/Window.h"

namespace mappages {

// The frames on a printer page of width x height pixels: the direct print's, and the
// preview's map frame.
RECT DirectPrintFrame(int width, int height);
RECT PreviewMapFrame(int width, int height);

void PrintNow(IMapView* view, PagePrinter* printer);

// Runs the preview modally, owned by `owner`; answers the dialog's end code (-1 when it cannot
// be made).
INT_PTR ShowPrintPreview(HWND owner);

// Ids of the preview dialog and its controls, for tests that drive it.
inline constexpr UINT kPrintPreviewDialog = 367;
inline constexpr int kPrintPreviewStatusBar = 276;
// The class of the preview window inside the dialog.
inline constexpr const char16_t* kPrintPreviewWindowClass = u"CartavionPrintPreviewWindow";

} // namespace mappages
