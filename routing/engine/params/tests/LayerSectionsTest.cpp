/*
 * Checks how the toll, layer access, dynamic speed, toll scenario, road editor and feature layer
 * sections turn text into their records and back. A test feeds the manager a whole file or a
 * single qualified value, then looks at the typed record, the written text or both. The two ways
 * differ: a single value reaches its section without its partner keys, and in a file a refused
 * section can stop others from being read. A result of 0 therefore does not prove that a value was
 * taken.
 */
#include "kernel/network/SegmentAttributeCodes.h"
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/params/tests/ParamFileFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace rtg::params {
namespace {

using testing::ParamFiles;
using testing::ValueOf;

TEST(TollSectionTest, FreshTextsAndVehicleNames) {
    ParamManager manager;
    // Texts are compared exactly, so the written form counts: six decimals for the consumption,
    // and 0 for this flag where the dynamic section's flag gives "true".
    const struct {
        const char* key;
        const char* text;
    } fresh[] = {{"VehicleType", "CAR"},
                 {"EmissionClass", "EURO_5"},
                 {"EmissionTechnologie", "NONE"},
                 {"FuelType", "DIESEL"},
                 {"FuelConsumption", "4.500000"},
                 {"LogPath", "C:\\TollLog\\"},
                 {"CostFactorsFile", "ModifiedCostFactors.bin"},
                 {"ActivateLog", "0"}};
    for (const auto& c : fresh) {
        EXPECT_EQ(c.text, ValueOf(manager, std::string("TollParameter.") + c.key)) << c.key;
    }
    // Names read and names written differ: "truck", in lower case, is stored as 4, and 4 is
    // written as "LKW".
    ASSERT_EQ(0, manager.SetValue("TollParameter.VehicleType", "truck"));
    EXPECT_EQ(4, manager.Toll().Vehicle().m_VehicleType);
    EXPECT_EQ("LKW", ValueOf(manager, "TollParameter.VehicleType"));
    ASSERT_EQ(0, manager.SetValue("TollParameter.EmissionTechnologie", "scr"));
    EXPECT_EQ(1, manager.Toll().Vehicle().m_EmissionTechnology);
    // Type 3 is put straight into the record, past the text parsing, to show that it is written as
    // empty text. ValueOf also gives empty text for an unknown key, but the checks above prove
    // that this key is known.
    manager.Toll().Vehicle().m_VehicleType = 3;
    EXPECT_EQ("", ValueOf(manager, "TollParameter.VehicleType"));
}

TEST(TollSectionTest, LanguageGoesThroughTheLanguageCodes) {
    ParamManager manager;
    ASSERT_EQ(0, manager.SetValue("TollParameter.Language", "GER"));
    const uint16_t german = manager.Toll().Options().m_Language;
    // 57 is the code an unknown language ends up with, so a different code shows that "GER" was
    // really looked up.
    EXPECT_NE(57, german);
    EXPECT_EQ("GER", ValueOf(manager, "TollParameter.Language"));
    // An unknown language is not refused: the call answers 0 and 57 replaces the German code set
    // before.
    ASSERT_EQ(0, manager.SetValue("TollParameter.Language", "XYZ"));
    EXPECT_EQ(57, manager.Toll().Options().m_Language);
}

TEST(LayerAccessSectionTest, TextsAreReadAndWrittenEmpty) {
    ParamManager manager;
    ASSERT_EQ(0, manager.SetValue("LayerAccessParameter.RELayerName", "roadeditor layer"));
    EXPECT_EQ("roadeditor layer", manager.LayerAccess().Parameter().RELayerName);
    // The text starts as "x" so that the empty result must come from GetValue. The return code is
    // checked directly because ValueOf drops it, and an unknown key would give empty text too.
    std::string value = "x";
    EXPECT_EQ(0, manager.GetValue("LayerAccessParameter.RELayerName", value));
    EXPECT_EQ("", value);
}

TEST(DynamicSectionTest, FreshTexts) {
    ParamManager manager;
    // Speed lists are written without a closing comma, unlike the lists of the toll scenario and
    // feature layer sections.
    EXPECT_EQ("0,255", ValueOf(manager, "DynamicParameter.BaseSpeeds"));
    EXPECT_EQ("0,255", ValueOf(manager, "DynamicParameter.MappedSpeeds"));
    EXPECT_EQ("true", ValueOf(manager, "DynamicParameter.LimitDynamicSpeedToStaticSpeed"));
}

TEST(DynamicSectionTest, RefusedMappingSkipsTheLaterSections) {
    ParamFiles files;
    ParamManager manager;
    // Three base speeds against two mapped ones refuse the mapping, yet the read answers 0. The
    // feature layer and routing engine blocks are then skipped, while the router block, last in
    // the file, is read: sections are taken in the manager's order, not the file's.
    EXPECT_EQ(0, manager.ReadFile(files.Versioned("[DynamicParameter]\nBaseSpeeds = 0,50,255\n"
                                                  "MappedSpeeds = 0,60\n"
                                                  "[FeatureLayer]\nEnableTimeDependency = true\n"
                                                  "[RoutingEngine]\n"
                                                  "MandatoryTollMalusCountries = 40\n"
                                                  "[RouterParameter]\nUTurnCost = 9\n"),
                                  true));
    EXPECT_EQ("0,255", ValueOf(manager, "DynamicParameter.MappedSpeeds"));
    EXPECT_FALSE(manager.FeatureLayer().EnableTimeDependency);
    EXPECT_TRUE(manager.RoutingEngine().Maluses().empty());
    EXPECT_EQ(9, manager.Router().Parameter().UTurnCost);
}

TEST(DynamicSectionTest, VehicleTypeForm) {
    ParamFiles files;
    ParamManager manager;
    // With this vehicle type the mapping comes from DynStdSpeeds and TruckDynSpeeds and the flag
    // from TruckDynCutSpeeds, in place of the keys the section writes.
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[DynamicParameter]\nGLVehicleType = Truck\n"
                                                  "DynStdSpeeds = 0,255\n"
                                                  "TruckDynSpeeds = 0,200\n"
                                                  "TruckDynCutSpeeds = false\n"),
                                  true));
    const DynamicParameter& dynamic = manager.Dynamic().Parameter();
    // The lists are paired by position: 0,255 and 0,200 give the points 0 to 0 and 255 to 200.
    ASSERT_EQ(2u, dynamic.m_Points.size());
    EXPECT_EQ(0, dynamic.m_Points[0].mappedSpeed);
    EXPECT_EQ(255, dynamic.m_Points[1].baseSpeed);
    EXPECT_EQ(200, dynamic.m_Points[1].mappedSpeed);
    EXPECT_FALSE(dynamic.LimitDynamicSpeedToStaticSpeed);
}

