#include "testing/ObjectDataSet.h"

#include "platform/com/ClassRegistry.h"

namespace fixtures {
namespace {

struct FieldDef {
    const char16_t* name;
    DataTypeEnum type;
    LONG size;
};

// The object record's fields in their order.
constexpr FieldDef kFields[] = {
    {u"ObjectType", adInteger, 4},
    {u"Left_X", adInteger, 4},
    {u"Top_Y", adInteger, 4},
    {u"Right_X", adInteger, 4},
    {u"Bottom_Y", adInteger, 4},
    {u"NumberOfPoints", adInteger, 4},
    {u"ID", adInteger, 4},
    {u"GeoFlag", adInteger, 4},
    {u"PenColor", adInteger, 4},
    {u"BrushColor", adInteger, 4},
    {u"PenWidth", adInteger, 4},
    {u"PenStyle", adInteger, 4},
    {u"FillStyle", adInteger, 4},
    {u"ObjectGroup", adVarWChar, 50},
    {u"Description", adVarWChar, 1023},
    {u"TextOut", adVarWChar, 1023},
    {u"TextColor", adInteger, 4},
    {u"BkColor", adInteger, 4},
    {u"TextAlign", adInteger, 4},
    {u"ObjectAlign", adUnsignedTinyInt, 8},
    {u"TextFont", adVarWChar, 180},
    {u"Imagefile", adVarWChar, 255},
    {u"Stretch", adInteger, 4},
    {u"Layer", adInteger, 4},
    {u"MaxScale", adDouble, 8},
    {u"Note", adInteger, 4},
    {u"KOO", adLongVarWChar, 256},
};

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
    for (const auto& field : kFields) {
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
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R8;
        value.dblVal = *object.maxScale;
        dataSet->PutCollect(u"MaxScale", value);
    }
    dataSet->UpdateBatch(adAffectAll);
}

} // namespace fixtures
