// The map model's "map.ini" values, names and enumeration of layer models.

#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "kernel/map/tests/MapTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/MapRootWriter.h"

#include <gtest/gtest.h>

namespace {

using maptest::MapIni;
using maptest::Take;
using maptest::Text;

// Extent values of a field that could not be read: left and bottom stay at kMax, right and top at
// kMin. The rectangle is then inverted, left greater than right, so it cannot be mistaken for a
// real extent.
constexpr LONG kMax = 2147483647;
// Spelled as a subtraction because the minus sign is not part of a literal, and 2147483648 alone
// does not fit a 32-bit int.
constexpr LONG kMin = -2147483647 - 1;

// Each test starts with its own scratch folder, a writer that puts maps below it and a model that
// has neither a path nor a presenter. Members are destroyed in reverse order, so the model goes
// before the folder it read from.
class MapModelTest : public ::testing::Test {
protected:
    ScratchFolder m_folder{"mapmodel"};
    // Must stay below m_folder: members are initialised in declaration order, and this one asks
    // the folder for its path.
    maptest::MapRootWriter m_root{m_folder.Path()};
    ComPtr<maps::CExtMapModel> m_model = MakeComObject<maps::CExtMapModel>();
};

TEST_F(MapModelTest, VisibleNameFollowsThePresenterLanguage) {
    MapIni ini;
    ini.visibleName = "Germany";
    // The key is primary language, dot, sublanguage. A language id holds the sublanguage from bit
    // 10 upwards, so 7.1 is 1 * 1024 + 7 = 1031, the id the loop below asks for.
    ini.moreVisibleNames = {"7.1|Deutschland"};
    ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("Germany.geo", ini))), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(m_model->get_VisibleName(&text), S_OK);
    EXPECT_EQ(Take(text), "Germany"); // no presenter: the name
    auto presenter = MakeComObject<maps::CMapPresenter>();
    m_model->put_MapPresenter(presenter.Get());
    // 1031 has an entry of its own. 1033 (primary 9, sublanguage 1) has none and falls back to the
    // plain visible name.
    for (const auto& [language, expected] :
         {std::pair<LONG, std::string>{1031, "Deutschland"}, {1033, "Germany"}}) {
        presenter->put_GuiLanguageID(language);
        EXPECT_EQ(m_model->get_VisibleName(&text), S_OK);
        EXPECT_EQ(Take(text), expected) << language;
    }
    // A second path on the same model replaces the texts read for the first. With no visible name
    // given, the folder's name without its extension answers, so neither Germany nor Deutschland
    // may show up here.
    ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("Bavaria.geo", MapIni{}))), S_OK);
    EXPECT_EQ(m_model->get_VisibleName(&text), S_OK);
    EXPECT_EQ(Take(text), "Bavaria");
    // The presenter is a local that goes out of scope before the fixture's model does, so the link
    // is cut first.
    m_model->put_MapPresenter(nullptr);
}

// put_VisibleName sets the text of the presenter's interface language only, in memory; an
// empty text removes that language's entry.
TEST_F(MapModelTest, PutVisibleNameSetsTheInterfaceLanguageOnly) {
    MapIni ini;
    ini.visibleName = "Germany";
    ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("de.geo", ini))), S_OK);
    // Without a presenter there is no interface language to file the text under, so the call is
    // refused and not applied to the plain name.
    EXPECT_EQ(m_model->put_VisibleName(Text("Allemagne")), E_ABORT); // no presenter
    auto presenter = MakeComObject<maps::CMapPresenter>();
    m_model->put_MapPresenter(presenter.Get());
    // The ini has no entry for this language, so the put below has to add one and cannot just
    // overwrite.
    presenter->put_GuiLanguageID(0x040C);
    EXPECT_EQ(m_model->put_VisibleName(Text("Allemagne")), S_OK);
    BSTR text = nullptr;
    // Reading back under 0x0409 shows that the new text did not replace the name the other
    // languages fall back to.
    for (const auto& [language, expected] :
         {std::pair<LONG, std::string>{0x040C, "Allemagne"}, {0x0409, "Germany"}}) {
        presenter->put_GuiLanguageID(language);
        EXPECT_EQ(m_model->get_VisibleName(&text), S_OK);
        EXPECT_EQ(Take(text), expected) << language;
    }
    presenter->put_GuiLanguageID(0x040C);
    // Had the empty text been stored as an entry, the next read would answer an empty string and
    // not Germany.
    EXPECT_EQ(m_model->put_VisibleName(Text("")), S_OK);
    EXPECT_EQ(m_model->get_VisibleName(&text), S_OK);
    EXPECT_EQ(Take(text), "Germany"); // the first entry again
    m_model->put_MapPresenter(nullptr);
}

