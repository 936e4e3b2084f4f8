// Layer sets of a folder matched to the attached map's countries: the sections of
// "mapLayer.ini", the search of the folder tree for sets named after one country and detail
// level, and a second map in the same process.

#include "roadeditor/netstate/tests/NetStateFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace netstatetest; // NOLINT(google-build-using-namespace)

// Builds small maps from text sketches, writes layer sets and configuration files into a scratch
// folder, and checks which sets a net state picks up from it. The fixture attaches its net state
// to a two-country map, with a reader that supplies the detail levels. Tests then write their
// files and call Match, which turns the returned array into rows of set name and folder. Files
// must be in place before Match runs, and a map.ini before the attach. When nothing new fits, the
// call fails and no rows come back.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Germany (49) at detail level A and a country coded 1049, which layer sets name by code 50
// (Gibraltar), at level B.
const char* const kTwoCountries = R"(map:
  a-------b
  e---f
ways:
  ab "Lange Straße" class=local
  ef "Kurzweg" class=local
countries:
  49 "Deutschland" deu columns=0-20
  1049 "Gibraltar" gib columns=21-40
)";

class NetStateMatchingTest : public NetStateFixture {
protected:
    // Set in the constructor so that the sketch text is in place before SetUp calls Start.
    NetStateMatchingTest() { m_sketchText = kTwoCountries; }
    void SetUp() override {
        NetStateFixture::SetUp();
        UseLevels(m_state.Get());
        ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
        // The trailing slash is needed, since tests append folder and file names directly.
        m_root = m_mapFolder.Path() + "/sets/";
    }
    // The reader receives a country's index in the map, not its code, so it looks the code up
    // first: 49 gives A and any other code gives B. It is static so that a test can also install
    // it in a second net state.
    static void UseLevels(CoNetState* state) {
        state->SetDetailLevelReaderForTesting([](const RtgMapData& map, uint16_t index) {
            return map.GetCountryCode(index) == 49 ? 'A' : 'B';
        });
    }
    void WriteMapList(const std::string& text) const {
        // An ofstream does not create folders. The temporary stream on the next line closes at the
        // end of its statement, so the file is complete before a match reads it.
        std::filesystem::create_directories(m_root);
        std::ofstream(m_root + "mapLayer.ini") << text;
    }
    // The rows added (name, folder) and the result.
    HRESULT Match(CoNetState* state, std::vector<std::pair<std::string, std::string>>& rows) {
        BSTR path = Bstr(m_root);
        VARIANT list;
        VariantInit(&list);
        const HRESULT hr = state->AddAdditionalMatchingAttributeSets(path, VARIANT_FALSE, &list);
        SysFreeString(path);
        // Cleared before the list is looked at, so after a refusal the caller sees no rows left
        // from an earlier call.
        rows.clear();
        if (list.vt == (VT_ARRAY | VT_VARIANT)) {
            // The array has two dimensions: the first is the field (0 name, 1 folder), the second
            // the row. The bound is inclusive, so two rows give 1; the starting -1 skips the loop
            // if the bound cannot be read.
            LONG last = -1;
            SafeArrayGetUBound(list.parray, 2, &last);
            for (LONG row = 0; row <= last; ++row) {
                std::pair<std::string, std::string> texts;
                for (LONG field : {0, 1}) {
                    LONG index[2] = {field, row};
                    VARIANT value;
                    VariantInit(&value);
                    SafeArrayGetElement(list.parray, index, &value);
                    (field == 0 ? texts.first : texts.second) = platform::base::Utf16ToUtf8(
                        std::u16string(value.bstrVal, SysStringLen(value.bstrVal)));
                    // SafeArrayGetElement hands out a copy of the element, so each string must be
                    // freed here as well as the array below.
                    VariantClear(&value);
                }
                rows.push_back(texts);
            }
        }
        VariantClear(&list);
        return hr;
    }

    std::string m_root;
};

