/*
 * Tests the free functions around the map editor's settings: the ini file with timeout and group
 * names, the parts of SQL text, the shape groups, visibility by scale, resource and system texts,
 * and the conversion of attribute values. Most are plain calls with expected results. The settings
 * are shared state: a test loads them from a file in a scratch folder, queries them through the
 * free functions, and the fixture frees them afterwards.
 */
#include "mapeditor/view/MapEditSettings.h"

#include "interfaces/map/MapInterfaces.h"
#include "platform/base/LanguageId.h"
#include "platform/base/WinError.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TextConvert.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeNotUsed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Show(const ExtBSTR& text) {
    return com::ToUtf8(std::u16string_view(text.Get(), static_cast<size_t>(text.Length())));
}

std::string Show(const std::u16string& text) {
    return com::ToUtf8(text);
}

class MapEditSettingsFile : public ::testing::Test {
protected:
    // The stream is a temporary, so the file is written out and closed before the loader opens it.
    // A second call truncates the file and loads it again.
    void Load(const std::string& content) {
        const auto path = m_folder.File("MapEdit.ini");
        std::ofstream(path) << content;
        LoadMapEditSettingsFrom(ExtPath(com::ToUtf16(path).c_str()));
    }
    void LoadMissing() {
        LoadMapEditSettingsFrom(ExtPath(com::ToUtf16(m_folder.File("none.ini")).c_str()));
    }
    // The loaded settings belong to the module and not to the fixture, so they are freed here to
    // keep one test's file from showing in the next.
    void TearDown() override { FreeMapEditSettings(); }

    ScratchFolder m_folder{"mapedit-settings"};
};

// 0x0409 is US English and 0x0407 German; without a file both give the built-in name. Numbers
// without a group name, among them 18 and -1 just outside the shape numbers 0 to 17, give empty
// text and not an error.
TEST_F(MapEditSettingsFile, MissingFileGivesDefaults) {
    LoadMissing();
    EXPECT_EQ(ConnectTimeout(), 10000);
    EXPECT_EQ(Show(GroupName(fsPOLYLINE, 0x0409)), "Polygline");
    EXPECT_EQ(Show(GroupName(fsPOLYLINE, 0x0407)), "Polygline");
    EXPECT_EQ(Show(GroupName(fsNONE, 0x0409)), "");
    EXPECT_EQ(Show(GroupName(fsHIGHLIGHT, 0x0409)), "");
    EXPECT_EQ(Show(GroupName(18, 0x0409)), "");
    EXPECT_EQ(Show(GroupName(-1, 0x0409)), "");
}

// A missing entry gives the default 10000, but an entry that is present and not a number, such as
// "soon", gives 0.
TEST_F(MapEditSettingsFile, TimeOutThatIsNoNumberGivesZero) {
    Load("[Connection]\nTimeOut=soon\n");
    EXPECT_EQ(ConnectTimeout(), 0);
    Load("[Connection]\nTimeOut=2500\n");
    EXPECT_EQ(ConnectTimeout(), 2500);
}

// The 7 before the bar is the primary language, the low ten bits of a language id: 0x0407 & 0x3FF
// is 7, while 0x0409 gives 9 and stays with the plain entry. Triangle has no entry in the file, so
// its built-in name serves German too.
TEST_F(MapEditSettingsFile, ExtraLanguageOfAGroup) {
    Load("[GroupNames]\nRechteck=Rectangle\nRechteck1=7|Rechteck\n");
    EXPECT_EQ(Show(GroupName(fsSQUARE, 0x0407)), "Rechteck");
    EXPECT_EQ(Show(GroupName(fsSQUARE, 0x0409)), "Rectangle");
    EXPECT_EQ(Show(GroupName(fsTRIANGLE, 0x0407)), "Triangle");
}

// The "SQL:" prefix is dropped in upper or lower case, and the text is cut at the first layer key
// with everything behind it. So NumReconn=3 is lost behind LAYERNAME but stays in front of
// IMAGEPATH. A string with neither prefix nor key comes back unchanged.
TEST(ConnectionStringOf, CutsTheLayerKeys) {
    struct Case {
        const char16_t* layerString;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"SQL:Provider=SQLOLEDB;Data Source=srv;LAYERNAME=Roads",
         u"Provider=SQLOLEDB;Data Source=srv;"},
        {u"SQL:Provider=SQLOLEDB;Data Source=srv;layername=Roads",
         u"Provider=SQLOLEDB;Data Source=srv;"},
        {u"sql:Provider=SQLOLEDB;Data Source=srv;LayerName=Roads",
         u"Provider=SQLOLEDB;Data Source=srv;"},
        {u"SQL:Provider=SQLOLEDB;LAYERNAME=Roads;NumReconn=3", u"Provider=SQLOLEDB;"},
        {u"SQL:Provider=SQLOLEDB;NumReconn=3;IMAGEPATH=C:\\x;LAYERNAME=Roads",
         u"Provider=SQLOLEDB;NumReconn=3;"},
        {u"SQL:A;LAYERS=x;LAYERNAME=y", u"A;"},
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb",
         u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(std::u16string(c.layerString)));
        EXPECT_EQ(Show(ConnectionStringOf(c.layerString)), Show(std::u16string(c.expected)));
    }
}

