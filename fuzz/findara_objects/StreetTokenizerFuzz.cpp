// The street and house-number tokenizer over any text: the splitter and the range parser must
// end, stay inside the text and give outputs that come from it. The first byte chooses between
// raw UTF-16 units and a text drawn from the characters the grammar reacts to (separators,
// connectors, letters, digits, slash and comma), which reaches its states far more often.

#include "geocoder/StreetTokenizer.h"

#include "fuzz/FuzzSeeds.h"
#include "geocoder/GeoText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::u16string_view kAlphabet =
    u" :;.-+\u00C0\u00E0BISEAbisea/,0123456789STHNDRX\u00DF@*";

std::u16string TextOf(const uint8_t* data, size_t size) {
    std::u16string text;
    if (size == 0) {
        return text;
    }
    if ((data[0] & 1U) == 0) {
        for (size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8U)));
        }
    } else {
        for (size_t i = 1; i < size; ++i) {
            text.push_back(kAlphabet[data[i] % kAlphabet.size()]);
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = TextOf(data, size);
    const ExtBSTR input = geocoder::ToExt(text);

    ExtBSTR street;
    ExtBSTR houseNo;
    int32_t position = -1;
    geocoder::SplitStreetHouseNo(input, &street, &houseNo, &position);
    if (!text.empty()) {
        if (position < 0 || position > 2) {
            std::abort();
        }
        // Street and house number are pieces of the input: never longer than it together.
        if (street.Length() + houseNo.Length() > static_cast<int32_t>(text.size()) + 1) {
            std::abort();
        }
        if ((position == 0) != (houseNo.Length() == 0)) {
            std::abort();
        }
    }

    int32_t first = 0;
    int32_t last = 0;
    ExtBSTR addition1;
    ExtBSTR addition2;
    geocoder::ParseHouseNoRange(input, &first, &last, &addition1, &addition2);
    if ((first < 0) != (last < 0)) {
        std::abort();
    }
    int32_t trailing = 0;
    (void)geocoder::IsHouseNumber(houseNo, &trailing, nullptr, nullptr);
    return 0;
}

// UTF-16 texts (an even first byte; low byte first), and texts drawn from the grammar's
// characters (odd: each byte an index into them).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x00" + fuzzseeds::Utf16(u"Hauptstra\u00DFe 12a-14 b"),
        "\x00" + fuzzseeds::Utf16(u"Rue de la Paix 3 bis, 12/2"),
        "\x01\x07\x08\x09\x00\x1B\x1C\x04\x1D\x00\x11\x12\x13\x14\x16\x00\x21\x22",
    });
    return 0;
}
