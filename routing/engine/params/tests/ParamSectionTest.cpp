#include "routing/engine/params/ParamSection.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace rtg::params {
namespace {

// Three items, the last a legacy alias of the first; counts how often its item list is run.
class CountingSection : public ParamSection {
public:
    CountingSection() : ParamSection("Counting") {}
    void Reset() override {
        speed = 5;
        name = "fresh";
    }
    void Items(ItemIo& io) override {
        ++walks;
        io.Int("Speed", speed);
        io.Text("Name", name);
        io.Int("OldSpeed", speed, true);
    }

    int32_t speed = 5;
    std::string name = "fresh";
    int walks = 0;
};

TEST(ParamSectionTest, WritingAndReadingRunTheItemListOnce) {
    CountingSection section;
    std::ostringstream out;
    ParamFileWriter writer(out, section.GetName());
    ASSERT_TRUE(section.ExportItems(writer));
    EXPECT_EQ("[Counting]\nSpeed = 5\nName = fresh\n", out.str()) << "the alias is not written";
    EXPECT_EQ(1, section.walks);

    const auto import = [&section](const char* text, bool currentOnly) {
        IniDocument document;
        document.LoadText(text);
        ParamIniReader reader(document, section.GetName());
        section.Reset();
        section.walks = 0;
        EXPECT_TRUE(section.ImportItems(reader, currentOnly));
        EXPECT_EQ(1, section.walks);
    };
    import("[Counting]\nOldSpeed = 9\nName = read\n", false);
    EXPECT_EQ(9, section.speed) << "a legacy alias is read";
    EXPECT_EQ("read", section.name);

    // Current keys only: the alias is passed over, the later current key still read.
    import("[Counting]\nOldSpeed = 9\nSpeed = 7\n", true);
    EXPECT_EQ(7, section.speed);
    import("[Counting]\nOldSpeed = 9\n", true);
    EXPECT_EQ(5, section.speed);
}

// One item by index still answers its key and value, and false past the last.
TEST(ParamSectionTest, HandleItemReachesOneItemByIndex) {
    CountingSection section;
    std::string key;
    std::string value;
    ASSERT_TRUE(section.HandleItem(0, 1, key, value));
    EXPECT_EQ("Name", key);
    EXPECT_EQ("fresh", value);
    std::string text = "11";
    ASSERT_TRUE(section.HandleItem(1, 2, key, text));
    EXPECT_EQ(11, section.speed);
    EXPECT_FALSE(section.HandleItem(0, 3, key, value));
}

} // namespace
} // namespace rtg::params