TEST_F(NetStateMatchingTest, TheFirstFittingSectionOfTheMapListGivesItsFolder) {
    // Map1 names a country this map lacks, and Map2 wants Germany at B where the reader says A.
    // Map3 fits both countries, its lower-case "deu" included. Map4 names no country and would fit
    // too, but comes later.
    WriteMapList("[Map1]\nLayerPath=france\nCountrySC1=FRA\nDetailLevel1=A\n"
                 "[Map2]\nLayerPath=coarse\nCountrySC1=DEU\nDetailLevel1=B\n"
                 "[Map3]\nLayerPath=fit\nCountrySC1=deu\nDetailLevel1=A\n"
                 "CountrySC2=GIB\nDetailLevel2=B\n"
                 "[Map4]\nLayerPath=later\n");
    WriteSetLayer(m_root + "fit", "two.bin", "Zweig");
    WriteSetLayer(m_root + "fit", "one.bin", "Baustellen");
    WriteSetLayer(m_root + "later", "l.bin", "Later");
    WriteSetLayer(m_root + "coarse", "c.bin", "Coarse");

    std::vector<std::pair<std::string, std::string>> rows;
    ASSERT_EQ(Match(m_state.Get(), rows), S_OK) << Description();
    const std::string fit = m_root + "fit/";
    // Zweig was written first, yet Baustellen leads: the rows do not follow the order of writing.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Baustellen", fit},
                                                                      {"Zweig", fit}}));
    EXPECT_EQ(Names(*m_state), (std::vector<std::string>{"Baustellen", "Zweig"}));

    // Everything found is present already: refused, with no rows.
    EXPECT_EQ(Match(m_state.Get(), rows), E_INVALIDARG);
    EXPECT_TRUE(rows.empty());
}

TEST_F(NetStateMatchingTest, ASectionWithoutCountriesFitsAnyMap) {
    // With no CountrySC entry there is no condition to fail, so the section's folder is taken.
    WriteMapList("[Map1]\nLayerPath=all\n");
    WriteSetLayer(m_root + "all", "a.bin", "Everywhere");
    std::vector<std::pair<std::string, std::string>> rows;
    ASSERT_EQ(Match(m_state.Get(), rows), S_OK) << Description();
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].first, "Everywhere");
}

TEST_F(NetStateMatchingTest, TheTreeSearchTakesOneCountryNamesOutsideExcludedFolders) {
    // The only section does not fit: its folder is left out of the tree search.
    WriteMapList("[Map1]\nLayerPath=excluded\nCountrySC1=DEU\nDetailLevel1=C\n");
    // GIB_B would suit country 1049 at level B, so its absence from the rows shows that the folder
    // was skipped.
    WriteSetLayer(m_root + "excluded", "g.bin", "GIB_B");
    // Just DEU_A has the form of a three-letter country, an underscore and one level, with
    // Germany's level A. DEU_B has the form but the wrong level; the others have a level too long,
    // a short country, a suffix or no level.
    for (const char* name : {"DEU_AB", "DE_A", "DEU_A_1", "DEU", "DEU_B", "DEU_A"}) {
        WriteSetLayer(m_root + "tree/deep", std::string(name) + ".bin", name);
    }
    std::vector<std::pair<std::string, std::string>> rows;
    ASSERT_EQ(Match(m_state.Get(), rows), S_OK) << Description();
    EXPECT_EQ(rows,
              (std::vector<std::pair<std::string, std::string>>{{"DEU_A", m_root + "tree/deep/"}}));
}

TEST_F(NetStateMatchingTest, ASecondMapMatchesAgainstItsOwnCountries) {
    // No mapLayer.ini is written here, so the set is found by the tree search.
    WriteSetLayer(m_root + "tree", "d.bin", "DEU_A");
    std::vector<std::pair<std::string, std::string>> rows;
    ASSERT_EQ(Match(m_state.Get(), rows), S_OK) << Description();

    // A map of Germany coded 276 only, in another net state of the same process.
    ScratchFolder other{"renetstate-second"};
    mapfixture::BuildMap(mapfixture::ParseSketch(kSketch), other.Path() + "/",
                         *m_manager->GetFileCache(), kOptions);
    ComPtr<FakeMapModel> model = MakeComObject<FakeMapModel>();
    model->path = other.Path() + "/";
    model->presenter->manager = m_manager.get();
    ComPtr<CoNetState> second = NewNetState();
    second->SetRouteListerLink(&m_link);
    ASSERT_EQ(second->put_MapModel(model->GetUnknown()), S_OK);
    // The reader gives A for code 49 alone, so a Germany coded 276 gets B and DEU_A no longer
    // fits. A match here would mean that the first map's countries had been carried over.
    UseLevels(second.Get());
    ASSERT_EQ(Attach(second.Get(), m_dbPath), S_OK) << Description();
    EXPECT_EQ(Match(second.Get(), rows), E_INVALIDARG);
    EXPECT_TRUE(rows.empty());
    second.Reset();
}

