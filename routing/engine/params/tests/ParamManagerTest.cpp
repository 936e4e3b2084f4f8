/*
 * Checks the manager that holds the thirteen parameter sections: reading files, writing text,
 * getting and setting one value by its "Section.Key" name, and listing names. A file must carry
 * the right version before anything is imported, and the second argument of ReadFile decides
 * whether sections it leaves out return to their defaults. Legacy keys are accepted on input but
 * are neither written nor listed. Names are matched without regard to case.
 */
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/params/tests/ParamFileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace rtg::params {
namespace {

using testing::ParamFiles;
using testing::ValueOf;
using testing::WrittenText;

// The text of a manager that has read a file: every import of the linker section raises a
// minimum network class of 0 to 1 while highways stay forbidden, so a read never gives the
// constructed class 0 back.
std::string ReadBackText() {
    ParamManager expected;
    // The class is set directly instead of by a read, so the expected text does not depend on the
    // reading under test.
    expected.Linker().Parameter().SetMinimumNetworkClass(1);
    return WrittenText(expected);
}

TEST(ParamManagerTest, FreshManagerRoundTripsAndWritesNoLegacyKey) {
    ParamManager fresh;
    const std::string text = WrittenText(fresh);
    EXPECT_EQ(0u, text.find("[Version]\nVersion = 2.0.0.0\n\n[RouterParameter]\n"));
    // The line feed put before each name ties the match to the start of a line, and any key
    // beginning with the name counts. "Dynamic " ends in a space so that longer keys starting with
    // the same word do not match.
    for (const char* legacy : {"OptFactor", "VMax", "MaxLinkDist", "CategoryScope", "Dynamic ",
                               "UseBannedTurns", "HighwaySelState", "TollRoadMalus"}) {
        EXPECT_EQ(std::string::npos, text.find(std::string("\n") + legacy)) << legacy;
    }

    // A changed manager read back over its changes with reset gives the fresh text again.
    ParamFiles files;
    const WideString path = files.Write("fresh.ini", text);
    ParamManager changed;
    ASSERT_EQ(0, changed.SetValue("RouterParameter.UTurnCost", "7"));
    // Horizons that are read are appended, so only the reset can remove 10 and 20 here.
    ASSERT_EQ(0, changed.SetValue("IsochroneParameter.Horizons", "10,20"));
    ASSERT_EQ(0, changed.ReadFile(path, true));
    EXPECT_EQ(ReadBackText(), WrittenText(changed));
}

// A parameter file of 10,000 lines, half of them unknown keys in one section and half in
// sections of their own, is read in time linear in its lines: well inside a second even under
// the sanitizers (it took about 25 s when each line searched the lines before it).
TEST(ParamManagerTest, ALongFileReadsInLinearTime) {
    std::string text;
    // These lines fall into the router section, whose header is put in front when the file is
    // written. The 2500 sections below have two lines each, which makes the other 5000.
    for (int i = 0; i < 5000; ++i) {
        text += "Unknown" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    for (int i = 0; i < 2500; ++i) {
        text += "[Extra" + std::to_string(i) + "]\nKey = 1\n";
    }
    // A known key at the very end proves that the read got past the unknown lines instead of
    // giving up early.
    text += "[LinkerParameter]\nMaximumDistance = 900\n";
    ParamFiles files;
    const WideString path = files.Versioned("[RouterParameter]\n" + text);
    ParamManager manager;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(0, manager.ReadFile(path, true));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ("900", ValueOf(manager, "LinkerParameter.MaximumDistance"));
}

TEST(ParamManagerTest, VersionOnlyFileGivesTheDefaults) {
    ParamFiles files;
    ParamManager manager;
    ASSERT_EQ(0, manager.SetValue("LinkerParameter.MaximumDistance", "900"));
    // No section is named, yet the result is the read-back text, not the fresh one: the linker's
    // post-processing runs even when the file has no linker section.
    EXPECT_EQ(0, manager.ReadFile(files.Versioned(""), true));
    EXPECT_EQ(ReadBackText(), WrittenText(manager));
}

TEST(ParamManagerTest, MissingOrOtherVersionImportsNothing) {
    ParamFiles files;
    // The first head has no version at all; the second differs only in the last number, which is
    // enough to be refused.
    for (const std::string& head : {std::string(), std::string("[Version]\nVersion = 2.0.0.1\n")}) {
        ParamManager manager;
        const WideString path =
            files.Write("v.ini", head + "[LinkerParameter]\nMaximumDistance = 900\n");
        EXPECT_EQ(paramcode::WrongVersion, manager.ReadFile(path, true));
        EXPECT_EQ("5000", ValueOf(manager, "LinkerParameter.MaximumDistance"));
    }
}

TEST(ParamManagerTest, PathFailures) {
    ParamManager manager;
    // An empty path has a code of its own, apart from a path whose file cannot be loaded.
    EXPECT_EQ(paramcode::EmptyPath, manager.ReadFile(WideString(), true));
    ParamFiles files;
    EXPECT_EQ(
        paramcode::FileNotLoaded,
        manager.ReadFile(WideString::FromUtf8(files.Folder().File("absent.ini").c_str()), true));
}

TEST(ParamManagerTest, EmptyAndDefaultMarkerValuesKeepTheItem) {
    ParamFiles files;
    ParamManager manager;
    // Neither form is taken as a value: an empty distance does not become 0. After the reset the
    // items kept are the defaults, 5000 and 100.
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[LinkerParameter]\nMaximumDistance =\n"
                                                  "MaximumDistanceToCombinedTransport = "
                                                  "<_default_>\n"),
                                  true));
    EXPECT_EQ("5000", ValueOf(manager, "LinkerParameter.MaximumDistance"));
    EXPECT_EQ("100", ValueOf(manager, "LinkerParameter.MaximumDistanceToCombinedTransport"));
}

