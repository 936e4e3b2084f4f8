// Address searches of the town model end to end: the sample map with its address index, the
// address search library's engine behind the town connection and the recordsets it fills.

#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/TownGeoRecordset.h"

#include "common/bstr/ExtPath.h"
#include "common/coord/MercatorGrid.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "kernel/tools/KernelModule.h"
#include "kernel/tools/Transform.h"
#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Variant.h"
#include "testing/ErrorInfoReader.h"
#include "testing/TempTree.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace builtinlayers;

// The tree member is constructed before the constructor body runs, so the root folder's path is
// there when the map and its index are built into it. Building happens as part of construction, so
// whoever holds a SampleFolder holds a finished map.
struct SampleFolder {
    TempTree tree;
    SampleFolder() { addressindex::BuildSampleMapWithAddressIndex(tree.Root()); }
};

// std::to_string gives only ASCII digits and a possible minus sign, so widening each char to one
// UTF-16 unit is exact: 77 becomes u"77".
std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// The folder is a function-local static: the first call builds it and later calls return the same
// path. The tests of this program that use it therefore share one map on disk and must leave its
// files unchanged. The reference stays valid until the statics are destroyed at exit.
const std::string& SampleRoot() {
    static SampleFolder folder;
    return folder.tree.Root();
}

// A searchInfo array of (kind, text) rows and the flags row.
void FillSearchInfo(VARIANT& out, const std::vector<std::pair<int32_t, std::u16string>>& texts,
                    ULONG flags) {
    // One row per text plus one for the flags, with two columns, kind and value. Two texts give
    // three rows: the texts in rows 0 and 1, the flags in row 2. With no texts the array still has
    // its flags row.
    VariantArray array(out, static_cast<int32_t>(texts.size()) + 1, 0, 2, 0);
    int32_t row = 0;
    // Writes the kind to column 0 and the value to column 1, then moves on to the next row. It
    // also clears the caller's value, so a VARIANT passed in is used up and must not be read or
    // cleared again as if it still held its string.
    auto put = [&](int32_t kind, VARIANT& value) {
        VARIANT k;
        VariantInit(&k);
        k.vt = VT_I4;
        k.lVal = kind;
        array.SetAt(k, row, 0);
        array.SetAt(value, row, 1);
        VariantClear(&value);
        ++row;
    };
    for (const auto& [kind, text] : texts) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // The length is passed explicitly, so the string is copied whole whatever characters it
        // holds. The BSTR belongs to v until put clears it.
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        put(kind, v);
    }
    VARIANT f;
    VariantInit(&f);
    // The flags go in as an unsigned VT_UI4, unlike the kinds in column 0, which are VT_I4. They
    // are put after the loop, so they are the last row however many texts there are.
    f.vt = VT_UI4;
    f.ulVal = flags;
    put(8, f);
}

