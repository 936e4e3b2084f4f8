// Named printers from the registry, their documents and the PNG files of their pages.

#include "platform/gdi/Printer.h"

#include "platform/base/Utf.h"
#include "platform/fs/NativePath.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/image/Image.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace platform::gdi {

// Relative to HKEY_CURRENT_USER. Each printer is a subkey named after it, and the name of the
// default printer is the value "Default" of this key itself.
const char16_t* const kPrintersKeyPath = u"Software\\Cartavion\\Printers";

// The document open on a printer context.
struct PrinterState {
    PrinterSettings settings;
    std::u16string document; // empty: no document
    int page = 0;            // pages started in the document
    bool pageOpen = false;
    // Counts the documents started on this context and is not reset between them; StartDocW
    // returns it.
    int documentNumber = 0;
};

namespace {

const char16_t* const kPrintersKey = kPrintersKeyPath;

std::u16string PrinterKey(const std::u16string& name) {
    return std::u16string(kPrintersKey) + u"\\" + name;
}

bool SetDword(HKEY key, const char16_t* name, int value) {
    const auto data = static_cast<DWORD>(value);
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

bool SetText(HKEY key, const char16_t* name, const std::u16string& value) {
    // The size is in bytes and includes the closing null: "ab" is stored as 6 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) ==
           ERROR_SUCCESS;
}

// The fallback stands in for a value that is missing, has another type or is larger than a DWORD,
// so a partly filled key can still be read.
int GetDword(HKEY key, const char16_t* name, int fallback) {
    DWORD data = 0;
    DWORD type = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return fallback;
    }
    return static_cast<int>(data);
}

// Asks for the type and size first, then reads into a string of that size. Missing values, other
// types and failed reads all give an empty string.
std::u16string GetText(HKEY key, const char16_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size < sizeof(char16_t)) {
        return {};
    }
    std::u16string text(size / sizeof(char16_t), u'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    // Registry text may come with its closing null or without, so the string is cut at the first
    // null; the string's own terminator ends the search if there is none.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

std::u16string DefaultPrinter() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    std::u16string name = GetText(key, u"Default");
    RegCloseKey(key);
    return name;
}

// The common check of the document functions: sets the last error and returns null when the
// context is no printer context. The shared pointer keeps the state alive for the length of the
// call.
std::shared_ptr<PrinterState> PrinterOf(HDC hdc) {
    auto dc = LookupDc(hdc);
    if (!dc || !dc->printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc->printer;
}

// Copies the page pixel by pixel into an image and saves that as PNG. False when the image could
// not be made or not saved.
bool WritePage(const Surface& page, const std::u16string& path) {
    platform::image::Image picture(page.width, page.height);
    if (!picture.IsValid()) {
        return false;
    }
    for (int y = 0; y < page.height; ++y) {
        const uint32_t* row = page.Row(y);
        for (int x = 0; x < page.width; ++x) {
            picture.SetPixel(x, y, row[x]);
        }
    }
    return picture.Save(platform::fs::NativePath(path), platform::image::ImageFormat::Png);
}

} // namespace

bool ConfigurePrinter(const std::u16string& name, const PrinterSettings& settings) {
    // A backslash separates registry keys. A name holding one would land in a nested key, and
    // PrinterNames lists only the direct subkeys.
    if (name.empty() || name.find(u'\\') != std::u16string::npos) {
        return false;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, PrinterKey(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The chain stops at the first value that cannot be written. Those already written stay, so a
    // false result can leave the printer half configured. The key is closed either way.
    const bool written = SetDword(key, u"LogPixels", settings.pixelsPerInch) &&
                         SetDword(key, u"HorzRes", settings.width) &&
                         SetDword(key, u"VertRes", settings.height) &&
                         SetDword(key, u"HorzSize", settings.widthMillimetres) &&
                         SetDword(key, u"VertSize", settings.heightMillimetres) &&
                         SetDword(key, u"PhysicalWidth", settings.physicalWidth) &&
                         SetDword(key, u"PhysicalHeight", settings.physicalHeight) &&
                         SetText(key, u"OutputFolder", settings.outputFolder) &&
                         SetDword(key, u"RefuseStartDoc", settings.refuseStartDoc ? 1 : 0) &&
                         SetDword(key, u"MaxBitmapPixels", settings.maxBitmapPixels);
    RegCloseKey(key);
    return written;
}

bool RemovePrinter(const std::u16string& name) {
    return !name.empty() &&
           RegDeleteKeyW(HKEY_CURRENT_USER, PrinterKey(name).c_str()) == ERROR_SUCCESS;
}

// Does not look whether such a printer exists. An empty name is read back as no default printer.
bool SetDefaultPrinter(const std::u16string& name) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool written = SetText(key, u"Default", name);
    RegCloseKey(key);
    return written;
}

bool ReadPrinter(const std::u16string& name, PrinterSettings& settings) {
    HKEY key = nullptr;
    if (name.empty() || name.find(u'\\') != std::u16string::npos ||
        RegOpenKeyExW(HKEY_CURRENT_USER, PrinterKey(name).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
        return false;
    }
    // Collected in a local first, so the caller's settings change only on success. Missing values
    // keep the defaults of PrinterSettings.
    PrinterSettings read;
    read.pixelsPerInch = GetDword(key, u"LogPixels", read.pixelsPerInch);
    read.width = GetDword(key, u"HorzRes", read.width);
    read.height = GetDword(key, u"VertRes", read.height);
    read.widthMillimetres = GetDword(key, u"HorzSize", read.widthMillimetres);
    read.heightMillimetres = GetDword(key, u"VertSize", read.heightMillimetres);
    // Falls back to the printable width and height just read, so these two lines must stay below
    // those.
    read.physicalWidth = GetDword(key, u"PhysicalWidth", read.width);
    read.physicalHeight = GetDword(key, u"PhysicalHeight", read.height);
    read.outputFolder = GetText(key, u"OutputFolder");
    read.refuseStartDoc = GetDword(key, u"RefuseStartDoc", 0) != 0;
    // A negative limit is read as 0.
    read.maxBitmapPixels = std::max(GetDword(key, u"MaxBitmapPixels", 0), 0);
    RegCloseKey(key);
    settings = read;
    return true;
}

// Takes a snapshot of the settings: configuring the printer again later does not change contexts
// that are already open.
HDC CreatePrinterDC(const std::u16string& name) {
    PrinterSettings settings;
    if (!ReadPrinter(name, settings)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    HDC hdc =
        CreatePageDC(PageKind::Printer, settings.width, settings.height, settings.pixelsPerInch);
    auto dc = hdc ? LookupDc(hdc) : nullptr;
    if (!dc) {
        return nullptr;
    }
    dc->pageMillimetresX = settings.widthMillimetres;
    dc->pageMillimetresY = settings.heightMillimetres;
    dc->physicalWidth = settings.physicalWidth;
    dc->physicalHeight = settings.physicalHeight;
    dc->maxBitmapPixels = settings.maxBitmapPixels;
    dc->printer = std::make_shared<PrinterState>();
    // Comes after the copies above, because the move empties the settings' text.
    dc->printer->settings = std::move(settings);
    return hdc;
}

} // namespace platform::gdi

using namespace platform::gdi;

// Opens a document and returns its number, 1 for the first on this context. A null info or
// document name counts as an empty name and is refused, because an empty name is how the state
// says that no document is open.
int StartDocW(HDC hdc, const DOCINFOW* info) {
    auto printer = PrinterOf(hdc);
    if (!printer) {
        return SP_ERROR;
    }
    const std::u16string name = info && info->lpszDocName ? info->lpszDocName : u"";
    // The name becomes part of a file name in EndPage, so path separators and the two directory
    // names are refused here.
    if (printer->settings.refuseStartDoc || !printer->document.empty() || name.empty() ||
        name.find_first_of(u"\\/") != std::u16string::npos || name == u"." || name == u"..") {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    printer->document = name;
    printer->page = 0;
    printer->pageOpen = false;
    return ++printer->documentNumber;
}

int StartPage(HDC hdc) {
    auto printer = PrinterOf(hdc);
    if (!printer) {
        return SP_ERROR;
    }
    if (printer->document.empty() || printer->pageOpen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    printer->pageOpen = true;
    ++printer->page;
    return 1;
}

// Saves the page under the folder, document name and page number, then blanks it for the next one.
// With the folder "/out", the document "Report" and its second page, the file is
// "/out/Report-2.png".
int EndPage(HDC hdc) {
    auto dc = LookupDc(hdc);
    auto printer = PrinterOf(hdc);
    if (!dc || !printer) {
        return SP_ERROR;
    }
    if (!printer->pageOpen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    // Cleared before the file is written, so a page that cannot be saved is still ended and the
    // caller may start the next one or end the document.
    printer->pageOpen = false;
    std::u16string path = printer->settings.outputFolder;
    // An empty folder gets no slash, which would turn the relative name into one at the root.
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\') {
        path += u'/';
    }
    const std::string number = std::to_string(printer->page);
    // Page numbers are plain digits, so widening them character by character is enough.
    path += printer->document + u"-" + std::u16string(number.begin(), number.end()) + u".png";
    const bool written = WritePage(*dc->page, path);
    // Done whether or not the file was written: the same surface serves each page, and the next
    // would otherwise start with this one's drawing.
    std::fill(dc->page->pixels.begin(), dc->page->pixels.end(), kWhitePixel);
    if (!written) {
        SetLastError(ERROR_CANTWRITE);
        return SP_ERROR;
    }
    return 1;
}

int EndDoc(HDC hdc) {
    auto printer = PrinterOf(hdc);
    if (!printer) {
        return SP_ERROR;
    }
    if (printer->document.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    int result = 1;
    if (printer->pageOpen) {
        // The page has to be ended while the document name is still set, because EndPage builds
        // the file name from it. The document is closed even if that page fails.
        result = EndPage(hdc) > 0 ? 1 : SP_ERROR;
    }
    printer->document.clear();
    return result;
}

// Drops the page being drawn and closes the document. Files of pages already ended stay, and
// calling it with no document open succeeds.
int AbortDoc(HDC hdc) {
    auto dc = LookupDc(hdc);
    auto printer = PrinterOf(hdc);
    if (!dc || !printer) {
        return SP_ERROR;
    }
    printer->document.clear();
    printer->pageOpen = false;
    std::fill(dc->page->pixels.begin(), dc->page->pixels.end(), kWhitePixel);
    return 1;
}

// Answers one query from the registry, the "device" key of the "windows" section, and gives back
// the caller's default for everything else. With "Office" as default printer the value is
// "Office,winspool,FILE:". Without a default printer the caller's default stands.
DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, char16_t* buffer,
                        DWORD size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    std::u16string value = defaultValue ? defaultValue : u"";
    const std::u16string_view sectionName = section ? section : u"";
    const std::u16string_view keyName = key ? key : u"";
    if (sectionName == u"windows" && keyName == u"device") {
        const std::u16string printer = DefaultPrinter();
        if (!printer.empty()) {
            value = printer + u",winspool,FILE:";
        }
    }
    // One place is kept for the closing null, so longer text is cut: a buffer of 8 gets 7
    // characters and the null. The result counts the characters without it.
    const size_t copied = std::min<size_t>(value.size(), size - 1);
    std::copy_n(value.begin(), copied, buffer);
    buffer[copied] = u'\0';
    return static_cast<DWORD>(copied);
}

namespace {

std::vector<std::u16string> PrinterNames() {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, platform::gdi::kPrintersKeyPath, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        // Names of registry keys have at most 255 characters, so one always fits together with its
        // null.
        char16_t name[256];
        // Set again on each turn, because the call replaces the buffer's size with the length of
        // the name it found.
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    // Gives callers a fixed order that does not depend on how the registry lists its keys.
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the structures of the printers at the start of the buffer and their texts behind
// them; false with *needed set when the buffer is too small.
BOOL FillPrinters(const std::vector<std::u16string>& names, DWORD level, BYTE* buffer, DWORD size,
                  DWORD* needed) {
    // Any level other than 1 and 2 is treated as 5 here, so callers must have checked the level
    // before.
    const size_t record = level == 1   ? sizeof(PRINTER_INFO_1W)
                          : level == 2 ? sizeof(PRINTER_INFO_2W)
                                       : sizeof(PRINTER_INFO_5W);
    const std::u16string port = u"FILE:";
    const std::u16string defaultName = DefaultPrinter();
    size_t total = record * names.size();
    for (const auto& name : names) {
        // Each printer takes its name and the port, each with a null: "Bc" needs (2 + 1 + 5 + 1) *
        // 2 = 18 bytes. The port is counted and written at level 1 too, although that structure
        // does not point to it, so the sum holds for every level.
        total += (name.size() + 1 + port.size() + 1) * sizeof(char16_t);
    }
    if (needed != nullptr) {
        *needed = static_cast<DWORD>(total);
    }
    // The needed size is already reported by now, so a caller can ask with no buffer first and
    // call again with one large enough. Nothing is written to a buffer that is too small.
    if (buffer == nullptr || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* text = reinterpret_cast<char16_t*>(buffer + record * names.size());
    // Copies a text to the next free place and returns where it starts. The structures point at
    // these copies inside the caller's buffer, so they stay valid only as long as that buffer.
    auto put = [&text](const std::u16string& value) {
        char16_t* start = text;
        std::copy(value.begin(), value.end(), text);
        text += value.size();
        *text++ = u'\0';
        return start;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        BYTE* at = buffer + record * i;
        const DWORD attributes =
            PRINTER_ATTRIBUTE_LOCAL | (names[i] == defaultName ? PRINTER_ATTRIBUTE_DEFAULT : 0);
        LPWSTR name = put(names[i]);
        LPWSTR portText = put(port);
        if (level == 1) {
            *reinterpret_cast<PRINTER_INFO_1W*>(at) =
                PRINTER_INFO_1W{PRINTER_ENUM_ICON8, name, name, nullptr};
        } else if (level == 2) {
            *reinterpret_cast<PRINTER_INFO_2W*>(at) = PRINTER_INFO_2W{
                nullptr, name, nullptr, portText, nullptr, nullptr, nullptr, attributes, 0, 0};
        } else {
            *reinterpret_cast<PRINTER_INFO_5W*>(at) =
                PRINTER_INFO_5W{name, portText, attributes, 15000, 45000};
        }
    }
    return TRUE;
}

// Open printer handles and the names behind them. Only the name is kept, so nothing here goes
// stale when a printer is configured again.
struct OpenPrinters {
    std::mutex lock;
    std::map<uintptr_t, std::u16string> names;
    uintptr_t next = 0x7D000000;
};

OpenPrinters& Printers() {
    static OpenPrinters printers;
    return printers;
}

} // namespace

BOOL EnumPrintersW(DWORD flags, LPWSTR, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                   DWORD* returned) {
    if (level != 1 && level != 5) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // No printers are known as connections, so asking for those alone finds none; any other mix of
    // flags lists every printer.
    const bool connectionsOnly =
        (flags & PRINTER_ENUM_CONNECTIONS) != 0 && (flags & PRINTER_ENUM_LOCAL) == 0;
    const std::vector<std::u16string> names =
        connectionsOnly ? std::vector<std::u16string>{} : PrinterNames();
    // Set to 0 first, so that a buffer that is too small leaves no count of structures that were
    // not filled in.
    if (returned != nullptr) {
        *returned = 0;
    }
    if (!FillPrinters(names, level, buffer, size, needed)) {
        return FALSE;
    }
    if (returned != nullptr) {
        *returned = static_cast<DWORD>(names.size());
    }
    return TRUE;
}

BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, const void*) {
    platform::gdi::PrinterSettings settings;
    // The settings are read only to prove that the printer exists, and are then dropped.
    if (printer == nullptr || name == nullptr || !platform::gdi::ReadPrinter(name, settings)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    OpenPrinters& open = Printers();
    const std::lock_guard guard(open.lock);
    const uintptr_t handle = open.next++;
    open.names.emplace(handle, name);
    *printer = reinterpret_cast<HANDLE>(handle);
    return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
    std::u16string name;
    {
        // The lock covers just the lookup and the copy of the name, so it is not held during the
        // registry access in FillPrinters.
        OpenPrinters& open = Printers();
        const std::lock_guard guard(open.lock);
        auto found = open.names.find(reinterpret_cast<uintptr_t>(printer));
        if (found == open.names.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        name = found->second;
    }
    if (level != 2 && level != 5) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // Uses the same layout code as the listing, with a list of one name, so a buffer that is too
    // small is reported in the same way.
    return FillPrinters({name}, level, buffer, size, needed);
}

BOOL ClosePrinter(HANDLE printer) {
    OpenPrinters& open = Printers();
    const std::lock_guard guard(open.lock);
    // Erasing tells whether the handle was open, so closing it a second time fails with
    // ERROR_INVALID_HANDLE.
    if (open.names.erase(reinterpret_cast<uintptr_t>(printer)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
