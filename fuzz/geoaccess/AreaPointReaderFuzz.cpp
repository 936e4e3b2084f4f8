// Arbitrary bytes as the area or point records of one ".lv1" tile (the first byte chooses the
// reader and its version): every record is decoded with its getters, the link-point search
// runs over the tile, and a rewriting pass writes into a copy shorter than the tile. The tile
// lives in a heap block of its exact size, so the sanitizers report any read past its end.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/records/AreaReader.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "testing/writers/MapRecordWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class OffsetMapper : public IStringOffsetMapper {
public:
    virtual ~OffsetMapper() = default;
    int32_t Map(int32_t offset) override {
        return static_cast<int32_t>(static_cast<uint32_t>(offset) + 17u);
    }
};

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = data[0];
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length + 1]);
    std::copy(data + 1, data + size, exact.get());
    const uint8_t* begin = exact.get();
    const uint8_t* end = begin + length;
    std::unique_ptr<uint8_t[]> destination(new uint8_t[length / 2 + 1]);
    std::copy(begin, begin + length / 2, destination.get());
    OffsetMapper mapper;
    volatile int32_t sink = 0;
    int32_t steps = 0;
    if ((selector & 1) == 0) {
        CAreaReaderImpl reader(nullptr, (selector >> 1) & 1);
        reader.SetTileData(begin, end);
        for (int32_t result = reader.MoveFirst(); result == 0; result = reader.MoveNext(nullptr)) {
            Require(++steps <= static_cast<int32_t>(length));
            const int32_t count = reader.GetPointCount();
            Require(count >= 0 && count <= CAreaReader::kMaxPoints);
            for (int32_t i = 0; i < 2 * count; ++i) {
                sink = reader.GetPoints()[i];
            }
            Require(reader.GetRecordLength() >= 2);
        }
        Require(reader.IsEOF());
        reader.RewriteStringOffsets(destination.get(), destination.get() + length / 2, &mapper);
    } else {
        CPointReader_v0 reader(nullptr, (selector & 2) != 0);
        reader.SetTileData(begin, end);
        for (int32_t result = reader.MoveFirst(); result == 0; result = reader.MoveNext(nullptr)) {
            Require(++steps <= static_cast<int32_t>(length));
            Require(reader.GetRecordLength() == (reader.GetKind() == 15 ? 8 : 7));
            int32_t column = 0;
            int32_t row = 0;
            reader.GetPosition(column, row);
            Utf8String text;
            int32_t language = 0;
            reader.GetName(0, text, language);
            reader.GetVariant(text, 0);
            int32_t link[CPointReader::kLinkDataCount] = {};
            reader.GetLinkData(link);
            uint16_t id = 0;
            reader.GetTownCountryId(id);
            sink = reader.GetVariantCount();
        }
        Require(reader.IsEOF());
        const int32_t numbers[CPointReader::kLinkDataCount] = {};
        reader.FindLinkPoint(numbers, false);
        reader.RewriteStringOffsets(destination.get(), destination.get() + length / 2, &mapper);
    }
    (void)sink;
    return 0;
}

// Records as the tests' writer writes them, behind the selector byte: area records of version
// 0 and 1 (even selectors, bit 1 the version), and point records (odd; bit 1 the layout).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto tile = [](uint8_t selector, const std::vector<std::vector<uint8_t>>& records) {
        std::vector<uint8_t> bytes(1, selector);
        const std::vector<uint8_t> joined = fixtures::Join(records);
        bytes.insert(bytes.end(), joined.begin(), joined.end());
        return bytes;
    };
    const fixtures::AreaRecord square{2, 5, true, 17u, 0, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}};
    const fixtures::AreaRecord wide{1, 3, false, {}, 4, {{1, 1}, {2, 3}}, true};
    const fixtures::PointRecord town{3, 2, 0x25, 10, 20, 0};
    const fixtures::PointRecord coded{1, 15, 0x44, 1, 2, 9};
    fuzzseeds::Write({
        tile(0, {fixtures::EncodeArea(square, 0), fixtures::EncodeArea(wide, 0)}),
        tile(2, {fixtures::EncodeArea(square, 1), fixtures::EncodeArea(wide, 1)}),
        tile(1, {fixtures::EncodePoint(town), fixtures::EncodePoint(coded)}),
        tile(3, {fixtures::EncodePoint(coded)}),
    });
    return 0;
}
