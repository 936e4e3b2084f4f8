// Filter criteria and sort orders from arbitrary text. The input is parsed as it stands, and
// also spliced into one of the criteria of the filter case table (the first two bytes pick
// the criterion and the place), so the parser is reached deep inside valid criteria at once.
// A parsed criterion is evaluated against the sample objects; nothing may crash, and a
// criterion of one clause must agree with itself.

#include "fuzz/FuzzSeeds.h"
#include "platform/ado/RecordFilter.h"
#include "platform/base/CaseFold.h"
#include "platform/com/TextConvert.h"
#include "testing/FilterCases.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Samples {
    std::vector<ado::ColumnType> types;
    std::vector<std::vector<ado::DbValue>> rows;
};

const Samples& SampleRows() {
    static const Samples samples = [] {
        Samples s;
        std::vector<std::u16string> names;
        for (const auto& field : fixtures::kDataSetFields) {
            ado::ColumnType type;
            type.adoType = field.type;
            type.definedSize = field.size;
            type.vt = field.type == adDouble ? VT_R8 : field.type == adInteger ? VT_I4 : VT_BSTR;
            s.types.push_back(type);
            names.push_back(field.name);
        }
        auto at = [&](std::u16string_view name) {
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i] == name) {
                    return i;
                }
            }
            std::abort();
        };
        for (const auto& object : fixtures::FilterSampleObjects()) {
            std::vector<ado::DbValue> row(names.size());
            row[at(u"ID")] = int64_t{object.id};
            row[at(u"Layer")] = int64_t{object.layer};
            row[at(u"Top_Y")] = int64_t{object.topY};
            if (object.group) {
                row[at(u"ObjectGroup")] = com::ToUtf8(*object.group);
            }
            if (object.description) {
                row[at(u"Description")] = com::ToUtf8(*object.description);
            }
            if (object.maxScale) {
                row[at(u"MaxScale")] = *object.maxScale;
            }
            s.rows.push_back(std::move(row));
        }
        return s;
    }();
    return samples;
}

// Field names found without regard to letter case, as the recordset finds them.
std::optional<size_t> Lookup(std::u16string_view name) {
    size_t i = 0;
    for (const auto& field : fixtures::kDataSetFields) {
        const std::u16string_view known(field.name);
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char16_t a, char16_t b) {
                return platform::base::FoldCase(a) == platform::base::FoldCase(b);
            })) {
            return i;
        }
        ++i;
    }
    return std::nullopt;
}

void Try(std::u16string_view text) {
    const auto& samples = SampleRows();
    try {
        const auto filter = ado::RecordFilter::Parse(text, Lookup);
        for (const auto& row : samples.rows) {
            const bool once = filter.Matches(row, samples.types);
            if (once != filter.Matches(row, samples.types)) {
                std::abort();
            }
        }
    } catch (const ado::DatabaseError& e) {
        if (e.Code() != adErrInvalidArgument && e.Code() != adErrItemNotFound) {
            std::abort();
        }
    }
    try {
        (void)ado::ParseSort(text, Lookup);
    } catch (const ado::DatabaseError& e) {
        if (e.Code() != adErrInvalidArgument && e.Code() != adErrItemNotFound) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = com::ToUtf16(bytes);
    Try(text);
    if (size >= 2) {
        const auto& cases = fixtures::FilterCases();
        const std::u16string seed(cases[data[0] % cases.size()].criterion);
        const size_t at = data[1] % (seed.size() + 1);
        const std::u16string rest = com::ToUtf16(bytes.substr(2));
        Try(seed.substr(0, at) + rest + seed.substr(at));
    }
    return 0;
}

// Criteria of the filter case table as they stand, a sort order, and a splice (the first two
// bytes pick the criterion and the place).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto& cases = fixtures::FilterCases();
    fuzzseeds::Write({com::ToUtf8(std::u16string(cases.front().criterion)),
                      com::ToUtf8(std::u16string(cases.back().criterion)), "Name DESC, [Id] ASC",
                      "\x01\x05 AND (Id >= 3 OR Name LIKE 'a*')"});
    return 0;
}