// Reads a field of the row the recordset stands on and does not move it. A missing field is
// reported as a test failure and read as empty. The checks are EXPECT and ADD_FAILURE because
// GoogleTest's ASSERT macros only work in functions returning void. A value that is not a string,
// or a null BSTR, also reads as empty, so comparing with u"" does not tell these cases apart.
std::u16string FieldText(IGeoRecordset& recordset, const char16_t* name) {
    ComPtr<IGeoFields> fields;
    EXPECT_EQ(recordset.get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = SysAllocString(name);
    ComPtr<IGeoField> field;
    const HRESULT found = fields->get_Item(index, field.ReleaseAndGetAddressOf());
    // Cleared before the result is looked at, so that the name's BSTR is freed on the early return
    // too.
    VariantClear(&index);
    if (found != S_OK) {
        // The name is narrowed unit by unit for the message, which is readable as long as field
        // names are plain ASCII, as the ones used in these tests are.
        ADD_FAILURE() << "no field "
                      << std::string(name, name + std::char_traits<char16_t>::length(name));
        return {};
    }
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(field->get_Value(&value), S_OK);
    std::u16string text = value.vt == VT_BSTR && value.bstrVal != nullptr
                              ? std::u16string(value.bstrVal)
                              : std::u16string();
    // The text has been copied into a std::u16string by now; clearing the VARIANT frees the BSTR
    // it came from.
    VariantClear(&value);
    return text;
}

// The kernel's transform object registered in process, with the coordinate library it
// converts geographic points by bound from the module folder given (by default the test
// program's folder, which holds the library).
class KernelTransformRegistration {
public:
    // The module folder is set before the library is bound, because the binding looks there. The
    // class object comes last, so a transform can only be created through COM once the binding has
    // been tried. COM keeps its own reference to the factory, so the local pointer may go out of
    // scope, and REGCLS_MULTIPLEUSE lets the one registration serve any number of creations.
    explicit KernelTransformRegistration(
        const std::string& moduleFolder = fixtures::TestProgramFolder()) {
        ExtPath folder(ExtBSTR(moduleFolder.c_str()));
        folder.AddTrailingBackslash();
        ExtPath::SetModuleDirectory(folder);
        kernel::BindCoordinateLibrary();
        ComPtr<ClassFactory> factory =
            MakeComObject<ClassFactory>(&CreateComInstance<kernel::CTransform>);
        CoRegisterClassObject(CLSID_Transform, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
    }
    // Undoes the constructor in reverse: the class is revoked first, so no new transform is
    // created through this registration while the library is being unloaded, and the module folder
    // found at the start is put back last.
    ~KernelTransformRegistration() {
        CoRevokeClassObject(m_cookie);
        kernel::UnloadCoordinateLibrary();
        ExtPath::SetModuleDirectory(m_saved);
    }
    // A copy would revoke the same cookie and unload the library a second time, so the object
    // stays the single owner of its registration.
    KernelTransformRegistration(const KernelTransformRegistration&) = delete;
    KernelTransformRegistration& operator=(const KernelTransformRegistration&) = delete;

private:
    // The initializer runs before the constructor body, so it catches the module folder as it was
    // before SetModuleDirectory changes it. Moving this into the body after that call would
    // restore the wrong folder.
    ExtPath m_saved = ExtPath::GetModuleDirectory();
    DWORD m_cookie = 0;
};

// Opens a fresh town model on the shared sample folder for each test, with the transform
// registered and the address search installed around it. The tests reach the searches through the
// connection, the locating provider or the profile provider, which are interfaces queried from
// that one model.
class SampleTownSearch : public ::testing::Test {
protected:
    // The transform and the address search are set up before the connection is created and opened,
    // so both are in place for whatever the model needs from them. A failed ASSERT here skips the
    // test body, but GoogleTest still calls TearDown.
    void SetUp() override {
        m_transform = std::make_unique<KernelTransformRegistration>();
        InstallAddressSearch(true);
        ASSERT_EQ(
            CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, m_connection.PutVoid()),
            S_OK);
        const ExtBSTR path((SampleRoot() + "/").c_str());
        ASSERT_EQ(m_connection->Open(path.Get(), nullptr, nullptr, 0), S_OK);
        ASSERT_EQ(m_connection->QueryInterface(IID__ILocatingEngineProvider, m_provider.PutVoid()),
                  S_OK);
    }
    // Takes things down in the opposite order of SetUp: the second interface to the model goes
    // first, then the connection is closed and released, and only then are the address search and
    // the transform removed. The connection is checked for null because SetUp may have stopped
    // before creating it.
    void TearDown() override {
        m_provider = nullptr;
        if (m_connection) {
            m_connection->Close();
        }
        m_connection = nullptr;
        InstallAddressSearch(false);
        m_transform.reset();
    }

    // Runs one search with the given base profile and returns its rows. The searchInfo array lives
    // only for the call and is cleared here. A failing call is recorded with EXPECT and may leave
    // the pointer null, so callers assert the result before they dereference it.
    ComPtr<IGeoRecordset> Search(LONG baseProfile,
                                 const std::vector<std::pair<int32_t, std::u16string>>& texts,
                                 ULONG flags) {
        VARIANT info;
        VariantInit(&info);
        FillSearchInfo(info, texts, flags);
        ComPtr<IGeoRecordset> rows;
        EXPECT_EQ(m_provider->executeSearch(baseProfile, info, rows.ReleaseAndGetAddressOf()),
                  S_OK);
        VariantClear(&info);
        return rows;
    }

    // The rows take their positions from the transform object.
    std::unique_ptr<KernelTransformRegistration> m_transform;
    ComPtr<IGeoConnection> m_connection;
    ComPtr<_ILocatingEngineProvider> m_provider;
};

// Declared ahead because the helper below needs it, while the definition comes later in this
// namespace.
LONG FieldNumber(IGeoRecordset& recordset, const char16_t* name);

// Checks the current row without moving, so a caller can go on to read the same row's coordinates.
// eof starts as VARIANT_TRUE, so an output left unset fails the check. A failed ASSERT leaves only
// this helper; the calling test carries on.
void ExpectHauptstrasse12First(IGeoRecordset& rows) {
    VARIANT_BOOL eof = VARIANT_TRUE;
    ASSERT_EQ(rows.get_EOF(&eof), S_OK);
    ASSERT_EQ(eof, VARIANT_FALSE);
    EXPECT_EQ(FieldText(rows, u"Town"), u"Berlin");
    EXPECT_EQ(FieldText(rows, u"Postcode"), u"10115");
    EXPECT_EQ(FieldText(rows, u"StreetName"), u"Hauptstraße");
    EXPECT_EQ(FieldText(rows, u"HouseNumbers"), u"12");
    EXPECT_EQ(FieldNumber(rows, u"CountryCode"), 49) << "the country by its vehicle code";
}

// Where the address search library itself places Hauptstraße 12 on the sample map, in
// degrees times 100000: an engine of its own on the same folder, asked for the address typed
// right.
std::pair<LONG, LONG> EnginePositionOfNumberTwelve() {
    CLocatingEngineFactory factory;
    ILocatingEngine* made = nullptr;
    EXPECT_EQ(factory.CreateEngine(made), 0);
    // The unique_ptr takes over the raw engine pointer. The database list, input set and result
    // set fetched below are got from the engine and not deleted here, and the coordinates are
    // copied out as plain numbers before the engine goes.
    const std::unique_ptr<ILocatingEngine> engine(made);
    CAddressDatabaseList* list = nullptr;
    engine->GetDatabaseList(list);
    uint32_t group = 0;
    EXPECT_EQ(list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group), 0);
    // All three profiles are loaded into the one engine before it searches; the id is added to the
    // message to show which load failed.
    for (const int32_t id : {443, 464, 125}) {
        EXPECT_EQ(
            engine->LoadProfileText(AnsiString(std::string(FindBuiltInProfile(id)->text).c_str())),
            0)
            << id;
    }
    CInputAddressSet* input = nullptr;
    engine->GetInputAddress(input);
    input->SetString(Utf8String("City"), Utf8String("Berlin"));
    // The ß is not ASCII, so this text goes through the UTF-8 conversion, while the ASCII texts
    // use the plain constructor.
    input->SetString(Utf8String("Street"), Utf8String::FromUtf8("Hauptstraße"));
    input->SetString(Utf8String("HouseNr"), Utf8String("12"));
    int32_t count = 0;
    EXPECT_EQ(engine->Search(count), 0);
    CResultSet* results = nullptr;
    engine->GetResultSet(results);
    const CResultFieldSet* fields = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    // Without a hit x and y keep their 0, which the caller takes as "no position" and rejects
    // before it converts anything.
    if (count > 0 && results->GetResult(0, fields) == 0) {
        fields->GetLong(Utf8String("CoordX"), x);
        fields->GetLong(Utf8String("CoordY"), y);
    }
    return {x, y};
}