// The search is case-sensitive and pkJET is the fallback: "sqloledb" in small letters matches
// nothing and ends there, as does a bare file path.
TEST(ProviderKindOf, SearchesTheProviderNamesAsWritten) {
    EXPECT_EQ(ProviderKindOf(u"Provider=SQLOLEDB;"), pkSQLSERVER);
    EXPECT_EQ(ProviderKindOf(u"Provider=MSDASQL;"), pkSQLSERVER);
    EXPECT_EQ(ProviderKindOf(u"Provider=sqloledb;"), pkJET);
    EXPECT_EQ(ProviderKindOf(u"Provider=OraOLEDB.Oracle;"), pkORACLE);
    EXPECT_EQ(ProviderKindOf(u"Provider=MSDAORA;"), pkORACLE);
    EXPECT_EQ(ProviderKindOf(u"C:\\Maps\\Roads.mdb"), pkJET);
}

// RECT lists left, top, right, bottom, here with top above bottom. An object overlaps if its top
// is above 20, its left before 50, its bottom below 100 and its right past 0. The comparisons are
// strict, so merely touching an edge does not count.
TEST(SqlFragments, RectangleCriterionComparesInOrder) {
    const RECT rect{0, 100, 50, 20};
    EXPECT_EQ(Show(RectangleCriterion(false, rect)),
              "Top_Y > 20 AND Left_X < 50 AND Bottom_Y < 100 AND Right_X > 0");
    EXPECT_EQ(Show(RectangleCriterion(true, rect)),
              "%IndexTab%.Top_Y > 20 AND %IndexTab%.Left_X < 50 AND %IndexTab%.Bottom_Y < 100 AND "
              "%IndexTab%.Right_X > 0");
}

// In the OR form the count decides how many ids are taken, so it must not exceed the list: count 2
// for the single id 4 leaves the last comparison without a number. The IN form takes the list as
// it stands, whatever the count.
TEST(SqlFragments, IdListCriterion) {
    EXPECT_EQ(Show(IdListCriterion(false, u"4, 7, 9", 3)), "ID = 4 OR ID = 7 OR ID = 9");
    EXPECT_EQ(Show(IdListCriterion(false, u"4, 7, 9", 1)), "ID = 4");
    EXPECT_EQ(Show(IdListCriterion(false, u"4", 2)), "ID = 4 OR ID = ");
    EXPECT_EQ(Show(IdListCriterion(true, u"4, 7, 9", 1)), "%IndexTab%.ID IN (4, 7, 9)");
}

TEST(SqlFragments, TextLiteralTurnsApostrophesIntoBackticks) {
    EXPECT_EQ(Show(SqlTextLiteral(u"it's Bob's")), "it`s Bob`s");
}

TEST(SqlFragments, ColumnsAndKeywords) {
    EXPECT_EQ(Show(AttributeColumnName(ftROTATIONANGLE)), "Note");
    EXPECT_TRUE(HasAttributeColumn(ftROTATIONANGLE));
    EXPECT_EQ(Show(AttributeColumnName(ftMAXSCALE)), "");
    EXPECT_FALSE(HasAttributeColumn(ftMAXSCALE));
    EXPECT_EQ(Show(AttributeColumnName(ftLAYER)), "Layer");
    EXPECT_EQ(Show(FilterConditionKeyword(fcSQL_NOT_LIKE)), "NOT LIKE");
    EXPECT_EQ(Show(FilterConditionKeyword(7)), "");
}

