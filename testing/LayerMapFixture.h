#pragma once
// A small map for the layer model tests, written by the map fixture builder, and helpers that
// read what a layer recordset answers.
//
//   d-e                                   "Feldweg" in the tile north of the others, so that
//   (8 empty rows)                        the map's extent covers their tile whole.
//   a-----------------------------b      "Langer Weg" a-b crosses the border between the tiles
//   |                                     of columns 0-15 and 16-31: two pieces head to head.
//   c                                     "Kurzer Weg" a-c stays in one tile; town "Dorf" at a.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/layers/builtin/MapSearchSource.h"
#include "kernel/layers/builtin/StreetRecord.h"
#include "platform/com/SafeArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace layermap {

inline const char* const kSketch = R"(
map:
  d-e









  a-----------------------------b
  |
  c
ways:
  ab "Langer Weg" class=local hn=1-9,2-10
  ac "Kurzer Weg" class=residential
  de "Feldweg" class=service
countries:
  49 "Germany" deu columns=0-39
towns:
  "Dorf" country=49 state="Land" postcodes=12345 at=a
)";

inline std::string Narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

inline std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

inline std::string ErrorText() {
    return Narrow(fixtures::TakeThreadError().description);
}

// Every row of a "SELECT *" recordset, read in blocks through GetRows.
template <class Record> std::vector<Record> Rows(IGeoRecordset& recordset) {
    std::vector<Record> records;
    VARIANT_BOOL eof = VARIANT_TRUE;
    while (SUCCEEDED(recordset.get_EOF(&eof)) && eof == VARIANT_FALSE) {
        VARIANT none;
        VariantInit(&none);
        VARIANT rows;
        VariantInit(&rows);
        if (FAILED(recordset.GetRows(50, none, none, &rows))) {
            break;
        }
        void* data = nullptr;
        LONG upper = 0;
        SafeArrayGetUBound(rows.parray, 1, &upper);
        SafeArrayAccessData(rows.parray, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        int32_t count = 0;
        std::memcpy(&count, bytes, 4);
        int32_t at = 4;
        for (int32_t i = 0; i < count; ++i) {
            Record record;
            const int32_t used = record.Deserialize(bytes + at, upper + 1 - at, 0);
            EXPECT_GT(used, 0);
            at += used;
            records.push_back(record);
        }
        SafeArrayUnaccessData(rows.parray);
        VariantClear(&rows);
    }
    return records;
}

// The map, written once per test into its own folder: kSketch, or another sketch whose nodes
// named in nodeIds are kept in nodes, in that order.
class LayerMap {
public:
    explicit LayerMap(const char* sketchText = kSketch, const std::string& nodeIds = "abc") {
        folder = m_scratch.File("map");
        std::filesystem::create_directories(folder);
        FileCache cache(WideString::FromUtf8((folder + "/KxCacheSettings.ini").c_str()));
        const mapfixture::Sketch sketch = mapfixture::ParseSketch(sketchText);
        mapfixture::BuildMap(sketch, folder, cache);
        for (const char node : nodeIds) {
            const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(node));
            nodes.push_back(POINT{builtinlayers::GridToMapUnits(x, builtinlayers::kMapGridScale),
                                  builtinlayers::GridToMapUnits(y, builtinlayers::kMapGridScale)});
        }
    }

    // Opens the connection on the map's folder.
    HRESULT Open(IGeoConnection& connection) const {
        const ExtBSTR path((folder + "/").c_str());
        return connection.Open(path.Get(), nullptr, nullptr, 0);
    }

    // A rectangle query around the points with a margin.
    static std::u16string Around(std::initializer_list<POINT> points) {
        LONG left = INT32_MAX;
        LONG top = INT32_MIN;
        LONG right = INT32_MIN;
        LONG bottom = INT32_MAX;
        for (const POINT& p : points) {
            left = std::min(left, p.x - 50);
            right = std::max(right, p.x + 50);
            top = std::max(top, p.y + 50);
            bottom = std::min(bottom, p.y - 50);
        }
        return u"SELECT * WHERE RECTANGLE IS (" + Decimal(left) + u"," + Decimal(top) + u"," +
               Decimal(right) + u"," + Decimal(bottom) + u")";
    }

    std::string folder;
    std::vector<POINT> nodes; // in map units

private:
    ScratchFolder m_scratch{"layermap"};
};

} // namespace layermap