TEST_F(SampleTownSearch, ATypedAddressWithTyposComesBackAsItsRow) {
    // Two typos and the house number inside the street text.
    ComPtr<IGeoRecordset> rows = Search(0, {{2, u"Berln"}, {4, u"Hauptstrase 12"}}, 0x04);
    ASSERT_TRUE(rows);
    ExpectHauptstrasse12First(*rows.Get());
}

TEST_F(SampleTownSearch, TheRowsPositionIsConvertedToMercatorByTheKernelsTransform) {
    ASSERT_NE(kernel::BoundExtKoorTrans(), nullptr) << "the coordinate library beside the test";
    ComPtr<IGeoRecordset> rows = Search(0, {{2, u"Berln"}, {4, u"Hauptstrase 12"}}, 0x04);
    ASSERT_TRUE(rows);
    ExpectHauptstrasse12First(*rows.Get());
    const auto [x, y] = EnginePositionOfNumberTwelve();
    ASSERT_NE(x, 0);
    POINT expected{x, y};
    // Made directly rather than through the registered class, yet it converts with the coordinate
    // library that the fixture's registration has bound. The expected value is thus computed apart
    // from the recordset, from the engine's own geographic position.
    ComPtr<kernel::CTransform> transform = MakeComObject<kernel::CTransform>();
    ASSERT_EQ(transform->Trans(cfGEODECIMAL, cfMERCATOR, &expected, 1), S_OK);
    // Guards the comparison below: if the conversion left the point unchanged, rows that carried
    // raw geographic values would pass as Mercator.
    ASSERT_NE(expected.x, x) << "Mercator differs from the geographic position";
    // One unit of tolerance allows for rounding. FieldNumber gives 0 for a value that is not
    // VT_I4, so a coordinate of the wrong type shows up here as a large difference.
    EXPECT_NEAR(FieldNumber(*rows.Get(), u"xCoordinate"), expected.x, 1);
    EXPECT_NEAR(FieldNumber(*rows.Get(), u"yCoordinate"), expected.y, 1);
}