// The detail levels as a host gives them, without a reader: the map folder's "map.ini",
// section "DetailLevels", by alpha-3 code or decimal code. Each case attaches a net state of
// its own after writing the file.
TEST_F(NetStateMatchingTest, TheMapFoldersConfigurationGivesTheDetailLevels) {
    struct Case {
        const char* name;
        const char* mapIni; // "" for none
        const char* mapList;
        const char* setFolder;
        const char* setName;
        // Empty means that the match must fail; otherwise these are the set names in row order.
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"a section with DetailLevel1",
         "[DetailLevels]\nDEU=A\nGIB=B\n",
         "[Map1]\nLayerPath=fit\nCountrySC1=DEU\nDetailLevel1=A\nCountrySC2=GIB\n"
         "DetailLevel2=B\n",
         "fit",
         "Baustellen",
         {"Baustellen"}},
        {"a DEU_A folder", "[DetailLevels]\nDEU=A\n", "", "tree/deep", "DEU_A", {"DEU_A"}},
        {"a section with another level",
         "[DetailLevels]\nDEU=A\n",
         "[Map1]\nLayerPath=coarse\nCountrySC1=DEU\nDetailLevel1=B\n",
         "coarse",
         "Coarse",
         {}},
        {"the decimal code",
         "[DetailLevels]\n49=A\n",
         "[Map1]\nLayerPath=fit\nCountrySC1=DEU\nDetailLevel1=A\n",
         "fit",
         "Baustellen",
         {"Baustellen"}},
        {"no configuration",
         "",
         "[Map1]\nLayerPath=fit\nCountrySC1=DEU\nDetailLevel1=A\n",
         "fit",
         "Baustellen",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        const std::string mapIni = m_mapFolder.Path() + "/map.ini";
        // The file lies in the map folder above the sets, so clearing m_root does not remove it,
        // and a leftover would give the next case its levels.
        std::filesystem::remove(mapIni);
        if (*c.mapIni != '\0') {
            std::ofstream(mapIni) << c.mapIni;
        }
        if (*c.mapList != '\0') {
            WriteMapList(c.mapList);
        }
        WriteSetLayer(m_root + c.setFolder, "set.bin", c.setName);
        // The fixture's net state has a reader and was attached before this file existed, so each
        // case needs a new one, without UseLevels.
        ComPtr<CoNetState> state = NewNetState();
        Wire(state.Get());
        ASSERT_EQ(Attach(state.Get(), m_dbPath), S_OK) << Description();
        std::vector<std::pair<std::string, std::string>> rows;
        const HRESULT hr = Match(state.Get(), rows);
        std::vector<std::string> names;
        for (const auto& row : rows) {
            names.push_back(row.first);
        }
        EXPECT_EQ(names, c.found);
        // Ties the result to the rows: success exactly when a set is expected. With no map.ini,
        // for example, Germany has no level A to meet DetailLevel1=A, so the call must fail.
        EXPECT_EQ(SUCCEEDED(hr), !c.found.empty()) << Description();
        state.Reset();
        // The link outlives this case's net state, so it is pointed back at the fixture's once
        // that one has been released.
        m_link.netState = m_state.Get();
    }
}

TEST_F(NetStateMatchingTest, BeforeAnAttachNothingIsMatched) {
    ComPtr<CoNetState> fresh = NewNetState();
    std::vector<std::pair<std::string, std::string>> rows;
    // E_FAIL sets this apart from an attached net state that finds nothing, which answers
    // E_INVALIDARG.
    EXPECT_EQ(Match(fresh.Get(), rows), E_FAIL);
    EXPECT_EQ(Description(), "Unknown error");
}

} // namespace
