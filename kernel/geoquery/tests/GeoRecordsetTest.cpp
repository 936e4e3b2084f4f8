#include "kernel/geoquery/GeoRecordset.h"

#include "kernel/layers/GeoRecordBase.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/sync/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace geoquery {
namespace {

struct FakeObject {
    int64_t handle;
    int32_t category;
    POINT point;
    int32_t extraBytes = 0; // serialised size beyond the handle
};

constexpr std::array<char[60], 3> kColumns = {{"IDHigh", "IDLow", "Town"}};

class FakeRecord : public layers::GeoRecordBase {
public:
    FakeObject object{};
    int64_t GetID() const override { return object.handle; }
    int32_t GetType() const override { return object.category; }
    void GetMBR(GeoRect& out) const override {
        out = GeoRect{object.point.x, object.point.y, object.point.x, object.point.y};
    }
    void GetReferencePoint(POINT& out) const override { out = object.point; }
    void GetDescription(ExtBSTR& /*out*/) const override {}
    int32_t GetSerializedSize(int32_t /*flag*/) const override {
        return static_cast<int32_t>(sizeof(int64_t)) + object.extraBytes;
    }
    int32_t Deserialize(const uint8_t* /*buffer*/, int32_t /*size*/, int32_t /*flag*/) override {
        return 0;
    }
    void Serialize(uint8_t* buffer, int32_t /*flag*/) const override {
        std::memcpy(buffer, &object.handle, sizeof object.handle);
        std::memset(buffer + sizeof object.handle, 0xAB, static_cast<size_t>(object.extraBytes));
    }
    bool GetColumns(int32_t& count, const char (*&names)[60]) const override {
        count = static_cast<int32_t>(kColumns.size());
        names = kColumns.data();
        return true;
    }
    bool GetColumnValue(int32_t column, VARIANT& out) const override {
        VariantClear(&out);
        switch (column) {
        case 0:
            out.vt = VT_I4;
            out.lVal = static_cast<LONG>(object.handle >> 32);
            return true;
        case 1:
            out.vt = VT_I4;
            out.lVal = static_cast<LONG>(object.handle & 0xFFFFFFFF);
            return true;
        case 2:
            out.vt = VT_BSTR;
            out.bstrVal = SysAllocString(u"Town");
            return true;
        default:
            return false;
        }
    }
};

// A search over the fake layer's objects: inside the box and the category range.
class FakeRange : public GeoPredicate {
public:
    FakeRange(const std::vector<FakeObject>& objects, GeoRect box, int32_t minCat, int32_t maxCat)
        : GeoPredicate(epkRange), m_objects(objects), m_box(box), m_min(minCat), m_max(maxCat) {}
    double Cost() override { return 1.0; }
    void Reset() override {
        GeoPredicate::Reset();
        m_cursor = 0;
    }
    bool FetchNext(GeoRecord& record) override {
        auto& fake = static_cast<FakeRecord&>(record);
        while (m_cursor < m_objects.size()) {
            fake.object = m_objects[m_cursor++];
            if (Matches(record)) {
                return true;
            }
        }
        return false;
    }
    bool Matches(GeoRecord& record) override {
        const FakeObject& o = static_cast<FakeRecord&>(record).object;
        return o.point.x >= m_box.left && o.point.x <= m_box.right && o.point.y >= m_box.bottom &&
               o.point.y <= m_box.top && o.category >= m_min && o.category <= m_max;
    }

private:
    const std::vector<FakeObject>& m_objects;
    GeoRect m_box;
    int32_t m_min;
    int32_t m_max;
    size_t m_cursor = 0;
};

class FakeConnection final : public ComObject<FakeConnection, IGeoConnection> {
public:
    LONG state = geoStateOpen;
    HRESULT get_State(LONG* out) override {
        *out = state;
        return S_OK;
    }
#define NOT_SERVED(signature)                                                                      \
    HRESULT signature override { return E_NOTIMPL; }
    NOT_SERVED(GetTypeInfoCount(UINT*))
    NOT_SERVED(GetTypeInfo(UINT, LCID, ITypeInfo**))
    NOT_SERVED(GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*))
    NOT_SERVED(Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*))
    NOT_SERVED(get_Properties(IGeoProperties**))
    NOT_SERVED(get_ConnectionString(BSTR*))
    NOT_SERVED(put_ConnectionString(BSTR))
    NOT_SERVED(get_CommandTimeout(LONG*))
    NOT_SERVED(put_CommandTimeout(LONG))
    NOT_SERVED(get_ConnectionTimeout(LONG*))
    NOT_SERVED(put_ConnectionTimeout(LONG))
    NOT_SERVED(get_Version(BSTR*))
    NOT_SERVED(Close())
    NOT_SERVED(Execute(BSTR, VARIANT*, LONG, IGeoRecordset**))
    NOT_SERVED(BeginTrans(LONG*))
    NOT_SERVED(CommitTrans())
    NOT_SERVED(RollbackTrans())
    NOT_SERVED(Open(BSTR, BSTR, BSTR, LONG))
    NOT_SERVED(get_Errors(IDispatch**))
    NOT_SERVED(get_DefaultDatabase(BSTR*))
    NOT_SERVED(put_DefaultDatabase(BSTR))
    NOT_SERVED(get_IsolationLevel(LONG*))
    NOT_SERVED(put_IsolationLevel(LONG))
    NOT_SERVED(get_Attributes(LONG*))
    NOT_SERVED(put_Attributes(LONG))
    NOT_SERVED(get_CursorLocation(LONG*))
    NOT_SERVED(put_CursorLocation(LONG))
    NOT_SERVED(get_mode(GeoConnectModeEnum*))
    NOT_SERVED(put_mode(GeoConnectModeEnum))
    NOT_SERVED(get_Provider(BSTR*))
    NOT_SERVED(put_Provider(BSTR))
    NOT_SERVED(OpenSchema(LONG, VARIANT, VARIANT, IGeoRecordset**))
    NOT_SERVED(Cancel())