TEST_F(MapModelTest, ReadsIdentifierVersionAndReleaseDate) {
    MapIni ini;
    ini.id = 42;
    ini.versionMajor = 3;
    ini.versionMinor = 1;
    ini.releaseDay = 17;
    ini.releaseMonth = 12;
    ini.releaseYear = 2026;
    ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("a.geo", ini))), S_OK);
    // None of the expected values is 0, so an out parameter that is left unwritten shows up in the
    // comparison.
    LONG id = 0;
    LONG major = 0;
    LONG minor = 0;
    LONG day = 0;
    LONG month = 0;
    LONG year = 0;
    EXPECT_EQ(m_model->get_ID(&id), S_OK);
    EXPECT_EQ(m_model->get_Version(&major, &minor), S_OK);
    EXPECT_EQ(m_model->get_ReleaseDate(&day, &month, &year), S_OK);
    // One comparison over six different numbers also catches swapped parameters, such as day 17
    // and month 12 exchanged.
    EXPECT_EQ(std::vector<LONG>({id, major, minor, day, month, year}),
              std::vector<LONG>({42, 3, 1, 17, 12, 2026}));
}

// The text lists left, top, right, bottom. Each field is parsed on its own: one that fails keeps
// its sentinel and turns the result into S_FALSE, while the others are still delivered.
TEST_F(MapModelTest, TotalRectIsReadFieldByFieldAndClampedToTheWorld) {
    struct Case {
        const char* text;
        RECT expected;
        HRESULT result;
    };
    // Row by row: 30000000 is cut to 20015087 and still counts as read; two missing fields leave
    // right at kMin and bottom at kMax, which the clamping must not touch; "abc" spoils left
    // alone; blanks around a number and a plus sign are accepted.
    const Case cases[] = {
        {"-30000000,30000000,30000000,-30000000", {-20015087, 20015087, 20015087, -20015087}, S_OK},
        {"100,200", {100, 200, kMin, kMax}, S_FALSE},
        {"abc,500,300, -5", {kMax, 500, 300, -5}, S_FALSE},
        {"10, +20 ,30,5", {10, 20, 30, 5}, S_OK},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MapIni ini;
        ini.totalRect = c.text;
        // The counter gives each case its own folder, m0 to m3, so each put_Path really changes
        // the path and no ini of an earlier case is read again.
        ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("m" + std::to_string(n++), ini))), S_OK);
        RECT rect{};
        EXPECT_EQ(m_model->get_TotalRect(&rect), c.result);
        EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
                  std::vector<LONG>(
                      {c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
    }
}

TEST_F(MapModelTest, AnotherMapWithoutTotalRectDoesNotInheritThePreviousExtent) {
    MapIni first;
    first.totalRect = "0,100,100,0";
    ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("first.geo", first))), S_OK);
    // The first map left 0 and 100 in left and top. If put_Path did not reset the extent before
    // reading, these would survive, because this ini has no value to overwrite them.
    ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("second.geo", MapIni{}))), S_OK);
    RECT rect{};
    EXPECT_EQ(m_model->get_TotalRect(&rect), S_FALSE);
    EXPECT_EQ(rect.left, kMax);
    EXPECT_EQ(rect.top, kMin);
}