// The postcode beside the two typos, the phonetic search off (the search flags 0x04 switch the
// fuzzy search on only): the postcode's own result, rated without the street asked for, is
// added at priority 555; the town bound of 560 it sets drops the house-number search that the
// fuzzy street hit leads to (680). The town comes back first, as the address search engine's
// own test of this request shows.
TEST_F(SampleTownSearch, ATypedAddressWithTyposAndItsPostcodeWithoutPhoneticsComesBackAsTheTown) {
    ComPtr<IGeoRecordset> rows =
        Search(0, {{2, u"Berln"}, {1, u"10115"}, {4, u"Hauptstrase 12"}}, 0x04);
    ASSERT_TRUE(rows);
    VARIANT_BOOL eof = VARIANT_TRUE;
    ASSERT_EQ(rows->get_EOF(&eof), S_OK);
    ASSERT_EQ(eof, VARIANT_FALSE);
    EXPECT_EQ(FieldText(*rows.Get(), u"Town"), u"Berlin");
    EXPECT_EQ(FieldText(*rows.Get(), u"Postcode"), u"10115");
    EXPECT_EQ(FieldText(*rows.Get(), u"StreetName"), u"@") << "a town's row";
    EXPECT_EQ(FieldText(*rows.Get(), u"HouseNumbers"), u"");
}

// Here the house number has its own argument instead of standing inside the street text, and the
// parts not asked for are passed as null.
TEST_F(SampleTownSearch, GeocodeSearchesTheSeparateFields) {
    ComPtr<_ILocatingEngineProfileProvider> profiles;
    ASSERT_EQ(m_connection->QueryInterface(IID__ILocatingEngineProfileProvider, profiles.PutVoid()),
              S_OK);
    const ExtBSTR town(u"Berlin");
    const ExtBSTR street(u"Unter den Linden");
    const ExtBSTR number(u"5");
    ComPtr<IGeoRecordset> rows;
    ASSERT_EQ(profiles->Geocode(nullptr, nullptr, town.Get(), nullptr, street.Get(), number.Get(),
                                nullptr, 0, rows.ReleaseAndGetAddressOf()),
              S_OK);
    ASSERT_TRUE(rows);
    VARIANT_BOOL eof = VARIANT_TRUE;
    ASSERT_EQ(rows->get_EOF(&eof), S_OK);
    ASSERT_EQ(eof, VARIANT_FALSE);
    EXPECT_EQ(FieldText(*rows.Get(), u"Town"), u"Berlin");
    EXPECT_EQ(FieldText(*rows.Get(), u"StreetName"), u"Unter den Linden");
    EXPECT_EQ(FieldText(*rows.Get(), u"HouseNumbers"), u"5");
}

TEST_F(SampleTownSearch, SuggestionsComeBackInTheTownField) {
    ComPtr<IGeoRecordset> rows = Search(200, {{2, u"Ber"}}, 0);
    ASSERT_TRUE(rows);
    std::vector<std::u16string> cities;
    VARIANT_BOOL eof = VARIANT_TRUE;
    // A failing get_EOF ends the loop as well as the end of the rows, so an error cannot make it
    // spin; if that happens at the first row, the empty list is caught below.
    while (SUCCEEDED(rows->get_EOF(&eof)) && eof == VARIANT_FALSE) {
        cities.push_back(FieldText(*rows.Get(), u"Town"));
        rows->MoveNext();
    }
    ASSERT_FALSE(cities.empty());
    // Only the presence of Berlin is required, so the order of the suggestions and further towns
    // do not matter.
    EXPECT_NE(std::find(cities.begin(), cities.end(), u"Berlin"), cities.end());
}