#undef NOT_SERVED
};

std::atomic<int> g_liveRecordsets{0};

// The layer's recordset: reference counting and the range factory over the fake objects.
class FakeRecordset final : public CGeoRecordset {
public:
    explicit FakeRecordset(std::vector<FakeObject> objects) : m_objects(std::move(objects)) {
        ++g_liveRecordsets;
    }
    ~FakeRecordset() override { --g_liveRecordsets; }
    FakeRecordset(const FakeRecordset&) = delete;
    FakeRecordset& operator=(const FakeRecordset&) = delete;
    FakeRecordset(FakeRecordset&&) = delete;
    FakeRecordset& operator=(FakeRecordset&&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IGeoRecordset) {
            *ppv = static_cast<IGeoRecordset*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            FinalRelease();
            delete this;
        }
        return left;
    }
    std::unique_ptr<layers::GeoRecordBase> CreateRecord() override {
        return std::make_unique<FakeRecord>();
    }
    std::unique_ptr<GeoPredicate> CreateRangePredicate(const PointList& points, int32_t /*shape*/,
                                                       int32_t categoryMin, int32_t categoryMax,
                                                       bool wholeExtent,
                                                       int32_t /*mapLevel*/) override {
        GeoRect box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        for (const POINT& p : points) {
            box.left = std::min<int32_t>(box.left, p.x);
            box.right = std::max<int32_t>(box.right, p.x);
            box.top = std::max<int32_t>(box.top, p.y);
            box.bottom = std::min<int32_t>(box.bottom, p.y);
        }
        if (points.empty() || wholeExtent) {
            box = GeoRect{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
        }
        return std::make_unique<FakeRange>(m_objects, box, categoryMin, categoryMax);
    }

private:
    std::atomic<ULONG> m_refs{0};
    std::vector<FakeObject> m_objects;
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

std::vector<FakeObject> Layer() {
    // Handles 1..6: inside/outside the rectangle (0, 100, 100, 0), categories around 2..4.
    return {
        {1, 2, {10, 10}},  {2, 5, {20, 20}},   {3, 4, {50, 50}},
        {4, 3, {150, 50}}, {5, 3, {100, 100}}, {6, 1, {30, 30}},
    };
}

class GeoRecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = MakeComObject<FakeConnection>();
        recordset = new FakeRecordset(Layer());
        recordset->AddRef();
        Bind();
    }
    void TearDown() override {
        recordset->Release();
        SetErrorInfo(0, nullptr);
    }
    void Bind() {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_DISPATCH;
        value.pdispVal = connection.Get();
        ASSERT_EQ(recordset->put_ActiveConnection(value), S_OK);
    }
    HRESULT Open(const char16_t* text, LONG options = -1) {
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = SysAllocString(text);
        VARIANT none;
        VariantInit(&none);
        const HRESULT hr = recordset->Open(source, none, 0, 0, options);
        VariantClear(&source);
        return hr;
    }
    bool Eof() {
        VARIANT_BOOL eof = VARIANT_FALSE;
        EXPECT_EQ(recordset->get_EOF(&eof), S_OK);
        return eof == VARIANT_TRUE;
    }
    LONG Value(int32_t column) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(recordset->RecordGetValue(column, &v), S_OK);
        const LONG out = v.lVal;
        VariantClear(&v);
        return out;
    }
    HRESULT Rows(LONG count, VARIANT& out) {
        VARIANT none;
        VariantInit(&none);
        VariantInit(&out);
        return recordset->GetRows(count, none, none, &out);
    }

    ComPtr<FakeConnection> connection;
    FakeRecordset* recordset = nullptr;
};

