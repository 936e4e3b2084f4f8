// The area entries of a polyline view through an ini file: a round trip, a stored entry of
// another type left alone, and missing keys taking the initial values.

#include "kernel/layers/polylineview/AreaSettings.h"

#include "common/settings/PropertyStore.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace polylineview;

constexpr CLSID kOwnerClsid = MakeGuid("0C5E3B7A-6D21-4F0A-B8E4-2A9C1D3E5F60");

// A property store whose save and load bodies are replaced by each helper call, so the tests can
// run the entry functions through the real IPersistFile path. The fixed section name makes both
// directions meet in the same place.
class AreaOwner : public PropertyStore {
public:
    AreaOwner() : PropertyStore(&kOwnerClsid) {}
    std::function<void(AreaOwner&)> save = [](AreaOwner&) {};
    std::function<void(AreaOwner&)> load = [](AreaOwner&) {};

protected:
    void SaveProperties() override { save(*this); }
    void LoadProperties() override { load(*this); }
    void GetSectionName(ExtBSTR& name) override { name = ExtBSTR(u"PolylineView"); }
    void GetDefaultFilePath(ExtBSTR& path) override { path = ExtBSTR(u""); }
};

// Five entries with the types 20 to 24, the hatch styles -1, 1, -1, 3, -1 and alphas from 1.0 down
// to 0.5. The alpha step of 0.125 is exact in binary, so the values themselves carry no rounding
// error.
AreaPropertySet Sample() {
    AreaPropertySet set;
    for (uint8_t i = 0; i < 5; ++i) {
        set.entries.push_back({static_cast<uint8_t>(20 + i), 0x10U * i, 0xAB0000U + i,
                               i % 2 == 0 ? -1 : i, 0x00CD00U + i, 1.0 - i * 0.125});
    }
    return set;
}

class AreaSettings : public ::testing::Test {
protected:
    std::u16string Path(const char* name) {
        const std::string path = m_scratch.File(name);
        return {path.begin(), path.end()};
    }
    void Save(const std::u16string& file, const AreaPropertySet& set) {
        // The lambda refers to this call's arguments and stays in m_owner afterwards, so it may
        // run only during the Save below.
        m_owner->save = [&](AreaOwner& s) { SaveAreaEntries(s, set); };
        ASSERT_EQ(static_cast<IPersistFile&>(*m_owner).Save(file.c_str(), FALSE), S_OK);
    }
    // Takes current by value: the caller's set stays unchanged for comparison, and the loaded copy
    // is returned. A failure is reported with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    AreaPropertySet Load(const std::u16string& file, AreaPropertySet current,
                         const AreaPropertySet& initial) {
        m_owner->load = [&](AreaOwner& s) { LoadAreaEntries(s, current, initial); };
        EXPECT_EQ(static_cast<IPersistFile&>(*m_owner).Load(file.c_str(), 0), S_OK);
        return current;
    }
    // Leaves out penColor, which does not go through the file. The index is printed to show which
    // entry differs.
    static void ExpectSame(const AreaEntry& a, const AreaEntry& b, size_t i) {
        EXPECT_EQ(a.type, b.type) << i;
        EXPECT_EQ(a.brushColor, b.brushColor) << i;
        EXPECT_EQ(a.hatchLineColor, b.hatchLineColor) << i;
        EXPECT_EQ(a.hatchStyle, b.hatchStyle) << i;
        EXPECT_DOUBLE_EQ(a.alphablending, b.alphablending) << i;
    }

    ScratchFolder m_scratch{"areasettings"};
    ComPtr<AreaOwner> m_owner = MakeComObject<AreaOwner>();
};

TEST_F(AreaSettings, EntriesSurviveTheIniRoundTripAndAnotherTypeIsLeftAlone) {
    AreaPropertySet stored = Sample();
    // The file now holds type 99 where the current set has type 23. Entry 3 must therefore keep
    // the current 0x777777 and hatch style 2, while the other four take the stored values.
    stored.entries[3].type = 99;
    const std::u16string file = Path("area.ini");
    Save(file, stored);

    AreaPropertySet current = Sample();
    for (AreaEntry& entry : current.entries) {
        entry.brushColor = 0x777777;
        entry.hatchStyle = 2;
    }
    const AreaPropertySet loaded = Load(file, current, Sample());
    for (size_t i = 0; i < loaded.entries.size(); ++i) {
        ExpectSame(loaded.entries[i], i == 3 ? current.entries[3] : stored.entries[i], i);
    }
    // Pen colours are not kept.
    EXPECT_EQ(loaded.entries[2].penColor, current.entries[2].penColor);
}

TEST_F(AreaSettings, MissingValuesTakeTheInitialOnes) {
    const std::u16string file = Path("types.ini");
    AreaPropertySet typesOnly = Sample();
    // Saves an empty set, so the load finds no entry values. The result must match the initial set
    // and not the current one with 0x777777 and 0.5.
    Save(file, AreaPropertySet{});
    AreaPropertySet current = Sample();
    for (AreaEntry& entry : current.entries) {
        entry.brushColor = 0x777777;
        entry.alphablending = 0.5;
    }
    const AreaPropertySet loaded = Load(file, current, typesOnly);
    for (size_t i = 0; i < loaded.entries.size(); ++i) {
        ExpectSame(loaded.entries[i], typesOnly.entries[i], i);
    }
}

} // namespace
