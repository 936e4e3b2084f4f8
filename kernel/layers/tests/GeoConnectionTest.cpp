#include "kernel/layers/GeoConnection.h"
#include "kernel/layers/GeoRecordBase.h"

#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/com/ErrorInfo.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using layers::CLayerGeoConnection;
using layers::GeoConnectionObject;

// A recordset that records how the connection bound and opened it.
class FakeRecordset final : public ComObject<FakeRecordset, IGeoRecordset> {
public:
    bool m_bBound = false;
    int m_nOpens = 0;

    HRESULT put_ActiveConnection(VARIANT connection) override {
        m_bBound = connection.vt == VT_DISPATCH && connection.pdispVal != nullptr;
        return S_OK;
    }
    HRESULT Open(VARIANT, VARIANT, LONG, LONG, LONG) override {
        ++m_nOpens;
        return S_OK;
    }
    HRESULT get_Properties(IGeoProperties**) override { return E_NOTIMPL; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT get_AbsolutePosition(LONG*) override { return E_NOTIMPL; }
    HRESULT put_AbsolutePosition(LONG) override { return E_NOTIMPL; }
    HRESULT putref_ActiveConnection(IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_ActiveConnection(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_BOF(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Bookmark(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Bookmark(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_CacheSize(LONG*) override { return E_NOTIMPL; }
    HRESULT put_CacheSize(LONG) override { return E_NOTIMPL; }
    HRESULT get_CursorType(LONG*) override { return E_NOTIMPL; }
    HRESULT put_CursorType(LONG) override { return E_NOTIMPL; }
    HRESULT get_EOF(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Fields(IGeoFields**) override { return E_NOTIMPL; }
    HRESULT get_LockType(LONG*) override { return E_NOTIMPL; }
    HRESULT put_LockType(LONG) override { return E_NOTIMPL; }
    HRESULT get_MaxRecords(LONG*) override { return E_NOTIMPL; }
    HRESULT put_MaxRecords(LONG) override { return E_NOTIMPL; }
    HRESULT get_RecordCount(LONG*) override { return E_NOTIMPL; }
    HRESULT putref_Source(IDispatch*) override { return E_NOTIMPL; }
    HRESULT put_Source(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Source(VARIANT*) override { return E_NOTIMPL; }
    HRESULT AddNew(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT CancelUpdate() override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT Delete(LONG) override { return E_NOTIMPL; }
    HRESULT GetRows(LONG, VARIANT, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Move(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT MoveNext() override { return E_NOTIMPL; }
    HRESULT MovePrevious() override { return E_NOTIMPL; }
    HRESULT MoveFirst() override { return E_NOTIMPL; }
    HRESULT MoveLast() override { return E_NOTIMPL; }
    HRESULT Requery(LONG) override { return E_NOTIMPL; }
    HRESULT _xResync(LONG) override { return E_NOTIMPL; }
    HRESULT Update(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_AbsolutePage(LONG*) override { return E_NOTIMPL; }
    HRESULT put_AbsolutePage(LONG) override { return E_NOTIMPL; }
    HRESULT get_EditMode(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Filter(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Filter(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_PageCount(LONG*) override { return E_NOTIMPL; }
    HRESULT get_PageSize(LONG*) override { return E_NOTIMPL; }
    HRESULT put_PageSize(LONG) override { return E_NOTIMPL; }
    HRESULT get_Sort(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Sort(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Status(LONG*) override { return E_NOTIMPL; }
    HRESULT get_State(LONG*) override { return E_NOTIMPL; }
    HRESULT _xClone(IGeoRecordset**) override { return E_NOTIMPL; }
    HRESULT UpdateBatch(LONG) override { return E_NOTIMPL; }
    HRESULT CancelBatch(LONG) override { return E_NOTIMPL; }
    HRESULT get_CursorLocation(LONG*) override { return E_NOTIMPL; }
    HRESULT put_CursorLocation(LONG) override { return E_NOTIMPL; }
    HRESULT NextRecordset(VARIANT*, IGeoRecordset**) override { return E_NOTIMPL; }
    HRESULT Supports(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_Collect(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Collect(VARIANT, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_MarshalOptions(LONG*) override { return E_NOTIMPL; }
    HRESULT put_MarshalOptions(LONG) override { return E_NOTIMPL; }
    HRESULT Find(BSTR, LONG, LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT Cancel() override { return E_NOTIMPL; }
    HRESULT get_DataSource(IUnknown**) override { return E_NOTIMPL; }
    HRESULT putref_DataSource(IUnknown*) override { return E_NOTIMPL; }
    HRESULT Save(VARIANT, LONG) override { return E_NOTIMPL; }
    HRESULT get_ActiveCommand(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_StayInSync(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_StayInSync(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetString(LONG, LONG, BSTR, BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT get_DataMember(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_DataMember(BSTR) override { return E_NOTIMPL; }
    HRESULT CompareBookmarks(VARIANT, VARIANT, LONG*) override { return E_NOTIMPL; }
    HRESULT Clone(LONG, IGeoRecordset**) override { return E_NOTIMPL; }
    HRESULT Resync(LONG, LONG) override { return E_NOTIMPL; }
};

// A layer model of the tests: its recordsets are fakes.
class TestModel final : public GeoConnectionObject<TestModel, CLayerGeoConnection> {
public:
    ComPtr<FakeRecordset> m_lastRecordset;

protected:
    HRESULT CreateRecordset(IGeoRecordset** out) noexcept override {
        m_lastRecordset = MakeComObject<FakeRecordset>();
        return m_lastRecordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
    }
};

ComPtr<TestModel> NewModel() {
    ComPtr<TestModel> model = MakeComObject<TestModel>();
    EXPECT_EQ(model->FinalConstruct(), S_OK);
    return model;
}

struct Bstr {
    explicit Bstr(const std::string& text) {
        const std::u16string wide(text.begin(), text.end());
        value = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

std::u16string ErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return {};
    }
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return result;
}

LONG State(TestModel& model) {
    LONG state = -1;
    EXPECT_EQ(model.get_State(&state), S_OK);
    return state;
}

// The sample map (Germany "deu.*", Denmark "dnk.*") and folders made from its files.
class GeoConnectionTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_scratch = std::make_unique<ScratchFolder>("geoconn");
        const std::string maps = s_scratch->File("sample");
        fs::create_directories(maps);
        FileCache cache(WideString::FromUtf8((maps + "/KxCacheSettings.ini").c_str()));
        mapfixture::BuildSampleMap(maps, cache);
        // Two countries in one folder.
        Folder("two", {{"deu.lv1", "deu.lv1"}, {"dnk.lv1", "dnk.lv1"}});
        // Denmark's file in a sub-folder only.
        Folder("nested", {{"deu.lv1", "deu.lv1"}, {"dnk.lv1", "sub/dnk.lv1"}});
        // The .lv1 and .lv2 files of one data set.
        Folder("levels", {{"deu.lv1", "deu.lv1"}, {"dnk.lv1", "deu.lv2"}});
        Folder("denmark", {{"dnk.lv1", "dnk.lv1"}});
        Folder("empty", {});
    }
    static void TearDownTestSuite() { s_scratch.reset(); }

    static void Folder(const std::string& name,
                       std::initializer_list<std::pair<const char*, const char*>> files) {
        const fs::path folder = s_scratch->File(name);
        fs::create_directories(folder);
        for (const auto& [from, to] : files) {
            fs::create_directories((folder / to).parent_path());
            fs::copy_file(fs::path(s_scratch->File("sample")) / from, folder / to);
        }
    }
    static std::string Path(const std::string& name) { return s_scratch->File(name) + "/"; }

    static std::unique_ptr<ScratchFolder> s_scratch;
};

std::unique_ptr<ScratchFolder> GeoConnectionTest::s_scratch;

// The rows of "AvailableCountries": id and vehicle code.
ComPtr<IGeoProperty> CountriesProperty(TestModel& model) {
    ComPtr<IGeoProperties> properties;
    EXPECT_EQ(model.get_Properties(properties.ReleaseAndGetAddressOf()), S_OK);
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    key.bstrVal = SysAllocString(u"AvailableCountries");
    ComPtr<IGeoProperty> property;
    EXPECT_EQ(properties->get_Item(key, property.ReleaseAndGetAddressOf()), S_OK);
    VariantClear(&key);
    return property;
}

// The rows of a country list property: id and code.
std::vector<std::pair<int, std::u16string>> CountryRows(IGeoProperty* property) {
    std::vector<std::pair<int, std::u16string>> rows;
    if (property == nullptr) {
        return rows;
    }
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(property->get_Value(&value), S_OK);
    {
        VariantArray array(value);
        for (int32_t i = 0; i < array.Rows(); ++i) {
            const VARIANT id = array.GetAt(i, 0);
            const VARIANT code = array.GetAt(i, 1);
            EXPECT_EQ(id.vt, VT_UI2);
            EXPECT_EQ(code.vt, VT_BSTR);
            rows.emplace_back(id.uiVal, std::u16string(code.bstrVal, SysStringLen(code.bstrVal)));
        }
    }
    VariantClear(&value);
    return rows;
}

std::vector<std::pair<int, std::u16string>> Countries(TestModel& model) {
    return CountryRows(CountriesProperty(model).Get());
}

TEST_F(GeoConnectionTest, EmptyConnectionStringIsRefusedAndLeavesItClosed) {
    ComPtr<TestModel> model = NewModel();
    Bstr empty("");
    EXPECT_EQ(model->Open(empty.value, nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"IGeoConnection::Open: Invalid connection string");
    EXPECT_EQ(State(*model), geoStateClosed);
}

TEST_F(GeoConnectionTest, FolderWithoutMapFilesOpensButReportsClosed) {
    ComPtr<TestModel> model = NewModel();
    Bstr folder(Path("empty"));
    EXPECT_EQ(model->Open(folder.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(State(*model), geoStateClosed);
    IGeoRecordset* recordset = nullptr;
    Bstr text("SELECT * FROM Towns");
    EXPECT_EQ(model->Execute(text.value, nullptr, 0, &recordset), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoConnection::Execute: The connection is not open");
    EXPECT_TRUE(Countries(*model).empty());
}

TEST_F(GeoConnectionTest, SecondOpenIsRefusedUntilClosed) {
    ComPtr<TestModel> model = NewModel();
    Bstr folder(Path("two"));
    ASSERT_EQ(model->Open(folder.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(State(*model), geoStateOpen);
    EXPECT_EQ(model->Open(folder.value, nullptr, nullptr, 0), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoConnection::Open: The table is still open");
    EXPECT_EQ(model->put_ConnectionString(folder.value), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoConnection::put_ConnectionString: The table is still open");
    EXPECT_EQ(model->Close(), S_OK);
    EXPECT_TRUE(model->DataAccesses().empty());
    EXPECT_EQ(model->Close(), S_OK);
    EXPECT_EQ(model->Open(folder.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(model->DataAccesses().size(), 2U);
}

TEST_F(GeoConnectionTest, ModeAcceptsReadAndReadWriteWhileClosed) {
    ComPtr<TestModel> model = NewModel();
    EXPECT_EQ(model->put_mode(geoModeWrite), E_INVALIDARG);
    EXPECT_EQ(ErrorText(), u"IGeoConnection::put_Mode: Invalid value for property mode");
    Bstr folder(Path("two"));
    ASSERT_EQ(model->Open(folder.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(model->put_mode(geoModeReadWrite), E_FAIL);
    EXPECT_EQ(model->Close(), S_OK);
    EXPECT_EQ(model->put_mode(geoModeReadWrite), S_OK);
    GeoConnectModeEnum mode = geoModeUnknown;
    EXPECT_EQ(model->get_mode(&mode), S_OK);
    EXPECT_EQ(mode, geoModeReadWrite);
}

TEST_F(GeoConnectionTest, ExecuteWithoutTextBindsButDoesNotOpen) {
    ComPtr<TestModel> model = NewModel();
    Bstr folder(Path("two"));
    ASSERT_EQ(model->Open(folder.value, nullptr, nullptr, 0), S_OK);
    IGeoRecordset* recordset = nullptr;
    EXPECT_EQ(model->Execute(nullptr, nullptr, 0, &recordset), S_OK);
    ASSERT_NE(recordset, nullptr);
    EXPECT_TRUE(model->m_lastRecordset->m_bBound);
    EXPECT_EQ(model->m_lastRecordset->m_nOpens, 0);
    recordset->Release();
    Bstr text("SELECT * FROM Towns");
    EXPECT_EQ(model->Execute(text.value, nullptr, 0, &recordset), S_OK);
    EXPECT_EQ(model->m_lastRecordset->m_nOpens, 1);
    recordset->Release();
}

TEST_F(GeoConnectionTest, TimeoutAndResultLimitAreOnlyStored) {
    ComPtr<TestModel> model = NewModel();
    EXPECT_EQ(model->get_CommandTimeout(nullptr), S_OK);
    EXPECT_EQ(model->put_ResultLimit(-5), S_OK);
    LONG limit = 0;
    EXPECT_EQ(model->get_ResultLimit(&limit), S_OK);
    EXPECT_EQ(limit, -5);
    VARIANT_BOOL exceeded = VARIANT_TRUE;
    EXPECT_EQ(model->get_ExceedsResultLimit(&exceeded), S_OK);
    EXPECT_EQ(exceeded, VARIANT_FALSE);
    // Null out pointers of the locked getters are faults, never written through.
    EXPECT_EQ(model->get_State(nullptr), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoConnection::get_State: An exception occured");
    EXPECT_EQ(model->get_mode(nullptr), E_FAIL);
    EXPECT_EQ(model->get_ConnectionString(nullptr), E_FAIL);
}

TEST_F(GeoConnectionTest, LateBoundCallersFindTheMembersByName) {
    ComPtr<TestModel> model = NewModel();
    UINT count = 0;
    EXPECT_EQ(model->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1U);
    std::u16string name = u"resultlimit";
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(model->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 22);
}

TEST_F(GeoConnectionTest, OnlyLevelOneFilesMakeTheTotalRectangleAndSubFoldersAreSearched) {
    ComPtr<TestModel> germany = NewModel();
    Bstr two(Path("two"));
    ASSERT_EQ(germany->Open(two.value, nullptr, nullptr, 0), S_OK);
    const GeoRect bothCountries = germany->TotalRect();

    ComPtr<TestModel> levels = NewModel();
    Bstr levelFolder(Path("levels"));
    ASSERT_EQ(levels->Open(levelFolder.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(levels->DataAccesses().size(), 2U);
    // deu.lv2 holds Denmark's data, yet adds neither its rectangle nor (country records
    // being read from level 1 files only) its country.
    const auto rows = Countries(*levels);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].first, 49);
    ComPtr<TestModel> deuOnly = NewModel();
    Folder("deuonly", {{"deu.lv1", "deu.lv1"}});
    Bstr deuFolder(Path("deuonly"));
    ASSERT_EQ(deuOnly->Open(deuFolder.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(levels->TotalRect(), deuOnly->TotalRect());
    EXPECT_NE(levels->TotalRect(), bothCountries);

    ComPtr<TestModel> nested = NewModel();
    Bstr nestedFolder(Path("nested"));
    ASSERT_EQ(nested->Open(nestedFolder.value, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(nested->DataAccesses().size(), 2U);
    EXPECT_EQ(nested->TotalRect(), bothCountries);
}

TEST_F(GeoConnectionTest, AvailableCountriesIsOneReadOnlyArray) {
    ComPtr<TestModel> model = NewModel();
    Bstr folder(Path("two"));
    ASSERT_EQ(model->Open(folder.value, nullptr, nullptr, 0), S_OK);
    ComPtr<IGeoProperties> properties;
    ASSERT_EQ(model->get_Properties(properties.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    EXPECT_EQ(properties->get_count(&count), S_OK);
    EXPECT_EQ(count, 1);

    VARIANT empty;
    VariantInit(&empty);
    ComPtr<IGeoProperty> property;
    ASSERT_EQ(properties->get_Item(empty, property.ReleaseAndGetAddressOf()), S_OK);
    GeoDataTypeEnum type = geoEmpty;
    LONG attributes = 0;
    EXPECT_EQ(property->get_Type(&type), S_OK);
    EXPECT_EQ(property->get_Attributes(&attributes), S_OK);
    EXPECT_EQ(type, 8204);
    EXPECT_EQ(attributes, 512);
    EXPECT_EQ(property->put_Value(empty), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoProperty::put_Value: Property must not be written");
    EXPECT_EQ(property->put_Attributes(0), E_NOTIMPL);
    EXPECT_EQ(properties->Refresh(), E_NOTIMPL);
    // Late-bound callers find the property's members by name, in any case, and an unknown
    // name is refused.
    const std::pair<std::u16string, HRESULT> members[] = {
        {u"Value", S_OK}, {u"attributes", S_OK}, {u"Colour", DISP_E_UNKNOWNNAME}};
    for (auto [name, expected] : members) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        LPOLESTR names[] = {name.data()};
        DISPID id = 0;
        EXPECT_EQ(property->GetIDsOfNames(IID_NULL, names, 1, 0, &id), expected);
        EXPECT_EQ(id == DISPID_UNKNOWN, expected != S_OK);
    }

    const auto rows = Countries(*model);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0], std::make_pair(49, std::u16string(u"D")));
    EXPECT_EQ(rows[1], std::make_pair(45, std::u16string(u"DK")));
}

TEST_F(GeoConnectionTest, ItemKeysAreIndexesOrCaseSensitiveNames) {
    ComPtr<TestModel> model = NewModel();
    Bstr folder(Path("two"));
    ASSERT_EQ(model->Open(folder.value, nullptr, nullptr, 0), S_OK);
    ComPtr<IGeoProperties> properties;
    ASSERT_EQ(model->get_Properties(properties.ReleaseAndGetAddressOf()), S_OK);
    struct Case {
        VARTYPE vt;
        LONG number;
        const char16_t* text;
        HRESULT expected;
    };
    const std::array<Case, 5> cases{{{VT_I4, 0, nullptr, S_OK},
                                     {VT_I4, 1, nullptr, E_INVALIDARG},
                                     {VT_BSTR, 0, u"0", S_OK},
                                     {VT_BSTR, 0, u"AvailableCountries", S_OK},
                                     {VT_BSTR, 0, u"availablecountries", E_INVALIDARG}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        VARIANT key;
        VariantInit(&key);
        key.vt = c.vt;
        if (c.vt == VT_I4) {
            key.lVal = c.number;
        } else {
            key.bstrVal = SysAllocString(c.text);
        }
        ComPtr<IGeoProperty> property;
        EXPECT_EQ(properties->get_Item(key, property.ReleaseAndGetAddressOf()), c.expected);
        VariantClear(&key);
    }
}

// A reopen on another folder lists only that folder's countries, in the one property.
TEST_F(GeoConnectionTest, ReopenOnAnotherFolderRebuildsTheCountries) {
    ComPtr<TestModel> model = NewModel();
    Bstr two(Path("two"));
    ASSERT_EQ(model->Open(two.value, nullptr, nullptr, 0), S_OK);
    // A client that keeps the property across the reopen reads the fresh list from it.
    const ComPtr<IGeoProperty> held = CountriesProperty(*model);
    ASSERT_GT(CountryRows(held.Get()).size(), 1U);
    ASSERT_EQ(model->Close(), S_OK);
    Bstr denmark(Path("denmark"));
    ASSERT_EQ(model->Open(denmark.value, nullptr, nullptr, 0), S_OK);
    const auto rows = Countries(*model);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].first, 45);
    EXPECT_EQ(CountryRows(held.Get()), rows);
    ComPtr<IGeoProperties> properties;
    ASSERT_EQ(model->get_Properties(properties.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    EXPECT_EQ(properties->get_count(&count), S_OK);
    EXPECT_EQ(count, 1);
}

// A file that does not open leaves the connection closed, holding nothing.
TEST_F(GeoConnectionTest, FailedOpenReleasesWhatItTook) {
    Folder("broken", {{"deu.lv1", "a.lv1"}});
    {
        std::FILE* file = std::fopen((Path("broken") + "b.lv1").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("not a map", file);
        std::fclose(file);
    }
    ComPtr<TestModel> model = NewModel();
    Bstr folder(Path("broken"));
    EXPECT_EQ(model->Open(folder.value, nullptr, nullptr, 0), E_FAIL);
    EXPECT_TRUE(model->DataAccesses().empty());
    EXPECT_EQ(State(*model), geoStateClosed);
}

// A record that supplies only its own data.
class PointRecord final : public layers::GeoRecordBase {
public:
    explicit PointRecord(POINT point) : m_point(point) {}
    int64_t GetID() const override { return 0; }
    int32_t GetType() const override { return 0; }
    void GetMBR(GeoRect& out) const override { out.SetEmpty(); }
    void GetReferencePoint(POINT& out) const override { out = m_point; }
    void GetDescription(ExtBSTR& out) const override { out = ExtBSTR(u""); }
    int32_t GetSerializedSize(int32_t) const override { return 0; }
    int32_t Deserialize(const uint8_t*, int32_t, int32_t) override { return 0; }
    void Serialize(uint8_t*, int32_t) const override {}

private:
    POINT m_point;
};

TEST(GeoRecordBase, MeasuresFromTheReferencePointAndHasNoColumns) {
    const PointRecord record(POINT{10, 10});
    struct Case {
        POINT to;
        int32_t distance;
    };
    // A point further away than 32 bits reach is at the largest distance.
    const std::array<Case, 5> cases{{{{13, 14}, 5},
                                     {{10, 11}, 1},
                                     {{11, 11}, 1},
                                     {{10, 10}, 0},
                                     {{INT32_MIN, INT32_MIN}, INT32_MAX}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to.x);
        EXPECT_EQ(record.DistanceTo(c.to), c.distance);
    }
    int32_t count = 0;
    const layers::GeoFieldDescriptor* names = nullptr;
    const int32_t* columns = nullptr;
    VARIANT value;
    VariantInit(&value);
    EXPECT_FALSE(record.GetColumns(count, names));
    EXPECT_FALSE(record.GetColumnGroup("SEGMENT", count, columns));
    EXPECT_FALSE(record.QueryColumnExtra(0, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(record.GetColumnValue(0, value));
}

} // namespace