TEST(DynamicSectionTest, SingleValues) {
    ParamManager manager;
    // One list without its partner does not match.
    EXPECT_EQ(0, manager.SetValue("DynamicParameter.BaseSpeeds", "0,100"));
    // The 0 from SetValue says that the key was known, not that the list was stored. The two
    // speeds arrive without any mapped speeds, so the old mapping stays.
    EXPECT_EQ("0,255", ValueOf(manager, "DynamicParameter.BaseSpeeds"));
    // Without "BaseSpeeds" and without a vehicle type only the flag is read.
    EXPECT_EQ(paramcode::UnknownKey,
              manager.SetValue("DynamicParameter.LimitDynamicSpeedToStaticSpeed", "false"));
}

// A speed list that is absent counts no speeds: the mapping is refused and kept, however
// many speeds its partner list holds, and the sections after it are not read.
TEST(DynamicSectionTest, AnAbsentSpeedListIsRefused) {
    // The first body gives neither list, so equal counts of zero are refused as well. The other
    // two give one speed with no partner list.
    const char* const bodies[] = {
        "[DynamicParameter]\nGLVehicleType = Truck\n",
        "[DynamicParameter]\nGLVehicleType = Truck\nDynStdSpeeds = 50\n",
        "[DynamicParameter]\nBaseSpeeds = 100\n",
    };
    for (const char* body : bodies) {
        // A new manager for each body keeps a mapping or flag from one case from hiding a failure
        // in the next.
        ParamFiles files;
        ParamManager manager;
        EXPECT_EQ(0,
                  manager.ReadFile(files.Versioned(std::string(body) +
                                                   "[FeatureLayer]\nEnableTimeDependency = true\n"),
                                   true));
        EXPECT_EQ("0,255", ValueOf(manager, "DynamicParameter.BaseSpeeds")) << body;
        EXPECT_EQ("0,255", ValueOf(manager, "DynamicParameter.MappedSpeeds")) << body;
        // The lookup table must survive along with the point lists: under the fresh mapping speed
        // 200 still gives 200.
        EXPECT_EQ(200, manager.Dynamic().Parameter().m_SpeedTable[200]) << body;
        EXPECT_FALSE(manager.FeatureLayer().EnableTimeDependency) << body;
    }
    ParamManager manager;
    EXPECT_EQ(0, manager.SetValue("DynamicParameter.BaseSpeeds", "100"));
    EXPECT_EQ("0,255", ValueOf(manager, "DynamicParameter.BaseSpeeds"));
}

