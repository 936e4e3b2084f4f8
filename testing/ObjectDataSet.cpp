/*
 * Builds a disconnected recordset and fills it row by row. MakeObjectDataSet creates the field
 * list and opens the recordset; AddObject then needs that open recordset and addresses its fields
 * by name, so the names here must match kDataSetFields.
 */
#include "testing/ObjectDataSet.h"

#include "platform/com/ClassRegistry.h"

namespace fixtures {
namespace {

void PutLong(_Recordset* rs, std::u16string_view field, LONG value) {
    rs->PutCollect(field, ado::Long(value));
}

void PutText(_Recordset* rs, std::u16string_view field, const std::u16string& value) {
    const ado::OwnedBstr text(value);
    rs->PutCollect(field, ado::Text(text));
}

} // namespace

ComPtr<_Recordset> MakeObjectDataSet() {
    ComPtr<_Recordset> rs;
    ComCheck(CoCreateInstance(CLSID_Recordset, nullptr, CLSCTX_INPROC_SERVER, IID__Recordset,
                              rs.PutVoid()));
    rs->PutCursorLocation(adUseClient);
    auto fields = rs->GetFields();
    // Fields can be appended only while the recordset is closed, so this comes before the open.
    // adFldMayBeNull lets AddObject leave out optional values.
    for (const auto& field : kDataSetFields) {
        fields->Append(field.name, field.type, field.size, adFldMayBeNull);
    }
    rs->OpenFabricated(adOpenStatic, adLockBatchOptimistic);
    return rs;
}

void AddObject(_Recordset* dataSet, const DataSetObject& object) {
    dataSet->AddNew();
    PutLong(dataSet, u"ID", object.id);
    PutLong(dataSet, u"Layer", object.layer);
    PutLong(dataSet, u"Top_Y", object.topY);
    if (object.group) {
        PutText(dataSet, u"ObjectGroup", *object.group);
    }
    if (object.description) {
        PutText(dataSet, u"Description", *object.description);
    }
    if (object.maxScale) {
        // A VT_R8 variant owns no memory, so it needs no VariantClear.
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R8;
        value.dblVal = *object.maxScale;
        dataSet->PutCollect(u"MaxScale", value);
    }
    dataSet->UpdateBatch(adAffectAll);
}

} // namespace fixtures
