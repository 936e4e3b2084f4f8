/*
 * Lets recordset code run against a few objects in memory instead of real layer data. The fixture
 * binds an open connection to a new recordset, and a test then opens it with a query text. The
 * recordset's two factory methods supply the record and the range search, and the search copies
 * objects into that record one by one until one matches. The search refers to the recordset's own
 * object list, so it must not outlive the recordset.
 */
#pragma once
// A fake layer for the recordset tests: objects with a handle, a category and a point, their
// record (columns "IDHigh", "IDLow", "Town"), a range search over them, an open connection and
// a reference-counted recordset, with a fixture that binds the two.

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

namespace geoquery::testfakes {

struct FakeObject {
    int64_t handle;
    int32_t category;
    POINT point;
    int32_t extraBytes = 0; // serialised size beyond the handle
};

// The order is the column index: GetColumnValue switches on 0, 1 and 2 and has to be changed along
// with this table.
inline constexpr std::array<layers::GeoFieldDescriptor, 3> kColumns = {{
    {"IDHigh", geoInteger, 0, 4, 10, 0, 0x1},
    {"IDLow", geoInteger, 0, 4, 10, 0, 0x2},
    {"Town", geoBSTR, 0, 41, 0, 0, 0x10},
}};

class FakeRecord : public layers::GeoRecordBase {
public:
    FakeObject object{};
    int64_t GetID() const override { return object.handle; }
    int32_t GetType() const override { return object.category; }
    // A point has no extent, so left equals right and top equals bottom.
    void GetMBR(GeoRect& out) const override {
        out = GeoRect{object.point.x, object.point.y, object.point.x, object.point.y};
    }
    void GetReferencePoint(POINT& out) const override { out = object.point; }
    void GetDescription(ExtBSTR& /*out*/) const override {}
    // Must agree with what Serialize writes: eight bytes of handle plus the filler, so extraBytes
    // of 12 gives 20.
    int32_t GetSerializedSize(int32_t /*flag*/) const override {
        return static_cast<int32_t>(sizeof(int64_t)) + object.extraBytes;
    }
    int32_t Deserialize(const uint8_t* /*buffer*/, int32_t /*size*/, int32_t /*flag*/) override {
        return 0;
    }
    // The buffer must hold at least GetSerializedSize bytes. The handle goes in as it lies in
    // memory, and the filler only makes the record larger.
    void Serialize(uint8_t* buffer, int32_t /*flag*/) const override {
        std::memcpy(buffer, &object.handle, sizeof object.handle);
        std::memset(buffer + sizeof object.handle, 0xAB, static_cast<size_t>(object.extraBytes));
    }
    bool GetColumns(int32_t& count, const layers::GeoFieldDescriptor*& columns) const override {
        count = static_cast<int32_t>(kColumns.size());
        columns = kColumns.data();
        return true;
    }
    bool GetColumnValue(int32_t column, VARIANT& out) const override {
        // Frees what the variant held before, so the caller must pass an initialised one. For an
        // unknown column it is left empty and the result is false.
        VariantClear(&out);
        switch (column) {
        case 0:
            out.vt = VT_I4;
            // The 64-bit handle is spread over two 32-bit columns: 0x100000002 gives IDHigh 1 and
            // IDLow 2, and the small handles of Layer() give IDHigh 0.
            out.lVal = static_cast<LONG>(object.handle >> 32);
            return true;
        case 1:
            out.vt = VT_I4;
            out.lVal = static_cast<LONG>(object.handle & 0xFFFFFFFF);
            return true;
        case 2:
            out.vt = VT_BSTR;
            // The string belongs to the variant, and the caller frees it with VariantClear.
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
    // The objects are held by reference, not copied, so the vector must live as long as the
    // search.
    FakeRange(const std::vector<FakeObject>& objects, GeoRect box, int32_t minCat, int32_t maxCat)
        : GeoPredicate(epkRange), m_objects(objects), m_box(box), m_min(minCat), m_max(maxCat) {}
    double Cost() override { return 1.0; }
    void Reset() override {
        GeoPredicate::Reset();
        m_cursor = 0;
    }
    // An object is copied into the record before it is tested. When the result is false, the
    // record may therefore hold the last object tried, which did not match.
    bool FetchNext(GeoRecord& record) override {
        // The cast is unchecked and relies on the record being one made by
        // FakeRecordset::CreateRecord.
        auto& fake = static_cast<FakeRecord&>(record);
        while (m_cursor < m_objects.size()) {
            fake.object = m_objects[m_cursor++];
            if (Matches(record)) {
                return true;
            }
        }
        return false;
    }
    // Tests the object in the record, not the one at the cursor, so it also works on a record
    // filled elsewhere. All bounds are inclusive: with the box (0, 100, 100, 0), the point (100,
    // 100) is inside.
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
    // Public so that a test can change the state the connection reports.
    LONG state = geoStateOpen;
    HRESULT get_State(LONG* out) override {
        *out = state;
        return S_OK;
    }
// The commas inside a signature are shielded by its own parentheses, so the macro needs just one
// parameter. It is undefined after its last use to keep it out of the files that include this
// header.
#define NOT_SERVED(signature)                                                                      \
    HRESULT signature override {                                                                   \
        return E_NOTIMPL;                                                                          \
    }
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

// Constructed minus destroyed recordsets, so a test can tell whether the last Release really
// deleted one. Being inline, it is one counter for the whole program.
inline std::atomic<int> g_liveRecordsets{0};

// The layer's recordset: reference counting and the range factory over the fake objects.
class FakeRecordset final : public CGeoRecordset {
public:
    explicit FakeRecordset(std::vector<FakeObject> objects) : m_objects(std::move(objects)) {
        ++g_liveRecordsets;
    }
    ~FakeRecordset() override { --g_liveRecordsets; }
    // An implicit copy would not raise g_liveRecordsets, yet its destructor would lower it. It
    // would also share no reference count with the original.
    FakeRecordset(const FakeRecordset&) = delete;
    FakeRecordset& operator=(const FakeRecordset&) = delete;
    FakeRecordset(FakeRecordset&&) = delete;
    FakeRecordset& operator=(FakeRecordset&&) = delete;

    // One pointer serves the three interfaces, and each success adds a reference that the caller
    // must release. A refused request sets the output to null.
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
        // The count is kept in a local because m_refs no longer exists after the delete.
        // FinalRelease comes first, while the object is still whole.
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
    // Whatever the shape, the search covers the bounding box of the points; the shape and the map
    // level are ignored.
    std::unique_ptr<GeoPredicate> CreateRangePredicate(const PointList& points, int32_t /*shape*/,
                                                       int32_t categoryMin, int32_t categoryMax,
                                                       bool wholeExtent,
                                                       int32_t /*mapLevel*/) override {
        lastRangePoints = points;
        // Starts inside out, so the first point sets all four sides. Points (0, 100) and (100, 0)
        // end as left 0, top 100, right 100, bottom 0.
        GeoRect box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
        for (const POINT& p : points) {
            box.left = std::min<int32_t>(box.left, p.x);
            box.right = std::max<int32_t>(box.right, p.x);
            box.top = std::max<int32_t>(box.top, p.y);
            box.bottom = std::min<int32_t>(box.bottom, p.y);
        }
        // Without points the box would still be inside out and match nothing, so it is opened to
        // the full 32-bit range, as it is for a whole-extent search.
        if (points.empty() || wholeExtent) {
            box = GeoRect{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN};
        }
        return std::make_unique<FakeRange>(m_objects, box, categoryMin, categoryMax);
    }

    // The corner points of the last range the parser asked for.
    PointList lastRangePoints;

private:
    // Starts at 0, so whoever creates the recordset has to call AddRef before anything else takes
    // and releases a reference.
    std::atomic<ULONG> m_refs{0};
    std::vector<FakeObject> m_objects;
};

// Gives the description of the current error, or an empty text if there is none. Under COM's rules
// GetErrorInfo hands the error object over and clears it, so a second call finds nothing; keep the
// result if it is needed twice.
inline std::u16string ErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return {};
    }
    BSTR text = nullptr;
    info->GetDescription(&text);
    info->Release();
    // The length comes from the BSTR itself, so the text is not cut at an embedded null.
    std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return result;
}

// With that rectangle and categories 2 to 4, objects 1, 3 and 5 match. Object 5 lies just on the
// corner, 4 is outside at x = 150, and 2 and 6 fail on their categories 5 and 1.
inline std::vector<FakeObject> Layer() {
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
        // The count starts at 0; this is the fixture's own reference, given back in TearDown.
        recordset->AddRef();
        Bind();
    }
    void TearDown() override {
        // A test that releases the recordset itself must set the pointer to null, or it would be
        // released twice.
        if (recordset != nullptr) {
            recordset->Release();
        }
        // The error object belongs to the thread, not to the fixture, so it would otherwise be
        // seen by the next test.
        SetErrorInfo(0, nullptr);
    }
    void Bind() {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_DISPATCH;
        // The pointer is lent without AddRef. The variant must therefore not be cleared here, as
        // that would release a reference it never took.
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
        // Frees the query string, which the variant has owned since it was allocated. The result
        // is saved first and returned even when Open fails.
        VariantClear(&source);
        return hr;
    }
    bool Eof() {
        VARIANT_BOOL eof = VARIANT_FALSE;
        EXPECT_EQ(recordset->get_EOF(&eof), S_OK);
        return eof == VARIANT_TRUE;
    }
    // Meant for the integer columns 0 and 1. Column 2 holds a string, for which lVal has no
    // meaning.
    LONG Value(int32_t column) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(recordset->RecordGetValue(column, &v), S_OK);
        const LONG out = v.lVal;
        VariantClear(&v);
        return out;
    }
    // The output is initialised without being cleared, so a variant that still holds rows from an
    // earlier call must be cleared by the caller first. The caller also clears the result.
    HRESULT Rows(LONG count, VARIANT& out) {
        VARIANT none;
        VariantInit(&none);
        VariantInit(&out);
        return recordset->GetRows(count, none, none, &out);
    }

    // Released only when the fixture is destroyed, after TearDown has given up the recordset, so
    // the connection is still there during that release.
    ComPtr<FakeConnection> connection;
    FakeRecordset* recordset = nullptr;
};

inline constexpr const char16_t* kQuery =
    u"SELECT * WHERE RECTANGLE IS (0, 100, 100, 0) AND CATEGORY IN (2, 4) ORDER BY TOWN";

} // namespace geoquery::testfakes