TEST(ParamManagerTest, LowerCaseHeaderAndLegacyKeyAreRead) {
    ParamFiles files;
    ParamManager manager;
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[linkerparameter]\nmaxlinkdist = 777\n"), true));
    EXPECT_EQ("777", ValueOf(manager, "LinkerParameter.MaximumDistance"));
}

TEST(ParamManagerTest, LaterItemWinsOverCurrentKeyAndAlias) {
    ParamFiles files;
    // The alias comes after its current key in item order, whatever the file order.
    for (const char* body : {"[RouterParameter]\nDistanceTimeWeighting = 70\nOptFactor = 50\n",
                             "[RouterParameter]\nOptFactor = 50\nDistanceTimeWeighting = 70\n"}) {
        ParamManager manager;
        ASSERT_EQ(0, manager.ReadFile(files.Versioned(body), true));
        // Both keys fill the same field. The item list takes 70 first and then the alias's 50, so
        // 50 remains for either body.
        EXPECT_EQ(50, manager.Router().Parameter().DistanceTimeWeighting) << body;
    }
}

TEST(ParamManagerTest, AReadWithoutResetKeepsTheSectionsTheFileLeavesOut) {
    ParamFiles files;
    ParamManager manager;
    ASSERT_EQ(0, manager.SetValue("LinkerParameter.MaximumDistance", "900"));
    ASSERT_EQ(0, manager.SetValue("RouterParameter.UTurnCost", "12"));
    ASSERT_EQ(0, manager.SetValue("ListerParameter.Waypoints", "true"));
    // False means no reset: just the router section, which the file names, changes from 12 to 34.
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[RouterParameter]\nUTurnCost = 34\n"), false));
    EXPECT_EQ("34", ValueOf(manager, "RouterParameter.UTurnCost"));
    EXPECT_EQ("900", ValueOf(manager, "LinkerParameter.MaximumDistance"));
    EXPECT_EQ("true", ValueOf(manager, "ListerParameter.Waypoints"));
}

TEST(ParamManagerTest, SingleValues) {
    ParamManager manager;
    std::string value;
    EXPECT_EQ(0, manager.GetValue("RouterParameter.RoutingMode", value));
    EXPECT_EQ("KBISTAR", value);
    // A legacy alias can be set but not read. The failed call also empties the text, which still
    // held "KBISTAR".
    EXPECT_EQ(paramcode::UnknownKey, manager.GetValue("RouterParameter.OptFactor", value));
    EXPECT_EQ("", value);
    EXPECT_EQ(0, manager.SetValue("routerparameter.optfactor", "50"));
    EXPECT_EQ(50, manager.Router().Parameter().DistanceTimeWeighting);
    EXPECT_EQ(paramcode::UnknownKey, manager.SetValue("RouterParameter", "5"));
    EXPECT_EQ(paramcode::UnknownKey, manager.GetValue("RouterParameter", value));
    // An unknown section answers UnknownKey here, as a name without a dot does; ListKeys and
    // WriteSections answer UnknownSection instead.
    EXPECT_EQ(paramcode::UnknownKey, manager.SetValue("NoSection.Key", "5"));
    EXPECT_EQ(paramcode::UnknownKey, manager.SetValue("RouterParameter.NoKey", "5"));
}

TEST(ParamManagerTest, SectionAndKeyLists) {
    ParamManager manager;
    std::vector<std::string> names;
    ASSERT_EQ(0, manager.ListSections(names));
    ASSERT_EQ(13u, names.size());
    // Section names are listed in lower case and sorted, and digits sort before letters.
    EXPECT_EQ("1tonroutingparameter", names.front());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    std::vector<std::string> keys;
    // An empty section name lists the keys of all sections, spelled as they are written, not in
    // lower case.
    ASSERT_EQ(0, manager.ListKeys("", keys));
    EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), "RouterParameter.RoutingMode"));
    EXPECT_EQ(keys.end(), std::find(keys.begin(), keys.end(), "RouterParameter.OptFactor"));
    EXPECT_EQ("1ToNRoutingParameter.NCFilter0", keys.front());
    // The list still holds the keys of the call before, so the empty result shows that a failure
    // clears it.
    EXPECT_EQ(paramcode::UnknownSection, manager.ListKeys("nosuchsection", keys));
    EXPECT_TRUE(keys.empty());
    ASSERT_EQ(0, manager.ListKeys("ROUTINGENGINE", keys));
    EXPECT_EQ((std::vector<std::string>{"RoutingEngine.MandatoryTollMalusCountries",
                                        "RoutingEngine.MandatoryTollMalusValues"}),
              keys);
}

TEST(ParamManagerTest, OneSectionIsWrittenWithoutVersion) {
    ParamManager manager;
    std::ostringstream out;
    // Empty lists still get their key lines, with nothing after the equals sign. Reading such a
    // line leaves the item as it is.
    ASSERT_EQ(0, manager.WriteSections(out, "routingengine"));
    EXPECT_EQ("[RoutingEngine]\nMandatoryTollMalusCountries = \nMandatoryTollMalusValues = \n",
              out.str());
    EXPECT_EQ(paramcode::UnknownSection, manager.WriteSections(out, "nosuch"));
}

} // namespace
} // namespace rtg::params
