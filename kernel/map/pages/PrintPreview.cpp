/*
 * Draws one map page in two ways: straight onto a printer context, or into an enhanced metafile
 * that a modal dialog plays back on screen. Direct printing runs document start, page start, title
 * and frame, map, page end, document end, and gives up at the first step that fails. The preview
 * records while its dialog initialises, so each later repaint only replays the stored picture and
 * does not ask the map to print again. Both ways borrow their context from a PagePrinter, which
 * owns it and deletes it, so no code here does.
 */
#include "kernel/map/pages/PrintPreview.h"

#include "common/draw/GdiCanvas.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"
#include "platform/sync/HandleValue.h"
#include "platform/window/Dialog.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace mappages {
namespace {

constexpr const char16_t* kDocumentName = u"Print1: Druck";
constexpr const char16_t* kPresentationTitle = u"Presentation Printing";
constexpr const char16_t* kFastTitle = u"Fast Printing";

// The preview window: 10 pixels in from the dialog's left, top and right, 70 above its bottom;
// the page drawn 10 pixels beyond the window on every side, the map picture 10 pixels further
// right and 20 further down than the page, its right edge 45 and its bottom edge 80 pixels in.
constexpr int kPreviewInset = 10;
// Larger than the other insets because the strip below the preview holds the Close button and the
// status bar.
constexpr int kPreviewBottomInset = 70;
constexpr int kPageOverhang = 10;
constexpr int kPictureShiftX = 10;
constexpr int kPictureShiftY = 20;
constexpr int kPictureRightCut = 45;
constexpr int kPictureBottomCut = 80;
constexpr int kColorButtonShadow = 16;

constexpr DialogItem kPreviewItems[] = {
    {IDOK, WC_BUTTONW, u"Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 196, 50, 14},
    {kPrintPreviewStatusBar, u"msctls_statusbar32", nullptr, 0, 0, 214, 300, 10},
};
// Sizes are in dialog units, not pixels. The status bar starts at 214 and is 10 high, so it ends
// flush with the dialog's height of 224; change these together.
constexpr DialogTemplate kPreviewDialog{DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                        0,
                                        0,
                                        0,
                                        300,
                                        224,
                                        u"Print Preview",
                                        kPreviewItems};

// The key under which this library's dialog templates are registered.
HMODULE PageResources() {
    // Only the address matters: it is unique in the process, so it can stand in for a module
    // handle. Registration and lookup must both pass this same value.
    static const char key = 0;
    return reinterpret_cast<HMODULE>(const_cast<char*>(&key));
}

void ShowWaitCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void ShowArrowCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// The title centred on the physical page, 10 screen pixels above the frame, and the frame.
// The title's font and the frame's pen and brush stay selected while the map is printed into
// the frame, and the context's own objects come back when the object goes, after the page.
class TitleAndFrame {
public:
    TitleAndFrame(HDC dc, const RECT& frame, const std::u16string& title) : m_dc(dc) {
        const GdiCanvas canvas(dc, dc);
        const double scale = canvas.TextScale();
        LOGFONTW font{};
        // A negative height asks for character height rather than cell height. The cast truncates:
        // a scale of 6.25 gives -93.75 and so -93.
        font.lfHeight = static_cast<LONG>(-15 * scale);
        font.lfWeight = 100;
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfClipPrecision = 128;
        font.lfPitchAndFamily = 34;
        const std::u16string face = u"Arial";
        // copy writes no terminator; the zero-initialised structure supplies it.
        face.copy(font.lfFaceName, face.size());
        m_font = CreateFontIndirectW(&font);
        // The font has to be selected before the text is measured, because the extent below
        // depends on it. If creation failed, the context's current font is used and the destructor
        // has no font to put back.
        m_oldFont = m_font != nullptr ? SelectObject(dc, m_font) : nullptr;
        SIZE extent{};
        GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &extent);
        const int x = (GetDeviceCaps(dc, PHYSICALWIDTH) - extent.cx) / 2;
        // The text hangs down from y, so its height is subtracted as well as the gap. With the
        // frame top at 700, a text height of 110 and a scale of 6.25, y is 700 - 110 - 63 = 527.
        const int y = frame.top - extent.cy - static_cast<int>(std::lround(10 * scale));
        TextOutW(dc, x, y, title.c_str(), static_cast<int>(title.size()));
        m_oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        // The null brush leaves the inside of the rectangle unfilled, so only the outline is
        // drawn.
        m_oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
    }
    // The context must still exist here. The old font goes back before the new one is deleted,
    // since a GDI object should not be deleted while it is selected.
    ~TitleAndFrame() {
        SelectObject(m_dc, m_oldPen);
        SelectObject(m_dc, m_oldBrush);
        if (m_oldFont != nullptr) {
            SelectObject(m_dc, m_oldFont);
        }
        if (m_font != nullptr) {
            DeleteObject(m_font);
        }
    }
    TitleAndFrame(const TitleAndFrame&) = delete;
    TitleAndFrame& operator=(const TitleAndFrame&) = delete;

private:
    HDC m_dc;
    HFONT m_font = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    HGDIOBJ m_oldPen = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
};

// Computes in double, so the product cannot overflow an int, and rounds to nearest: 320 * 2000 /
// 3000 gives 213. A zero denominator answers -1 instead of dividing.
int ScaleBy(int value, int numerator, int denominator) {
    return denominator == 0 ? -1
                            : static_cast<int>(std::llround(static_cast<double>(value) * numerator /
                                                            denominator));
}

// The preview window and the page picture it shows.
class PreviewWindow {
public:
    PreviewWindow() = default;
    ~PreviewWindow() {
        DropPicture();
        if (m_hwnd != nullptr) {
            // Clears the back pointer so that a message arriving later finds no object and gets
            // default handling.
            SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        }
    }
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    void Create(HWND dialog, const RECT& place) {
        // The static initialiser registers the window class once per process, however many
        // previews are opened.
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = &PreviewWindow::Procedure;
            windowClass.lpszClassName = kPrintPreviewWindowClass;
            return RegisterClassW(&windowClass);
        }();
        (void)registered;
        m_hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, kPrintPreviewWindowClass, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 place.left, place.top, place.right - place.left,
                                 place.bottom - place.top, dialog, nullptr, nullptr, nullptr);
        if (m_hwnd != nullptr) {
            // Messages sent during CreateWindowExW arrive before this pointer is set, which is why
            // the window procedure checks it for null.
            SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            ShowWindow(m_hwnd, SW_SHOW);
        }
    }

    // Records the print source on the printer's page; false without a printer context.
    bool RecordPage(HDC printer) {
        ShowWaitCursor();
        if (printer == nullptr) {
            return false;
        }
        // The page size in device pixels is kept because Paint needs the page's proportions long
        // after the printer context was used.
        m_width = GetDeviceCaps(printer, HORZRES);
        m_height = GetDeviceCaps(printer, VERTRES);
        const RECT mapFrame = PreviewMapFrame(m_width, m_height);
        // Hundredths of a millimetre per pixel, the unit in which a metafile frame is given. A
        // page 200 mm and 2000 pixels wide gives 10, so a map frame ending at pixel 1600 ends at
        // 16000, or 160 mm. The division is in integers, and a zero size is guarded.
        const int perPixelX = m_width == 0 ? 0 : GetDeviceCaps(printer, HORZSIZE) * 100 / m_width;
        const int perPixelY = m_height == 0 ? 0 : GetDeviceCaps(printer, VERTSIZE) * 100 / m_height;
        const RECT frame{mapFrame.left * perPixelX, mapFrame.top * perPixelY,
                         mapFrame.right * perPixelX, mapFrame.bottom * perPixelY};
        HDC recorder = CreateEnhMetaFileW(printer, nullptr, &frame, nullptr);
        if (recorder == nullptr) {
            return false;
        }
        // The local pointer holds the view for the length of the call. Without a source the
        // recording is closed empty but still kept, and the preview then shows a blank page.
        if (ComPtr<IMapView> source = PrintSource()) {
            // Saving and restoring undoes whatever state the map's printing leaves selected in the
            // recorder before the metafile is closed.
            const int saved = SaveDC(recorder);
            source->Print(LongFromHandle(recorder), mapFrame);
            RestoreDC(recorder, saved);
        }
        HENHMETAFILE picture = CloseEnhMetaFile(recorder);
        if (picture == nullptr) {
            return false;
        }
        // The former picture is dropped only once the new one exists, so a failed recording leaves
        // it in place.
        DropPicture();
        m_picture = picture;
        if (m_hwnd != nullptr) {
            InvalidateRect(m_hwnd, nullptr, FALSE);
        }
        return true;
    }