TEST(TollScenarioSectionTest, CountriesThenIds) {
    ParamFiles files;
    ParamManager manager;
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[TollScenarioParameter]\n"
                                                  "ScenarioCountries = 40,41\n"
                                                  "ScenarioIDs = 7\n"),
                                  true));
    // Countries decide the number of entries and ids are matched by position. Country 40 gets 7;
    // country 41 has no id at its place and gets 1, which is then written out like a given one.
    const auto& entries = manager.TollScenario().Entries;
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(40, entries[0].country);
    EXPECT_EQ(7, entries[0].id);
    EXPECT_EQ(41, entries[1].country);
    EXPECT_EQ(1, entries[1].id);
    EXPECT_EQ("40,41,", ValueOf(manager, "TollScenarioParameter.ScenarioCountries"));
    EXPECT_EQ("7,1,", ValueOf(manager, "TollScenarioParameter.ScenarioIDs"));
}

TEST(RoadEditorSectionTest, AFileNamingOneAttributeEnablesItAlone) {
    ParamFiles files;
    ParamManager manager;
    // Segment code 2 is enabled beforehand and the file is read without a reset, so finding it
    // disabled shows that the section's import itself clears entries the file does not name.
    manager.RoadEditor().Table().segments[2].active = true;
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[RoadEditorProperties]\n"
                                                  "Segment.segmentLength.Enabled = true\n"),
                                  false));
    const AttributeValueTable& table = manager.RoadEditor().Table();
    // Code 1 is segmentLength. The ferry entry of the same code must stay off, since the two sides
    // are enabled separately.
    for (int32_t code = 0; code < 256; ++code) {
        EXPECT_EQ(code == 1, table.segments[code].active) << code;
        EXPECT_FALSE(table.ferries[code].active) << code;
    }
}

TEST(RoadEditorSectionTest, AFileWithoutTheSectionResetsTheTableAsAnEmptySectionDoes) {
    ParamFiles files;
    const auto readAfterSetting = [&](const std::string& text) {
        // The manager is held by pointer, so it can be handed out of the lambda without being
        // copied or moved.
        auto manager = std::make_unique<ParamManager>();
        AttributeValueTable& table = manager->RoadEditor().Table();
        for (int32_t code = 0; code < 255; ++code) {
            for (AttributeValueEntry* entry : {&table.segments[code], &table.ferries[code]}) {
                entry->active = true;
                // The four numbers differ from each other, so a field left as set or filled from a
                // neighbour can show up in the comparison.
                entry->malus1 = 7;
                entry->malus2 = 8;
                entry->limit1 = 9;
                entry->limit2 = 10;
            }
        }
        // No reset is asked for. Linker and lister values survive such a read when the file leaves
        // their sections out, but the road editor table does not.
        EXPECT_EQ(0, manager->ReadFile(files.Versioned(text), false));
        return manager;
    };
    const auto absent = readAfterSetting("[Router]\n");
    const auto empty = readAfterSetting("[RoadEditorProperties]\n");
    const AttributeValueTable& a = absent->RoadEditor().Table();
    const AttributeValueTable& e = empty->RoadEditor().Table();
    // Two tables that neither read had touched would also compare equal. Counting the entries that
    // ended up disabled, out of 510 (255 codes on two sides), rules that out.
    int32_t reset = 0;
    for (int32_t code = 0; code < 255; ++code) {
        for (const auto& [x, y] : {std::pair{&a.segments[code], &e.segments[code]},
                                   std::pair{&a.ferries[code], &e.ferries[code]}}) {
            EXPECT_EQ(x->active, y->active) << code;
            EXPECT_EQ(x->malus1, y->malus1) << code;
            EXPECT_EQ(x->malus2, y->malus2) << code;
            EXPECT_EQ(x->limit1, y->limit1) << code;
            EXPECT_EQ(x->limit2, y->limit2) << code;
            reset += x->active ? 0 : 1;
        }
    }
    EXPECT_GT(reset, 100); // the named codes were read, not left as set
}

