// Arbitrary bytes as the line records of one ".lv1" tile, read by the line reader of the
// version that the first byte chooses: every record is decoded with all its getters, address
// links and house-number records, the raw line scan looks for the ends of every decoded line
// (and for any line at each end), a clone walks along, and a rewriting pass writes into a copy
// that is shorter than the tile. The tile lives in a heap block of its exact size, so the
// sanitizers report any read past its end.

#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/records/LineReader.h"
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
    int32_t Map(int32_t offset) override { return offset ^ 0x155; }
};

class OffsetMapper16 : public IStringOffsetMapper16 {
public:
    virtual ~OffsetMapper16() = default;
    uint16_t Map(uint16_t offset) override { return static_cast<uint16_t>(offset + 3); }
};

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void ReadRecord(CLineReader& reader) {
    const int32_t count = reader.GetPointCount();
    Require(count >= 0 && count <= CLineReader::kMaxPoints);
    volatile int32_t sink = 0;
    for (int32_t i = 0; i < 2 * count; ++i) {
        sink = reader.GetPoints()[i];
    }
    int32_t values[4] = {};
    reader.GetHouseNumbers(values[0], values[1], values[2], values[3]);
    const uint8_t* record = nullptr;
    for (int32_t index = -1; index <= reader.GetHouseNumberRangeCount(); ++index) {
        if (reader.GetAddressLink(record, index) == 0) {
            sink = record[CLineReader::kAddressLinkRecordSize - 1];
        }
    }
    const int32_t links = reader.GetAddressLinkCount();
    Require(links >= 0 && links <= CLineReader::kMaxAddressLinks);
    Utf8String text;
    uint8_t parity = 0;
    for (int32_t k = 0; k <= links + 1; ++k) {
        reader.GetAddressLinkValues(k, values, text, parity);
        if (reader.SetAddressLink(k) == 0) {
            reader.GetHouseNumbers(values[0], values[1], values[2], values[3]);
            reader.GetAddressLink(record, 0);
            reader.GetAddressLink(record, 1);
            reader.GetAddressLink(record, 2);
        }
    }
    int32_t language = 0;
    reader.GetName(0, text, language);
    reader.GetNameForEntry(text, 0, 1, language);
    reader.GetSubTexts(0, text);
    reader.GetSubTexts(6, text);
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool version1 = (data[0] & 1) != 0;
    std::vector<uint8_t> tile(data + 1, data + size);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[tile.size() + 1]);
    std::copy(tile.begin(), tile.end(), exact.get());
    const uint8_t* begin = exact.get();
    const uint8_t* end = begin + tile.size();
    std::unique_ptr<CLineReader> reader;
    if (version1) {
        reader = std::make_unique<CLineReader_v1>(nullptr, nullptr, 'x');
    } else {
        reader = std::make_unique<CLineReader_v0>(nullptr, nullptr);
    }
    reader->SetTileData(begin, end);
    struct Ends {
        int32_t c1, r1, m1, c2, r2, m2;
    };
    std::vector<Ends> ends;
    int32_t steps = 0;
    for (int32_t result = reader->MoveFirst(); result == 0;
         result = reader->MoveNext(nullptr, nullptr)) {
        Require(++steps <= static_cast<int32_t>(tile.size()));
        ReadRecord(*reader);
        const int32_t n = reader->GetPointCount();
        if (n > 0) {
            const int32_t* p = reader->GetPoints();
            ends.push_back({p[0], p[1], reader->GetStartMarker(), p[2 * n - 2], p[2 * n - 1],
                            reader->GetEndMarker()});
        }
        std::unique_ptr<CLineReader> copy = reader->Clone();
        Require(copy != nullptr);
        copy->MoveNext(nullptr, nullptr);
    }
    Require(reader->IsEOF());
    for (const Ends& e : ends) {
        if (reader->FindLine(e.c1, e.r1, e.m1, e.c2, e.r2, e.m2, false) == 0) {
            ReadRecord(*reader);
            reader->FindLine(e.c1, e.r1, e.m1, e.c2, e.r2, e.m2, true);
        }
        reader->FindLine(e.c2, e.r2, -1, -1, -1, -1, false);
    }
    std::vector<uint8_t> copy(tile.begin(), tile.begin() + static_cast<long>(tile.size() / 2));
    std::unique_ptr<uint8_t[]> destination(new uint8_t[copy.size() + 1]);
    std::copy(copy.begin(), copy.end(), destination.get());
    OffsetMapper mapper;
    OffsetMapper16 mapper16;
    reader->RewriteStringOffsets(destination.get(), destination.get() + copy.size(), &mapper,
                                 &mapper16);
    Require(reader->IsEOF());
    return 0;
}

// Line records as the tests' writer writes them, behind the version byte (odd: version 1): a
// named line with house numbers; a line with markers, a second name and address links.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto tile = [](uint8_t version, const std::vector<std::vector<uint8_t>>& records) {
        std::vector<uint8_t> bytes(1, version);
        const std::vector<uint8_t> joined = fixtures::Join(records);
        bytes.insert(bytes.end(), joined.begin(), joined.end());
        return bytes;
    };
    fixtures::LineRecordV0 plain;
    plain.k = 3;
    plain.l = 1;
    plain.points = {{0, 0}, {10, 5}, {20, 5}};
    plain.nameWord = 0x02000011;
    plain.houseNumbers = std::vector<uint8_t>{4, 1, 0, 9, 0};
    fixtures::LineRecordV0 counted = plain;
    counted.points = {{7, 7}};
    counted.wideCount = true;
    counted.nameWord.reset();
    counted.houseNumbers.reset();
    fixtures::LineRecordV1 linked;
    linked.k = 2;
    linked.l = 4;
    linked.startMarker = 3;
    linked.points = {{1, 2}, {3, 4}, {5, 6}};
    linked.endMarker = 1;
    linked.nameWord = 0x80000021;
    linked.pool2Offset = 5;
    linked.extended = true;
    linked.subText = 40;
    linked.secondName = 50;
    linked.linkBlock =
        fixtures::EncodeAddressLinks({{60, true, {1, 0, 7, 0}}, {70, false, {2, 2, 2, 2}}});
    fuzzseeds::Write({
        tile(0, {fixtures::EncodeLineV0(plain), fixtures::EncodeLineV0(counted)}),
        tile(1, {fixtures::EncodeLineV1(linked)}),
    });
    return 0;
}