constexpr const char16_t* kQuery =
    u"SELECT * WHERE RECTANGLE IS (0, 100, 100, 0) AND CATEGORY IN (2, 4) ORDER BY TOWN";
constexpr const char16_t* kColumnsQuery =
    u"SELECT IDLow, Nothing WHERE RECTANGLE IS (0, 100, 100, 0) AND CATEGORY IN (2, 4)";
const std::vector<LONG> kExpected = {1, 3, 5};

TEST_F(GeoRecordsetTest, MoveNextDeliversTheMatchingObjectsInSearchOrder) {
    ASSERT_EQ(Open(kQuery), S_OK);
    LONG state = 0;
    recordset->get_State(&state);
    EXPECT_EQ(state, geoStateOpen);
    std::vector<LONG> seen;
    while (!Eof()) {
        seen.push_back(Value(1));
        ASSERT_EQ(recordset->MoveNext(), S_OK);
    }
    EXPECT_EQ(seen, kExpected);
    EXPECT_EQ(recordset->MoveNext(), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoRecordSet::MoveNext: EOF = True");
}

TEST_F(GeoRecordsetTest, VariantRowsHoldColumnsByRowAndEmptyValuesForUnknownColumns) {
    ASSERT_EQ(Open(kColumnsQuery), S_OK);
    VARIANT rows;
    ASSERT_EQ(Rows(2, rows), S_OK);
    ASSERT_EQ(rows.vt, VT_ARRAY | VT_VARIANT);
    LONG upper = -1;
    SafeArrayGetUBound(rows.parray, 2, &upper);
    EXPECT_EQ(upper, 1);
    for (LONG row = 0; row < 2; ++row) {
        std::array<LONG, 2> at{0, row};
        VARIANT v;
        VariantInit(&v);
        SafeArrayGetElement(rows.parray, at.data(), &v);
        EXPECT_EQ(v.lVal, kExpected[static_cast<size_t>(row)]);
        at[0] = 1;
        VariantClear(&v);
        SafeArrayGetElement(rows.parray, at.data(), &v);
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    VariantClear(&rows);
    // Zero rows: an empty array while rows remain.
    ASSERT_EQ(Rows(0, rows), S_OK);
    VariantClear(&rows);
    ASSERT_EQ(Rows(-1, rows), S_FALSE);
    VariantClear(&rows);
    EXPECT_TRUE(Eof());
    EXPECT_EQ(Rows(1, rows), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoRecordset::GetRows: EOF reached");
}

TEST_F(GeoRecordsetTest, ByteRowsPackSerialisedRecordsBehindTheirCount) {
    ASSERT_EQ(Open(kQuery), S_OK);
    VARIANT rows;
    EXPECT_EQ(Rows(-1, rows), E_NOTIMPL);
    ASSERT_EQ(Rows(10, rows), S_FALSE);
    ASSERT_EQ(rows.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(rows.parray->rgsabound[0].cElements, 32768U);
    void* raw = nullptr;
    ASSERT_EQ(SafeArrayAccessData(rows.parray, &raw), S_OK);
    const auto* bytes = static_cast<const uint8_t*>(raw);
    int32_t count = 0;
    std::memcpy(&count, bytes, sizeof count);
    ASSERT_EQ(count, 3);
    for (int32_t i = 0; i < count; ++i) {
        int64_t handle = 0;
        std::memcpy(&handle, bytes + 4 + i * 8, sizeof handle);
        EXPECT_EQ(handle, kExpected[static_cast<size_t>(i)]);
    }
    SafeArrayUnaccessData(rows.parray);
    VariantClear(&rows);
}

TEST_F(GeoRecordsetTest, AnOversizedFirstRowComesAloneInAnArrayOfItsSize) {
    recordset->Release();
    std::vector<FakeObject> objects = Layer();
    objects[0].extraBytes = 40000;
    recordset = new FakeRecordset(objects);
    recordset->AddRef();
    Bind();
    ASSERT_EQ(Open(kQuery), S_OK);
    VARIANT rows;
    ASSERT_EQ(Rows(10, rows), S_OK);
    EXPECT_EQ(rows.parray->rgsabound[0].cElements, 40000U + 8U + 4U);
    void* raw = nullptr;
    ASSERT_EQ(SafeArrayAccessData(rows.parray, &raw), S_OK);
    int32_t count = 0;
    std::memcpy(&count, raw, sizeof count);
    EXPECT_EQ(count, 1);
    SafeArrayUnaccessData(rows.parray);
    VariantClear(&rows);
}

TEST_F(GeoRecordsetTest, RefusesWhatItCannotOpen) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(recordset->Open(number, number, 0, 0, -1), E_FAIL);
    EXPECT_EQ(ErrorText(), u"");

    FakeRecordset* unbound = new FakeRecordset(Layer());
    unbound->AddRef();
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(kQuery);
    EXPECT_EQ(unbound->Open(source, number, 0, 0, -1), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoRecordset::Open: Vonnection is not valid");
    VariantClear(&source);
    unbound->Release();

    EXPECT_EQ(Open(u"SELECT ID, WHERE"), E_FAIL);
    EXPECT_FALSE(ErrorText().empty());
}

TEST_F(GeoRecordsetTest, AConditionWithoutSearchLeavesTheRecordsetClosed) {
    // The base layer has no corridor search: S_FALSE and nothing to read.
    EXPECT_EQ(Open(u"SELECT * WHERE CORRIDOR IS (0, 0, 10, 10) RADIUS IS 5"), S_FALSE);
    EXPECT_TRUE(Eof());
    VARIANT rows;
    EXPECT_EQ(Rows(1, rows), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoRecordset::GetRows: Recordset is not open");
    EXPECT_EQ(recordset->MoveFirst(), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoRecordset::MoveFirst: Recordset is not open");
}

TEST_F(GeoRecordsetTest, ReopeningAnOpenRecordsetRunsTheNewQuery) {
    ASSERT_EQ(Open(kQuery), S_OK);
    ASSERT_EQ(Open(u"SELECT * WHERE CATEGORY IN (5, 5)"), S_OK);
    EXPECT_FALSE(Eof());
    EXPECT_EQ(Value(1), 2);
}

TEST_F(GeoRecordsetTest, AsynchronousOpenAnswersFetchingAndEofWaitsForTheFirstRow) {
    ASSERT_EQ(Open(kQuery, CGeoRecordset::kAsyncFetch), S_OK);
    EXPECT_FALSE(Eof());
    EXPECT_EQ(Value(1), 1);
    LONG state = 0;
    recordset->get_State(&state);
    EXPECT_EQ(state, geoStateOpen);
}

TEST_F(GeoRecordsetTest, ReleasingDuringAnAsynchronousOpenFreesTheRecordsetOnce) {
    const int before = g_liveRecordsets.load();
    ASSERT_EQ(Open(kQuery, CGeoRecordset::kAsyncFetch), S_OK);
    recordset->Release();
    recordset = new FakeRecordset(Layer());
    recordset->AddRef();
    for (int i = 0; i < 2000 && g_liveRecordsets.load() != before; ++i) {
        Sleep(1);
    }
    EXPECT_EQ(g_liveRecordsets.load(), before);
}

} // namespace
} // namespace geoquery