TEST(RoadEditorSectionTest, MalusesAndLevels) {
    ParamFiles files;
    ParamManager manager;
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[RoadEditorProperties]\n"
                                                  "Segment.Trailer.Enabled = true\n"
                                                  "Segment.Trailer.MalusDir1 = 3000\n"
                                                  "Segment.Trailer.MalusDir2 = -1\n"
                                                  "Segment.OptMalus1.MalusDir2 = 40\n"
                                                  "Segment.OptMalus2.MalusDir1 = 40000\n"
                                                  "Segment.OptMalus2.MalusDir2 = -40000\n"
                                                  "Segment.MaxHeight.MaxLevelDir1 = 400\n"
                                                  "Teleporter.MaxWidth.MaxLevelDir1 = 250\n"
                                                  "Teleporter.MaxWidth.MaxLevelDir2 = 300\n"),
                                  true));
    const AttributeValueTable& table = manager.RoadEditor().Table();
    std::vector<std::string> keys;
    ASSERT_EQ(0, manager.ListKeys("RoadEditorProperties", keys));
    // Segments and ferries have separate names for a code, so the side must be given; keys
    // starting with "Teleporter." fill the ferry side. The result indexes the table directly, so a
    // name passed here must exist: -1 is not a valid index.
    const auto codeOf = [&](const std::string& name, bool ferry) {
        for (int32_t code = 0; code < 255; ++code) {
            const AttributeCodeName& names = AttributeCodeNames::Get(code);
            if (std::string((ferry ? names.ferry : names.segment).CStr()) == name) {
                return code;
            }
        }
        return -1;
    };
    const int32_t trailer = codeOf("Trailer", false);
    EXPECT_TRUE(table.segments[trailer].active);
    // 3000 is cut to the top of the scale, 2501. The -1 given for direction 2 also ends as 2501
    // and is not stored as -1.
    EXPECT_EQ(2501, table.segments[trailer].malus1);
    EXPECT_EQ(2501, table.segments[trailer].malus2);
    // A missing direction-1 malus reads 0.
    EXPECT_EQ(0, table.segments[codeOf("OptMalus1", false)].malus1);
    EXPECT_EQ(40, table.segments[codeOf("OptMalus1", false)].malus2);
    // Maluses past 16 bits stay at the end of the scale they point to.
    EXPECT_EQ(2501, table.segments[codeOf("OptMalus2", false)].malus1);
    // The limit has to be applied before narrowing to 16 bits: -40000 would otherwise wrap to
    // 25536 and end at 2501, and 40000 would wrap to -25536 and end at -99.
    EXPECT_EQ(-99, table.segments[codeOf("OptMalus2", false)].malus2);
    // A missing direction-2 level takes direction 1.
    EXPECT_EQ(400, table.segments[codeOf("MaxHeight", false)].limit2);
    // With both directions given, direction 2 keeps its own 300 and does not take the 250 of
    // direction 1.
    EXPECT_EQ(300, table.ferries[codeOf("MaxWidth", true)].limit2);
    EXPECT_EQ("300", ValueOf(manager, "RoadEditorProperties.Teleporter.MaxWidth.MaxLevelDir2"));
}

TEST(RoadEditorSectionTest, SettingOneKeyLeavesTheOthersDisabled) {
    ParamManager manager;
    ASSERT_EQ(0, manager.SetValue("RoadEditorProperties.Segment.segmentLength.Enabled", "true"));
    // A single value runs through the same import as a file that names one attribute, so enabling
    // IsRamp switches segmentLength, code 1, off again. Several attributes can be enabled together
    // only by naming them in one read.
    ASSERT_EQ(0, manager.SetValue("RoadEditorProperties.Segment.IsRamp.Enabled", "true"));
    EXPECT_FALSE(manager.RoadEditor().Table().segments[1].active);
    EXPECT_EQ("false", ValueOf(manager, "RoadEditorProperties.Segment.segmentLength.Enabled"));
    EXPECT_EQ("true", ValueOf(manager, "RoadEditorProperties.Segment.IsRamp.Enabled"));
    EXPECT_EQ(paramcode::UnknownKey,
              manager.SetValue("RoadEditorProperties.Segment.NoSuch.Enabled", "true"));
}

TEST(FeatureLayerSectionTest, ListsStopAtTheFirstEmptyField) {
    ParamManager manager;
    // The empty second field ends the list, so 43 is dropped without an error.
    ASSERT_EQ(0, manager.SetValue("FeatureLayer.CountriesToDisable", "49,,43"));
    EXPECT_EQ((std::vector<uint16_t>{49}), manager.FeatureLayer().CountriesToDisable);
    ASSERT_EQ(0, manager.SetValue("FeatureLayer.ThemesToEnable", "a,b"));
    // The closing comma does no harm on reading back: the empty field after it is where the list
    // stops.
    EXPECT_EQ("a,b,", ValueOf(manager, "FeatureLayer.ThemesToEnable"));
    // Setting the themes left the countries of the same section alone, unlike the road editor
    // section, where setting one key clears the others.
    EXPECT_EQ("49,", ValueOf(manager, "FeatureLayer.CountriesToDisable"));
}

} // namespace
} // namespace rtg::params
