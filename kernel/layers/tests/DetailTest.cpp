// The detail object: values by scale with level and factor, row resizing with the ranges, and
// the settings written for present rows only and read back.

#include "kernel/layers/Detail.h"

#include "platform/com/Memory.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/Variant.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks how a detail object picks a value for a map scale, how its rows keep pace with the
// ranges, and how both survive storage. N descending ranges cut the scale into N + 1 intervals,
// and a row holds one value for each interval of one property. Tests set the ranges first, because
// a row's length follows from them. The helpers work on m_detail, so the storage tests assign the
// loaded object to it before reading rows back.
class DetailTest : public ::testing::Test {
protected:
    ComPtr<CDetail> m_detail = MakeComObject<CDetail>();

    void Ranges(std::vector<double> ranges) {
        m_detail->put_Ranges(ranges.data(), static_cast<LONG>(ranges.size()));
    }
    // An empty vector passes a count of 0, which deletes the row.
    HRESULT Row(LONG property, std::vector<LONG> values) {
        return m_detail->put_ZoomProperty(property, values.data(),
                                          static_cast<LONG>(values.size()));
    }
    // The getter allocates the array with the COM task allocator, so it is copied and then freed
    // here. A row that can't be read comes back as an empty vector.
    std::vector<LONG> RowOf(LONG property) {
        LONG* values = nullptr;
        LONG count = 0;
        if (m_detail->get_ZoomProperty(property, &values, &count) != S_OK) {
            return {};
        }
        std::vector<LONG> out(values, values + count);
        CoTaskMemFree(values);
        return out;
    }
    LONG ByScale(double scale) {
        // A value no test expects, so a call that writes nothing can't pass for a result.
        LONG value = -999;
        EXPECT_EQ(m_detail->get_ZoomPropertyByRange(0, scale, &value), S_OK);
        return value;
    }
};

TEST_F(DetailTest, ValueByScaleWithLevel) {
    Ranges({1000, 100});
    ASSERT_EQ(Row(0, {10, 11, 12}), S_OK);
    struct Case {
        double scale;
        LONG level;
        LONG value;
    };
    // The scale picks an interval, the level shifts it, and the result is held within the row.
    // Scale 100 equals a limit and still belongs to the interval above it, giving 11. Scale 5000
    // is interval 0, so level 1 gives 11 and level -1 stays at 10. Scale 50 is interval 2, and
    // level 2 can't go past 12.
    const Case cases[] = {{5000, 0, 10}, {500, 0, 11},   {100, 0, 11}, {50, 0, 12},
                          {5000, 1, 11}, {5000, -1, 10}, {50, 2, 12}};
    for (const Case& c : cases) {
        m_detail->put_Level(c.level);
        EXPECT_EQ(ByScale(c.scale), c.value) << c.scale << " level " << c.level;
    }
    LONG value = 0;
    // Property 1 has no row, which is an error and not a value of 0.
    EXPECT_EQ(m_detail->get_ZoomPropertyByRange(1, 50, &value), E_FAIL);
}

TEST_F(DetailTest, LevelIsClampedToTheRanges) {
    Ranges({1000, 100});
    EXPECT_EQ(m_detail->put_Level(5), S_OK);
    LONG level = 0;
    m_detail->get_Level(&level);
    EXPECT_EQ(level, 2);
    // 3 is first clamped to 2, which is already the level, so the call reports no change.
    EXPECT_EQ(m_detail->put_Level(3), S_FALSE);
    EXPECT_EQ(m_detail->put_MaximalLevel(0), E_INVALIDARG);
    EXPECT_EQ(m_detail->put_MaximalLevel(1), S_OK);
    m_detail->get_Level(&level);
    EXPECT_EQ(level, 2); // not re-clamped
    EXPECT_EQ(m_detail->put_Level(-5), S_OK);
    m_detail->get_Level(&level);
    EXPECT_EQ(level, -1);
}

