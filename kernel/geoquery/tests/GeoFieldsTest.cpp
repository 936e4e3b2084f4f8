/*
 * Exercises the field collection of an open recordset and the single fields it hands out. A test
 * opens a query through the shared fixture, takes the collection, and reaches fields by index, by
 * name or by enumeration. A field holds no value of its own: it reads the recordset's current
 * record, so MoveNext changes what an already fetched field answers. Fields also share ownership
 * of the recordset, which the lifetime test follows through the global count of live recordsets.
 * The last test builds a field with no recordset behind it and checks the error texts.
 */
#include "kernel/geoquery/GeoFields.h"
#include "kernel/geoquery/tests/FakeLayer.h"

#include "platform/com/EnumVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace geoquery {
namespace {

using namespace testfakes;

class GeoFieldsTest : public GeoRecordsetTest {
protected:
    ComPtr<IGeoFields> Fields() {
        ComPtr<IGeoFields> fields;
        EXPECT_EQ(recordset->get_Fields(fields.ReleaseAndGetAddressOf()), S_OK);
        return fields;
    }
    static VARIANT Number(LONG n) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = n;
        return v;
    }
    // Copies the text by its stored length before freeing the BSTR. A null BSTR becomes an empty
    // string, so a failed call shows up as a failed comparison and not as a crash.
    static std::u16string NameOf(IGeoField* field) {
        BSTR name = nullptr;
        EXPECT_EQ(field->get_name(&name), S_OK);
        std::u16string out = name != nullptr ? std::u16string(name, SysStringLen(name)) : u"";
        SysFreeString(name);
        return out;
    }
    // Reads lVal without looking at vt, so it suits integer columns only; a text column would need
    // its own reader.
    static LONG ValueOf(IGeoField* field) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(field->get_Value(&v), S_OK);
        const LONG out = v.lVal;
        VariantClear(&v);
        return out;
    }
};

