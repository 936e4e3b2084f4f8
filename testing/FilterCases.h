#pragma once
// Filter criteria over a small object data set, with the IDs each selects (in ID order), and
// criteria that do not parse with the code they fail with. Shared by the recordset tests and
// the filter grammar's fuzz target, which starts from these criteria. Header only.

#include "testing/ObjectDataSet.h"

#include <string_view>
#include <vector>

namespace fixtures {

inline const std::vector<DataSetObject>& FilterSampleObjects() {
    static const std::vector<DataSetObject> objects = {
        {1, 2, 100, u"O'Neil", u"Berlin Mitte", 2.5},
        {2, 1, 200, u"Roads", u"berlin west", 0.0},
        {3, 2, 300, u"roads", u"Hamburg", std::nullopt},
        {4, 3, -50, std::nullopt, u"K\u00f6ln", 10.0},
        {5, 1, 150, u"Parks", u"Bonn*", 1.5},
    };
    return objects;
}

struct FilterCase {
    std::u16string_view criterion;
    std::vector<LONG> ids;
};

inline const std::vector<FilterCase>& FilterCases() {
    static const std::vector<FilterCase> cases = {
        {u"ID = 5", {5}},
        {u"Top_y > 100", {2, 3, 5}},
        {u"top_Y <= 100", {1, 4}},
        {u"Layer <> 2", {2, 4, 5}},
        {u"ID >= 4", {4, 5}},
        {u"ID < 2", {1}},
        {u"ID = 1E0", {1}},
        {u"Top_Y = -50", {4}},
        {u"ObjectGroup = 'O''Neil'", {1}},
        {u"ObjectGroup = 'ROADS'", {2, 3}},
        {u"ObjectGroup <> 'x'", {1, 2, 3, 5}}, // null meets no clause
        {u"Description = 'K\u00d6LN'", {4}},
        {u"Description LIKE 'berlin*'", {1, 2}},
        {u"Description LIKE '%mitte'", {1}},
        {u"Description LIKE 'b*n*'", {1, 2, 5}},
        {u"Description like 'Bonn*'", {5}},
        {u"MaxScale < 2", {2, 5}},
        {u"MaxScale = 2.5 OR ID = 4", {1, 4}},
        {u"(Layer = 1 OR Layer = 3) AND Top_Y > 0", {2, 5}},
        {u"Layer = 2 AND (ObjectGroup = 'roads' OR MaxScale >= 2.5)", {1, 3}},
        {u"Layer = 1 OR Layer = 3 AND Top_Y > 0", {2, 5}}, // AND binds closer
        {u"((ID = 1)) or (ID = 2 and (Layer = 1))", {1, 2}},
        {u"[Top_Y] >= -50 and layer=3", {4}},
        {u"ID = 99", {}},
    };
    return cases;
}

struct BadFilterCase {
    std::u16string_view criterion;
    HRESULT hr;
};

inline const std::vector<BadFilterCase>& BadFilterCases() {
    static const std::vector<BadFilterCase> cases = {
        {u"ID =", adErrInvalidArgument},
        {u"ID = 'x", adErrInvalidArgument},
        {u"(ID = 1", adErrInvalidArgument},
        {u"ID = 1)", adErrInvalidArgument},
        {u"ID 5", adErrInvalidArgument},
        {u"ID == 1", adErrInvalidArgument},
        {u"ID = 1 AND", adErrInvalidArgument},
        {u"ID = 1 2", adErrInvalidArgument},
        {u"ID = #2024-13-01#", adErrInvalidArgument},
        {u"ID = #2024-01-01", adErrInvalidArgument},
        {u"Description LIKE 5", adErrInvalidArgument},
        {u"ID = abc", adErrInvalidArgument},
        {u"[ID = 1", adErrInvalidArgument},
        {u"= 1", adErrInvalidArgument},
        {u"Nothing = 1", adErrItemNotFound},
    };
    return cases;
}

} // namespace fixtures
