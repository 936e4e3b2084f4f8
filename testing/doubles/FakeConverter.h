#pragma once
// Stand-ins for the graphic converter's Converter and PrintColorMode classes, registered in
// this process for as long as a FakeConverterRegistration lives, so that the drawing helpers
// of the base library can be tested without the converter module.
//
// The fake Converter records every call it gets (method name and arguments) and draws as the
// converter does for the calls the helpers use: TransparentBlt and TransparentBltExt copy the
// source rectangle stretched to the target leaving out the transparent colour, and
// DrawAlphaChannel blends the bitmap onto the context at its origin. The save methods succeed
// without writing. Every other method answers E_NOTIMPL. The fake PrintColorMode holds one
// process-wide mode, as the converter does.

#include "interfaces/converter/ConverterInterfaces.h"

#include <string>
#include <vector>

namespace fixtures {

struct ConverterCall {
    std::string method;
    std::vector<LONG> arguments; // handles and numbers in the order of the method's arguments
};

class FakeConverterRegistration {
public:
    // Registers both classes; `converterAvailable` false registers PrintColorMode only, so
    // that creating a Converter fails as it does without the module.
    explicit FakeConverterRegistration(bool converterAvailable = true, LONG printColorMode = 2);
    ~FakeConverterRegistration();
    FakeConverterRegistration(const FakeConverterRegistration&) = delete;
    FakeConverterRegistration& operator=(const FakeConverterRegistration&) = delete;

    // The calls every fake Converter received since registration (all instances together).
    std::vector<ConverterCall> Calls() const;
    void ClearCalls();
    // The number of Converter objects created.
    int ConvertersCreated() const;
    void SetPrintColorMode(LONG mode);

private:
    DWORD m_converterCookie = 0;
    DWORD m_modeCookie = 0;
};

} // namespace fixtures