private:
    void DropPicture() {
        if (m_picture != nullptr) {
            DeleteEnhMetaFile(m_picture);
            m_picture = nullptr;
        }
    }

    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_ERASEBKGND) {
            // Claims the background as erased, because Paint covers the client area itself once
            // there is a picture; this avoids flicker.
            return 1;
        }
        if (message == WM_PAINT && self != nullptr) {
            self->Paint();
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void Paint() {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(m_hwnd, &paint);
        if (dc == nullptr) {
            return;
        }
        if (m_picture == nullptr) {
            // EndPaint is needed even when nothing is drawn: the BeginPaint and EndPaint pair
            // validates the window, and without it WM_PAINT would keep coming.
            EndPaint(m_hwnd, &paint);
            return;
        }
        RECT client{};
        GetClientRect(m_hwnd, &client);
        RECT area{client.left - kPageOverhang, client.top - kPageOverhang,
                  client.right + kPageOverhang, client.bottom + kPageOverhang};
        const int w = area.right - area.left;
        const int h = area.bottom - area.top;
        RECT page = area;
        if (w >= 0 && h >= 0) {
            const int fittedHeight = ScaleBy(w, m_height, m_width);
            const int fittedWidth = ScaleBy(h, m_width, m_height);
            // The page fills one direction and is centred in the other. A 400 x 300 client gives
            // an area of 420 x 320; a 2000 x 3000 page fits 213 wide, so it runs from -10 + 103 =
            // 93 to 306 at full height. A 3000 x 1000 page would be 960 wide, so it takes the full
            // width and a height of 140, from 80 to 220.
            if (fittedWidth > w) {
                page.top = area.top + (h - fittedHeight) / 2;
                page.bottom = page.top + fittedHeight;
            } else {
                page.left = area.left + (w - fittedWidth) / 2;
                page.right = page.left + fittedWidth;
            }
        }
        // Grey around the page, white on it.
        HRGN outside = CreateRectRgnIndirect(&client);
        HRGN inside = CreateRectRgnIndirect(&page);
        CombineRgn(outside, outside, inside, RGN_DIFF);
        SelectClipRgn(dc, outside);
        HBRUSH shadow = CreateSolidBrush(GetSysColor(kColorButtonShadow));
        FillRect(dc, &client, shadow);
        DeleteObject(shadow);
        // The clip must be lifted here, or the white page and the picture would be cut away by the
        // region that excludes the page.
        SelectClipRgn(dc, nullptr);
        FillRect(dc, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Shift and cut combine, so the picture ends 35 pixels before the page's right edge and 60
        // above its bottom. A page of 93, -10, 306, 310 gives a target of 103, 10, 271, 250.
        const RECT target{page.left + kPictureShiftX, page.top + kPictureShiftY,
                          page.right - kPictureRightCut + kPictureShiftX,
                          page.bottom - kPictureBottomCut + kPictureShiftY};
        PlayEnhMetaFile(dc, m_picture, &target);
        DeleteObject(outside);
        DeleteObject(inside);
        EndPaint(m_hwnd, &paint);
    }

    HWND m_hwnd = nullptr;
    HENHMETAFILE m_picture = nullptr;
    int m_width = 0;
    int m_height = 0;
};

class PreviewDialog {
public:
    INT_PTR Run(HWND owner) {
        platform::window::RegisterDialogTemplate(PageResources(), kPrintPreviewDialog,
                                                 &kPreviewDialog);
        // Passing this object's address is sound because the call returns only after the dialog
        // has ended.
        return DialogBoxParamW(PageResources(), MAKEINTRESOURCEW(kPrintPreviewDialog), owner,
                               &PreviewDialog::Procedure, reinterpret_cast<LPARAM>(this));
    }

private:
    static INT_PTR Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            reinterpret_cast<PreviewDialog*>(lParam)->Init(hwnd);
            return TRUE;
        }
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
                EndDialog(hwnd, IDOK);
                return TRUE;
            }
            return FALSE;
        case WM_CLOSE:
            EndDialog(hwnd, IDOK);
            return TRUE;
        case WM_SIZE:
            // The status bar follows the dialog's width; the preview keeps its size.
            SendDlgItemMessageW(hwnd, IDOK, WM_SIZE, SIZE_RESTORED, 0);
            SendDlgItemMessageW(hwnd, kPrintPreviewStatusBar, WM_SIZE, SIZE_RESTORED, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }

    void Init(HWND hwnd) {
        RECT client{};
        GetClientRect(hwnd, &client);
        const RECT place{client.left + kPreviewInset, client.top + kPreviewInset,
                         client.right - kPreviewInset, client.bottom - kPreviewBottomInset};
        m_preview.Create(hwnd, place);
        // Keeps the printer alive while its context is in use, since destroying a PagePrinter
        // deletes that context.
        std::shared_ptr<PagePrinter> printer = PrintPrinter();
        m_preview.RecordPage(printer ? printer->CreatePrinterDC() : nullptr);
        ShowArrowCursor();
    }

    PreviewWindow m_preview;
};

} // namespace