TEST_F(DetailTest, FactorRoundsHalfAwayFromZero) {
    Ranges({100});
    ASSERT_EQ(Row(0, {3, -3}), S_OK);
    EXPECT_EQ(m_detail->put_Factor(0), E_INVALIDARG);
    EXPECT_EQ(m_detail->put_Factor(1.5), S_OK);
    EXPECT_EQ(m_detail->put_Factor(1.5), S_FALSE);
    // 3 * 1.5 is 4.5 and becomes 5. Below, -4.5 becomes -5, where rounding half up would give -4.
    EXPECT_EQ(ByScale(500), 5);
    EXPECT_EQ(ByScale(50), -5);
    // No number and no end: refused, the factor stays. A factor that carries a value beyond
    // 32 bits gives the end of the range.
    EXPECT_EQ(m_detail->put_Factor(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
    EXPECT_EQ(m_detail->put_Factor(std::numeric_limits<double>::infinity()), E_INVALIDARG);
    EXPECT_EQ(ByScale(500), 5);
    EXPECT_EQ(m_detail->put_Factor(1e12), S_OK);
    // 3 * 1e12 doesn't fit 32 bits, so the result stops at the limit and does not wrap.
    EXPECT_EQ(ByScale(500), INT32_MAX);
    EXPECT_EQ(ByScale(50), INT32_MIN);
}

TEST_F(DetailTest, RowsFollowTheRanges) {
    Ranges({1000, 100});
    EXPECT_EQ(Row(0, {4}), S_OK);
    // A single value is spread over all three intervals. Setting it again compares equal to the
    // spread row, hence S_FALSE.
    EXPECT_EQ(RowOf(0), (std::vector<LONG>{4, 4, 4}));
    EXPECT_EQ(Row(0, {4}), S_FALSE);

    Ranges({1000, 100, 10});
    ASSERT_EQ(Row(1, {1, 2, 3, 4}), S_OK);
    Ranges({1000});
    // Shrinking to one range leaves two intervals and drops 3 and 4 for good. Growing again
    // repeats the last value left, so the row becomes 1, 2, 2, 2.
    EXPECT_EQ(RowOf(1), (std::vector<LONG>{1, 2}));
    Ranges({1000, 100, 10});
    EXPECT_EQ(RowOf(1), (std::vector<LONG>{1, 2, 2, 2}));

    EXPECT_EQ(Row(1, {}), S_OK); // deleted, its slot kept
    LONG* values = nullptr;
    // Starts at 7 to show that the failing call still sets the count to 0.
    LONG count = 7;
    EXPECT_EQ(m_detail->get_ZoomProperty(1, &values, &count), E_FAIL);
    EXPECT_EQ(count, 0);
    std::vector<double> same{1000, 100, 10};
    EXPECT_EQ(m_detail->put_Ranges(same.data(), 3), S_FALSE);

    // A property number beyond the slots the settings keep is refused and adds no slot.
    EXPECT_EQ(Row(kMaxDetailZoomProperties - 1, {5}), S_OK);
    EXPECT_EQ(Row(kMaxDetailZoomProperties, {5}), E_INVALIDARG);
    EXPECT_EQ(Row(2000000000, {5}), E_INVALIDARG);
    // The refused calls leave the last permitted slot as it was, with its single 5 spread over
    // four intervals.
    EXPECT_EQ(RowOf(kMaxDetailZoomProperties - 1), (std::vector<LONG>{5, 5, 5, 5}));
}

TEST_F(DetailTest, SettingsHoldPresentRowsAndRecreateTheOthers) {
    Ranges({1000, 100});
    ASSERT_EQ(Row(0, {1, 2, 3}), S_OK);
    ASSERT_EQ(Row(2, {7, 8, 9}), S_OK); // slot 1 absent
    m_detail->put_Level(1);

    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(m_detail->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->Save(bag.Get(), TRUE, TRUE), S_OK);

    // The variant starts with a marker text, so a key that Read doesn't fill shows up as <absent>.
    // The text is copied before VariantClear frees the string.
    const auto text = [&](const char16_t* key) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(u"<absent>");
        bag->Read(key, &v, nullptr);
        std::u16string out(v.bstrVal);
        VariantClear(&v);
        return out;
    };
    // The count is the highest slot in use plus one, so it includes the absent slot 1.
    EXPECT_EQ(text(u"NumZoomProperties"), u"3");
    // Each range is followed by a comma, the last one too, while row values have commas only
    // between them.
    EXPECT_EQ(text(u"Ranges"), u"1000,100,");
    EXPECT_EQ(text(u"ZoomProperty0"), u"1,2,3");
    EXPECT_EQ(text(u"ZoomProperty1"), u"<absent>");
    EXPECT_EQ(text(u"ZoomProperty2"), u"7,8,9");

    auto loaded = MakeComObject<CDetail>();
    ComPtr<IPersistPropertyBag> loader;
    ASSERT_EQ(loaded->QueryInterface(IID_IPersistPropertyBag, loader.PutVoid()), S_OK);
    ASSERT_EQ(loader->Load(bag.Get(), nullptr), S_OK);
    m_detail = loaded;
    EXPECT_EQ(RowOf(0), (std::vector<LONG>{1, 2, 3}));
    // Slot 1 was not stored, but the count covers it, so loading creates it with a zero for each
    // interval.
    EXPECT_EQ(RowOf(1), (std::vector<LONG>{0, 0, 0}));
    EXPECT_EQ(RowOf(2), (std::vector<LONG>{7, 8, 9}));
    LONG level = 0;
    loaded->get_Level(&level);
    EXPECT_EQ(level, 1);
}

} // namespace

