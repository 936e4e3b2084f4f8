// A layer's zoom settings as a damaged settings file holds them, loaded into a detail object:
// lines "name=value" (numbers as numbers, anything else as text) in a property bag. Counts of
// any size are refused or read at once, and the detail keeps a value per interval in each row.
#include "kernel/layers/Detail.h"

#include "fuzz/FuzzSeeds.h"
#include "platform/com/Memory.h"
#include "platform/com/PropertyBag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Put(IPropertyBag* bag, const std::u16string& line) {
    const size_t equals = line.find(u'=');
    if (equals == std::u16string::npos || equals == 0) {
        return;
    }
    const std::u16string name = line.substr(0, equals);
    const std::u16string value = line.substr(equals + 1);
    VARIANT v;
    VariantInit(&v);
    std::string digits;
    for (const char16_t c : value) {
        digits.push_back(static_cast<char>(c));
    }
    char* end = nullptr;
    const long long number = std::strtoll(digits.c_str(), &end, 10);
    if (!digits.empty() && end != nullptr && *end == '\0' && number >= INT32_MIN &&
        number <= INT32_MAX) {
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(number);
    } else {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    }
    bag->Write(name.c_str(), &v);
    VariantClear(&v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ComPtr<IPropertyBag> bag;
    if (CreatePropertyBag(bag.ReleaseAndGetAddressOf()) != S_OK) {
        return 0;
    }
    std::u16string line;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            Put(bag.Get(), line);
            line.clear();
        } else {
            line.push_back(static_cast<char16_t>(data[i]));
        }
    }
    auto detail = MakeComObject<CDetail>();
    ComPtr<IPersistPropertyBag> persist;
    if (detail->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()) != S_OK) {
        __builtin_trap();
    }
    persist->Load(bag.Get(), nullptr);
    LONG ranges = 0;
    detail->get_NumRanges(&ranges);
    if (ranges < 0 || ranges > kMaxDetailRanges) {
        __builtin_trap();
    }
    for (LONG property = 0; property <= kMaxDetailZoomProperties; ++property) {
        LONG* values = nullptr;
        LONG count = 0;
        if (detail->get_ZoomProperty(property, &values, &count) == S_OK) {
            CoTaskMemFree(values);
            if (count != ranges + 1) {
                __builtin_trap();
            }
        }
    }
    return 0;
}

// Lines "name=value" as a detail saves them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "NumRanges=3\nRanges=1000,5000,20000,\nNumZoomProperties=2\nZoomProperty0=1,2,3,4\n"
        "ZoomProperty1=0,0,1,1\nLevel=2\nFactor=1.5",
        "NumRanges=1\nRanges=250\nNumZoomProperties=9\nZoomProperty8=7,7\nLevel=x",
    });
    return 0;
}
