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

// Printer lookup. The structures hold the fields the system reads; their texts point into the
// caller's buffer behind the structures.
struct PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
};
struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    DWORD Attributes;
    DWORD Status;
    DWORD cJobs;
};
struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};
inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x2;
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x4;
inline constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x4;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x40;

// The configured printers at level 1 or 5, in name order; every configured printer is local, so
// asking for PRINTER_ENUM_CONNECTIONS alone lists none. With a buffer too small (or null)
// FALSE with ERROR_INSUFFICIENT_BUFFER and *needed set; other levels ERROR_INVALID_LEVEL.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned);
// A handle of a configured printer (ERROR_INVALID_PRINTER_NAME otherwise), its data at level 2
// or 5 as EnumPrintersW fills it, and its release.
BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, const void* defaults);
BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
BOOL ClosePrinter(HANDLE printer);

// The document's number (positive) or SP_ERROR. The document name must not be empty and may
// not hold path separators (a colon, as in a job title, is kept); it names the page files.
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

// The registry key (below HKEY_CURRENT_USER) that holds the printers.
extern const char16_t* const kPrintersKeyPath;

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
