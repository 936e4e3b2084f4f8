#include "kernel/map/pages/PrintTarget.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"

#include <utility>
#include <vector>

namespace mappages {
namespace {

struct Targets {
    std::shared_ptr<PagePrinter> printer;
    ComPtr<IMapView> source;
};

Targets& TheTargets() {
    static Targets targets;
    return targets;
}

// The printer's name at `level` (5 or 2) as its handle reports it; empty when it cannot.
std::u16string NameAtLevel(HANDLE handle, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(handle, level, nullptr, 0, &needed);
    if (needed == 0) {
        return {};
    }
    std::vector<BYTE> buffer(needed, 0);
    if (!GetPrinterW(handle, level, buffer.data(), needed, &needed)) {
        return {};
    }
    LPWSTR name = nullptr;
    if (level == 5) {
        name = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())->pPrinterName;
    } else {
        name = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPrinterName;
    }
    return name == nullptr ? std::u16string{} : std::u16string(name);
}

} // namespace

PagePrinter::PagePrinter(std::u16string name) : m_name(std::move(name)) {
    if (!OpenPrinterW(m_name.c_str(), &m_handle, nullptr)) {
        m_handle = nullptr;
    }
}

PagePrinter::~PagePrinter() {
    if (m_dc != nullptr) {
        DeleteDC(m_dc);
    }
    if (m_handle != nullptr) {
        ClosePrinter(m_handle);
    }
}

HDC PagePrinter::CreatePrinterDC() {
    if (m_dc != nullptr) {
        DeleteDC(m_dc);
        m_dc = nullptr;
    }
    if (m_handle == nullptr) {
        return nullptr;
    }
    std::u16string name = NameAtLevel(m_handle, 5);
    if (name.empty()) {
        name = NameAtLevel(m_handle, 2);
    }
    if (name.empty()) {
        return nullptr;
    }
    m_dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    return m_dc;
}

std::shared_ptr<PagePrinter> PrintPrinter() {
    return TheTargets().printer;
}

void SetPrintPrinter(std::shared_ptr<PagePrinter> printer) {
    TheTargets().printer = std::move(printer);
}

ComPtr<IMapView> PrintSource() {
    return TheTargets().source;
}

void SetPrintSource(IMapView* view) {
    // The new view is held before the old one goes, so that replacing a view by itself keeps it.
    ComPtr<IMapView> old = std::move(TheTargets().source);
    TheTargets().source = ComPtr<IMapView>(view);
    old.Reset();
}

void ReleasePrintTargets() {
    Targets& targets = TheTargets();
    // The view is released after the holder is cleared, in case its release reaches here again.
    ComPtr<IMapView> source = std::move(targets.source);
    targets.printer.reset();
    source.Reset();
}

} // namespace mappages
