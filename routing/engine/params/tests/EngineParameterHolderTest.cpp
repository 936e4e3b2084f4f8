/*
 * Checks the holder that reads and writes the engine's parameter text, and that its router record
 * and its section manager show the same state. A value set through the manager is lost on a whole
 * read, and a record copied in shows up in the manager's values and in the written text.
 */
#include "routing/engine/params/EngineParameterHolder.h"
#include "routing/engine/params/tests/ParamFileFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace rtg {
namespace {

using params::testing::ValueOf;

// The whole parameter text: the version block and every section.
std::string AllText(EngineParameterHolder& holder) {
    // An empty section name selects the version block and the sections together. EXPECT is used
    // because ASSERT cannot return out of a function that has a result.
    std::ostringstream out;
    EXPECT_EQ(0, holder.WriteSection(out, ""));
    return out.str();
}

TEST(EngineParameterHolderTest, WholeTextReadsInOverTheDefaults) {
    EngineParameterHolder holder;
    ASSERT_EQ(0, holder.Manager().SetValue("LinkerParameter.MaximumDistance", "900"));
    // CRLF line ends and a flag given as 0 must be accepted here, although the holder writes bare
    // line feeds.
    const std::string text = "[Version]\r\nVersion = 2.0.0.0\r\n\r\n[RouterParameter]\r\n"
                             "UTurnCost = 17\r\nConsiderBannedTurns = 0\r\n";
    EXPECT_EQ(0, holder.ReadParameters(text));
    EXPECT_EQ(17, holder.RouterParams().UTurnCost);
    EXPECT_FALSE(holder.RouterParams().ConsiderBannedTurns);
    // The blocks were reset first: the value set before the read is gone.
    EXPECT_EQ("5000", ValueOf(holder.Manager(), "LinkerParameter.MaximumDistance"));

    // What it writes reads back into another holder as the same text.
    EngineParameterHolder copy;
    EXPECT_EQ(0, copy.ReadParameters(AllText(holder)));
    EXPECT_EQ(AllText(holder), AllText(copy));
}

TEST(EngineParameterHolderTest, TextWithoutTheVersionIsRefused) {
    EngineParameterHolder holder;
    // The version is required even when the section itself is well formed: 17 is not taken and the
    // default 5000 stays.
    EXPECT_EQ(params::paramcode::WrongVersion,
              holder.ReadParameters("[RouterParameter]\nUTurnCost = 17\n"));
    EXPECT_EQ(5000, holder.RouterParams().UTurnCost);
}

TEST(EngineParameterHolderTest, WritesAllOrOneSection) {
    EngineParameterHolder holder;
    const std::string all = AllText(holder);
    EXPECT_EQ(0u, all.find("[Version]\nVersion = 2.0.0.0\n\n[RouterParameter]\n"));
    std::vector<std::string> sections;
    ASSERT_EQ(0, holder.Manager().ListSections(sections));
    EXPECT_EQ(13u, sections.size());
    // ListSections gives lower-case names, so this loop also relies on WriteSection ignoring case.
    for (const std::string& name : sections) {
        std::ostringstream one;
        ASSERT_EQ(0, holder.WriteSection(one, name)) << name;
        EXPECT_NE(std::string::npos, all.find(one.str())) << name;
        EXPECT_EQ(0u, one.str().find('[')) << name;
        EXPECT_EQ(std::string::npos, one.str().find("[Version]")) << name;
    }

    // Writing "all" writes the version block only, the two lines that open the file.
    std::ostringstream version;
    EXPECT_EQ(0, holder.WriteAll(version));
    EXPECT_EQ(version.str(), "[Version]\nVersion = 2.0.0.0\n\n");
    EXPECT_EQ(0u, all.find(version.str()));

    std::ostringstream unknown;
    EXPECT_EQ(params::paramcode::UnknownSection, holder.WriteSection(unknown, "NoSuchSection"));
    EXPECT_TRUE(unknown.str().empty());
}

TEST(EngineParameterHolderTest, CopiedRouterParametersLandInTheRouterSection) {
    EngineParameterHolder holder;
    RouterParameter source;
    source.UTurnCost = 0;
    source.ConsiderBannedTurns = false;
    RouterParameter& target = holder.CopyRouterParameters(source);
    // Comparing addresses shows that the result is the holder's own record, not a copy, so changes
    // made through it reach the section.
    EXPECT_EQ(&holder.RouterParams(), &target);
    EXPECT_EQ("0", ValueOf(holder.Manager(), "RouterParameter.UTurnCost"));
    std::ostringstream router;
    ASSERT_EQ(0, holder.WriteSection(router, "routerparameter"));
    EXPECT_NE(std::string::npos, router.str().find("\nUTurnCost = 0\n"));
}

} // namespace
} // namespace rtg