// The address search library's engine as the town text search uses it: the input address
// keeps UTF-8 texts as they are, an unknown field is refused, and there is no hit before a
// search.
TEST(AddressEngineHolder, ServesTheTownTextSearchFromTheLibrarysEngine) {
    CLocatingEngineFactory factory;
    ILocatingEngine* made = nullptr;
    ASSERT_EQ(factory.CreateEngine(made), 0);
    // The holder takes ownership of the engine; made is not to be deleted here.
    AddressEngineHolder holder{std::unique_ptr<ILocatingEngine>(made)};
    LocatingEngine& engine = holder;
    EXPECT_EQ(engine.Input().SetField("Street", "Hauptstraße"), 0);
    EXPECT_EQ(engine.Input().GetField("Street"), "Hauptstraße");
    EXPECT_NE(engine.Input().SetField("NoSuchField", "x"), 0);
    EXPECT_EQ(engine.Input().GetField("NoSuchField"), "");
    EXPECT_EQ(engine.Results().Hit(0), nullptr);
    engine.Parameters().SetLong("AsteriskMode", 1);
    CLocatingParameters* parameters = nullptr;
    // Reads the value back from the library's own engine, past the holder's interface. mode starts
    // at 0, so a 1 shows that both sides work on the same parameters.
    ASSERT_EQ(holder.Engine().GetSearchParameters(parameters), 0);
    int32_t mode = 0;
    EXPECT_EQ(parameters->GetLong(Utf8String("AsteriskMode"), mode), 0);
    EXPECT_EQ(mode, 1);
}

// A text query on the town layer is searched by the connection's address search engine; the
// hits come back as town rows.
TEST_F(SampleTownSearch, ATextQueryIsSearchedByTheAddressSearchEngine) {
    // The three cases cover a street hit, a town alone, whose row has "@" as its street name, and
    // an unknown town. The last one still returns S_OK and is recognised by a recordset that
    // starts at its end.
    const struct {
        const char16_t* query;
        const char16_t* town;   // null: no row
        const char16_t* street; // of the first row
    } cases[] = {
        {u"SELECT * WHERE TOWN IS \"Berlin\" AND STREETNAME IS \"Hauptstraße\"", u"Berlin",
         u"Hauptstraße"},
        {u"SELECT * WHERE TOWN IS \"Berlin\"", u"Berlin", u"@"},
        {u"SELECT * WHERE TOWN IS \"Xylophonhausen\"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::base::Utf16ToUtf8(c.query));
        const ExtBSTR text(c.query);
        ComPtr<IGeoRecordset> rows;
        ASSERT_EQ(m_connection->Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()),
                  S_OK);
        VARIANT_BOOL eof = VARIANT_TRUE;
        ASSERT_EQ(rows->get_EOF(&eof), S_OK);
        if (c.town == nullptr) {
            EXPECT_EQ(eof, VARIANT_TRUE);
            continue;
        }
        ASSERT_EQ(eof, VARIANT_FALSE);
        EXPECT_EQ(FieldText(*rows.Get(), u"Town"), c.town);
        EXPECT_EQ(FieldText(*rows.Get(), u"StreetName"), c.street);
    }
}