// The row index is the shape number. Groups overlap: shape 14 is both rectangular and anchored, 8
// is an open line and 11 an open poly shape, while 0 and 17 belong to none.
TEST(ShapeGroups, PredicatesByShape) {
    // Columns: rect, line, poly, point, anchored, open.
    const std::vector<std::vector<bool>> expected = {
        {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
        {0, 1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 1},
        {0, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0}, {1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 1, 0},
        {0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 0}};
    for (int shape = 0; shape < 18; ++shape) {
        SCOPED_TRACE(shape);
        const auto& row = expected[static_cast<size_t>(shape)];
        EXPECT_EQ(IsRectShape(shape), row[0]);
        EXPECT_EQ(IsLineShape(shape), row[1]);
        EXPECT_EQ(IsPolyShape(shape), row[2]);
        EXPECT_EQ(IsPointShape(shape), row[3]);
        EXPECT_EQ(IsAnchoredShape(shape), row[4]);
        EXPECT_EQ(IsOpenShape(shape), row[5]);
    }
}

VARIANT Double(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// The limit itself already hides: at 2.5 the object is gone, at 2.4 it shows. An empty or null
// value, zero and negatives mean no limit, so it shows even at scale 1e9.
TEST(ScaleVisibility, MaximumScaleHidesFromItsValueOn) {
    EXPECT_FALSE(IsVisibleAtScale(Double(2.5), 2.5));
    EXPECT_TRUE(IsVisibleAtScale(Double(2.5), 2.4));
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_TRUE(IsVisibleAtScale(empty, 1e9));
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    EXPECT_TRUE(IsVisibleAtScale(null, 1e9));
    EXPECT_TRUE(IsVisibleAtScale(Double(0), 1e9));
    EXPECT_TRUE(IsVisibleAtScale(Double(-3), 1e9));
}

TEST(ModuleTexts, NumbersWithoutEntryLoadEmpty) {
    EXPECT_EQ(Show(LoadResourceText(102)), "");
    EXPECT_EQ(Show(LoadResourceText(108)), "");
    EXPECT_EQ(Show(LoadResourceText(113)), "");
    EXPECT_EQ(Show(LoadResourceText(130)), "MapEdit");
    EXPECT_EQ(Show(LoadResourceText(128)), "failed to create direcory for geoindex");
    // Text 127 also exists in German; the others stay English under a German interface.
    EXPECT_EQ(Show(LoadResourceText(127)), "Title");
    // The override would hold beyond this test, so it is taken back at the end. The checks in
    // between are EXPECTs, which let the reset run even when one fails.
    SetUserDefaultLangIDForTesting(0x0407);
    EXPECT_EQ(Show(LoadResourceText(127)), "Beschriftung");
    EXPECT_EQ(Show(LoadResourceText(130)), "MapEdit");
    SetUserDefaultLangIDForTesting(std::nullopt);
}

// The system's texts of system error codes and of result codes, line break included; a code
// without a text gives none.
TEST(ModuleTexts, SystemErrorTexts) {
    struct Case {
        uint32_t code;
        const char* text;
    };
    // 0x80070002 is Win32 error 2 wrapped as a result code, so it has the same text as
    // ERROR_FILE_NOT_FOUND.
    for (const Case& c : {
             Case{ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
             Case{0x80070002, "The system cannot find the file specified.\r\n"},
             Case{ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
             Case{0x80004005, "Unspecified error\r\n"},
             Case{0x80070057, "The parameter is incorrect.\r\n"},
             Case{0x8007000E, "Not enough memory resources are available to complete this "
                              "operation.\r\n"},
             Case{13, "The data is invalid.\r\n"},
             Case{0x80040E14, ""},
             Case{12345, ""},
         }) {
        EXPECT_EQ(Show(SystemErrorText(c.code)), c.text) << std::hex << c.code;
    }
}

// Value conversion: one table of ids and values, through both converters.
struct Conversion {
    int32_t id;
    VARTYPE inputType;
    const char16_t* input; // the value as text (converted to inputType)
    VARTYPE normalized;    // NormalizeInputData
    VARTYPE column;        // ToColumnVariant
};

// The caller owns the result and must clear it. For VT_BSTR the source itself is handed out, so it
// is cleared only on the other path, once the conversion has made a value of its own.
VARIANT MakeValue(VARTYPE type, const char16_t* text) {
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(text);
    VARIANT value;
    VariantInit(&value);
    if (type == VT_BSTR) {
        return source;
    }
    EXPECT_EQ(VariantChangeType(&value, &source, 0, type), S_OK);
    VariantClear(&source);
    return value;
}

// Both converters start from the same input: SafeArrayPutElement copies the value into the array,
// so NormalizeInputData changes that copy and ToColumnVariant still gets the original. Their
// results can differ: for ftROTATIONANGLE the double 45 becomes a long in one and stays a double
// in the other. The text "thick" is no number, so the first leaves it alone and the second gives
// VT_EMPTY.
TEST(ValueConversion, ByAttributeId) {
    const Conversion cases[] = {
        {ftPENCOLOR, VT_BSTR, u"255", VT_I4, VT_I4},
        {ftOBJECTGROUP, VT_I4, u"12", VT_BSTR, VT_BSTR},
        {ftDESCRIPTION, VT_R8, u"1.5", VT_BSTR, VT_BSTR},
        {ftOBJECTALIGN, VT_I4, u"9", VT_UI1, VT_I4},
        {ftOBJECTALIGN, VT_I4, u"300", VT_I4, VT_I4}, // no byte: stays as it was
        {ftMAXSCALE, VT_BSTR, u"2.5", VT_BSTR, VT_R8},
        {ftOBJECTTYPE, VT_R8, u"12", VT_I4, VT_I4},
        {ftOBJECTPOINT, VT_R8, u"1", VT_R8, VT_R8},
        {ftNUMBEROFPOINTS, VT_BSTR, u"3", VT_I4, VT_BSTR},
        {ftROTATIONANGLE, VT_R8, u"45", VT_I4, VT_R8},
        {ftPENWIDTH, VT_BSTR, u"thick", VT_BSTR, VT_EMPTY},
        {30, VT_BSTR, u"x", VT_BSTR, VT_BSTR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SAFEARRAYBOUND bounds[2] = {{2, 0}, {1, 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
        ASSERT_NE(array, nullptr);
        LONG idIndex[2] = {0, 0};
        LONG valueIndex[2] = {1, 0};
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = c.id;
        ASSERT_EQ(SafeArrayPutElement(array, idIndex, &id), S_OK);
        VARIANT value = MakeValue(c.inputType, c.input);
        ASSERT_EQ(SafeArrayPutElement(array, valueIndex, &value), S_OK);
        VARIANT data;
        VariantInit(&data);
        // From here the variant owns the array, so the closing VariantClear destroys it together
        // with its elements.
        data.vt = VT_ARRAY | VT_VARIANT;
        data.parray = array;
        NormalizeInputData(data);
        VARIANT stored;
        VariantInit(&stored);
        ASSERT_EQ(SafeArrayGetElement(array, valueIndex, &stored), S_OK);
        EXPECT_EQ(stored.vt, c.normalized);
        VariantClear(&stored);

        VARIANT column = ToColumnVariant(value, c.id);
        EXPECT_EQ(column.vt, c.column);
        VariantClear(&column);
        VariantClear(&value);
        VariantClear(&data);
    }
}

} // namespace

namespace {

// A map model that is its own presenter and shows the texts of one language.
class LanguageMap : public ComObject<LanguageMap, IMapModel, IMapPresenter3> {
public:
    explicit LanguageMap(USHORT language) : m_language(language) {}
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    CARTAVION_FAKE_NOT_USED(InsertLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(EnumLayerModels(GUID, BSTR, IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(GetTemporaryPoint(POINT*))
    CARTAVION_FAKE_NOT_USED(SetTemporaryPoint(POINT))
    CARTAVION_FAKE_NOT_USED(ResetTemporaryPoint())
    CARTAVION_FAKE_NOT_USED(GetTemporaryObject(ILayerModel**, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(SetTemporaryObject(ILayerModel*, LONG, LONG))
    CARTAVION_FAKE_NOT_USED(ResetTemporaryObject())
    HRESULT get_ActualLanguageID(USHORT* pVal) override {
        *pVal = m_language;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_ActualLanguageID(USHORT))

private:
    USHORT m_language;
};

// The language comes from the map's get_ActualLanguageID and not from the caller: the same file
// gives "Rechteck" for the map that reports 0x0407 and "Rectangle" for the one with 0x0409.
TEST_F(MapEditSettingsFile, GroupNameInTheLanguageOfTheMap) {
    Load("[GroupNames]\nRechteck=Rectangle\nRechteck1=7|Rechteck\n");
    auto german = MakeComObject<LanguageMap>(0x0407);
    auto english = MakeComObject<LanguageMap>(0x0409);
    EXPECT_EQ(Show(GroupNameForView(fsSQUARE, static_cast<IMapModel*>(german.Get()))), "Rechteck");
    EXPECT_EQ(Show(GroupNameForView(fsSQUARE, static_cast<IMapModel*>(english.Get()))),
              "Rectangle");
    // Without a map, English.
    EXPECT_EQ(Show(GroupNameForView(fsSQUARE, nullptr)), "Rectangle");
}

} // namespace
