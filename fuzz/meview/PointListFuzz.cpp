// A layer database row's point count and point list as the map editor view paints them: the
// first four bytes the row's NumberOfPoints, the rest the list's text. However large the count,
// no more points are made than the text has pairs for, or three where it has fewer (a short list
// is filled up by repeats of its last point, so that one or two points keep their own shape).
#include "fuzz/FuzzSeeds.h"
#include "mapeditor/view/MEView.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    int32_t count = 0;
    std::memcpy(&count, data, sizeof count);
    std::u16string text;
    for (size_t i = 4; i < size; ++i) {
        text.push_back(static_cast<char16_t>(data[i]));
    }
    VARIANT list;
    list.vt = VT_BSTR;
    list.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    std::vector<POINT> points;
    meview::ReadPointList(list, count, points);
    const size_t pairs = std::max<size_t>((std::count(text.begin(), text.end(), u',') + 2) / 2, 3);
    if (points.size() > pairs || points.size() > static_cast<size_t>(std::max(count, 0))) {
        __builtin_trap();
    }
    VariantClear(&list);
    return 0;
}

// The point count (32 bits), then the list.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x03\x00\x00\x00"
        "10,20,30,40,50,60",
        "\x02\x00\x00\x00"
        " -5 , 7,,8",
        "\xFF\xFF\xFF\x7F"
        "1,2,3",
        // Three points asked of a list that has two pairs.
        std::string("\x03\x00\x00\x00\xCF\xCF\xD3\xCD\xCF\xD3\xCA"
                    "0,40,50,60",
                    21),
    });
    return 0;
}
