#pragma once
// Helpers of the map assembly's tests: texts in and out of BSTRs, and a map model in a
// scratch folder's map.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Bstr.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <memory>
#include <vector>

#include <string>

namespace maptest {

// A BSTR owned for the scope of one call.
class Text {
public:
    explicit Text(const std::string& narrow) : m_text(narrow.c_str()) {}
    BSTR Get() const { return m_text.Get(); }
    operator BSTR() const { return m_text.Get(); }

private:
    ExtBSTR m_text;
};

// Takes a BSTR that a call handed out, frees it and answers its UTF-8 text.
inline std::string Take(BSTR text) {
    const ExtBSTR held(text);
    SysFreeString(text);
    std::string narrow;
    for (int32_t i = 0; i < held.Length(); ++i) {
        const char16_t unit = held.Get()[i];
        if (unit < 0x80) {
            narrow += static_cast<char>(unit);
        } else {
            narrow += '?';
        }
    }
    return narrow;
}

// Registers the Locator tests' presenter classes in the registry (description and category)
// once per test program, before the first Locator is built.
void RegisterTestPresenters();
// Serves those classes and the map model in process while the result lives.
std::vector<std::unique_ptr<mapfakes::ClassRegistration>> ServeTestPresenters();

} // namespace maptest