namespace {

// A layer's settings file as a damaged copy holds it: counts far above anything a layer
// stores are refused at once, what the detail holds stays, and the rest is read.
TEST_F(DetailTest, OversizedStoredCountsAreRefusedQuickly) {
    Ranges({1000, 100});
    ASSERT_EQ(Row(0, {1, 2, 3}), S_OK);
    // The two counts are judged separately. In the second case the 3 ranges are accepted, so the
    // row 1, 2, 3 grows to 1, 2, 3, 3, although the property count is refused. The last two cases
    // sit on either side of the limit: 1025 is refused and 1024 is taken.
    const struct {
        const char* text;
        std::vector<LONG> row0;
        LONG ranges;
    } cases[] = {
        {"NumRanges=2000000000\nRanges=5,4,\nNumZoomProperties=1\nZoomProperty0=7,8,9\n",
         {7, 8, 9},
         2},
        {"NumRanges=3\nRanges=5,4,3,\nNumZoomProperties=100000000\n", {1, 2, 3, 3}, 3},
        {"NumRanges=1025\nNumZoomProperties=1025\nLevel=1\n", {1, 2, 3}, 2},
        {"NumRanges=1024\nNumZoomProperties=1024\n", std::vector<LONG>(1025, 0), 1024},
    };
    const ScratchFolder folder("detail");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto loaded = MakeComObject<CDetail>();
        // Gives the new object known contents, so a refused count can be seen to leave the two
        // ranges and the row alone.
        std::vector<double> ranges{1000, 100};
        loaded->put_Ranges(ranges.data(), 2);
        std::vector<LONG> row{1, 2, 3};
        loaded->put_ZoomProperty(0, row.data(), 3);
        const std::string path = folder.File("Tiles.ini");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Load. Truncating matters because every case reuses the same name.
        std::ofstream(path, std::ios::trunc) << "[IDetail]\n" << c.text;
        ComPtr<IPersistFile> persist;
        ASSERT_EQ(loaded->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
        const std::u16string wide(path.begin(), path.end());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(persist->Load(wide.c_str(), 0), S_OK);
        // The time limit catches a load that works through a huge count before refusing it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        LONG count = 0;
        loaded->get_NumRanges(&count);
        EXPECT_EQ(count, c.ranges);
        m_detail = loaded;
        if (c.ranges == 1024) {
            // Every slot holds a value per interval, present in the store or not.
            EXPECT_EQ(RowOf(0).size(), 1025u);
            EXPECT_EQ(RowOf(1023).size(), 1025u);
        } else {
            EXPECT_EQ(RowOf(0), c.row0);
        }
    }
}

} // namespace