// Hits that cannot be placed on the map fail every address search of the town model with a text
// that says what is missing, instead of handing out the engine's geographic values as map
// units: without the transform class, and with the kernel's transform whose coordinate library
// is not in its module folder.
TEST_F(SampleTownSearch, HitsThatCannotBePlacedFailEverySearchAndSayWhy) {
    const TempTree emptyModuleFolder;
    const struct {
        const char* what;
        bool withTransform;
        std::string cause;
    } setups[] = {
        {"no transform class", false, "class Transform) cannot be created"},
        {"no coordinate library", true, emptyModuleFolder.Root() + "/libgridmar.so is missing"},
    };
    ComPtr<_ILocatingEngineProfileProvider> profiles;
    ASSERT_EQ(m_connection->QueryInterface(IID__ILocatingEngineProfileProvider, profiles.PutVoid()),
              S_OK);
    // The three ways into the search, wrapped in one signature so that each setup can run them
    // all. The trace number below is the index here: 0 for executeSearch, 1 for Geocode, 2 for the
    // text query.
    const std::function<HRESULT(ComPtr<IGeoRecordset>&)> searches[] = {
        [&](ComPtr<IGeoRecordset>& rows) {
            VARIANT info;
            VariantInit(&info);
            FillSearchInfo(info, {{2, u"Berlin"}, {4, u"Hauptstraße 12"}}, 0x04);
            const HRESULT hr = m_provider->executeSearch(0, info, rows.ReleaseAndGetAddressOf());
            VariantClear(&info);
            return hr;
        },
        [&](ComPtr<IGeoRecordset>& rows) {
            const ExtBSTR town(u"Berlin");
            const ExtBSTR street(u"Hauptstraße");
            const ExtBSTR number(u"12");
            return profiles->Geocode(nullptr, nullptr, town.Get(), nullptr, street.Get(),
                                     number.Get(), nullptr, 0, rows.ReleaseAndGetAddressOf());
        },
        [&](ComPtr<IGeoRecordset>& rows) {
            const ExtBSTR text(
                u"SELECT * WHERE TOWN IS \"Berlin\" AND STREETNAME IS \"Hauptstraße\"");
            return m_connection->Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf());
        },
    };
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.what);
        // The old registration must be gone before a new one is made. With a plain assignment the
        // new object would be constructed first, save the old one's module folder, and then have
        // the library and folder changed under it by the old destructor. For the first setup the
        // reset alone leaves no class registered by the fixture.
        m_transform.reset();
        if (setup.withTransform) {
            m_transform = std::make_unique<KernelTransformRegistration>(emptyModuleFolder.Root());
        }
        int index = 0;
        for (const auto& search : searches) {
            SCOPED_TRACE(index++);
            (void)fixtures::TakeThreadError();
            ComPtr<IGeoRecordset> rows;
            EXPECT_TRUE(FAILED(search(rows)));
            // A failed search must not hand out a recordset either, so that a caller who ignores
            // the result cannot read unplaced rows.
            EXPECT_FALSE(rows);
            const fixtures::ThreadError error = fixtures::TakeThreadError();
            ASSERT_TRUE(error.present);
            const std::string text = platform::base::Utf16ToUtf8(error.description);
            EXPECT_NE(text.find("cannot be placed on the map"), std::string::npos) << text;
            EXPECT_NE(text.find(setup.cause), std::string::npos) << text;
        }
    }
}

// The IDs of the sample map's city records in walk order.
std::vector<int64_t> CityIds() {
    CDataAccessManager_Impl manager(WideString::FromUtf8((SampleRoot() + "/none.ini").c_str()));
    GeoAccessSource source(&manager);
    source.Open(WideString::FromUtf8((SampleRoot() + "/deu").c_str()));
    std::vector<int64_t> ids;
    CityRecordCursor cursor(&source);
    for (int32_t step = cursor.SelectTileRange(0, 0xFFFF, 0xFFFF, 0);
         step == 0 && !cursor.IsAtEnd(); step = cursor.MoveNext()) {
        GeoObjectId id;
        cursor.GetID(id);
        // Both halves pass through uint32_t first, so a negative low half does not spread its sign
        // over the high one. High 1 and low -1 give 4294967296 + 4294967295 = 8589934591; without
        // the cast the result would be -1.
        ids.push_back(
            static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(id.high)) << 32 |
                                 static_cast<uint32_t>(id.low)));
    }
    return ids;
}

TEST_F(SampleTownSearch, TownIdsAreReadFromTheAddressSearchEnginesMapData) {
    const std::vector<int64_t> ids = CityIds();
    ASSERT_GE(ids.size(), 2U);
    // The second step of the first city is Berlin with its first postcode.
    const std::u16string query =
        u"SELECT * WHERE ID IS \"" + std::u16string(Decimal(ids[1])) + u", 77\"";
    const ExtBSTR text(query.c_str());
    ComPtr<IGeoRecordset> rows;
    ASSERT_EQ(m_connection->Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK);
    VARIANT_BOOL eof = VARIANT_TRUE;
    ASSERT_EQ(rows->get_EOF(&eof), S_OK);
    ASSERT_EQ(eof, VARIANT_FALSE);
    EXPECT_EQ(FieldText(*rows.Get(), u"Postcode"), u"10115");
    EXPECT_EQ(FieldText(*rows.Get(), u"StreetName"), u"@");
    const std::u16string town = FieldText(*rows.Get(), u"Town");
    const std::u16string part = FieldText(*rows.Get(), u"Townpart");
    EXPECT_TRUE(town == u"Berlin" || part == u"Berlin") << "town and part name Berlin";
    // The unknown ID 77 gives no row.
    ASSERT_EQ(rows->MoveNext(), S_OK);
    ASSERT_EQ(rows->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_TRUE);
}

