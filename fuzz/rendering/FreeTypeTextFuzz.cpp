// Label texts of any content, size, angle, underline and halo measured and drawn by the
// FreeType engine over the Liberation fonts (without an engine manager, so only the layout,
// the glyph blitting and the work bitmaps run).
#include "kernel/rendering/FreeType.h"
#include "kernel/rendering/LabelRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

CFreeType* Engine() {
    static CFreeType* engine = [] {
        auto* e = new CFreeType(nullptr);
        e->Initialize(u"/usr/share/fonts/truetype/liberation2/");
        int32_t index = 0;
        e->RegisterFont("Liberation Sans", 0, &index, false, false);
        return e;
    }();
    return engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    CFreeType* engine = Engine();
    // A drawing pass starts with ResetStrings, which lets the extra work bitmaps of its
    // labels go; one engine for every input would keep those of rotated labels (up to
    // 8192 x 8192 pixels each) until an input happens to reset, and run out of memory.
    if (engine->ExtraBitmaps() > 2)
        engine->ResetStrings(1.0);
    const double points = data[0] % 120 - 10 + data[1] / 256.0;
    const double angle = static_cast<int16_t>(data[2] | data[3] << 8) / 50.0;
    const bool underline = (data[4] & 1) != 0;
    const bool frame = (data[4] & 2) != 0;
    const bool measureFirst = (data[4] & 4) != 0;
    if ((data[4] & 8) != 0)
        engine->ResetStrings(1.0 + (data[5] & 3));
    engine->SelectFont(0, data[5] >> 2 & 7, underline, frame);
    engine->SetCharSize(points, 96, data[5] >> 2 & 7);
    engine->SetColors(0x000000FF, 0x00FFFFFF);
    // Up to 200 units: a label longer than that only repeats the glyph loop.
    std::u16string text(std::min<size_t>((size - 6) / 2, 200), u'\0');
    std::memcpy(text.data(), data + 6, text.size() * 2);
    LabelRecord label;
    label.angle = angle;
    int32_t width = 0;
    int32_t height = 0;
    if (measureFirst)
        engine->MeasureText(&label, text.c_str(), static_cast<int32_t>(text.size()), &width,
                            &height);
    engine->DrawText(&label, text.c_str(), static_cast<int32_t>(text.size()), 10, 10);
    engine->MeasureText(nullptr, text.c_str(), static_cast<int32_t>(text.size()), &width, &height);
    return 0;
}
