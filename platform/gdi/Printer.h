#pragma once
// Printers: named printers configured in the registry that print each page into a PNG file.
//
// A printer is a key below HKEY_CURRENT_USER\Software\Cartavion\Printers (ConfigurePrinter
// writes one) with its resolution, its page in pixels and millimetres, its physical page and
// the folder its pages go to. CreateDCW(NULL, name, ...) gives a printer context
// (DT_RASPRINTER) that draws into a white page of the configured size. A document runs
// StartDocW, then StartPage / EndPage per page, then EndDoc: every ended page is written as
// "<document>-<page>.png" (pages counted from 1) into the output folder; AbortDoc drops the
// document and writes nothing more. The default printer is the Printers key's value
// "Default"; GetProfileStringW("windows", "device") answers "<name>,winspool,FILE:".
//
// Two settings let tests drive failures: RefuseStartDoc makes StartDocW fail, and
// MaxBitmapPixels refuses compatible bitmaps above that many pixels on the printer's context
// and on memory contexts made compatible with it.
//
// Errors: the document calls answer SP_ERROR (a negative value) with the last error set, for a
// context that is no printer, calls out of order, a page that cannot be written. Threads: one
// thread at a time prints on one context.

#include "platform/gdi/GdiTypes.h"

#include <string>

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
};

inline constexpr int SP_ERROR = -1;

// The document's number (positive) or SP_ERROR. The document name must not be empty and may
// not hold path separators; it names the page files.
int StartDocW(HDC dc, const DOCINFOW* info);
int StartPage(HDC dc);
// Writes the page and clears it to white for the next one.
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// Copies the value into the buffer as GetPrivateProfileStringW does; only the section
// "windows" key "device" has a value (the default printer), every other key the default.
DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, char16_t* buffer,
                        DWORD size);

namespace platform::gdi {

struct PrinterSettings {
    int pixelsPerInch = 600;     // LOGPIXELSX and LOGPIXELSY
    int width = 4960;            // HORZRES
    int height = 7016;           // VERTRES
    int widthMillimetres = 210;  // HORZSIZE
    int heightMillimetres = 297; // VERTSIZE
    int physicalWidth = 4960;    // PHYSICALWIDTH
    int physicalHeight = 7016;   // PHYSICALHEIGHT
    std::u16string outputFolder;
    bool refuseStartDoc = false;
    int maxBitmapPixels = 0; // 0: no limit
};

// Writes (or replaces) a printer's settings; false when the registry refuses them.
bool ConfigurePrinter(const std::u16string& name, const PrinterSettings& settings);
bool RemovePrinter(const std::u16string& name);
bool SetDefaultPrinter(const std::u16string& name);
// A printer's settings; false when no printer has that name.
bool ReadPrinter(const std::u16string& name, PrinterSettings& settings);
// A printer context for the configured printer; null with ERROR_INVALID_PRINTER_NAME when no
// printer has that name. CreateDCW(NULL, name, ...) calls it.
HDC CreatePrinterDC(const std::u16string& name);

} // namespace platform::gdi