TEST_F(SampleTownSearch, TheTownRecordsetKeepsTheStreetModelOfItsTownModel) {
    ComPtr<CTownGeoRecordset> recordset =
        MakeComObject<CTownGeoRecordset>(SearchSourceFactory(), nullptr, TownSearch(), nullptr);
    EXPECT_FALSE(recordset->GetStreetModel()) << "no connection";
    VARIANT connection;
    VariantInit(&connection);
    connection.vt = VT_DISPATCH;
    // The pointer is only lent to the VARIANT, without an AddRef, so the VARIANT is not cleared
    // afterwards: VariantClear would release a reference the test still counts on.
    connection.pdispVal = m_connection.Get();
    ASSERT_EQ(recordset->put_ActiveConnection(connection), S_OK);
    // This empty answer must not be remembered, as the same recordset is expected to find the
    // model once it is linked below.
    EXPECT_FALSE(recordset->GetStreetModel()) << "a town model without street model";

    ComPtr<ILayerModel> street;
    ASSERT_EQ(CreateComInstance<CStreetModel>(nullptr, IID_ILayerModel, street.PutVoid()), S_OK);
    ComPtr<ITownModel> town;
    ASSERT_EQ(m_connection->QueryInterface(IID_ITownModel, town.PutVoid()), S_OK);
    ASSERT_EQ(town->put_StreetModel(street.Get()), S_OK);
    ComPtr<IStreetModel> expected;
    // The same interface is queried for the comparison, because pointers to different interfaces
    // of one object need not be equal.
    ASSERT_EQ(street->QueryInterface(IID_IStreetModel, expected.PutVoid()), S_OK);
    // This is the first call that finds a street model, and the one from which the recordset keeps
    // it.
    const ComPtr<IStreetModel> kept = recordset->GetStreetModel();
    EXPECT_EQ(kept.Get(), expected.Get());
    // Asked once: unlinking the model later leaves the recordset's reference.
    ASSERT_EQ(town->put_StreetModel(nullptr), S_OK);
    EXPECT_EQ(recordset->GetStreetModel().Get(), expected.Get());
}