// Fractions are truncated: 4961 x 7016 pixels give 496, 701, 4464, 6314.
RECT DirectPrintFrame(int width, int height) {
    return RECT{static_cast<LONG>(0.1 * width), static_cast<LONG>(0.1 * height),
                static_cast<LONG>(0.9 * width), static_cast<LONG>(0.9 * height)};
}

// Starts at the page's origin instead of being inset: 2000 x 3000 pixels give 0, 0, 1600, 2400.
RECT PreviewMapFrame(int width, int height) {
    return RECT{0, 0, static_cast<LONG>(width * 0.8), static_cast<LONG>(height * 0.8)};
}

void PrintNow(IMapView* view, PagePrinter* printer) {
    ShowWaitCursor();
    HDC dc = printer != nullptr ? printer->CreatePrinterDC() : nullptr;
    if (dc == nullptr || view == nullptr) {
        ShowArrowCursor();
        return;
    }
    const DOCINFOW document{static_cast<int>(sizeof(DOCINFOW)), kDocumentName, nullptr, nullptr, 0};
    if (StartDocW(dc, &document) <= 0) {
        ShowArrowCursor();
        return;
    }
    if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        ShowArrowCursor();
        return;
    }
    const RECT frame = DirectPrintFrame(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    // Preset so that a getter that writes nothing still selects a defined title.
    EPrintMode mode = pmBITMAP;
    view->get_PrintMode(&mode);
    {
        // The block ends this object's life after the page and document are closed, while the
        // printer still holds the context.
        const TitleAndFrame page(dc, frame, mode == pmBITMAP ? kPresentationTitle : kFastTitle);
        view->Print(LongFromHandle(dc), frame);
        if (EndPage(dc) > 0) {
            EndDoc(dc);
        } else {
            AbortDoc(dc);
        }
    }
    ShowArrowCursor();
}

INT_PTR ShowPrintPreview(HWND owner) {
    PreviewDialog dialog;
    return dialog.Run(owner);
}

} // namespace mappages
