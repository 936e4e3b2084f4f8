// Feeds query texts to the lexer and the parser: every input must end in a parsed tree or a
// ParseException, never in undefined behaviour. The bytes are read as 16-bit code units; the
// factory makes a range for every form so that the reductions run too.
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoquery/GeoQueryParser.h"
#include "kernel/geoquery/LeafPredicates.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class FuzzParser : public geoquery::GeoQueryParser {
public:
    std::unique_ptr<geoquery::GeoPredicate>
    CreateRangePredicate(const geoquery::PointList& points, int32_t shape, int32_t categoryMin,
                         int32_t categoryMax, bool wholeExtent, int32_t mapLevel) override {
        return std::make_unique<geoquery::RangePredicate>(points, shape, categoryMin, categoryMax,
                                                          wholeExtent, mapLevel);
    }
    std::unique_ptr<geoquery::GeoPredicate>
    CreateNearestPredicate(const POINT& point, int32_t minElements, int32_t maxElements,
                           int32_t mapLevel, const GeoRect& limit) override {
        return std::make_unique<geoquery::NearestPredicate>(point, 0, 255, minElements, maxElements,
                                                            mapLevel, limit);
    }
    std::unique_ptr<geoquery::GeoPredicate> CreateTextPredicate(const std::u16string& value,
                                                                const std::string& column,
                                                                int32_t token,
                                                                uint16_t options) override {
        if (token == geoquery::tokID) {
            return std::make_unique<geoquery::IdListPredicate>(nullptr, nullptr, value, column,
                                                               token);
        }
        return std::make_unique<geoquery::TextPredicate>(
            geoquery::TextCondition{value, column, token, options});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    // Plain ASCII reaches the grammar best: each byte is one character.
    for (size_t i = 0; i < size; ++i) {
        text.push_back(data[i] == 0 ? u' ' : static_cast<char16_t>(data[i]));
    }
    FuzzParser parser;
    try {
        parser.ParseQuery(text.c_str());
    } catch (const geoquery::GeoQueryParser::ParseException&) {
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "SELECT ID, TOWN WHERE ID IS \"1\" ORDER BY TOWN, ID",
        "select * where (town is \"Bonn\" or not street is \"A*\") and polygon is (1, 2, 3, 4, 5, "
        "6)",
        "SELECT * WHERE POLYGON IS (1, 2, -3, 4); ORDER",
    });
    return 0;
}