// The counterpart of FieldText for VT_I4 fields. A missing field is reported and gives 0, and a
// value of another type gives 0 without a report, so an expected 0 would prove little.
LONG FieldNumber(IGeoRecordset& recordset, const char16_t* name) {
    ComPtr<IGeoFields> fields;
    EXPECT_EQ(recordset.get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = SysAllocString(name);
    ComPtr<IGeoField> field;
    const HRESULT found = fields->get_Item(index, field.ReleaseAndGetAddressOf());
    VariantClear(&index);
    if (found != S_OK) {
        ADD_FAILURE() << "no field";
        return 0;
    }
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(field->get_Value(&value), S_OK);
    const LONG number = value.vt == VT_I4 ? value.lVal : 0;
    VariantClear(&value);
    return number;
}

// The reverse locator links positions to the routing data, whose tiles the map must lie in:
// the sample map drawn at the linkable origin, with its address index.
constexpr mapfixture::BuildOptions kLinkable{.originColumn = 16384, .originRow = 16384};

// The map is written first and the index is then built from it through the same data access
// manager. The manager is local to the constructor, so it is gone before a test opens the folder.
struct LinkableFolder {
    TempTree tree;
    LinkableFolder() {
        CDataAccessManager_Impl manager{WideString::FromUtf8((tree.Root() + "/none.ini").c_str())};
        mapfixture::BuildMap(mapfixture::ParseSketch(mapfixture::SampleMapSketch()),
                             tree.Root() + "/", *manager.GetFileCache(), kLinkable);
        addressindex::BuildAddressIndex(tree.Root(), "deu", manager,
                                        addressindex::RelationFilesOf(manager));
    }
};

// Stands outside the SampleTownSearch fixture because it needs its own map, so it installs and
// removes the address search itself. No transform is registered here: the reverse search is
// expected to fill its rows without one.
TEST(SampleReverseSearch, APositionBesideHauptstrasseGivesNumber12OnTheStreet) {
    static LinkableFolder folder;
    InstallAddressSearch(true);
    ComPtr<IGeoConnection> connection;
    ASSERT_EQ(CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, connection.PutVoid()),
              S_OK);
    const ExtBSTR path((folder.tree.Root() + "/").c_str());
    ASSERT_EQ(connection->Open(path.Get(), nullptr, nullptr, 0), S_OK);
    ComPtr<_ILocatingEngineProvider> provider;
    ASSERT_EQ(connection->QueryInterface(IID__ILocatingEngineProvider, provider.PutVoid()), S_OK);

    // 4 grid units off Hauptstraße a-b, at the even side's number 12.
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    // The nodes are placed with the same options the map was built with; with other origins the
    // point would lie far from the street.
    const auto [ax, ay] = mapfixture::GridPosition(sketch, *sketch.FindNode('a'), kLinkable);
    const auto [bx, by] = mapfixture::GridPosition(sketch, *sketch.FindNode('b'), kLinkable);
    // About 0.222 of the way from a to b: if the nodes were 460 grid units apart on an axis, the
    // point would lie 102 units from a.
    const double t = 10.2 / 46.0;
    POINT onStreet{static_cast<LONG>(std::lround(ax + (bx - ax) * t)),
                   static_cast<LONG>(std::lround(ay + (by - ay) * t))};
    // South of the street: the side of its even numbers.
    POINT request{onStreet.x, onStreet.y - 4};
    // Scaled only now, because the offset of 4 is in grid units. It becomes roughly 19 Mercator
    // units, more than the tolerance of 10 used at the end, so the check on y tells the linked
    // point on the street from the requested one beside it.
    coord::ScaleToMercatorOrigin(request);
    coord::ScaleToMercatorOrigin(onStreet);
    VARIANT info;
    VariantInit(&info);
    {
        // The enclosing braces end the array accessor's life before info is handed to the search.
        VariantArray array(info, 2, 0, 2, 0);
        // Kind 6 carries the x and kind 7 the y of the position; this search is given no flags
        // row.
        const std::pair<LONG, LONG> rows[] = {{6, request.x}, {7, request.y}};
        for (int32_t row = 0; row < 2; ++row) {
            // Column 0 takes the kind and column 1 the coordinate. Both are VT_I4, which owns no
            // memory, so nothing has to be cleared after SetAt.
            for (const auto& [column, number] :
                 {std::pair{0, rows[row].first}, std::pair{1, rows[row].second}}) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_I4;
                v.lVal = number;
                array.SetAt(v, row, column);
            }
        }
    }
    ComPtr<IGeoRecordset> rows;
    ASSERT_EQ(provider->executeSearch(100, info, rows.ReleaseAndGetAddressOf()), S_OK);
    VariantClear(&info);
    ASSERT_TRUE(rows);
    VARIANT_BOOL eof = VARIANT_TRUE;
    ASSERT_EQ(rows->get_EOF(&eof), S_OK);
    ASSERT_EQ(eof, VARIANT_FALSE);
    EXPECT_EQ(FieldText(*rows.Get(), u"Town"), u"Berlin");
    EXPECT_EQ(FieldText(*rows.Get(), u"Postcode"), u"10115");
    EXPECT_EQ(FieldText(*rows.Get(), u"StreetName"), u"Hauptstraße");
    // The left range's row comes first, without a number on this side; then the right range's.
    EXPECT_EQ(FieldText(*rows.Get(), u"HouseNumbers"), u"");
    ASSERT_EQ(rows->MoveNext(), S_OK);
    ASSERT_EQ(rows->get_EOF(&eof), S_OK);
    ASSERT_EQ(eof, VARIANT_FALSE);
    EXPECT_EQ(FieldText(*rows.Get(), u"StreetName"), u"Hauptstraße");
    EXPECT_EQ(FieldText(*rows.Get(), u"HouseNumbers"), u"12");
    EXPECT_EQ(FieldNumber(*rows.Get(), u"CountryCode"), 49);
    // The linked point on the street, in Mercator (a grid unit is about 4.8 units).
    EXPECT_NEAR(FieldNumber(*rows.Get(), u"xCoordinate"), onStreet.x, 10);
    EXPECT_NEAR(FieldNumber(*rows.Get(), u"yCoordinate"), onStreet.y, 10);

    // The rows and the provider are released before the connection closes, and the address search
    // is removed last, the same order as in the fixture's TearDown.
    rows = nullptr;
    provider = nullptr;
    connection->Close();
    InstallAddressSearch(false);
}

} // namespace