// Two states that callers can tell apart: before a path the numbers are -1 with S_FALSE, while a
// map folder without an ini gives id 0 with S_OK. The extent is S_FALSE in both, since 0,0,0,0
// would look like a real rectangle.
TEST_F(MapModelTest, AnswersSentinelsBeforeAPathAndZeroWithoutMapIni) {
    LONG id = 0;
    LONG major = 0;
    LONG minor = 0;
    RECT rect{};
    BSTR text = nullptr;
    EXPECT_EQ(m_model->get_ID(&id), S_FALSE);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(m_model->get_Version(&major, &minor), S_FALSE);
    EXPECT_EQ(major, -1);
    EXPECT_EQ(m_model->get_TotalRect(&rect), S_FALSE);
    EXPECT_EQ(rect.right, kMin);
    EXPECT_EQ(m_model->get_Path(&text), S_FALSE);
    Take(text);
    EXPECT_EQ(m_model->get_Name(&text), S_FALSE);
    Take(text);
    // Unlike path and name, the sub-maps answer S_OK before a path is set, with a null string
    // standing for none.
    EXPECT_EQ(m_model->get_SubMaps(&text), S_OK);
    EXPECT_EQ(text, nullptr);

    // nullopt makes the writer leave out map.ini, so the folder is there but has nothing to read.
    ASSERT_EQ(m_model->put_Path(Text(m_root.AddMap("bare.geo", std::nullopt))), S_OK);
    EXPECT_EQ(m_model->get_ID(&id), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(m_model->get_TotalRect(&rect), S_FALSE);
}

TEST_F(MapModelTest, NameIsTheLastFolderWithoutItsExtension) {
    BSTR text = nullptr;
    // The test does not create this folder: the name comes from the path text alone, cut at the
    // dot.
    ASSERT_EQ(m_model->put_Path(Text(m_folder.Path() + "/Europe.2008")), S_OK);
    EXPECT_EQ(m_model->get_Name(&text), S_OK);
    EXPECT_EQ(Take(text), "Europe");
    // Backslashes separate folders too. The trailing one leaves an empty last part, which gives an
    // empty name and S_FALSE; the search does not step back to Europe.
    ASSERT_EQ(m_model->put_Path(Text(m_folder.Path() + "\\Europe\\")), S_OK);
    EXPECT_EQ(m_model->get_Name(&text), S_FALSE);
    EXPECT_EQ(Take(text), "");
}

TEST_F(MapModelTest, EnumLayerModelsFiltersByTrimmedNameAndIsASnapshot) {
    mapfakes::StandardClasses classes;
    auto presenter = MakeComObject<maps::CMapPresenter>();
    m_model->put_MapPresenter(presenter.Get());
    auto street = MakeComObject<mapfakes::SelfViewingModel>(u"Street");
    auto town = MakeComObject<mapfakes::SelfViewingModel>(u"Town");
    ASSERT_EQ(m_model->InsertLayerModel(street.Get()), S_OK);
    ASSERT_EQ(m_model->InsertLayerModel(town.Get()), S_OK);

    ComPtr<IEnumUnknown> found;
    // CLSID_NULL switches the class filter off. The blanks around the name and its case do not
    // matter: " street " finds Street.
    ASSERT_EQ(
        m_model->EnumLayerModels(CLSID_NULL, Text(" street "), found.ReleaseAndGetAddressOf()),
        S_OK);
    IUnknown* out[2] = {};
    ULONG fetched = 0;
    // Two objects are requested and one is left, so Next answers S_FALSE although it delivered
    // something; fetched tells how many entries of out are valid.
    EXPECT_EQ(found->Next(2, out, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_TRUE(maps::SameObject(out[0], street->GetUnknown()));
    // Next hands out counted references, so each object it delivers has to be released here.
    out[0]->Release();

    // The class filter, alone and with the name.
    ASSERT_EQ(m_model->EnumLayerModels(mapfakes::CLSID_StubModelA, nullptr,
                                       found.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(found->Next(2, out, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    // Both filters must match. The name is compared without regard to case, and the class is the
    // one these fakes report, as the empty answer for the other class above shows.
    ASSERT_EQ(m_model->EnumLayerModels(mapfakes::CLSID_StubModelB, Text("TOWN"),
                                       found.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_EQ(found->Next(2, out, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_TRUE(maps::SameObject(out[0], town->GetUnknown()));
    out[0]->Release();

    ComPtr<IEnumUnknown> all;
    // The enumerator is made while both models are inserted and read after both are gone, so it
    // has to hold references of its own.
    ASSERT_EQ(m_model->EnumLayerModels(CLSID_NULL, nullptr, all.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_model->RemoveLayerModel(street.Get()), S_OK);
    ASSERT_EQ(m_model->RemoveLayerModel(town.Get()), S_OK);
    EXPECT_EQ(all->Next(2, out, &fetched), S_OK); // the snapshot still holds both
    out[0]->Release();
    out[1]->Release();
    m_model->put_MapPresenter(nullptr);
}

} // namespace
