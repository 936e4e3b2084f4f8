/*
 * Runs a recordset over a small fake layer, from opening a query to reading its rows one by one or
 * in blocks. The fixture supplies a bound recordset, and a test opens a query before it reads.
 * GetRows answers in one of two forms depending on the query: a two-dimensional variant array, or
 * a byte array with a row count in front. Reading moves the cursor, so the order of calls within a
 * test matters. Failures are checked by result code and by the thread's error text.
 */
#include "kernel/geoquery/tests/FakeLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace geoquery {
namespace {

using namespace testfakes;

constexpr const char16_t* kColumnsQuery =
    u"SELECT IDLow, Nothing WHERE RECTANGLE IS (0, 100, 100, 0) AND CATEGORY IN (2, 4)";
// IDLow values of the matching objects in search order; both queries used here select the same
// objects.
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
    // SafeArray dimensions count from 1: the first is the column and the second the row, so two
    // rows give an upper bound of 1.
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
        // In a block the unknown column is an empty value, whereas asking its field object for the
        // value fails.
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
    VariantClear(&rows);
    // Zero rows: an empty array while rows remain.
    ASSERT_EQ(Rows(0, rows), S_OK);
    VariantClear(&rows);
    // A count of -1 takes all remaining rows, here the one left after the first two. S_FALSE says
    // the end was reached; the next request is then an error.
    ASSERT_EQ(Rows(-1, rows), S_FALSE);
    VariantClear(&rows);
    EXPECT_TRUE(Eof());
    EXPECT_EQ(Rows(1, rows), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoRecordset::GetRows: EOF reached");
}

TEST_F(GeoRecordsetTest, ByteRowsPackSerialisedRecordsBehindTheirCount) {
    ASSERT_EQ(Open(kQuery), S_OK);
    VARIANT rows;
    // The byte form does not support -1. The refused call leaves the cursor alone, so the next one
    // still delivers all three rows.
    EXPECT_EQ(Rows(-1, rows), E_NOTIMPL);
    ASSERT_EQ(Rows(10, rows), S_FALSE);
    ASSERT_EQ(rows.vt, VT_ARRAY | VT_UI1);
    // The array has this fixed size however few rows it holds, so a reader must rely on the count
    // in front.
    EXPECT_EQ(rows.parray->rgsabound[0].cElements, 32768U);
    void* raw = nullptr;
    ASSERT_EQ(SafeArrayAccessData(rows.parray, &raw), S_OK);
    const auto* bytes = static_cast<const uint8_t*>(raw);
    int32_t count = 0;
    std::memcpy(&count, bytes, sizeof count);
    ASSERT_EQ(count, 3);
    for (int32_t i = 0; i < count; ++i) {
        int64_t handle = 0;
        // Records start behind the 4-byte count and take 8 bytes each, at offsets 4, 12 and 20.
        // These are not aligned for a 64-bit read, hence memcpy.
        std::memcpy(&handle, bytes + 4 + i * 8, sizeof handle);
        EXPECT_EQ(handle, kExpected[static_cast<size_t>(i)]);
    }
    // The lock has to go first, as a locked array cannot be destroyed.
    SafeArrayUnaccessData(rows.parray);
    VariantClear(&rows);
}

TEST_F(GeoRecordsetTest, AnOversizedFirstRowComesAloneInAnArrayOfItsSize) {
    // Replaces the fixture's recordset with one whose first object is oversized. The new one has
    // no connection yet, so it must be bound before opening.
    recordset->Release();
    std::vector<FakeObject> objects = Layer();
    objects[0].extraBytes = 40000;
    recordset = new FakeRecordset(objects);
    recordset->AddRef();
    Bind();
    ASSERT_EQ(Open(kQuery), S_OK);
    VARIANT rows;
    ASSERT_EQ(Rows(10, rows), S_OK);
    // The 40000 extra bytes, the 8-byte record and the 4-byte count exceed the usual 32768, so the
    // array grows to 40012 and holds this row alone. S_OK tells that more rows follow.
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
    // Clears older error information, so the empty text below proves that this refusal sets none.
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
    // S_FALSE passes a SUCCEEDED check, so a caller has to test for the end before reading; both
    // read calls below fail as on a closed recordset.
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
    // The object with IDLow 2 is not among the rows of the first query, so this value can only
    // come from the second.
    EXPECT_EQ(Value(1), 2);
}

} // namespace
} // namespace geoquery