TEST_F(GeoFieldsTest, ItemFindsByPositionOrByNameInAnyCase) {
    ASSERT_EQ(Open(kQuery), S_OK);
    ComPtr<IGeoFields> fields = Fields();
    LONG count = 0;
    ASSERT_EQ(fields->get_count(&count), S_OK);
    ASSERT_EQ(count, 3);

    struct Case {
        const char* name;
        VARIANT index;
        HRESULT result;
        std::u16string found;
    };
    VARIANT empty;
    VariantInit(&empty);
    VARIANT town;
    VariantInit(&town);
    town.vt = VT_BSTR;
    town.bstrVal = SysAllocString(u"town");
    // Digits inside a string count as a position, not as a name: "1" finds IDLow, the second
    // column.
    VARIANT digits;
    VariantInit(&digits);
    digits.vt = VT_BSTR;
    digits.bstrVal = SysAllocString(u"1");
    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_BSTR;
    unknown.bstrVal = SysAllocString(u"Street");
    // With three columns the valid positions are 0 to 2, so the count itself is the first number
    // past the end. The table copies each VARIANT bit by bit, and its BSTR pointers are therefore
    // the same ones that town, digits and unknown own.
    const Case cases[] = {
        {"first by number", Number(0), S_OK, u"IDHigh"},
        {"empty is the first", empty, S_OK, u"IDHigh"},
        {"name in lower case", town, S_OK, u"Town"},
        {"a text of digits is a position", digits, S_OK, u"IDLow"},
        {"count", Number(count), E_INVALIDARG, u""},
        {"negative", Number(-1), E_INVALIDARG, u""},
        {"unknown name", unknown, E_INVALIDARG, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IGeoField> field;
        // A failed lookup must leave the out pointer null as well as return the error; both are
        // checked below.
        EXPECT_EQ(fields->get_Item(c.index, field.ReleaseAndGetAddressOf()), c.result);
        if (c.result == S_OK) {
            ASSERT_NE(field.Get(), nullptr);
            EXPECT_EQ(NameOf(field.Get()), c.found);
        } else {
            EXPECT_EQ(field.Get(), nullptr);
        }
    }
    // The strings are freed once, through their owners, and only after the loop, because the table
    // entries still point to them until then.
    VariantClear(&town);
    VariantClear(&digits);
    VariantClear(&unknown);
}

TEST_F(GeoFieldsTest, AFieldFollowsTheCursorAndDescribesItsColumn) {
    ASSERT_EQ(Open(kQuery), S_OK);
    ComPtr<IGeoField> low;
    // The collection is a temporary that is gone after this statement; the field has to go on
    // working without it.
    ASSERT_EQ(Fields()->get_Item(Number(1), low.ReleaseAndGetAddressOf()), S_OK);
    std::vector<LONG> seen;
    while (!Eof()) {
        seen.push_back(ValueOf(low.Get()));
        ASSERT_EQ(recordset->MoveNext(), S_OK);
    }
    EXPECT_EQ(seen, (std::vector<LONG>{1, 3, 5}));
    // At EOF the field answers what the last fetch left in the record.
    EXPECT_EQ(ValueOf(low.Get()), 6);

    GeoDataTypeEnum type = geoEmpty;
    LONG size = 0;
    BYTE precision = 0;
    EXPECT_EQ(low->get_Type(&type), S_OK);
    EXPECT_EQ(low->get_DefinedSize(&size), S_OK);
    EXPECT_EQ(low->get_Precision(&precision), S_OK);
    // The column is a 32-bit integer: 4 bytes wide, and at most 10 decimal digits, as in
    // 2147483647.
    EXPECT_EQ(type, geoInteger);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(precision, 10);
    // Fields are read-only here. The setters answer E_NOTIMPL, and so does the actual size,
    // although the defined size is available.
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(low->put_Value(none), E_NOTIMPL);
    EXPECT_EQ(low->get_ActualSize(&size), E_NOTIMPL);
    EXPECT_EQ(low->put_Type(geoBSTR), E_NOTIMPL);
}

TEST_F(GeoFieldsTest, FieldsFollowTheColumnListAndOutliveTheirRecordset) {
    // The list names one column twice and one that does not exist. The mask 0x12 has two bits set
    // for the two distinct known columns, Town and IDLow; the repetition and the unknown name add
    // none.
    ASSERT_EQ(Open(u"SELECT Town, Nothing, IDLow, IDLow WHERE CATEGORY IN (5, 5)"), S_OK);
    // The searches learn which fields the rows need.
    EXPECT_EQ(recordset->Root()->GetFieldMask(), 0x12);
    ComPtr<IGeoFields> fields = Fields();

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(fields->get__NewEnum(unknown.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEnumVARIANT> items;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, items.PutVoid()), S_OK);
    std::vector<ComPtr<IGeoField>> listed;
    VARIANT item;
    VariantInit(&item);
    // Asks for one item at a time, which is why no fetched count is passed; any result other than
    // S_OK ends the loop.
    while (items->Next(1, &item, nullptr) == S_OK) {
        EXPECT_EQ(item.vt, VT_DISPATCH);
        ComPtr<IGeoField> field;
        EXPECT_EQ(item.pdispVal->QueryInterface(IID_IGeoField, field.PutVoid()), S_OK);
        listed.push_back(field);
        // Drops the reference held by the variant before it is reused. A reference left here would
        // keep the recordset alive and break the final count.
        VariantClear(&item);
    }
    // Each list entry gets its own field in list order, so the unknown column keeps position 1 and
    // the second IDLow has position 3.
    ASSERT_EQ(listed.size(), 4U);
    EXPECT_EQ(NameOf(listed[0].Get()), u"Town");
    EXPECT_EQ(NameOf(listed[2].Get()), u"IDLow");
    EXPECT_EQ(ValueOf(listed[3].Get()), 2);

    // A column that names no field has no description, but a value like any other.
    BSTR name = nullptr;
    EXPECT_EQ(listed[1]->get_name(&name), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoField::get_Name: The field object is not initialized correctly");
    LONG attributes = 0;
    EXPECT_EQ(listed[1]->get_Attributes(&attributes), E_FAIL);
    EXPECT_EQ(ErrorText(),
              u"IGeoField::get_Attributes: The field object is not initialized correctly");
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(listed[1]->get_Value(&value), E_FAIL);

    // The fields keep the recordset alive after the client's own reference goes.
    fields = nullptr;
    items = nullptr;
    unknown = nullptr;
    const int before = g_liveRecordsets.load();
    recordset->Release();
    recordset = nullptr;
    EXPECT_EQ(g_liveRecordsets.load(), before);
    EXPECT_EQ(ValueOf(listed[2].Get()), 2);
    // These were the last references, so exactly one recordset must disappear now.
    listed.clear();
    EXPECT_EQ(g_liveRecordsets.load(), before - 1);
}

TEST(GeoField, AnUninitialisedFieldNamesTheFailingOperation) {
    ComPtr<CGeoField> field = MakeComObject<CGeoField>();
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(field->get_Value(&value), E_FAIL);
    EXPECT_EQ(ErrorText(), u"IGeoField::get_Value: The field object is not initialized correctly");
    BYTE scale = 0;
    EXPECT_EQ(field->get_NumericScale(&scale), E_FAIL);
    EXPECT_EQ(ErrorText(),
              u"IGeoField::get_NumericScale: The field object is not initialized correctly");
    EXPECT_EQ(field->InterfaceSupportsErrorInfo(IID_IGeoField), S_OK);
    // Error information belongs to the thread, so it is cleared to keep this failure's text out of
    // later tests.
    SetErrorInfo(0, nullptr);
}

} // namespace
} // namespace geoquery
