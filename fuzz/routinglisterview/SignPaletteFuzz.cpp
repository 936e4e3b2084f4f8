// The routing view's stored sign palette as a damaged store holds it: the first four bytes
// "SignPalette.NumColors", the rest split at the first line feed into the pen and the brush
// colour lists. Counts of any size are refused or read at once, and the palette the view
// keeps never shrinks below its initial entries.
#include "routing/lister/view/RoutingView.h"

#include "fuzz/FuzzSeeds.h"
#include "platform/com/Memory.h"
#include "platform/com/PropertyBag.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void PutText(IPropertyBag* bag, const char16_t* name, const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    bag->Write(name, &v);
    VariantClear(&v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    ComPtr<IPropertyBag> bag;
    if (CreatePropertyBag(bag.ReleaseAndGetAddressOf()) != S_OK) {
        return 0;
    }
    VARIANT count;
    VariantInit(&count);
    count.vt = VT_I4;
    std::memcpy(&count.lVal, data, sizeof count.lVal);
    bag->Write(u"SignPalette.NumColors", &count);
    std::u16string pens;
    std::u16string brushes;
    bool second = false;
    for (size_t i = 4; i < size; ++i) {
        if (data[i] == '\n' && !second) {
            second = true;
        } else {
            (second ? brushes : pens).push_back(static_cast<char16_t>(data[i]));
        }
    }
    PutText(bag.Get(), u"SignPalette.PenColor", pens);
    PutText(bag.Get(), u"SignPalette.BrushColor", brushes);

    ComPtr<IRoutingView3> created;
    if (CreateComInstance<rtg::CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()) !=
        S_OK) {
        __builtin_trap();
    }
    ComPtr<IPersistPropertyBag> persist;
    created->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid());
    persist->Load(bag.Get(), nullptr);
    auto* view = static_cast<rtg::CRoutingView*>(created.Get());
    ULONG* text = nullptr;
    ULONG* back = nullptr;
    LONG entries = 0;
    if (view->get_SignColors(&text, &back, &entries) != S_OK ||
        static_cast<size_t>(entries) < rtg::InitialSignPalette().size() || entries > 0xFFFF) {
        __builtin_trap();
    }
    CoTaskMemFree(text);
    CoTaskMemFree(back);
    return 0;
}

// The colour count (32 bits), then the pen colours, a line feed and the brush colours.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x03\x00\x00\x00"
        "255,65280,16711680\n0,128,32768",
        "\x02\x00\x00\x00"
        "1,2,3,4\n",
        "\xFF\xFF\xFF\x7F"
        "9\n9",
    });
    return 0;
}
