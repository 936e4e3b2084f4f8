/*
 * Serves one map editor layer to its hosts and views: objects are inserted, updated, deleted,
 * filtered, searched and measured either in the layer database behind m_layerDatabase or in
 * m_dataSet, a recordset built in memory. The operations on objects ask UsesDataSet first and take
 * one of these two routes, which share column names so that the code after a query can treat both
 * alike. A write turns the host's array into a MapObjectRecord, stores it as rows and then
 * refreshes the views; a read goes through QueryDatabase or QueryDataSet and packs the recordset's
 * rows into variant arrays. A database layer has to pass Open before put_Path, and
 * SetSearchContext supplies the transform, capture distance and popup state that NearestSearch
 * works with. Exceptions are turned into result codes at guards around the method bodies, and
 * database changes run in a transaction under the shared connection's use lock.
 */
#include "mapeditor/store/MEModel.h"

#include "common/bstr/ExtPath.h"
#include "common/coord/Point.h"
#include "common/coord/PointArray.h"
#include "kernel/layers/KernelError.h"
#include "mapeditor/view/MapEditSettings.h"
#include "mapeditor/view/Outline.h"
#include "platform/base/CaseFold.h"
#include "platform/base/LanguageId.h"
#include "platform/base/StdioFile.h"
#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TextConvert.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NativePath.h"
#include "platform/gdi/Resources.h"
#include "platform/profile/ProfileStrings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <numbers>
#include <optional>
#include <unordered_set>
#include <utility>

namespace {

constexpr char kLogChannel[] = "CVN.ME";
// A path that holds this text is read as a comma-separated list instead of a file path. Counting
// from zero, field 1 gives the model's name and field 2 the visible name; without a field 2 the
// visible name falls back to field 1.
constexpr std::u16string_view kTemporaryMark = u"__tmp__";
// The floor of the compaction threshold: a set of 40 rows waits for 1000 counted changes, a set of
// 5000 rows for 5000. Without it a small set would be copied again after a handful of edits.
constexpr int32_t kMinCompactionThreshold = 1000;
// These four lengths repeat the sizes of the text fields that MakeDataSet defines (1023, 50, 180
// and 255). WriteDataSetRow cuts texts to them, so a changed field size has to be changed in both
// places.
constexpr int32_t kDataSetTextLength = 1023;
constexpr int32_t kGroupLength = 50;
constexpr int32_t kFontLength = 180;
constexpr int32_t kImageLength = 255;
// An inverted rectangle, its left at the maximum and its right at the minimum. RefreshViews hands
// it to the views in place of a real area.
constexpr RECT kWholeMap{INT_MAX, INT_MIN, INT_MIN, INT_MAX};

std::u16string TextOf(const ExtBSTR& text) {
    return com::BstrText(text.Get());
}

// Fields count from zero and come back without surrounding blanks: in "a, b ,c" field 1 is "b". A
// text with too few commas gives an empty text, which callers treat like an empty field.
std::u16string CommaField(const std::u16string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = text.find(u',', start);
        if (start == std::u16string::npos) {
            return {};
        }
        ++start;
    }
    // After a trailing comma start equals the text's length. The search then finds nothing and
    // substr yields an empty text, so "a," has an empty field 1 and nothing throws.
    const auto end = text.find(u',', start);
    return TrimmedBlanks(std::u16string_view(text).substr(
        start, end == std::u16string::npos ? std::u16string::npos : end - start));
}

} // namespace

namespace mestore {

// One value of a statement, bound with its column's type.
class Bound {
public:
    // The factories are the way to make a value, since the constructor is private: each one sets
    // the ADO type and the matching VARIANT tag together, so that the two can't drift apart.
    static Bound Long(int32_t value) {
        Bound b(adInteger);
        b.m_value.Get().vt = VT_I4;
        b.m_value.Get().lVal = value;
        return b;
    }
    static Bound Byte(uint8_t value) {
        Bound b(adUnsignedTinyInt);
        b.m_value.Get().vt = VT_UI1;
        b.m_value.Get().bVal = value;
        return b;
    }
    static Bound Double(double value) {
        Bound b(adDouble);
        b.m_value.Get().vt = VT_R8;
        b.m_value.Get().dblVal = value;
        return b;
    }
    // A null still needs its column's type, because the parameter is created from Type() while the
    // value itself says nothing about it.
    static Bound Null(DataTypeEnum type) {
        Bound b(type);
        b.m_value.Get().vt = VT_NULL;
        return b;
    }
    // The length is passed on explicitly, so a text with embedded null characters is bound whole.
    // The type argument lets the point list go in as a long text instead of adVarWChar.
    static Bound Text(const std::u16string& text, DataTypeEnum type = adVarWChar) {
        Bound b(type);
        b.m_value.Get().vt = VT_BSTR;
        b.m_value.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (b.m_value.Get().bstrVal == nullptr) {
            throw _com_error(E_OUTOFMEMORY);
        }
        // ADO refuses a variable-length parameter of size 0, so an empty text is announced with
        // size 1 while its value stays empty.
        b.m_size = std::max<LONG>(1, static_cast<LONG>(text.size()));
        return b;
    }
    // A value may own a BSTR, so it moves but never copies. That is enough for a growing vector,
    // but a braced vector initialiser would copy its elements, which is why the callers add values
    // one by one with push_back.
    Bound(Bound&& other) noexcept = default;
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    Bound& operator=(Bound&&) = delete;

    DataTypeEnum Type() const noexcept { return m_type; }
    const VARIANT& Value() const noexcept { return m_value.Get(); }
    LONG Size() const noexcept { return m_size; }

private:
    explicit Bound(DataTypeEnum type) : m_type(type) {}
    DataTypeEnum m_type;
    OwnedVariant m_value;
    // The length in characters for a text. It stays 0 for numbers and nulls, whose size follows
    // from their type.
    LONG m_size = 0;
};

} // namespace mestore

namespace {

using mestore::Bound;

// Runs a statement with its values bound to its "?" markers, in order.
void ExecuteBound(_Connection* connection, const std::u16string& sql,
                  const std::vector<Bound>& values) {
    auto command = CreateAdoObject<_Command>(CLSID_Command);
    command->PutRefActiveConnection(connection);
    command->PutCommandText(sql);
    auto parameters = command->GetParameters();
    for (const auto& value : values) {
        // The parameters have no names: they are matched to the "?" markers by position alone. A
        // caller that reorders its column list has to reorder its values the same way.
        auto parameter =
            command->CreateParameter(u"", value.Type(), adParamInput, value.Size(), value.Value());
        parameters->Append(parameter.Get());
    }
    // adExecuteNoRecords tells ADO to build no recordset for a statement that returns none.
    command->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
}

std::optional<int32_t> LongValue(const VARIANT& value) {
    VARIANT n;
    VariantInit(&n);
    // An empty variant would convert to 0, so it is tested before the conversion: callers can tell
    // "no value" from a real 0. Other types convert where they can, so the text "12" gives 12. The
    // converted variant is a plain VT_I4 and needs no clearing.
    if (value.vt == VT_NULL || value.vt == VT_EMPTY ||
        FAILED(VariantChangeType(&n, &value, 0, VT_I4))) {
        return std::nullopt;
    }
    return n.lVal;
}

// Decides which attribute columns WriteObjectRows fills: these types store alignment and font and
// a plain text colour, while the others store the text and a text colour that may be null.
bool IsTextType(int32_t type) {
    return type == fsTEXT || type == fsTEXTBOX || type == fsPUSHPIN;
}

} // namespace

CMEModel::CMEModel() : CLayerModel(&CLSID_MEModel) {}

CMEModel::~CMEModel() {
    if (m_useDataSet) {
        DropDataSet();
    }
}

// --- paths and names

HRESULT CMEModel::put_Path(BSTR newVal) {
    if (!UsesDataSet() && !m_layerDatabase) {
        return E_FAIL; // a database layer is opened before it gets its path
    }
    // The base class takes the path first, then a visible name is found. A temporary layer gets it
    // from the path's own fields. A database layer gets it from m_layerDatabase, but just when
    // none is set yet, so a name chosen earlier survives; a name found this way is also written to
    // the settings file.
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const HRESULT base = CLayerModel::put_Path(newVal);
        if (FAILED(base)) {
            return base;
        }
        const auto path = com::BstrText(newVal);
        if (UsesDataSet()) {
            if (path.find(kTemporaryMark) != std::u16string::npos) {
                auto name = CommaField(path, 2);
                if (name.empty()) {
                    name = CommaField(path, 1);
                }
                const ado::OwnedBstr text(name);
                ComCheck(put_VisibleName(text.Get()));
            }
            return S_OK;
        }
        ado::OwnedBstr visible;
        ComCheck(get_VisibleName(visible.Out()));
        if (visible.Text().empty()) {
            const auto name = m_layerDatabase->VisibleName();
            const ado::OwnedBstr text(name);
            ComCheck(put_VisibleName(text.Get()));
            if (!name.empty()) {
                const auto section = GetSettingsSection();
                const auto file = GetSettingsPath();
                (void)WritePrivateProfileStringW(section.c_str(), u"VisibleName", name.c_str(),
                                                 file.c_str());
            }
        }
        return S_OK;
    });
}

// The name is the module's resource text, a blank and the layer's own name. The latter comes from
// field 1 of a temporary path, from the file name of any other data set path, or from the layer
// database.
HRESULT CMEModel::get_Name(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::u16string name;
        if (UsesDataSet()) {
            ado::OwnedBstr path;
            ComCheck(get_Path(path.Out()));
            const auto text = path.Text();
            if (text.find(kTemporaryMark) != std::u16string::npos) {
                name = CommaField(text, 1);
            } else {
                std::u16string normal = text;
                // Both kinds of separator count alike: "D:/maps/trip.gst" and the same path with
                // backslashes both give "trip".
                std::replace(normal.begin(), normal.end(), u'/', u'\\');
                name = SplitPath(normal).name;
            }
        } else {
            if (!m_layerDatabase) {
                return E_FAIL;
            }
            name = m_layerDatabase->ModelName();
        }
        const auto full = TextOf(LoadResourceText(kTextModuleName)) + u" " + name;
        *pVal = SysAllocStringLen(full.data(), static_cast<UINT>(full.size()));
        return *pVal == nullptr ? E_OUTOFMEMORY : S_OK;
    });
}

HRESULT CMEModel::get_TotalRect(RECT* pVal) {
    return pVal == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CMEModel::get_Categories(LONG* min, LONG* max) {
    return min == nullptr || max == nullptr ? E_POINTER : E_NOTIMPL;
}

// Picks the settings file by the kind of layer. A path of a provider other than pkJET leads to the
// presenter's folder, then the module's resource text as a subfolder, then the database name with
// ".edt". Otherwise a data set layer uses its own path, and a file database uses the base class's
// path. The provider is tested first, so it also decides for a data set layer. Without a presenter
// or its path the result is empty.
std::u16string CMEModel::GetSettingsPath() {
    ado::OwnedBstr pathText;
    (void)get_Path(pathText.Out());
    auto path = pathText.Text();
    if (ProviderKindOf(path) != pkJET) {
        ComPtr<ILayerPresenter> presenter;
        if (FAILED(get_LayerPresenter(presenter.ReleaseAndGetAddressOf())) || !presenter) {
            return {};
        }
        ado::OwnedBstr folderText;
        if (FAILED(presenter->get_Path(folderText.Out()))) {
            return {};
        }
        auto folder = folderText.Text();
        // The separator is added just when it is missing, so "C:\App" and "C:\App\" lead to the
        // same file.
        if (folder.empty() || folder.back() != u'\\') {
            folder += u'\\';
        }
        const auto database = m_layerDatabase ? m_layerDatabase->DatabaseName() : std::u16string();
        return folder + TextOf(LoadResourceText(kTextModuleName)) + u"\\" + database + u".edt";
    }
    if (UsesDataSet()) {
        return path;
    }
    return TextOf(CLayerModel::GetIniPath());
}

std::u16string CMEModel::GetSettingsSection() {
    if (UsesDataSet()) {
        return TextOf(LoadResourceText(kTextModuleName));
    }
    return TextOf(CLayerModel::GetIniSection());
}

const ExtBSTR& CMEModel::GetIniPath() {
    // The returned reference points at an object this model owns, and the next call replaces that
    // object. A caller that needs the text for longer has to copy it. The path is worked out anew
    // on each call because the layer's path and mode may have changed in between.
    m_iniPath = std::make_unique<ExtBSTR>(GetSettingsPath().c_str());
    return *m_iniPath;
}

const ExtBSTR& CMEModel::GetIniSection() {
    // As with the path, the reference holds until the next call replaces the object.
    m_iniSection = std::make_unique<ExtBSTR>(GetSettingsSection().c_str());
    return *m_iniSection;
}

HRESULT CMEModel::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IMEModel ? S_OK : S_FALSE;
}

// Translates the refresh type for the views: rtALL is passed as 0 and rtCACHE as 1, and any other
// type asks for no refresh. What a view answers is ignored, so a view that fails to redraw doesn't
// turn a finished write into a failure.
void CMEModel::RefreshViews(ERefreshType type) {
    if (type != rtALL && type != rtCACHE) {
        return;
    }
    const auto bType = static_cast<signed char>(type == rtALL ? 0 : 1);
    ComPtr<IEnumUnknown> views;
    if (FAILED(EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
        return;
    }
    for (;;) {
        ComPtr<IUnknown> view;
        ULONG fetched = 0;
        // The views are fetched one at a time until the enumerator has no more. A view without the
        // IMEView interface is passed over, since a layer may be shown by other kinds of view.
        if (views->Next(1, view.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched == 0) {
            break;
        }
        ComPtr<IMEView> meView;
        if (SUCCEEDED(view.As(&meView)) && meView) {
            (void)meView->Refresh(kWholeMap, bType);
        }
    }
}

// --- opening

HRESULT CMEModel::Open(BSTR bstrConnectionString, BSTR bstrUserID, BSTR bstrPassword, LONG) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const auto layerString = com::BstrText(bstrConnectionString);
        // The class has to be chosen before anything is opened, because it depends on the provider
        // named in the layer string. The new object replaces the previous layer database even when
        // Initialize then refuses the string.
        m_layerDatabase = CreateGeoIndexDB(layerString);
        // The two column sizes belong to the database opened before. At zero they make the next
        // InsertIntoDatabase read them from the new one.
        m_descriptionSize = 0;
        m_textOutSize = 0;
        return m_layerDatabase->Initialize(layerString, com::BstrText(bstrUserID),
                                           com::BstrText(bstrPassword))
                   ? S_OK
                   : E_INVALIDARG;
    });
}

// --- writing

bool CMEModel::RefuseReadOnly() {
    if (m_layerDatabase && m_layerDatabase->SharedConnection() != nullptr &&
        m_layerDatabase->SharedConnection()->IsReadOnly()) {
        kernel::ReportComError(
            ExtBSTR(std::u16string(DatabaseConnection::kReadOnlyMessage).c_str()), IID_IMEModel,
            kLogChannel);
        return true;
    }
    return false;
}

HRESULT CMEModel::InsertGeoDataToDB(VARIANT varInputData, LONG* plRecordID,
                                    ERefreshType rtRefresh) {
    if (plRecordID == nullptr) {
        return E_POINTER;
    }
    if (varInputData.vt == VT_EMPTY || varInputData.vt == VT_NULL) {
        return E_FAIL;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The writer converts the values in place: work on a copy of the caller's array, freed
        // also when the writer throws.
        OwnedVariant data;
        ComCheck(VariantCopy(&data.Get(), &varInputData));
        return InsertObject(data.Get(), plRecordID, rtRefresh);
    });
}

// Both stores take the same array, and the views are refreshed only after the object is really
// stored. The false stands for an insert that has no old object to delete first.
HRESULT CMEModel::InsertObject(VARIANT& data, LONG* plRecordID, ERefreshType rtRefresh) {
    const HRESULT hr = UsesDataSet() ? InsertIntoDataSet(data, plRecordID)
                                     : InsertIntoDatabase(data, plRecordID, false);
    if (SUCCEEDED(hr)) {
        RefreshViews(rtRefresh);
    }
    return hr;
}

// Writes one object as an index row, an area row when it has points, and an attribute row. It
// opens no transaction of its own: the caller has to hold one, or a failure halfway would leave an
// object with some of its rows missing.
void CMEModel::WriteObjectRows(_Connection* connection, const MapObjectRecord& r, bool updating) {
    auto& db = *m_layerDatabase;
    if (updating) {
        ExecuteBound(connection,
                     db.PrepareSql(u"INSERT INTO %IndexTab% (ObjectType, ID, Left_X, Top_Y, "
                                   u"Right_X, Bottom_Y, NumberOfPoints) VALUES (?,?,?,?,?,?,?)"),
                     [&] {
                         // The order here follows the column list above it, with ID second. The
                         // branch for a new object names ID last and pushes it last, so the two
                         // lists can't be swapped.
                         std::vector<Bound> v;
                         v.push_back(Bound::Long(r.objectType));
                         v.push_back(Bound::Long(r.id));
                         v.push_back(Bound::Long(r.left));
                         v.push_back(Bound::Long(r.top));
                         v.push_back(Bound::Long(r.right));
                         v.push_back(Bound::Long(r.bottom));
                         v.push_back(Bound::Long(r.numberOfPoints));
                         return v;
                     }());
    } else {
        ExecuteBound(connection,
                     db.PrepareSql(u"INSERT INTO %IndexTab% (ObjectType, Left_X, Top_Y, Right_X, "
                                   u"Bottom_Y, NumberOfPoints,ID) VALUES (?,?,?,?,?,?,?)"),
                     [&] {
                         std::vector<Bound> v;
                         v.push_back(Bound::Long(r.objectType));
                         v.push_back(Bound::Long(r.left));
                         v.push_back(Bound::Long(r.top));
                         v.push_back(Bound::Long(r.right));
                         v.push_back(Bound::Long(r.bottom));
                         v.push_back(Bound::Long(r.numberOfPoints));
                         v.push_back(Bound::Long(r.id));
                         return v;
                     }());
    }
    // An object without points gets no area row. That is why the queries that read KOO reach the
    // area table by a LEFT JOIN: an inner join would lose these objects.
    if (r.numberOfPoints != 0) {
        std::vector<Bound> v;
        v.push_back(Bound::Long(r.id));
        v.push_back(Bound::Text(r.Koo(), adLongVarWChar));
        ExecuteBound(connection, db.PrepareSql(u"INSERT INTO %AreaTab% (ID, KOO) VALUES (?,?)"), v);
    }
    // From here on the column names, the markers and the values grow in step, and the n-th value
    // belongs to the n-th name. A picture ends up with 8 + 5 + 2 + 2 = 17 of each, a plain text
    // with 8 + 5 = 13. A column added to one list but not to the others breaks the statement or
    // shifts the values.
    std::u16string columns =
        u"ID, GeoFlag, ObjectGroup, Description, BkColor, Stretch, Layer, [Note]";
    std::u16string markers = u"?,?,?,?,?,?,?,?";
    std::vector<Bound> v;
    v.push_back(Bound::Long(r.id));
    v.push_back(Bound::Long(r.geoFlag));
    v.push_back(Bound::Text(r.objectGroup));
    v.push_back(Bound::Text(r.description));
    v.push_back(Bound::Long(r.bkColor));
    v.push_back(Bound::Long(r.stretch));
    v.push_back(Bound::Long(r.layer));
    v.push_back(Bound::Long(r.note));
    // A plain text has no pen and no fill, so those columns are left out of its row. A text box
    // and a pushpin do have them, although they count as text types further down.
    if (r.objectType != fsTEXT) {
        columns += u" ,PenColor, BrushColor, PenWidth, PenStyle, FillStyle";
        markers += u",?,?,?,?,?";
        v.push_back(Bound::Long(r.penColor));
        v.push_back(Bound::Long(r.brushColor));
        v.push_back(Bound::Long(r.penWidth));
        v.push_back(Bound::Long(r.penStyle));
        v.push_back(Bound::Long(r.fillStyle));
    }
    if (!IsTextType(r.objectType)) {
        columns += u", TextColor, TextOut";
        markers += u",?,?";
        // For a shape that is no text type, a text colour of -1 is stored as null. The text types
        // store the number as it is.
        v.push_back(r.textColor == -1 ? Bound::Null(adInteger) : Bound::Long(r.textColor));
        v.push_back(Bound::Text(r.textOut));
    } else {
        columns += u" ,TextOut, TextColor, TextAlign, ObjectAlign, TextFont";
        markers += u",?,?,?,?,?";
        v.push_back(Bound::Text(r.textOut));
        v.push_back(Bound::Long(r.textColor));
        v.push_back(Bound::Long(r.textAlign));
        v.push_back(Bound::Byte(r.objectAlign));
        v.push_back(Bound::Text(r.textFont));
    }
    // ObjectAlign may be named here because a picture is no text type: the branch above didn't
    // name it already, and a column may stand in an INSERT list once.
    if (r.objectType == fsPICTURE) {
        columns += u" ,Imagefile, ObjectAlign";
        markers += u",?,?";
        v.push_back(Bound::Text(r.imagefile));
        v.push_back(Bound::Byte(r.objectAlign));
    }
    // A pushpin without an image file leaves the column out instead of storing an empty text.
    if (r.objectType == fsPUSHPIN && !r.imagefile.empty()) {
        columns += u" ,Imagefile";
        markers += u",?";
        v.push_back(Bound::Text(r.imagefile));
    }
    ExecuteBound(
        connection,
        db.PrepareSql(u"INSERT INTO %AttrTab% (" + columns + u") VALUES (" + markers + u")"), v);
}

// Removes an object from the three object tables and leaves the filter and properties tables
// alone. An ID that isn't there deletes nothing and is no error. Like WriteObjectRows it relies on
// the caller's transaction.
void CMEModel::DeleteObjectRows(_Connection* connection, LONG id) {
    for (const auto* table : {u"%IndexTab%", u"%AttrTab%", u"%AreaTab%"}) {
        std::vector<Bound> v;
        v.push_back(Bound::Long(id));
        ExecuteBound(
            connection,
            m_layerDatabase->PrepareSql(u"DELETE FROM " + std::u16string(table) + u" WHERE ID = ?"),
            v);
    }
}

HRESULT CMEModel::InsertIntoDatabase(VARIANT& data, LONG* plRecordID, bool withDelete) {
    if (!m_layerDatabase || RefuseReadOnly()) {
        return E_FAIL;
    }
    auto& db = *m_layerDatabase;
    // Description and TextOut are cut to their columns; a size that cannot be read cuts
    // nothing, and the database refuses a text too long for it.
    // The sizes are read once per layer database: the catalogue reads the schema anew each time.
    if (m_descriptionSize <= 0 || m_textOutSize <= 0) {
        const auto attributes = db.TableName(ltATTRIBUTES);
        m_descriptionSize = db.ColumnSize(attributes, u"Description");
        m_textOutSize = db.ColumnSize(attributes, u"TextOut");
    }
    const auto descriptionSize = m_descriptionSize;
    const auto textOutSize = m_textOutSize;
    MapObjectRecord record;
    // A limit of -1 means that the text isn't cut, which is the case when the catalogue gave no
    // size.
    if (FAILED(ReadObjectArray(data, descriptionSize > 0 ? descriptionSize : -1,
                               textOutSize > 0 ? textOutSize : -1, record))) {
        return E_FAIL;
    }
    auto connection = db.GetConnection();
    if (!connection) {
        return E_FAIL;
    }
    // Layers with the same connection string share this connection. The lock covers the whole span
    // from BeginTrans to the commit or rollback, so that no other holder's statement becomes part
    // of this transaction.
    std::lock_guard lock(db.SharedConnection()->UseLock());
    bool begun = false;
    try {
        connection->BeginTrans();
        begun = true;
        // The old rows go first, so that the new ones can take over the same ID. Both steps lie in
        // one transaction, and a rollback brings the old rows back.
        if (withDelete) {
            DeleteObjectRows(connection.Get(), *plRecordID);
        }
        if (m_updating) {
            record.id = *plRecordID;
        } else {
            // One more than both the highest key and the highest ID: an update may have
            // written an ID of its caller's that no key has reached yet.
            auto rs = connection->Execute(
                db.PrepareSql(u"SELECT MAX(AUTOINC), MAX(ID) FROM %IndexTab%"), nullptr, adCmdText);
            // On an empty table both maxima are null, which LongValue turns into 0, so the first
            // object gets ID 1. With a highest key of 7 and an ID of 12 written by an update, the
            // next object gets 13.
            int32_t highest = 0;
            if (rs && !rs->GetEOF()) {
                auto fields = rs->GetFields();
                for (LONG i = 0; i < 2; ++i) {
                    const auto value = fields->GetItem(i)->GetValue();
                    highest = std::max(highest, LongValue(value.Get()).value_or(0));
                }
            }
            record.id = highest + 1;
            *plRecordID = record.id;
        }
        WriteObjectRows(connection.Get(), record, m_updating);
        connection->CommitTrans();
        // Cleared as soon as the commit is through, so that an exception after this point doesn't
        // roll back a transaction that is already over.
        begun = false;
        (void)db.RefreshCache();
        return S_OK;
    } catch (...) {
        // The raw call returns its failure instead of throwing, so the handler can't be left by a
        // second exception. Without a begun transaction there is nothing to roll back.
        if (begun) {
            (void)connection->raw_RollbackTrans();
        }
        return E_FAIL;
    }
}

HRESULT CMEModel::InsertIntoDataSet(VARIANT& data, LONG* plRecordID) {
    MapObjectRecord record;
    if (FAILED(ReadObjectArray(data, kDataSetTextLength, kDataSetTextLength, record))) {
        return E_FAIL;
    }
    if (!m_dataSet) {
        return E_FAIL;
    }
    _Recordset* rs = m_dataSet.Get();
    // What a failed write puts back: the counters, and for an update of a present row its
    // values as they were.
    const int32_t rowCount = m_rowCount;
    const int32_t highestId = m_highestId;
    const size_t updateIds = m_updateIds.size();
    bool added = false;
    std::vector<std::pair<std::u16string, ado::OwnedVariant>> before;
    if (m_updating) {
        record.id = *plRecordID;
        // FindRow does more than answer: it leaves the set on the row it found, and
        // WriteDataSetRow then overwrites that current row. Nothing may move the set between the
        // two.
        if (FindRow(record.id)) {
            auto fields = rs->GetFields();
            const LONG count = fields->GetCount();
            for (LONG i = 0; i < count; ++i) {
                auto field = fields->GetItem(i);
                // Each field's value is kept by name before the row is touched, since the set
                // itself offers no transaction to fall back on.
                before.emplace_back(field->GetName(), field->GetValue());
            }
        } else {
            rs->AddNew();
            added = true;
            // An update may name an ID the set doesn't hold. The row is then added under that ID,
            // which is noted here so that NextId won't hand it out a second time. m_highestId
            // stays as it is.
            m_updateIds.push_back(record.id);
            ++m_rowCount;
        }
    } else {
        const int32_t id = NextId(); // before the row: an insert without an ID adds none
        rs->AddNew();
        added = true;
        ++m_rowCount;
        record.id = id;
        m_highestId = id;
    }
    try {
        WriteDataSetRow(rs, record);
        // The set is opened for batch updates, so a written row stays pending until this call
        // commits it.
        rs->UpdateBatch(adAffectAll);
    } catch (...) {
        // The pending row goes (deleting a row being added discards it), or the present row
        // gets its values back: the next write commits nothing of this object.
        if (added) {
            (void)rs->raw_Delete(adAffectCurrent);
        } else {
            for (const auto& [name, value] : before) {
                const ado::OwnedBstr text(name);
                (void)rs->put_Collect(ado::Text(text), value.Get());
            }
            (void)rs->raw_UpdateBatch(adAffectAll);
        }
        // The ID noted for an added row is the last in its list, so cutting the list to its old
        // length removes exactly that one. The exception then goes on to the caller's guard, which
        // makes it a result code.
        m_rowCount = rowCount;
        m_highestId = highestId;
        m_updateIds.resize(updateIds);
        throw;
    }
    // The caller gets the new ID just when the row is in the set. An update leaves the caller's
    // value as it was.
    if (!m_updating) {
        *plRecordID = record.id;
    }
    return S_OK;
}

// Fills the current row of the set, be it a new one or the one FindRow found, but doesn't commit
// it: the caller follows with UpdateBatch. Unlike the database, the set keeps all columns of an
// object in a single row, so the values go in for every object type alike.
void CMEModel::WriteDataSetRow(_Recordset* rs, const MapObjectRecord& record) {
    const auto putLong = [&](std::u16string_view field, int32_t value) {
        PutDataSetValue(rs, field, ado::Long(value));
    };
    const auto putText = [&](std::u16string_view field, std::u16string text, int32_t length) {
        // A negative length would mean no cut; the calls below all pass a field's size. A text
        // longer than its field in the set would be refused on writing.
        if (length >= 0) {
            platform::base::CutUtf16(text, static_cast<size_t>(length));
        }
        const ado::OwnedBstr value(text);
        PutDataSetValue(rs, field, ado::Text(value));
    };
    putLong(u"ID", record.id);
    putLong(u"ObjectType", record.objectType);
    putLong(u"Left_X", record.left);
    putLong(u"Top_Y", record.top);
    putLong(u"Right_X", record.right);
    putLong(u"Bottom_Y", record.bottom);
    putLong(u"NumberOfPoints", record.numberOfPoints);
    if (record.numberOfPoints != 0) {
        const ado::OwnedBstr koo(record.Koo());
        PutDataSetValue(rs, u"KOO", ado::Text(koo));
    }
    putLong(u"GeoFlag", record.geoFlag);
    putText(u"ObjectGroup", record.objectGroup, kGroupLength);
    putText(u"Description", record.description, kDataSetTextLength);
    putLong(u"BkColor", record.bkColor);
    putLong(u"Stretch", record.stretch);
    putLong(u"Layer", record.layer);
    putLong(u"PenColor", record.penColor);
    putLong(u"BrushColor", record.brushColor);
    putLong(u"PenWidth", record.penWidth);
    putLong(u"PenStyle", record.penStyle);
    putLong(u"FillStyle", record.fillStyle);
    putText(u"TextOut", record.textOut, kDataSetTextLength);
    putLong(u"TextColor", record.textColor);
    putLong(u"TextAlign", record.textAlign);
    // The alignment is one byte in the set, so it is passed as VT_UI1 and not through putLong.
    VARIANT align;
    VariantInit(&align);
    align.vt = VT_UI1;
    align.bVal = record.objectAlign;
    PutDataSetValue(rs, u"ObjectAlign", align);
    putText(u"TextFont", record.textFont, kFontLength);
    putText(u"Imagefile", record.imagefile, kImageLength);
    putLong(u"Note", record.note);
    // SetDataSetScales reaches only the rows present at the time the filters are set. An object
    // written later takes its group's scale here. Without a group, or with a group no filter
    // names, the row's MaxScale isn't touched.
    if (!record.objectGroup.empty()) {
        const auto found = std::find_if(m_filters.begin(), m_filters.end(), [&](const auto& f) {
            return f.group == record.objectGroup;
        });
        if (found != m_filters.end()) {
            VARIANT scale;
            VariantInit(&scale);
            scale.vt = VT_R8;
            scale.dblVal = found->maxScale;
            PutDataSetValue(rs, u"MaxScale", scale);
        }
    }
}

void CMEModel::PutDataSetValue(_Recordset* rs, std::u16string_view field, const VARIANT& value) {
    rs->PutCollect(field, value);
}

HRESULT CMEModel::UpdateGeoDataFromDB(VARIANT varInputData, LONG* plRecordID,
                                      ERefreshType rtRefresh) {
    if (plRecordID == nullptr) {
        return E_POINTER;
    }
    // InsertIntoDatabase and InsertIntoDataSet read this flag to decide between the caller's ID
    // and a new one. The guard below returns failures as codes, so the line that clears the flag
    // is reached on every path; a flag left set would make the next insert reuse an old ID.
    m_updating = true;
    const HRESULT hr = com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (varInputData.vt == VT_EMPTY || varInputData.vt == VT_NULL) {
            return E_FAIL;
        }
        OwnedVariant data; // freed also when the writer throws
        ComCheck(VariantCopy(&data.Get(), &varInputData));
        // In the database the delete and the insert form one transaction: a failed insert
        // keeps the old object.
        const HRESULT written = UsesDataSet() ? InsertIntoDataSet(data.Get(), plRecordID)
                                              : InsertIntoDatabase(data.Get(), plRecordID, true);
        if (SUCCEEDED(written)) {
            RefreshViews(rtRefresh);
        }
        return written;
    });
    // A failed update counts as well. The counter serves just to tell when a compaction is due, so
    // counting one too many does no more than bring it forward.
    ++m_changeCounter;
    m_updating = false;
    // The compaction is upkeep of the data set, not part of the update: by now the row is
    // written, and a compaction that fails leaves the old set whole with its change counter at
    // the threshold, so the next change tries it again. The update answers for its own write
    // alone; answering the compaction's failure would make a host redo an update that is done.
    (void)com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        CheckCompaction();
        return S_OK;
    });
    return hr;
}

HRESULT CMEModel::DeleteGeoDataFromDB(LONG lRecordID, ERefreshType rtRefresh) {
    // Hands over both ways of deleting, and ChangeObjects runs the one for the current store. An
    // unknown ID changes nothing in either store and still succeeds.
    return ChangeObjects(
        rtRefresh,
        [&] {
            if (m_dataSet && FindRow(lRecordID)) {
                m_dataSet->Delete(adAffectCurrent);
                --m_rowCount;
                // A deletion weighs twice as much as an update towards the next compaction, so 500
                // deletions reach the threshold of 1000.
                m_changeCounter += 2;
                // The ID is free again once its row is gone, so NextId needn't step around it any
                // longer.
                const auto it = std::find(m_updateIds.begin(), m_updateIds.end(), lRecordID);
                if (it != m_updateIds.end()) {
                    m_updateIds.erase(it);
                }
                CheckCompaction();
            }
        },
        [&](_Connection* connection) { DeleteObjectRows(connection, lRecordID); });
}

HRESULT CMEModel::DeleteAllDataFromDB(ERefreshType rtRefresh) {
    return ChangeObjects(
        rtRefresh,
        [&] {
            // Starting over also empties the filter list, since DropDataSet clears it. IDs begin
            // at 1 again, because BuildDataSet resets the highest one, and the IDs noted by
            // updates are forgotten with their rows.
            DropDataSet();
            BuildDataSet();
            m_updateIds.clear();
        },
        [&](_Connection* connection) {
            // All three tables are emptied in the one transaction ChangeInTransaction holds, so
            // the layer is either empty or unchanged. The filter table and the properties keep
            // their rows.
            for (const auto* table : {u"%IndexTab%", u"%AttrTab%", u"%AreaTab%"}) {
                connection->Execute(
                    m_layerDatabase->PrepareSql(u"DELETE FROM " + std::u16string(table)), nullptr,
                    adCmdText | adExecuteNoRecords);
            }
        });
}

// The common frame of the deleting methods: exactly one of the two actions runs, and the views are
// refreshed after success alone. The actions must report trouble by throwing, as their return type
// is void.
HRESULT CMEModel::ChangeObjects(ERefreshType rtRefresh, const std::function<void()>& inDataSet,
                                const std::function<void(_Connection*)>& inDatabase) {
    if (UsesDataSet()) {
        // A failed call of the data set is reported as a database failure is.
        const HRESULT hr = com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
            // The inner handler sits inside the guard so that a failed ADO call gets its
            // description reported. Any other exception passes through to the guard and becomes a
            // plain E_FAIL.
            try {
                inDataSet();
            } catch (const _com_error& e) {
                kernel::ReportComError(ExtBSTR(e.Description().c_str()), IID_IMEModel, kLogChannel);
                return E_FAIL;
            }
            return S_OK;
        });
        if (FAILED(hr)) {
            return hr;
        }
        RefreshViews(rtRefresh);
        return S_OK;
    }
    const HRESULT hr = ChangeInTransaction(inDatabase, true);
    if (FAILED(hr)) {
        return hr;
    }
    RefreshViews(rtRefresh);
    return S_OK;
}

// Runs change between BeginTrans and CommitTrans and rolls everything back when it throws. The
// change gets the connection as its argument and must not begin or end a transaction itself.
// Refreshing the views is left to the caller.
HRESULT CMEModel::ChangeInTransaction(const std::function<void(_Connection*)>& change,
                                      bool reportErrors) {
    if (!m_layerDatabase || RefuseReadOnly()) {
        return E_FAIL;
    }
    auto connection = m_layerDatabase->GetConnection();
    if (!connection) {
        return E_FAIL;
    }
    // The lock is taken outside the try block, so it is still held while a handler rolls back.
    // Another layer gets the connection only after this transaction has ended.
    std::lock_guard lock(m_layerDatabase->SharedConnection()->UseLock());
    bool begun = false;
    try {
        connection->BeginTrans();
        begun = true;
        change(connection.Get());
        connection->CommitTrans();
    } catch (const _com_error& e) {
        if (begun) {
            (void)connection->raw_RollbackTrans();
        }
        // put_FilterProperties passes false and so answers a bare E_FAIL; the deleting methods
        // pass true and leave the database's description behind.
        if (reportErrors) {
            kernel::ReportComError(ExtBSTR(e.Description().c_str()), IID_IMEModel, kLogChannel);
        }
        return E_FAIL;
    } catch (...) {
        if (begun) {
            (void)connection->raw_RollbackTrans();
        }
        return E_FAIL;
    }
    return S_OK;
}

// --- the temporary data set

bool CMEModel::FindRow(LONG id) {
    const auto criterion = u"ID = " + DecimalText(id);
    // Find needs a current row to start from and would fail on an empty set, so the count answers
    // that case.
    if (m_rowCount <= 0) {
        return false;
    }
    // Starting at the first row makes the result independent of where the set stood. After a hit
    // the set stands on the row, which the insert, the deletion and GetDescription rely on; after
    // a miss it stands at the end.
    m_dataSet->Find(criterion, 0, adSearchForward, adBookmarkFirst);
    return !m_dataSet->GetEOF();
}

int32_t CMEModel::NextId() const {
    // A host's update may have used the largest ID, and a compaction makes it the highest:
    // then no ID is left above it, and the insert fails rather than wrap to negative IDs.
    int64_t candidate = static_cast<int64_t>(m_highestId) + 1;
    // IDs noted by updates are skipped. With a highest ID of 5 and an update that added 7, the
    // next inserts get 6 and then 8. The candidate is 64 bits wide, so counting past INT32_MAX is
    // noticed instead of wrapping.
    while (candidate <= INT32_MAX &&
           std::find(m_updateIds.begin(), m_updateIds.end(), candidate) != m_updateIds.end()) {
        ++candidate;
    }
    if (candidate > INT32_MAX) {
        throw _com_error(E_FAIL);
    }
    return static_cast<int32_t>(candidate);
}

ComPtr<_Recordset> CMEModel::MakeDataSet() {
    struct FieldDef {
        const char16_t* name;
        DataTypeEnum type;
        LONG size;
    };
    // The order is part of the contract, because ReadGeoDataFromDB reads by position: six index
    // fields, then twenty attributes from ID to Note, then KOO at position 26. GeoFlag is expected
    // at 7. A new field has to keep these positions or that method must change with it.
    static constexpr std::array<FieldDef, 27> kFields{{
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
    }};
    auto rs = CreateAdoObject<_Recordset>(CLSID_Recordset);
    // A recordset whose fields are defined by hand, with no database behind it, needs the
    // client-side cursor, and it has to be set before the set is opened.
    rs->PutCursorLocation(adUseClient);
    auto fields = rs->GetFields();
    for (const auto& f : kFields) {
        // Nulls are allowed because rows leave fields unset: KOO for an object without points,
        // MaxScale for one without a filter.
        fields->Append(f.name, f.type, f.size, static_cast<FieldAttributeEnum>(adFldMayBeNull));
    }
    rs->OpenFabricated(adOpenStatic, adLockBatchOptimistic);
    return rs;
}

void CMEModel::BuildDataSet() {
    // The new set is complete before it is assigned, so a failure in MakeDataSet leaves the old
    // set and its counters alone. The filter list and the IDs noted by updates aren't touched
    // here.
    m_dataSet = MakeDataSet();
    m_highestId = 0;
    m_rowCount = 0;
    m_changeCounter = 0;
}

// The destructor calls this too, so nothing here may throw: the set is closed with the raw call,
// whose result is dropped. The filter list goes with the set; RebuildDataSet exists for the cases
// that have to keep it.
void CMEModel::DropDataSet() noexcept {
    if (m_dataSet) {
        (void)m_dataSet->raw_Close();
        m_dataSet.Reset();
    }
    m_filters.clear();
}

// A new empty set in place of the old one, for the model's own upkeep (the last row gone, a
// compaction): unlike switching the set off or on, or deleting every object, it keeps the
// filter list, so that objects inserted afterwards still take their group's scale.
void CMEModel::RebuildDataSet() {
    if (m_dataSet) {
        (void)m_dataSet->raw_Close();
        m_dataSet.Reset();
    }
    BuildDataSet();
}

void CMEModel::CheckCompaction() {
    if (!m_useDataSet) {
        return;
    }
    // Once the last row is gone there is nothing to copy, so a new set is made at once, whatever
    // the change counter says, and the IDs begin at 1 again.
    if (m_rowCount == 0) {
        RebuildDataSet();
        return;
    }
    // The threshold grows with the set, so the cost of copying all rows is spread over at least as
    // many counted changes: 300 rows wait for 1000, 4000 rows for 4000.
    if (m_changeCounter < std::max(m_rowCount, kMinCompactionThreshold)) {
        return;
    }
    // The compacted set is made beside the old one and takes its place only when complete: a
    // failure on the way leaves the old set, its filters and its counters as they were.
    auto clone = m_dataSet->Clone(adLockUnspecified);
    ComPtr<_Recordset> compacted = MakeDataSet();
    int32_t highestId = 0;
    const LONG rowCount = clone->GetRecordCount();
    auto sourceFields = clone->GetFields();
    const LONG count = sourceFields->GetCount();
    std::vector<std::u16string> names;
    names.reserve(static_cast<size_t>(std::max<LONG>(count, 0)));
    for (LONG i = 0; i < count; ++i) {
        names.push_back(sourceFields->GetItem(i)->GetName());
    }
    if (rowCount > 0) {
        // One read of every row (fields by rows): reading field by field would look for the
        // current row past the deleted ones again at every value.
        clone->MoveFirst();
        auto rows = clone->GetRows(adGetRowsRest);
        SAFEARRAY* array = rows.Get().parray;
        // GetRows puts the fields in the first dimension and the rows in the second, so the upper
        // bound of dimension 2 is the last row and a cell is addressed as {field, row}.
        LONG last = -1;
        if ((rows.Get().vt & VT_ARRAY) == 0 || array == nullptr ||
            FAILED(SafeArrayGetUBound(array, 2, &last))) {
            throw _com_error(E_FAIL);
        }
        for (LONG row = 0; row <= last; ++row) {
            compacted->AddNew();
            for (LONG i = 0; i < count; ++i) {
                std::array<LONG, 2> index{i, row};
                void* cell = nullptr;
                // The pointer leads straight into the array, without a copy of the value. It is
                // good as long as rows lives, which is the whole loop.
                ComCheck(SafeArrayPtrOfIndex(array, index.data(), &cell));
                const auto& value = *static_cast<const VARIANT*>(cell);
                // The highest ID is worked out afresh while copying. It covers the IDs that
                // updates brought in, so new objects continue above all rows the compacted set
                // holds.
                if (names[static_cast<size_t>(i)] == u"ID") {
                    const auto id = LongValue(value).value_or(0);
                    PutDataSetValue(compacted.Get(), u"ID", ado::Long(id));
                    highestId = std::max(highestId, id);
                } else {
                    PutDataSetValue(compacted.Get(), names[static_cast<size_t>(i)], value);
                }
            }
            compacted->UpdateBatch(adAffectAll);
        }
    }
    (void)clone->raw_Close();
    (void)m_dataSet->raw_Close();
    // The swap comes after the last step that can throw. The counters that follow describe the new
    // set and must change together with it.
    m_dataSet = std::move(compacted);
    m_highestId = highestId;
    m_rowCount = rowCount;
    m_changeCounter = 0;
}

// Setting the mode it already has answers S_FALSE and changes nothing; in particular it doesn't
// empty a set in use. A real switch drops or builds the set and has the views read everything
// again.
HRESULT CMEModel::put_UseTemporaryDataSet(signed char newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const bool on = newVal != 0;
        if (on == m_useDataSet) {
            return S_FALSE;
        }
        // Leaving the data set means going back to the database, so the connection is tried before
        // the set is dropped. When it fails, the answer is E_ABORT and the set keeps its objects.
        if (!on && m_layerDatabase && !m_layerDatabase->Connect()) {
            return E_ABORT;
        }
        if (m_useDataSet) {
            DropDataSet();
        }
        m_useDataSet = on;
        if (on) {
            BuildDataSet();
        }
        RefreshViews(rtALL);
        return S_OK;
    });
}

// Tells two things: the value says whether the data set is in use, and the code says whether the
// layer database can be reached, S_OK or S_FALSE. The value is stored in both cases, and asking
// may open the connection.
HRESULT CMEModel::get_UseTemporaryDataSet(signed char* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        *pVal = m_useDataSet ? 1 : 0;
        return m_layerDatabase && m_layerDatabase->Connect() ? S_OK : S_FALSE;
    });
}

// --- reading

namespace {

// Opens a client-side, static, read-only recordset of a statement with its values bound to
// its "?" markers. A read-only command runs one query that writes nothing, or none at all.
// A time limit (seconds, 0 for none) ends a statement that runs longer.
ComPtr<_Recordset> OpenStatement(_Connection* connection, const std::u16string& sql,
                                 const std::vector<Bound>& values, bool readOnly,
                                 std::optional<int32_t> timeLimit = std::nullopt) {
    auto command = CreateAdoObject<_Command>(CLSID_Command);
    command->PutRefActiveConnection(connection);
    command->PutCommandText(sql);
    if (readOnly) {
        command->PutReadOnly(true);
    }
    if (timeLimit) {
        command->PutCommandTimeout(*timeLimit);
    }
    auto parameters = command->GetParameters();
    for (const auto& value : values) {
        auto parameter =
            command->CreateParameter(u"", value.Type(), adParamInput, value.Size(), value.Value());
        parameters->Append(parameter.Get());
    }
    auto rs = CreateAdoObject<_Recordset>(CLSID_Recordset);
    // With a client-side cursor the rows are held by the recordset itself. Callers can therefore
    // walk it after QueryDatabase has released the connection's lock, and its record count is
    // known.
    rs->PutCursorLocation(adUseClient);
    rs->Open(command.Get(), adOpenStatic, adLockReadOnly);
    return rs;
}

// Whether a text begins with the word SELECT (after blanks, in any letter case). Only a text
// that starts with the word is a statement: finding the letters anywhere would take a
// criterion whose value holds them (an object group named "Selection") for a statement without
// WHERE, and a search for that value would fail.
bool IsStatement(std::u16string_view text) {
    constexpr std::u16string_view kSelect = u"SELECT";
    size_t start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t' ||
                                   text[start] == u'\r' || text[start] == u'\n')) {
        ++start;
    }
    if (text.size() - start < kSelect.size()) {
        return false;
    }
    for (size_t i = 0; i < kSelect.size(); ++i) {
        if (std::towupper(text[start + i]) != kSelect[i]) {
            return false;
        }
    }
    // The word has to end here: "SELECT * FROM x" is a statement, while a criterion that starts
    // with "Selection" is not, because a letter follows.
    const size_t after = start + kSelect.size();
    return after == text.size() || !(std::iswalnum(text[after]) || text[after] == u'_');
}

// Whether a statement text holds more than one statement: anything but blanks, ";" and
// comments after a ";" outside quotes, identifiers and comments.
bool HoldsSeveralStatements(std::u16string_view sql) {
    // One pass over the text that steps over comments and quoted parts and remembers whether a ";"
    // has been seen. "SELECT 1; -- done" stays one statement; in "SELECT 1; DELETE FROM x" the D
    // after the ";" settles it.
    bool ended = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char16_t c = sql[i];
        if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const auto end = sql.find(u'\n', i);
            // The index is set to the last character of the skipped part, and the loop's own step
            // moves past it. A comment that never ends puts the index at the text's end, which
            // stops the loop.
            i = end == std::u16string_view::npos ? sql.size() : end;
            continue;
        }
        if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            const auto end = sql.find(u"*/", i + 2);
            i = end == std::u16string_view::npos ? sql.size() : end + 1;
            continue;
        }
        if (c == u';') {
            ended = true;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            continue;
        }
        if (ended) {
            return true;
        }
        // A ";" inside quotes or brackets separates nothing, so the whole part is skipped. For
        // 'it''s; ok' the first part ends at the inner quote, the next quote opens a second part,
        // and the ";" lies within that one.
        if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
            const char16_t close = c == u'[' ? u']' : c;
            const auto end = sql.find(close, i + 1);
            i = end == std::u16string_view::npos ? sql.size() : end; // a doubled quote reopens
        }
    }
    return false;
}

// A decimal integer with optional blanks around it and an optional sign; none otherwise.
std::optional<int32_t> StrictInteger(std::u16string_view text) {
    const auto trimmed = TrimmedBlanks(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    size_t i = 0;
    bool negative = false;
    if (trimmed[0] == u'+' || trimmed[0] == u'-') {
        negative = trimmed[0] == u'-';
        i = 1;
    }
    if (i == trimmed.size()) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (; i < trimmed.size(); ++i) {
        if (trimmed[i] < u'0' || trimmed[i] > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (trimmed[i] - u'0');
        // The digits may reach one more than INT32_MAX, since "-2147483648" is valid. The same
        // digits without the sign are turned away by the range check below. Stopping here also
        // keeps the 64-bit value from overflowing on a long run of digits.
        if (value > int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// The number of points a point list text has numbers for: its comma-separated fields halved,
// rounded up; one for an empty text, whose point repeats 0.
size_t KooPairCount(std::u16string_view koo) {
    const size_t fields =
        koo.empty() ? 0 : static_cast<size_t>(std::count(koo.begin(), koo.end(), u',')) + 1;
    // "1,2,3" has three fields and counts as two pairs, the second of them incomplete; ParseKoo
    // then fills in the missing number.
    return std::max<size_t>((fields + 1) / 2, 1);
}

// The coordinates of a point list text: pieces between commas (empty ones skipped), each read
// as a decimal integer up to its first non-digit (no digits: 0). Exactly `count` values: a
// short list repeats the last pair read (or 0 without one), surplus numbers are ignored.
void ParseKoo(std::u16string_view koo, size_t count, std::vector<int32_t>& out) {
    out.clear();
    out.reserve(count);
    size_t pos = 0;
    while (pos < koo.size() && out.size() < count) {
        size_t end = koo.find(u',', pos);
        if (end == std::u16string_view::npos) {
            end = koo.size();
        }
        // Empty pieces are dropped and don't count as 0: "1,,2" gives 1 and 2. KooField, which
        // looks fields up by position, treats such a piece as 0 instead.
        if (end > pos) {
            size_t i = pos;
            while (i < end && (koo[i] == u' ' || koo[i] == u'\t')) {
                ++i;
            }
            bool negative = false;
            if (i < end && (koo[i] == u'+' || koo[i] == u'-')) {
                negative = koo[i] == u'-';
                ++i;
            }
            int64_t value = 0;
            for (; i < end && koo[i] >= u'0' && koo[i] <= u'9'; ++i) {
                // The value stops growing at one past INT32_MAX, so a long number can't overflow.
                // After the sign is applied the clamp brings it into range, and -2147483648 still
                // comes out exactly.
                value = std::min<int64_t>(value * 10 + (koo[i] - u'0'), int64_t{INT32_MAX} + 1);
            }
            value = negative ? -value : value;
            out.push_back(static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
        }
        pos = end + 1;
    }
    while (out.size() < count) {
        // Reaching back two places repeats an x with an x and a y with a y. "10,20,30" read for
        // four numbers gives 10, 20, 30, 20, and for six it goes on with 30, 20.
        out.push_back(out.size() >= 2 ? out[out.size() - 2] : 0);
    }
}

// A two-dimensional array of VARIANT, [0..rows-1] x [0..columns-1], owned by the variant.
void MakeVariantArray(VARIANT& result, ULONG rows, ULONG columns) {
    // Zero columns are allowed and give an array without elements, as an empty search result
    // needs. The array's cells start as empty variants. The result is overwritten without being
    // cleared, so it must not own anything when it is passed in.
    SAFEARRAYBOUND bounds[2] = {{rows, 0}, {columns, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (array == nullptr) {
        throw _com_error(E_OUTOFMEMORY);
    }
    VariantInit(&result);
    result.vt = VT_ARRAY | VT_VARIANT;
    result.parray = array;
}

// Moves a value into a cell of a two-dimensional array of VARIANT.
void PutCell(SAFEARRAY* array, LONG first, LONG second, VARIANT& value) {
    std::array<LONG, 2> index{first, second};
    void* cell = nullptr;
    ComCheck(SafeArrayPtrOfIndex(array, index.data(), &cell));
    auto* target = static_cast<VARIANT*>(cell);
    // The cell's old value goes when this ends.
    const OwnedVariant previous = OwnedVariant::Adopt(*target);
    *target = value;
    // The value now belongs to the array. Emptying the source keeps the caller's owner from
    // freeing it a second time.
    VariantInit(&value);
}

// Moves value (which the call owns) into the entry's cell.
void PutEntry(SAFEARRAY* array, LONG j, int32_t id, VARIANT value) {
    // The value is taken over before anything can throw, so it is freed even when its cell can't
    // be reached. Callers pass a released variant and mustn't clear it themselves. Row 0 of the
    // entry gets the ID and row 1 the value.
    OwnedVariant owned = OwnedVariant::Adopt(value);
    OwnedVariant idValue = OwnedVariant::Adopt(ado::Long(id));
    PutCell(array, 0, j, idValue.Get());
    PutCell(array, 1, j, owned.Get());
}

VARIANT DoubleVariant(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT LongVariant(int32_t value) {
    return ado::Long(value);
}

// The leading columns of the object queries: ObjectType, the four box coordinates and
// NumberOfPoints. The attribute columns start right after them.
constexpr int32_t kIndexColumns = 6;

// The condition of a search kind: a statement tail with "?" markers and its values for the
// database, and a criterion of the filter grammar for the data set. nullopt: no valid
// condition (the query fails); a value that does not convert throws E_FAIL.
struct Condition {
    std::u16string statementTail;
    std::vector<Bound> values;
    std::u16string criterion;
};

// The result belongs to the caller: a converted text has to be adopted or it leaks, a number needs
// nothing. Null is refused outright, so a null never searches for 0 or an empty text.
VARIANT Converted(const VARIANT& value, VARTYPE type) {
    VARIANT copy;
    VariantInit(&copy);
    if (value.vt == VT_NULL || FAILED(VariantChangeType(&copy, &value, 0, type))) {
        throw _com_error(E_FAIL);
    }
    return copy;
}

// Builds the same condition twice, since the two stores speak different languages: the database
// gets a tail with markers and bound values, the data set a text criterion that has to carry its
// values in itself.
std::optional<Condition> ConditionOf(EFilterType type, const VARIANT& value) {
    Condition c;
    const auto id = static_cast<int32_t>(type);
    switch (id) {
    case ftNONE:
        // Both halves stay empty, so the query has no condition and returns all objects.
        return c;
    case ftOBJECTGROUP:
    case ftDESCRIPTION:
    case ftTEXTOUT:
    case ftTEXTFONT:
    case ftIMAGEFILE: {
        const OwnedVariant text = OwnedVariant::Adopt(Converted(value, VT_BSTR));
        const std::u16string v(com::BstrView(text.Get().bstrVal));
        // The criterion is a text, so a quote in the value has to be doubled or it would end the
        // literal early: Jo's becomes 'Jo''s'. The bound value for the database is passed
        // unchanged.
        std::u16string quoted;
        for (const char16_t ch : v) {
            quoted += ch;
            if (ch == u'\'') {
                quoted += u'\'';
            }
        }
        const auto column = AttributeColumnName(id);
        c.statementTail = u" WHERE %AttrTab%." + column + u" = ?";
        c.values.push_back(Bound::Text(v));
        c.criterion = column + u" = '" + quoted + u"'";
        return c;
    }
    case ftMAXSCALE: {
        VARIANT real = Converted(value, VT_R8);
        std::array<char, 64> text{};
        (void)std::snprintf(text.data(), text.size(), "%.10g", real.dblVal);
        // MaxScale stands in the filter table, so this kind needs a join before its WHERE. The
        // tail follows directly after the closing bracket of the FROM part, which is why it can do
        // without a leading blank.
        c.statementTail = u"LEFT JOIN %FltPropsTab% ON %AttrTab%.ObjectGroup = "
                          u"%FltPropsTab%.ObjectGroup WHERE %FltPropsTab%.MaxScale = ?";
        c.values.push_back(Bound::Double(real.dblVal));
        c.criterion =
            u"MaxScale = " + std::u16string(text.data(), text.data() + std::strlen(text.data()));
        return c;
    }
    case ftOBJECTPOINT: {
        const OwnedVariant text = OwnedVariant::Adopt(Converted(value, VT_BSTR));
        const std::u16string v(com::BstrView(text.Get().bstrVal));
        const auto comma = v.find(u',');
        if (comma == std::u16string::npos) {
            return std::nullopt;
        }
        // The value is "x,y", and anything from a second comma on is ignored: "120, 45,7" means x
        // 120 and y 45. A missing comma or a part that is no whole number makes the condition
        // invalid, which ReadGeoDataFromDB answers with E_ABORT.
        const auto second = v.find(u',', comma + 1);
        const auto x = StrictInteger(std::u16string_view(v).substr(0, comma));
        const auto y = StrictInteger(std::u16string_view(v).substr(
            comma + 1, second == std::u16string::npos ? std::u16string::npos : second - comma - 1));
        if (!x || !y) {
            return std::nullopt;
        }
        // NumberOfPoints = 0 limits the search to objects placed by a single reference point. For
        // others Left_X and Top_Y are merely a corner of their box.
        c.statementTail = u" WHERE %IndexTab%.NumberOfPoints = 0 AND %IndexTab%.Left_X = ? AND "
                          u"%IndexTab%.Top_Y = ?";
        c.values.push_back(Bound::Long(*x));
        c.values.push_back(Bound::Long(*y));
        c.criterion = u"NumberOfPoints = 0 AND Left_X = " + DecimalText(*x) + u" AND Top_Y = " +
                      DecimalText(*y);
        return c;
    }
    case ftOBJECTTYPE:
    case ftNUMBEROFPOINTS: {
        VARIANT n = Converted(value, VT_I4);
        const std::u16string column = id == ftOBJECTTYPE ? u"ObjectType" : u"NumberOfPoints";
        c.statementTail = u" WHERE %IndexTab%." + column + u" = ?";
        c.values.push_back(Bound::Long(n.lVal));
        c.criterion = column + u" = " + DecimalText(n.lVal);
        return c;
    }
    default:
        break;
    }
    // The remaining kinds are whole numbers in the attribute table, and their column name comes
    // from the ID. Kinds outside these ranges fall through to the empty result, so a new kind has
    // to get its own case or lie in the range.
    if ((id >= ftID && id <= ftLAYER) || id == ftROTATIONANGLE) {
        VARIANT n = Converted(value, VT_I4);
        const auto column = AttributeColumnName(id);
        c.statementTail = u" WHERE %AttrTab%." + column + u" = ?";
        c.values.push_back(Bound::Long(n.lVal));
        c.criterion = column + u" = " + DecimalText(n.lVal);
        return c;
    }
    return std::nullopt;
}

// The description of a failure, for the error info.
std::u16string FailureText(const _com_error& e) {
    try {
        return e.Description();
    } catch (...) {
        return {};
    }
}

// The store's failure report: text goes to the log and the thread's error info; E_FAIL.
HRESULT ReportStoreFailure(const char16_t* text) noexcept {
    try {
        kernel::ReportComError(ExtBSTR(text != nullptr ? text : u""), IID_IMEModel, kLogChannel);
    } catch (...) {
        // No memory for the text: the code still goes back.
    }
    return E_FAIL;
}

// Any failure but a failed database call: E_FAIL, reported with the source's text when it
// has one.
HRESULT ReportOtherStoreFault(const com::ErrorSource& source, HRESULT /*code*/,
                              const OLECHAR* /*text*/) noexcept {
    // The source's name doubles as the switch: null means the failure is returned without a
    // report, while an empty text still makes a report.
    return source.name != nullptr ? ReportStoreFailure(source.name) : E_FAIL;
}

// Whether the failure the guard is handling is a failed database call.
bool DatabaseCallFailed() noexcept {
    try {
        // Throws the exception being handled once more to find out its type. This works inside a
        // handler only; without a current exception a bare throw ends the program.
        throw;
    } catch (const _com_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

HRESULT ReportReadCode(const com::ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept {
    return DatabaseCallFailed() ? ReportStoreFailure(text)
                                : ReportOtherStoreFault(source, code, text);
}

// A search names the system's text of the code when the call gave no description.
HRESULT ReportSearchCode(const com::ErrorSource& source, HRESULT code,
                         const OLECHAR* text) noexcept {
    if (!DatabaseCallFailed()) {
        return ReportOtherStoreFault(source, code, text);
    }
    if (text != nullptr && *text != u'\0') {
        return ReportStoreFailure(text);
    }
    try {
        const ExtBSTR system = SystemErrorText(static_cast<uint32_t>(code));
        return ReportStoreFailure(system.Get());
    } catch (...) {
        return ReportStoreFailure(u"");
    }
}

constexpr com::ErrorReporting kReadReporting{&ReportReadCode, &ReportOtherStoreFault};
constexpr com::ErrorReporting kSearchReporting{&ReportSearchCode, &ReportOtherStoreFault};

enum class StoreFailure { Read, Search };

// The boundary of the store's reads and searches: runs body (which returns the result); a
// failed database call (_com_error) is reported with its description (a search gives the
// system's text of its code when it has none); any other failure is reported with
// otherFault, or left unreported when that is null. Every failure answers E_FAIL.
template <class Body>
HRESULT StoreGuarded(StoreFailure kind, const char16_t* otherFault, Body&& body) noexcept {
    // The fault text travels in the source's name, where ReportOtherStoreFault looks for it. The
    // kind picks the reporting table, and the two tables differ only in how they treat a database
    // failure without a description.
    const com::ErrorSource source{IID_IMEModel, otherFault, E_FAIL,
                                  kind == StoreFailure::Search ? &kSearchReporting
                                                               : &kReadReporting};
    return com::Guarded(source, std::forward<Body>(body));
}

} // namespace

std::vector<int32_t> mestore::RowCoordinates(std::u16string_view koo, int32_t count) {
    // The smaller of the two counts wins. A row that claims 5 points with the list "1,2,3,4" gives
    // four numbers, two points; a count of 1 gives the first pair alone; a negative count gives
    // nothing.
    const size_t points = std::min(static_cast<size_t>(std::max(count, 0)), KooPairCount(koo));
    std::vector<int32_t> coordinates;
    ParseKoo(koo, points * 2, coordinates);
    return coordinates;
}

HRESULT CMEModel::ReportReadFailure(const std::u16string& text) {
    kernel::ReportComError(ExtBSTR(text.c_str()), IID_IMEModel, kLogChannel);
    return E_FAIL;
}

// The one way to query the database. With hostText the statement comes from a host and gets extra
// limits: a single statement, a read-only command and a time limit. The model's own templates run
// without them. A failed call answers E_FAIL, so a caller that needs the database's own code
// passes refusal.
HRESULT CMEModel::QueryDatabase(const std::u16string& sqlTemplate,
                                const std::vector<mestore::Bound>& values, bool hostText,
                                ComPtr<_Recordset>& result, HRESULT* refusal) {
    return StoreGuarded(StoreFailure::Read, u"", [&]() -> HRESULT {
        if (!m_layerDatabase) {
            return ReportReadFailure(u"");
        }
        auto connection = m_layerDatabase->GetConnection();
        if (!connection) {
            return ReportReadFailure(m_layerDatabase->LastError().description);
        }
        // Tested before the lock is taken and before anything is sent, so a refused text never
        // reaches the database.
        if (hostText && HoldsSeveralStatements(sqlTemplate)) {
            kernel::ReportComError(ExtBSTR(u"GetRecordSetByQuery runs one statement only"),
                                   IID_IMEModel, kLogChannel);
            return E_INVALIDARG;
        }
        std::lock_guard lock(m_layerDatabase->SharedConnection()->UseLock());
        // However long a host's query, it ends within the layer's time limit, and the
        // connection serves the next statement.
        const std::optional<int32_t> limit =
            hostText ? std::optional<int32_t>(QueryTimeoutOf(
                           m_layerDatabase->SharedConnection()->GetConnectionString()))
                     : std::nullopt;
        try {
            result = OpenStatement(connection.Get(), m_layerDatabase->PrepareSql(sqlTemplate),
                                   values, hostText, limit);
        } catch (const _com_error& e) {
            if (hostText && e.Error() == DB_E_ABORTLIMITREACHED) {
                kernel::ReportComError(ExtBSTR(QueryTimeLimitText(*limit).c_str()), IID_IMEModel,
                                       kLogChannel);
                return E_FAIL;
            }
            // Any failure except a host's denied access is rethrown, and the guard reports it and
            // answers E_FAIL. The code is stored in refusal first, because it is lost once the
            // guard has replaced it.
            if (!hostText || e.Error() != E_ACCESSDENIED) {
                if (refusal != nullptr) {
                    *refusal = e.Error();
                }
                throw;
            }
            // A query of a host may read the layer, never change it.
            kernel::ReportComError(ExtBSTR(FailureText(e).c_str()), IID_IMEModel, kLogChannel);
            return E_INVALIDARG;
        }
        return S_OK;
    });
}

HRESULT CMEModel::QueryDataSet(std::u16string_view query, ComPtr<_Recordset>& result) {
    if (!m_dataSet) {
        return ReportReadFailure(u"");
    }
    try {
        // Each query gets a clone with its own filter, sort order and position. Filtering
        // m_dataSet itself would hide rows from FindRow and from the next write.
        result = m_dataSet->Clone(adLockUnspecified);
    } catch (const _com_error& e) {
        return ReportReadFailure(FailureText(e));
    }
    // The order is set for every query on the data set, so objects come back by layer and, within
    // a layer, by ID.
    const ado::OwnedBstr sort(u"Layer ASC, ID ASC");
    if (FAILED(result->put_Sort(sort.Get()))) {
        return E_INVALIDARG;
    }
    std::u16string_view criterion = query;
    if (IsStatement(query)) {
        // A host may send a whole statement, but the set understands just the condition. The
        // search runs on an upper-cased copy and the position is used in the original, so the
        // values keep their letter case. A statement without WHERE is refused.
        const auto where = UpperCased(query).find(u"WHERE");
        if (where == std::u16string::npos) {
            return E_INVALIDARG;
        }
        // Six characters are skipped, the word and the blank after it: "SELECT * FROM x WHERE ID =
        // 5" leaves "ID = 5". When the text ends with the word, the criterion is empty and no
        // filter is set.
        criterion = where + 6 <= query.size() ? query.substr(where + 6) : std::u16string_view();
    }
    if (!criterion.empty()) {
        const ado::OwnedBstr text(criterion);
        if (FAILED(result->put_Filter(ado::Text(text)))) {
            return E_INVALIDARG;
        }
    }
    return S_OK;
}

HRESULT CMEModel::GetRecordSetByQuery(BSTR bstrQuery, IUnknown** ppiRecordset) {
    if (ppiRecordset == nullptr) {
        return E_POINTER;
    }
    *ppiRecordset = nullptr;
    ComPtr<_Recordset> rs;
    const HRESULT hr = UsesDataSet() ? QueryDataSet(com::BstrText(bstrQuery), rs)
                                     : QueryDatabase(com::BstrText(bstrQuery), {}, true, rs);
    if (rs) {
        *ppiRecordset = rs.Detach();
    }
    return hr;
}

HRESULT CMEModel::QueryBound(const std::u16string& sqlTemplate,
                             std::span<const meview::BoundValue> values, IUnknown** recordset) {
    if (recordset == nullptr) {
        return E_POINTER;
    }
    *recordset = nullptr;
    // The templates name tables and joins, which the data set doesn't have, so this way of
    // querying is open to database layers alone.
    if (UsesDataSet()) {
        return E_FAIL;
    }
    try {
        std::vector<Bound> bound;
        bound.reserve(values.size());
        for (const auto& value : values) {
            if (const auto* number = std::get_if<int32_t>(&value)) {
                bound.push_back(Bound::Long(*number));
            } else {
                bound.push_back(Bound::Text(std::get<std::u16string>(value)));
            }
        }
        ComPtr<_Recordset> rs;
        const HRESULT hr = QueryDatabase(sqlTemplate, bound, false, rs);
        if (rs) {
            *recordset = rs.Detach();
        }
        return hr;
    } catch (const _com_error& e) {
        return ReportReadFailure(FailureText(e));
    }
}

HRESULT CMEModel::GetRecordSetByID(LONG lID, IUnknown** ppiRecordset) {
    if (ppiRecordset == nullptr) {
        return E_POINTER;
    }
    *ppiRecordset = nullptr;
    return StoreGuarded(StoreFailure::Read, nullptr, [&]() -> HRESULT {
        ComPtr<_Recordset> rs;
        if (UsesDataSet()) {
            if (!m_dataSet) {
                return ReportReadFailure(u"");
            }
            // A filtered clone answers the question without moving the current row of the shared
            // set, unlike FindRow.
            rs = m_dataSet->Clone(adLockUnspecified);
            rs->PutFilter(u"ID = " + DecimalText(lID));
            *ppiRecordset = rs.Detach();
            return S_OK;
        }
        // The inner join needs an index and an attribute row, while the two LEFT JOINs keep an
        // object that has no point list or whose group no filter names; its KOO or MaxScale is
        // then null.
        const std::u16string sql =
            u"SELECT " + IndexColumnList() + u"," + AttributeColumnList() +
            u", %FltPropsTab%.MaxScale, %AttrTab%.[Note]," + AreaColumnList() +
            u" FROM ((%AttrTab% INNER JOIN %IndexTab% ON %AttrTab%.ID =  %IndexTab%.ID) LEFT JOIN "
            u"%AreaTab% ON %AttrTab%.ID = %AreaTab%.ID) LEFT JOIN %FltPropsTab% ON "
            u"%AttrTab%.ObjectGroup = %FltPropsTab%.ObjectGroup WHERE %IndexTab%.ID = ?";
        std::vector<Bound> values;
        values.push_back(Bound::Long(lID));
        const HRESULT hr = QueryDatabase(sql, values, false, rs);
        if (rs) {
            *ppiRecordset = rs.Detach();
        }
        return hr;
    });
}

// Runs in three steps: the search value becomes a condition, the condition a recordset, and the
// recordset's rows one array per object. The result has one column per object; a search without
// hits gives an array with no columns and S_OK.
HRESULT CMEModel::ReadGeoDataFromDB(EFilterType ftSearchType, VARIANT varValue,
                                    VARIANT* pvarObjects) {
    if (pvarObjects == nullptr) {
        return E_POINTER;
    }
    std::optional<Condition> condition;
    // E_FAIL: the value does not convert to the search kind's type.
    const HRESULT converted = com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        condition = ConditionOf(ftSearchType, varValue);
        return S_OK;
    });
    if (FAILED(converted)) {
        return converted;
    }
    if (!condition) {
        return E_ABORT;
    }
    ComPtr<_Recordset> rs;
    HRESULT hr = S_OK;
    if (UsesDataSet()) {
        hr = QueryDataSet(condition->criterion, rs);
    } else {
        const std::u16string sql =
            u"SELECT " + IndexColumnList() + u"," + AttributeColumnList() +
            u", %AttrTab%.[Note], " + AreaColumnList() +
            u" FROM (%IndexTab% INNER JOIN (%AttrTab% LEFT JOIN %AreaTab% ON %AttrTab%.ID = "
            u"%AreaTab%.ID) ON %IndexTab%.ID = %AttrTab%.ID)" +
            condition->statementTail;
        hr = QueryDatabase(sql, condition->values, false, rs);
    }
    if (FAILED(hr)) {
        return E_ABORT;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The data set has one attribute more than the database query selects, MaxScale before
        // Note. The number also gives the place of KOO: column 6 + 20 = 26 in the set and 6 + 19 =
        // 25 in the query. A column added to either has to be counted here.
        const int32_t attributeCount = UsesDataSet() ? 20 : 19;
        OwnedVariant rows;
        LONG last = -1;
        // GetRows fails when there is no row left, so an empty recordset is recognised first. The
        // last row then stays -1 and the result gets 0 columns.
        if (!rs->GetEOF()) {
            ComCheck(rs->raw_GetRows(adGetRowsRest, ado::Missing(), ado::Missing(), &rows.Get()));
            if ((rows.Get().vt & VT_ARRAY) == 0 || rows.Get().parray == nullptr ||
                FAILED(SafeArrayGetUBound(rows.Get().parray, 2, &last))) {
                return E_FAIL;
            }
        }
        OwnedVariant result;
        MakeVariantArray(result.Get(), 1, static_cast<ULONG>(last + 1));
        std::vector<int32_t> coordinates;
        for (LONG row = 0; row <= last; ++row) {
            auto cellOf = [&](LONG field) -> const VARIANT& {
                std::array<LONG, 2> index{field, row};
                void* cell = nullptr;
                ComCheck(SafeArrayPtrOfIndex(rows.Get().parray, index.data(), &cell));
                return *static_cast<const VARIANT*>(cell);
            };
            std::array<int32_t, kIndexColumns> index{};
            for (LONG i = 0; i < kIndexColumns; ++i) {
                index[static_cast<size_t>(i)] = LongValue(cellOf(i)).value_or(0);
            }
            int32_t points = std::max(index[5], 0);
            const int32_t geoFlag = LongValue(cellOf(kIndexColumns + 1)).value_or(0);
            // An object without points has nothing but its reference point to place it, and
            // GeoFlag 1 asks for it as well. Other objects are described by their coordinate list
            // alone.
            const bool withReference = points == 0 || geoFlag == 1;
            if (points > 0) {
                const auto& koo = cellOf(kIndexColumns + attributeCount);
                std::u16string_view text;
                if (koo.vt == VT_BSTR && koo.bstrVal != nullptr) {
                    text = std::u16string_view(koo.bstrVal, SysStringLen(koo.bstrVal));
                }
                // The row's count may claim more points than its list holds (a damaged
                // database): the object gets the points the text has pairs for, and its
                // count says so.
                coordinates = mestore::RowCoordinates(text, points);
                points = static_cast<int32_t>(coordinates.size() / 2);
            } else {
                coordinates.clear();
            }
            // The size must match the number of PutEntry calls below: 5 covers the type, the three
            // reference entries and the point count, 2 the type and the count. A line of two
            // points read from the database without a reference takes 19 + 4 + 2 = 25 columns.
            const auto entries = static_cast<ULONG>(attributeCount) +
                                 static_cast<ULONG>(coordinates.size()) + (withReference ? 5 : 2);
            OwnedVariant object;
            MakeVariantArray(object.Get(), 2, entries);
            SAFEARRAY* a = object.Get().parray;
            LONG j = 0;
            PutEntry(a, j++, ftOBJECTTYPE, LongVariant(index[0]));
            if (withReference) {
                // The reference point takes three entries: an empty one that announces it, then x
                // and y, both under ftNONE. The reader tells them apart by their order alone.
                VARIANT empty;
                VariantInit(&empty);
                PutEntry(a, j++, ftOBJECTPOINT, empty);
                PutEntry(a, j++, ftNONE, LongVariant(index[1]));
                PutEntry(a, j++, ftNONE, LongVariant(index[2]));
            }
            PutEntry(a, j++, ftNUMBEROFPOINTS, LongVariant(points));
            // The coordinates follow the point count in turn, x before y, all under ftNONE. The
            // count stored just before tells a reader how many pairs belong to the object.
            for (const int32_t c : coordinates) {
                PutEntry(a, j++, ftNONE, LongVariant(c));
            }
            for (int32_t p = 0; p < attributeCount; ++p) {
                const auto& value = cellOf(kIndexColumns + p);
                VARIANT typed;
                VariantInit(&typed);
                // A null attribute is handed on as null, so a host can tell it from 0 or an empty
                // text.
                if (value.vt == VT_NULL) {
                    typed.vt = VT_NULL;
                } else {
                    typed = ToColumnVariant(value, p);
                }
                // An attribute's position serves as its ID, except for the last one, Note, which
                // goes out as ftROTATIONANGLE in both stores.
                PutEntry(a, j++, p == attributeCount - 1 ? ftROTATIONANGLE : p, typed);
            }
            VARIANT element = object.Release();
            PutCell(result.Get().parray, 0, row, element);
        }
        *pvarObjects = result.Release();
        return S_OK;
    });
}

HRESULT CMEModel::get_ImagePath(BSTR* bstrImagePath) {
    if (bstrImagePath == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::u16string folder;
        if (!UsesDataSet() && m_layerDatabase) {
            folder = m_layerDatabase->ImagePath();
        }
        // A data set layer, or a database without an image folder of its own, uses the folder of
        // the settings file: "C:\maps\a.ini" gives "C:\maps\".
        if (folder.empty()) {
            const auto parts = SplitPath(GetSettingsPath());
            folder = parts.drive + parts.folder;
            std::replace(folder.begin(), folder.end(), u'/', u'\\');
            folder = TrimmedBlanks(folder);
        }
        *bstrImagePath = SysAllocStringLen(folder.data(), static_cast<UINT>(folder.size()));
        return *bstrImagePath == nullptr ? E_FAIL : S_OK;
    });
}

// --- filter properties

namespace {

// The entries of a filter property array: each entry's pairs set the group (id 7) and the
// MaxScale (id 18), both carried on to the next entry; a group or scale that does not convert
// throws E_FAIL. Other ids, and entries whose array cannot be read, are passed over. The entry
// row and the id/value rows are taken from the first dimension's lower bound (0 in every array
// this model hands out), so a host array that starts elsewhere keeps its rows.
// The array a value holds, by value or by reference (a host may pass either); null for none.
SAFEARRAY* ArrayOf(const VARIANT& value) {
    if ((value.vt & VT_ARRAY) == 0) {
        return nullptr;
    }
    if ((value.vt & VT_BYREF) != 0) {
        return value.pparray != nullptr ? *value.pparray : nullptr;
    }
    return value.parray;
}

std::vector<CMEModel::FilterEntry> FilterEntriesOf(const VARIANT& input) {
    SAFEARRAY* outer = ArrayOf(input);
    if (outer == nullptr) {
        throw _com_error(E_FAIL);
    }
    LONG lower = 0;
    LONG upper = -1;
    if (SafeArrayGetDim(outer) != 2 || FAILED(SafeArrayGetLBound(outer, 2, &lower)) ||
        FAILED(SafeArrayGetUBound(outer, 2, &upper))) {
        throw _com_error(E_FAIL);
    }
    LONG outerFirst = 0;
    ComCheck(SafeArrayGetLBound(outer, 1, &outerFirst));
    std::vector<CMEModel::FilterEntry> entries;
    // Declared outside the loop so that values carry over. When the first entry sets group A with
    // scale 2 and the second names just group B, the second becomes B with scale 2.
    CMEModel::FilterEntry current;
    for (LONG i = lower; i <= upper; ++i) {
        OwnedVariant element;
        std::array<LONG, 2> index{outerFirst, i};
        if (FAILED(SafeArrayGetElement(outer, index.data(), &element.Get()))) {
            continue;
        }
        const VARIANT& e = element.Get();
        SAFEARRAY* pairs = ArrayOf(e);
        LONG first = 0;
        LONG last = -1;
        LONG row = 0;
        if (pairs == nullptr || SafeArrayGetDim(pairs) != 2 ||
            FAILED(SafeArrayGetLBound(pairs, 2, &first)) ||
            FAILED(SafeArrayGetUBound(pairs, 2, &last)) ||
            FAILED(SafeArrayGetLBound(pairs, 1, &row))) {
            continue;
        }
        for (LONG j = first; j <= last; ++j) {
            OwnedVariant id;
            OwnedVariant value;
            std::array<LONG, 2> idIndex{row, j};
            // The value lies in the row after its ID, counted from the array's own lower bound.
            std::array<LONG, 2> valueIndex{row + 1, j};
            if (FAILED(SafeArrayGetElement(pairs, idIndex.data(), &id.Get())) ||
                FAILED(SafeArrayGetElement(pairs, valueIndex.data(), &value.Get()))) {
                continue;
            }
            const auto attribute = LongValue(id.Get());
            // An ID that didn't convert is an empty optional and equals neither constant, so the
            // pair is passed over.
            if (attribute == ftOBJECTGROUP) {
                OwnedVariant text;
                text.Get() = Converted(value.Get(), VT_BSTR);
                current.group.assign(text.Get().bstrVal, SysStringLen(text.Get().bstrVal));
            } else if (attribute == ftMAXSCALE) {
                current.maxScale = Converted(value.Get(), VT_R8).dblVal;
            }
        }
        entries.push_back(current);
    }
    return entries;
}

// The MaxScale the filter table stores: ten significant digits, as the table has always held
// them (the model's filter list in memory keeps the value as given).
double TableScale(double value) {
    // Writing the number out and reading it back does the rounding: 2.123456789012 becomes
    // 2.123456789.
    std::array<char, 40> text{};
    (void)std::snprintf(text.data(), text.size(), "%.10g", value);
    return std::strtod(text.data(), nullptr);
}

// A row without a group, null or not a text, matches the empty group name. Otherwise the names
// have to agree exactly, letter case included.
bool GroupEquals(const VARIANT& value, const std::u16string& group) {
    if (value.vt != VT_BSTR || value.bstrVal == nullptr) {
        return group.empty();
    }
    return std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)) == group;
}

} // namespace

// Without an entry the scale of every row is set to 0; with one, only the rows of its group get
// the entry's scale. The walk uses the shared cursor of m_dataSet, so the current row is lost and
// the caller has to position the set again.
void CMEModel::SetDataSetScales(const FilterEntry* entry) {
    _Recordset* rs = m_dataSet.Get();
    try {
        if (m_rowCount <= 0) {
            return;
        }
        rs->MoveFirst();
        while (!rs->GetEOF()) {
            try {
                if (entry == nullptr) {
                    rs->PutCollect(u"MaxScale", DoubleVariant(0.0));
                    rs->UpdateBatch(adAffectAll);
                } else if (GroupEquals(rs->GetCollect(u"ObjectGroup").Get(), entry->group)) {
                    rs->PutCollect(u"MaxScale", DoubleVariant(entry->maxScale));
                    rs->UpdateBatch(adAffectAll);
                }
            } catch (const _com_error&) {
                // a row that does not take the value keeps its old one
            }
            rs->MoveNext();
        }
    } catch (const _com_error&) {
        // the walk ends at a failure of the data set itself
    }
}

HRESULT CMEModel::put_FilterProperties(BSTR bstrName, VARIANT varInputData) {
    std::vector<FilterEntry> entries;
    // The host's array is read completely before anything is changed. An array that can't be used
    // leaves the old filters in force.
    const HRESULT read = com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        entries = FilterEntriesOf(varInputData);
        return S_OK;
    });
    if (FAILED(read)) {
        return read;
    }
    const auto name = com::BstrText(bstrName);
    if (UsesDataSet()) {
        if (!m_dataSet) {
            return E_FAIL;
        }
        // The old filters are removed in full before the new ones apply: all rows go to 0, so a
        // group that is no longer named doesn't keep its former scale. For a group named twice the
        // rows end up with the later scale. The filter name plays no part in the data set.
        m_filters.clear();
        SetDataSetScales(nullptr);
        for (const auto& entry : entries) {
            m_filters.push_back(entry);
            SetDataSetScales(&entry);
        }
        if (m_rowCount > 0) {
            (void)m_dataSet->raw_MoveFirst();
        }
        RefreshViews(rtALL);
        return S_OK;
    }
    // A failure of the filter table gives E_FAIL without error info.
    const HRESULT hr = ChangeInTransaction(
        [&](_Connection* connection) {
            // The filter is replaced, not merged: its old rows are deleted and the new ones
            // inserted in the same transaction. Filters stored under other names are unaffected.
            std::vector<Bound> values;
            values.push_back(Bound::Text(name));
            ExecuteBound(
                connection,
                m_layerDatabase->PrepareSql(u"DELETE FROM %FltPropsTab% WHERE FilterName = ?"),
                values);
            const auto insert = m_layerDatabase->PrepareSql(
                u"INSERT INTO %FltPropsTab% (FilterName, ObjectGroup, MaxScale) VALUES (?,?,?)");
            for (const auto& entry : entries) {
                std::vector<Bound> row;
                row.push_back(Bound::Text(name));
                row.push_back(Bound::Text(entry.group));
                row.push_back(Bound::Double(TableScale(entry.maxScale)));
                try {
                    ExecuteBound(connection, insert, row);
                } catch (const _com_error&) {
                    // a row the table refuses is left out; the others stay
                }
            }
        },
        false);
    if (FAILED(hr)) {
        return hr;
    }
    RefreshViews(rtALL);
    return S_OK;
}

HRESULT CMEModel::get_FilterProperties(BSTR bstrName, VARIANT* varInputData) {
    if (varInputData == nullptr) {
        return E_POINTER;
    }
    return StoreGuarded(StoreFailure::Read, nullptr, [&]() -> HRESULT {
        std::vector<FilterEntry> entries;
        ComPtr<_Recordset> rs;
        if (UsesDataSet()) {
            entries = m_filters;
        } else {
            std::vector<Bound> values;
            values.push_back(Bound::Text(com::BstrText(bstrName)));
            const HRESULT hr = QueryDatabase(u"SELECT * FROM %FltPropsTab% WHERE FilterName = ?",
                                             values, false, rs);
            if (FAILED(hr) || !rs) {
                return E_FAIL;
            }
        }
        OwnedVariant result;
        // The database's recordset is static and client-side, so its record count is exact and can
        // size the array before the rows are read.
        const LONG count = UsesDataSet() ? static_cast<LONG>(entries.size()) : rs->GetRecordCount();
        // The layout is the one put_FilterProperties reads: the entries stand in row 0, and each
        // is a small array with IDs in row 0 and values in row 1. Row 1 of the outer array stays
        // empty.
        MakeVariantArray(result.Get(), 2, static_cast<ULONG>(std::max<LONG>(count, 0)));
        for (LONG i = 0; i < count; ++i) {
            OwnedVariant group;
            double maxScale = 0;
            if (UsesDataSet()) {
                const auto& e = entries[static_cast<size_t>(i)];
                group.Get().vt = VT_BSTR;
                group.Get().bstrVal =
                    SysAllocStringLen(e.group.data(), static_cast<UINT>(e.group.size()));
                maxScale = e.maxScale;
            } else {
                const auto groupValue = rs->GetCollect(u"ObjectGroup");
                if (groupValue.Get().vt == VT_NULL) {
                    group.Get().vt = VT_NULL;
                } else {
                    group.Get() = Converted(groupValue.Get(), VT_BSTR);
                }
                const auto scale = rs->GetCollect(u"MaxScale");
                VARIANT number;
                VariantInit(&number);
                // A scale that is null or no number fails the whole call with a report, and the
                // host's variable isn't touched, since it is set at the very end.
                if (scale.Get().vt == VT_NULL ||
                    FAILED(VariantChangeType(&number, &scale.Get(), 0, VT_R8))) {
                    return ReportReadFailure(u"get_FilterProperties: MaxScale is no number");
                }
                maxScale = number.dblVal;
                rs->MoveNext();
            }
            OwnedVariant entry;
            MakeVariantArray(entry.Get(), 2, 2);
            SAFEARRAY* a = entry.Get().parray;
            PutEntry(a, 0, ftOBJECTGROUP, group.Release());
            VARIANT scaleValue;
            VariantInit(&scaleValue);
            scaleValue.vt = VT_R8;
            scaleValue.dblVal = maxScale;
            PutEntry(a, 1, ftMAXSCALE, scaleValue);
            VARIANT element = entry.Release();
            PutCell(result.Get().parray, 0, i, element);
        }
        *varInputData = result.Release();
        return S_OK;
    });
}

// --- new layer databases

namespace {

// put_DBName counts from the first to the last of these shapes and writes a filter row for each,
// so it takes in every shape number in between.
constexpr int32_t kFirstGroupShape = fsTRIANGLE;
constexpr int32_t kLastGroupShape = fsPICTURE;
constexpr double kStandardMaxScale = 2.5;
constexpr char16_t kStandardFilter[] = u"Standard";

// Null means that the template is taken from the module this code lives in. The variable's address
// is also what put_DBName uses to find that module.
HMODULE g_templateModule = nullptr;

// A layer name that may become a folder and file name: not empty after trimming, no path
// separator, not "." or "..", no control character.
bool IsPlainLayerName(std::u16string_view name) {
    // The name becomes both a folder and a file below the parent folder. With a separator, or as
    // "..", it would point to some other place.
    const auto trimmed = TrimmedBlanks(name);
    if (trimmed.empty() || trimmed == u"." || trimmed == u"..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char16_t c) {
        return c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F;
    });
}

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

std::filesystem::path NativeOf(const std::u16string& path) {
    return platform::fs::NativePath(com::ToUtf8(path));
}

// The template database the module carries, as bytes (empty when it is not there).
std::string_view LayerTemplate(HMODULE module) {
    // The bytes are not copied: the view points into the module's own resource data and is good
    // only while the module stays loaded. put_DBName therefore keeps its module handle until the
    // function ends.
    HRSRC resource = FindResourceW(module, u"MDB_FILE", u"MDB_RESOURCE");
    if (resource == nullptr) {
        return {};
    }
    const DWORD size = SizeofResource(module, resource);
    const void* data = LockResource(LoadResource(module, resource));
    return data == nullptr ? std::string_view()
                           : std::string_view(static_cast<const char*>(data), size);
}

} // namespace

void SetLayerTemplateModuleForTesting(HMODULE module) noexcept {
    g_templateModule = module;
}

HRESULT CMEModel::put_DBName(BSTR bstrName, BSTR bstrVisiblename, BSTR bstrPath) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const auto name = com::BstrText(bstrName);
        if (!IsPlainLayerName(name)) {
            return E_INVALIDARG;
        }
        // The module that carries the template: this code's own, unless one was named.
        platform::dynlib::Library own(
            g_templateModule == nullptr
                ? LoadLibraryW(
                      com::ToUtf16(platform::fs::ModuleFileNameOf(&g_templateModule)).c_str())
                : nullptr);
        const auto bytes =
            LayerTemplate(g_templateModule != nullptr ? g_templateModule : own.Handle());
        if (bytes.empty()) {
            return E_FAIL;
        }
        auto parent = com::BstrText(bstrPath);
        if (parent.empty()) {
            ado::OwnedBstr pathText;
            (void)get_Path(pathText.Out());
            parent = pathText.Text();
            // Without a given folder, the new layer goes near the model's own file. First the file
            // name is cut off together with its separator; a path without any separator leaves
            // nothing and is refused further down.
            const auto file = parent.find_last_of(u"\\/");
            parent.resize(file == std::u16string::npos ? 0 : file);
            // The folder of the model's layer file: the "MapEdit" folder for a layer file
            // that lies in it directly. For a layer in a folder of its own ("X.edt\X.mdb")
            // the new layer goes beside that folder, not into it, where no search for the
            // layers would find it.
            constexpr std::u16string_view kLayerFolder(u".edt");
            // For "C:\Maps\MapEdit\X.edt\X.mdb" the first cut leaves "C:\Maps\MapEdit\X.edt". The
            // ending matches in any letter case, so a second cut leaves "C:\Maps\MapEdit", and a
            // new layer Y becomes "C:\Maps\MapEdit\Y.edt\Y.mdb".
            if (parent.size() > kLayerFolder.size() &&
                platform::base::EqualsNoCase(
                    std::u16string_view(parent).substr(parent.size() - kLayerFolder.size()),
                    kLayerFolder)) {
                const auto folder = parent.find_last_of(u"\\/");
                parent.resize(folder == std::u16string::npos ? 0 : folder);
            }
            if (parent.empty()) {
                return E_INVALIDARG; // never a layer at the root of the file system
            }
        }
        if (!IsSeparator(parent.back())) {
            parent += u'\\';
        }
        const auto folder = parent + name + u".edt";
        const auto database = folder + u"\\" + name + u".mdb";
        std::error_code error;
        // An existing database is never overwritten: the copying and the standard filter are
        // skipped, and the call merely sets the visible name again.
        if (!std::filesystem::is_regular_file(NativeOf(database), error)) {
            if (!std::filesystem::is_directory(NativeOf(folder), error) &&
                CreateDirectoryW(folder.c_str(), nullptr) == FALSE) {
                return E_INVALIDARG;
            }
            {
                // The inner block closes the file before the database engine opens it. Closing is
                // part of the test, because buffered bytes may fail to reach the disk at that
                // point and the file would be incomplete.
                auto out = platform::base::OpenStdioFile(NativeOf(database).c_str(), "wb");
                if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() ||
                    !platform::base::CloseStdioFile(out)) {
                    return E_FAIL;
                }
            }
            auto connection = CreateAdoObject<_Connection>(CLSID_Connection);
            connection->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                             QuotedConnectionValue(database));
            // The new file is a layer file made from the template, whatever database this
            // model is opened on (a server's table names are not the file's).
            const std::u16string insert(u"INSERT INTO [_FILTERPROPERTIES] (FilterName, "
                                        u"ObjectGroup, MaxScale) VALUES (?,?,?)");
            // The group names are written in the language of the user who creates the layer, and
            // they stay that way in the file.
            const auto language = GetUserDefaultLangID();
            for (int32_t shape = kFirstGroupShape; shape <= kLastGroupShape; ++shape) {
                std::vector<Bound> row;
                row.push_back(Bound::Text(kStandardFilter));
                row.push_back(Bound::Text(TextOf(GroupName(shape, language))));
                row.push_back(Bound::Double(kStandardMaxScale));
                try {
                    ExecuteBound(connection.Get(), insert, row);
                } catch (const _com_error&) {
                    // a row the table refuses is left out
                }
            }
            connection->Close();
        }
        auto visible = com::BstrText(bstrVisiblename);
        if (visible.empty()) {
            visible = name;
        }
        // The settings file is written for a new and for an existing layer alike. The section
        // carries the layer's name, and the visible name falls back to it when none was given.
        const auto settings = folder + u"\\" + name + u".ini";
        (void)WritePrivateProfileStringW((u"MapEdit " + name).c_str(), u"VisibleName",
                                         visible.c_str(), settings.c_str());
        return S_OK;
    });
}

// --- geo searches and commands

namespace {

constexpr int64_t kFirstRadius = 100000;      // half side of the first search square
constexpr int64_t kLastRadius = 100000000;    // and of the fourth, the last
constexpr int32_t kRadiusFactor = 10;         // each pass widens the square tenfold
constexpr LONG kNearestColumns = 3;           // IDHIGH, IDLOW, distance
constexpr LONG kAreaColumns = 2;              // IDHIGH, IDLOW
constexpr int32_t kDispatchPolygonSearch = 1; // dispatch ids of ILayerGeoSearchDispatch
constexpr int32_t kDispatchIntersectionSearch = 2;
// An inverted box that holds nothing. ObjectDistance passes it to TextBoxOutline for a text box
// that has no two corner points.
constexpr RECT kNoTextBox{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
constexpr RECT kNoClip{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};

const DispatchName kGeoSearchNames[] = {
    {u"PolygonSearch", kDispatchPolygonSearch},
    {u"IntersectionSearch", kDispatchIntersectionSearch},
};

// What a search remembers of an object. The area searches leave the distance at 0, as they neither
// sort by it nor return it.
struct Candidate {
    int32_t id;
    int32_t distance;
};

// Lets searches near the edge of the coordinate range work in 64 bits and come back without
// wrapping around.
int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Halfway between two coordinates, truncated toward zero.
int32_t Mid(int32_t a, int32_t b) {
    // The sum is taken in 64 bits, because two large coordinates would overflow 32. For -3 and 0
    // the result is -1.
    return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
}

// The rectangle criterion with its four values bound: objects whose box overlaps the
// rectangle {left, top, right, bottom} (top above bottom).
std::u16string BoundRectangleCriterion(const RECT& rect, std::vector<Bound>& values) {
    // The values follow the order of the markers in the text: bottom, right, top, left. The
    // comparisons are strict, so boxes that merely touch don't count: with a rectangle from 0 to
    // 100, an object whose Left_X is 100 is not found.
    values.push_back(Bound::Long(rect.bottom));
    values.push_back(Bound::Long(rect.right));
    values.push_back(Bound::Long(rect.top));
    values.push_back(Bound::Long(rect.left));
    return u"%IndexTab%.Top_Y > ? AND %IndexTab%.Left_X < ? AND %IndexTab%.Bottom_Y < ? AND "
           u"%IndexTab%.Right_X > ?";
}

// The scale a search tests the groups' maximum scales against: vResult as a double, changed
// in place; 0 when it is absent or does not convert.
double SearchScale(VARIANT* vResult) {
    // The searches use vResult both ways: on entry it may carry the map scale, on return it holds
    // the result array. The scale therefore has to be read before anything is written there.
    if (vResult == nullptr || FAILED(VariantChangeType(vResult, vResult, 0, VT_R8))) {
        return 0;
    }
    return vResult->dblVal;
}

// The result array of a search: one column per entry of dimension 1, one object per entry
// of dimension 2, every element VT_I4; IDHIGH is the sign extension of the ID.
void WriteSearchResult(VARIANT* vResult, LONG columns, const std::vector<Candidate>& found) {
    OwnedVariant result;
    MakeVariantArray(result.Get(), static_cast<ULONG>(columns), static_cast<ULONG>(found.size()));
    for (size_t i = 0; i < found.size(); ++i) {
        const auto j = static_cast<LONG>(i);
        // A search result splits an ID into a high and a low half: 5 becomes 0 and 5, and a
        // negative ID gets -1 as its high half.
        VARIANT high = LongVariant(found[i].id < 0 ? -1 : 0);
        VARIANT low = LongVariant(found[i].id);
        PutCell(result.Get().parray, 0, j, high);
        PutCell(result.Get().parray, 1, j, low);
        if (columns > 2) {
            VARIANT distance = LongVariant(found[i].distance);
            PutCell(result.Get().parray, 2, j, distance);
        }
    }
    // The caller's result is replaced: the caller handed its old value over.
    VariantClear(vResult);
    *vResult = result.Release();
}

// Null and anything that is no number read as 0, so distance and box calculations needn't deal
// with missing values.
int32_t FieldLong(_Recordset* rs, std::u16string_view field) {
    return LongValue(rs->GetCollect(field).Get()).value_or(0);
}

std::u16string FieldText(_Recordset* rs, std::u16string_view field) {
    const auto value = rs->GetCollect(field);
    const VARIANT& v = value.Get();
    if (v.vt == VT_BSTR && v.bstrVal != nullptr) {
        return {v.bstrVal, SysStringLen(v.bstrVal)};
    }
    OwnedVariant text;
    // A null field gives an empty text, which is what an object without an area row has for KOO.
    if (v.vt == VT_NULL || v.vt == VT_EMPTY ||
        FAILED(VariantChangeType(&text.Get(), &v, 0, VT_BSTR))) {
        return {};
    }
    std::u16string out(text.Get().bstrVal, SysStringLen(text.Get().bstrVal));
    return out;
}

// The number of comma-separated fields of a point list text.
size_t KooFieldCount(std::u16string_view koo) {
    return koo.empty() ? 0 : static_cast<size_t>(std::count(koo.begin(), koo.end(), u',')) + 1;
}

// Field `index` of a point list text as a decimal integer; 0 when missing.
int32_t KooField(std::u16string_view koo, size_t index) {
    // Fields are found by position, so an empty one keeps its place: in "1,,3" field 1 is 0 and
    // field 2 is 3. ParseKoo on the whole list would close the gap.
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = koo.find(u',', start);
        if (start == std::u16string_view::npos) {
            return 0;
        }
        ++start;
    }
    const auto end = koo.find(u',', start);
    std::vector<int32_t> value;
    ParseKoo(koo.substr(start, end == std::u16string_view::npos ? end : end - start), 1, value);
    return value[0];
}

void ToMapUnits(ITransform* transform, POINT* points, size_t count) {
    // Without a transform the points stay as they are, and the calculation goes on with them
    // unconverted.
    if (transform != nullptr && count > 0) {
        transform->Trans(cfPIXEL, cfMERCATOR, points, static_cast<LONG>(count));
    }
}

GeoRect MapRectOf(ITransform* transform, const RECT& rect) {
    std::array<POINT, 2> corners{{{rect.left, rect.top}, {rect.right, rect.bottom}}};
    ToMapUnits(transform, corners.data(), corners.size());
    GeoRect r;
    r.left = corners[0].x;
    r.top = corners[0].y;
    r.right = corners[1].x;
    r.bottom = corners[1].y;
    return r;
}

int32_t RoundedRotation(double value) {
    // The cast cuts towards zero, so the added amounts do the rounding. 2.4 gives 2 and 2.5 gives
    // 3; -2.6 gives -3, while -2.5 gives -2 because its amount is slightly less than a half.
    return Clamped(static_cast<int64_t>(value > 0 ? value + 0.50001 : value - 0.49999));
}

// Whether p lies in the rotated ellipse of the box (popup mode's hit test).
bool EllipseHit(const GeoRect& box, double angle, POINT p) {
    const int64_t hw = (static_cast<int64_t>(box.right) - box.left) / 2;
    const int64_t hh = (static_cast<int64_t>(box.top) - box.bottom) / 2;
    if (hw == 0 || hh == 0) {
        return false; // a flat ellipse holds no area
    }
    // The point is taken relative to the centre and turned by the angle, in degrees, so that the
    // test below can treat the ellipse as upright. For half axes 100 and 50 at angle 0, the offset
    // (60, 40) lies exactly on the edge: (1 - 0.36) * 2500 = 1600 = 40 * 40, which counts as a
    // hit.
    const int64_t dx = p.x - (box.left + hw);
    const int64_t dy = p.y - (box.bottom + hh);
    const double a = angle * std::numbers::pi / 180.0;
    const double rx = RoundedRotation(std::cos(a) * dx - std::sin(a) * dy);
    const double ry = RoundedRotation(std::sin(a) * dx + std::cos(a) * dy);
    const auto w = static_cast<double>(hw);
    const auto h = static_cast<double>(hh);
    return (1 - rx * rx / (w * w)) * h * h >= ry * ry;
}

bool InEllipse(POINT m, int64_t cx, int64_t cy, int64_t ax, int64_t by) {
    const auto dx = static_cast<double>(m.x - cx);
    const auto dy = static_cast<double>(m.y - cy);
    const auto a = static_cast<double>(ax);
    const auto b = static_cast<double>(by);
    return (1 - dx * dx / (a * a)) * b * b >= dy * dy;
}

// The 32-bit value of an element of a two-dimensional array of VARIANT.
std::optional<int32_t> ArrayLong(SAFEARRAY* array, LONG first, LONG second) {
    std::array<LONG, 2> index{first, second};
    void* cell = nullptr;
    // An element outside the array or without a number gives no value, and the callers take 0 for
    // it. The cell is read as a VARIANT without a check, so the array has to have passed
    // IsTwoDimensionalVariantArray.
    if (FAILED(SafeArrayPtrOfIndex(array, index.data(), &cell))) {
        return std::nullopt;
    }
    return LongValue(*static_cast<const VARIANT*>(cell));
}

bool IsTwoDimensionalVariantArray(const VARIANT& v) {
    return v.vt == (VT_ARRAY | VT_VARIANT) && v.parray != nullptr && SafeArrayGetDim(v.parray) == 2;
}

} // namespace

HRESULT CMEModel::QueryRectangle(const std::u16string& head, const RECT& rect,
                                 ComPtr<_Recordset>& result) {
    // The statement head matters to the database alone: a clone of the data set carries all
    // fields, KOO and MaxScale included. Both routes give the same field names, which the search
    // loops rely on.
    if (UsesDataSet()) {
        return QueryDataSet(RectangleCriterion(false, rect), result);
    }
    std::vector<Bound> values;
    const std::u16string sql = head + u" WHERE " + BoundRectangleCriterion(rect, values);
    return QueryDatabase(sql, values, false, result);
}

HRESULT CMEModel::QueryIds(const std::vector<int32_t>& ids, ComPtr<_Recordset>& result) {
    if (UsesDataSet()) {
        std::u16string list;
        for (const int32_t id : ids) {
            list += (list.empty() ? u"" : u",") + DecimalText(id);
        }
        return QueryDataSet(IdListCriterion(false, list, static_cast<int32_t>(ids.size())), result);
    }
    // Each ID gets a marker and a bound value. An empty list would make the statement invalid, so
    // callers have to ask for at least one ID.
    std::vector<Bound> values;
    std::u16string markers;
    for (const int32_t id : ids) {
        markers += markers.empty() ? u"?" : u",?";
        values.push_back(Bound::Long(id));
    }
    return QueryDatabase(u"SELECT Left_X, Top_Y, Right_X, Bottom_Y FROM %IndexTab% WHERE "
                         u"%IndexTab%.ID IN (" +
                             markers + u")",
                         values, false, result);
}

// Measures how far p is from the object as it is drawn: the outline functions of the view build
// the shape, it is converted to map units, and the distance is taken to that. The recordset must
// stand on the object's row and offer the fields read here.
int32_t CMEModel::ObjectDistance(_Recordset* rs, POINT p) {
    const int32_t type = FieldLong(rs, u"ObjectType");
    const int32_t left = FieldLong(rs, u"Left_X");
    const int32_t top = FieldLong(rs, u"Top_Y");
    const int32_t right = FieldLong(rs, u"Right_X");
    const int32_t bottom = FieldLong(rs, u"Bottom_Y");
    const int32_t pointCount = FieldLong(rs, u"NumberOfPoints");
    const bool mapUnits = FieldLong(rs, u"GeoFlag") == 0;
    const std::u16string koo = FieldText(rs, u"KOO");
    ITransform* transform = m_transform.Get();
    const RECT box{left, top, right, bottom};

    int32_t width = 0;
    int32_t height = 0;
    // With two points the list holds opposite corners, and the size is their difference:
    // "10,20,110,70" gives 100 by 50. Otherwise the first two numbers are taken as width and
    // height.
    if (pointCount == 2) {
        width = Clamped(std::abs(static_cast<int64_t>(KooField(koo, 0)) - KooField(koo, 2)));
        height = Clamped(std::abs(static_cast<int64_t>(KooField(koo, 1)) - KooField(koo, 3)));
    } else {
        width = KooField(koo, 0);
        height = KooField(koo, 1);
    }
    auto closedDistance = [&](std::vector<POINT>& points, bool closed) {
        ToMapUnits(transform, points.data(), points.size());
        const CPointArray figure(points.data(), static_cast<int32_t>(points.size()));
        return figure.DistanceToPoint(p, closed);
    };
    std::vector<POINT> points;
    switch (type) {
    case fsLINE:
    case fsARROW:
    case fsPOLYLINE:
    case fsPOLYGON: {
        // Missing numbers repeat the point before; such repeats add nothing to the figure, so
        // only as many points as the text holds are measured.
        const size_t present = KooPairCount(koo);
        const size_t count = std::min(static_cast<size_t>(std::max(pointCount, 0)), present);
        std::vector<int32_t> numbers;
        ParseKoo(koo, count * 2, numbers);
        for (size_t k = 0; k < count; ++k) {
            points.push_back(POINT{numbers[2 * k], numbers[2 * k + 1]});
        }
        RECT clip = kNoClip;
        bool useClip = false;
        bool clipInside = false;
        meview::FigureOutline(transform, mapUnits, left, top, 0, box, clip, points, useClip,
                              clipInside);
        // A line, an arrow and a polyline are open figures; of the four types here the polygon
        // alone is measured as closed.
        return closedDistance(points, type == fsPOLYGON);
    }
    case fsSQUARE: {
        RECT rect = box;
        meview::RectangleOutline(transform, mapUnits, left, top, width, height, rect);
        return RectDistance(MapRectOf(transform, rect), p);
    }
    case fsELLIPSE: {
        RECT rect = box;
        meview::EllipseOutline(transform, mapUnits, left, top, width, height,
                               FieldLong(rs, u"Note"), true, rect, points);
        return closedDistance(points, true);
    }
    case fsTEXTBOX: {
        RECT rect = kNoTextBox;
        if (pointCount == 2) {
            rect = {KooField(koo, 0), KooField(koo, 1), KooField(koo, 2), KooField(koo, 3)};
        }
        meview::TextBoxOutline(transform, width, left, top, height, FieldLong(rs, u"ObjectAlign"),
                               1.0, pointCount, rect);
        return RectDistance(MapRectOf(transform, rect), p);
    }
    case fsTRIANGLE:
    case fsDIAMOND:
    case fsPENTAGON:
    case fsHEXAGON:
    case fsSTAR:
        meview::SymbolOutline(type, transform, box, 1.0, mapUnits, width, height, points);
        return closedDistance(points, true);
    // The types without a case of their own, such as fsTEXT, fsPUSHPIN and fsPICTURE, are measured
    // to the centre of their stored box.
    default: {
        const Point centre{Mid(left, right), Mid(top, bottom)};
        return centre.DistanceTo(Point{p.x, p.y});
    }
    }
}

HRESULT CMEModel::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    const POINT p = referencePoint;
    return StoreGuarded(StoreFailure::Search, nullptr, [&]() -> HRESULT {
        const double scale = SearchScale(vResult);
        // The sign of maxResults is a switch and its size the number of objects wanted. Taking the
        // absolute value in 64 bits keeps the smallest LONG from overflowing.
        const int64_t wanted = std::abs(static_cast<int64_t>(maxResults));
        // The popup rule applies to a request for -1, the nearest object and its ties, while a
        // popup menu is being prepared as told by SetSearchContext.
        const bool popup = maxResults == -1 && m_popupMenuVisible != 0;
        std::unordered_set<int32_t> seen; // a wider pass reads the rows of the smaller ones
        std::vector<Candidate> candidates;
        std::vector<Candidate> hits;
        const std::u16string head =
            u"SELECT " + IndexColumnList() +
            u", %IndexTab%.ID, %FltPropsTab%.MaxScale, %AttrTab%.[Note], %AttrTab%.GeoFlag, "
            u"%AttrTab%.ObjectAlign," +
            AreaColumnList() +
            u" FROM ((%AttrTab% INNER JOIN %IndexTab% ON %AttrTab%.ID = %IndexTab%.ID) LEFT JOIN "
            u"%AreaTab% ON %AreaTab%.ID = %IndexTab%.ID) LEFT JOIN %FltPropsTab% ON "
            u"%AttrTab%.ObjectGroup = %FltPropsTab%.ObjectGroup";
        // Squares of growing size are searched until enough objects are found: half sides 100000,
        // 1000000, 10000000 and 100000000. If 5 are wanted and the first pass finds 2 and the
        // second brings the total to 7, the search ends there. A request for 0 runs no pass at
        // all.
        for (int64_t radius = kFirstRadius;
             static_cast<int64_t>(candidates.size()) < wanted && radius <= kLastRadius;
             radius *= kRadiusFactor) {
            const RECT square{Clamped(p.x - radius), Clamped(p.y + radius), Clamped(p.x + radius),
                              Clamped(p.y - radius)};
            ComPtr<_Recordset> rs;
            QueryRectangle(head, square, rs);
            // QueryRectangle's result code isn't looked at; a missing recordset is the sign of
            // failure, and the exception leads into the guard's report.
            if (!rs) {
                throw _com_error(E_POINTER);
            }
            for (; !rs->GetEOF(); rs->MoveNext()) {
                const int32_t id = FieldLong(rs.Get(), u"ID");
                if (!seen.insert(id).second) {
                    continue;
                }
                if (!IsVisibleAtScale(rs->GetCollect(u"MaxScale").Get(), scale)) {
                    continue; // hidden at this scale, and not read again
                }
                const int32_t distance = ObjectDistance(rs.Get(), p);
                // In popup mode an object that really lies under the point is noted as a hit as
                // well. An ellipse is tested by its shape and a rectangular type by its box; for
                // the remaining types just the distance counts.
                if (popup) {
                    const int32_t type = FieldLong(rs.Get(), u"ObjectType");
                    const bool referenceOnly = FieldLong(rs.Get(), u"GeoFlag") == 1;
                    GeoRect box;
                    box.left = FieldLong(rs.Get(), u"Left_X");
                    box.top = FieldLong(rs.Get(), u"Top_Y");
                    box.right = FieldLong(rs.Get(), u"Right_X");
                    box.bottom = FieldLong(rs.Get(), u"Bottom_Y");
                    bool hit = false;
                    if (type == fsELLIPSE && !referenceOnly) {
                        const int32_t angle = FieldLong(rs.Get(), u"Note");
                        const std::u16string koo = FieldText(rs.Get(), u"KOO");
                        // The rotated ellipse's own rectangle is in its point list; a list
                        // without four numbers leaves the stored box.
                        if (angle != 0 && angle != 180 && KooFieldCount(koo) >= 4) {
                            box.left = KooField(koo, 0);
                            box.top = KooField(koo, 1);
                            box.right = KooField(koo, 2);
                            box.bottom = KooField(koo, 3);
                        }
                        hit = EllipseHit(box, angle, p);
                    } else if (IsRectShape(type)) {
                        hit = box.left <= p.x && p.x <= box.right && box.bottom <= p.y &&
                              p.y <= box.top;
                    }
                    if (hit) {
                        hits.push_back({id, distance});
                    }
                }
                candidates.push_back({id, distance});
            }
        }
        // Objects within the capture distance are lifted to the distance of the nearest hit, so
        // that they tie with it and the cut below keeps them all. With a capture distance of 50, a
        // hit at 30 and others at 40 and 80, the distances become 30, 30 and 80, and the popup
        // menu is offered two objects.
        if (!hits.empty()) {
            int32_t nearestHit = INT32_MAX;
            for (const auto& h : hits) {
                nearestHit = std::min(nearestHit, h.distance);
            }
            for (auto& c : candidates) {
                if (c.distance <= m_captureDistance) {
                    c.distance = std::min(c.distance, nearestHit);
                }
            }
        }
        // Candidates of equal distance keep the order in which the queries found them.
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
        if (static_cast<int64_t>(candidates.size()) > wanted) {
            auto keep = static_cast<size_t>(wanted);
            // A negative request also keeps everything that ties with the last wanted place. Of
            // the distances 5, 8, 8, 9 a request for 2 returns two objects and a request for -2
            // returns three.
            if (maxResults < 0 && keep > 0) {
                const int32_t last = candidates[keep - 1].distance;
                while (keep < candidates.size() && candidates[keep].distance == last) {
                    ++keep;
                }
            }
            candidates.resize(keep);
        }
        WriteSearchResult(vResult, kNearestColumns, candidates);
        // An empty result is still a proper array without columns; the code S_FALSE tells the
        // caller that nothing was found.
        return candidates.empty() ? S_FALSE : S_OK;
    });
}

// The shared part of the rectangle, polygon and ellipse searches. The query narrows the objects to
// those whose box overlaps rect, and the optional shape tests then go through what is left.
// Without a polygon or ellipse the overlap alone decides.
HRESULT CMEModel::SearchArea(const RECT& rect, const std::vector<POINT>* polygon, bool ellipse,
                             VARIANT* vResult) {
    return StoreGuarded(StoreFailure::Search, nullptr, [&]() -> HRESULT {
        const double scale = SearchScale(vResult);
        // Centre and half axes of the ellipse that fits the rectangle, worked out in 64 bits so
        // that the sums and differences can't overflow.
        const int64_t cx = (static_cast<int64_t>(rect.left) + rect.right) / 2;
        const int64_t cy = (static_cast<int64_t>(rect.top) + rect.bottom) / 2;
        const int64_t ax = (static_cast<int64_t>(rect.right) - rect.left) / 2;
        const int64_t by = (static_cast<int64_t>(rect.top) - rect.bottom) / 2;
        const std::u16string head =
            u"SELECT " + IndexColumnList() +
            u", %IndexTab%.ID, %FltPropsTab%.MaxScale FROM (%AttrTab% INNER JOIN %IndexTab% ON "
            u"%AttrTab%.ID = %IndexTab%.ID) LEFT JOIN %FltPropsTab% ON %AttrTab%.ObjectGroup = "
            u"%FltPropsTab%.ObjectGroup";
        ComPtr<_Recordset> rs;
        QueryRectangle(head, rect, rs);
        if (!rs) {
            throw _com_error(E_POINTER);
        }
        std::optional<CPointArray> area;
        if (polygon != nullptr && !polygon->empty()) {
            area.emplace(polygon->data(), static_cast<int32_t>(polygon->size()));
        }
        std::vector<Candidate> found;
        for (; !rs->GetEOF(); rs->MoveNext()) {
            if (!IsVisibleAtScale(rs->GetCollect(u"MaxScale").Get(), scale)) {
                continue;
            }
            // The shape tests look at the centre of an object's box, not at its outline. An object
            // that reaches into the ellipse or polygon but has its centre outside is left out.
            const POINT m{Mid(FieldLong(rs.Get(), u"Left_X"), FieldLong(rs.Get(), u"Right_X")),
                          Mid(FieldLong(rs.Get(), u"Top_Y"), FieldLong(rs.Get(), u"Bottom_Y"))};
            if (ellipse && !InEllipse(m, cx, cy, ax, by)) {
                continue;
            }
            if (area && !PolygonContainsPoint(*area, m.x, m.y)) {
                continue;
            }
            found.push_back({FieldLong(rs.Get(), u"ID"), 0});
        }
        WriteSearchResult(vResult, kAreaColumns, found);
        return S_OK;
    });
}

HRESULT CMEModel::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    if (vResult == nullptr || (polyPoints == nullptr && numPoints > 0)) {
        return E_POINTER;
    }
    if (numPoints < 0) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const CPointArray points(polyPoints, numPoints);
        const GeoRect bounds = points.GetBoundingRect();
        const RECT rect{bounds.left, bounds.top, bounds.right, bounds.bottom};
        // Four points whose sides all run level or upright, such as (0,0), (0,10), (10,10),
        // (10,0), form a plain rectangle. The database query answers that case alone, and objects
        // count as soon as their boxes overlap, without the centre test a polygon gets.
        bool axisRectangle = numPoints == 4;
        for (LONG i = 0; axisRectangle && i < 4; ++i) {
            const POINT& a = polyPoints[i];
            const POINT& b = polyPoints[(i + 1) % 4];
            axisRectangle = a.x == b.x || a.y == b.y;
        }
        if (axisRectangle) {
            return SearchArea(rect, nullptr, false, vResult);
        }
        const std::vector<POINT> polygon(polyPoints, polyPoints + numPoints);
        const HRESULT hr = SearchArea(rect, &polygon, false, vResult);
        return FAILED(hr) ? hr : S_OK;
    });
}

HRESULT CMEModel::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    if (vResult == nullptr) {
        return E_POINTER;
    }
    const HRESULT hr = SearchArea(boundingRect, nullptr, true, vResult);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CMEModel::IntersectionSearch(POINT*, LONG, VARIANT*) {
    return E_NOTIMPL;
}

HRESULT CMEModel::TextSearch(LONG, BSTR, VARIANT*) {
    return E_NOTIMPL;
}

HRESULT CMEModel::GetDescription(LONG /*idHigh*/, LONG idLow, LONG /*mode*/, BSTR* description) {
    if (description == nullptr) {
        return E_POINTER;
    }
    return StoreGuarded(StoreFailure::Search, nullptr, [&]() -> HRESULT {
        const std::u16string idText = DecimalText(idLow);
        std::u16string text;
        // The first text that isn't empty wins: Description, then TextOut, then ObjectGroup. An
        // object without any of them is described by its number, for example "ID 7".
        auto describe = [&](_Recordset* rs) {
            for (const std::u16string_view field : {u"Description", u"TextOut", u"ObjectGroup"}) {
                text = FieldText(rs, field);
                if (!text.empty()) {
                    return;
                }
            }
            text = u"ID " + idText;
        };
        if (UsesDataSet()) {
            if (!m_dataSet) {
                return E_FAIL;
            }
            // For an ID that doesn't exist the text stays empty and the call succeeds, in the data
            // set as in the database. FindRow moves the shared set, so the description is read
            // from its current row.
            if (FindRow(idLow)) {
                describe(m_dataSet.Get());
            }
        } else {
            ComPtr<_Recordset> rs;
            std::vector<Bound> values;
            values.push_back(Bound::Long(idLow));
            const HRESULT hr =
                QueryDatabase(u"SELECT * FROM %AttrTab% WHERE ID = ?", values, false, rs);
            if (FAILED(hr)) {
                return E_FAIL;
            }
            if (!rs->GetEOF()) {
                describe(rs.Get());
            }
        }
        BSTR out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (out == nullptr) {
            return E_OUTOFMEMORY;
        }
        *description = out;
        return S_OK;
    });
}

HRESULT CMEModel::GetReferencePoint(LONG /*idHigh*/, LONG idLow, POINT* referencePoint) {
    if (referencePoint == nullptr) {
        return E_POINTER;
    }
    return StoreGuarded(StoreFailure::Search, nullptr, [&]() -> HRESULT {
        ComPtr<_Recordset> rs;
        QueryIds({idLow}, rs);
        if (!rs) {
            throw _com_error(E_POINTER);
        }
        // The reference point is the centre of the object's stored box. An unknown ID leaves the
        // caller's point unchanged and still answers S_OK, so a caller that has to know must set
        // the point beforehand.
        if (!rs->GetEOF()) {
            *referencePoint = {
                Mid(FieldLong(rs.Get(), u"Right_X"), FieldLong(rs.Get(), u"Left_X")),
                Mid(FieldLong(rs.Get(), u"Top_Y"), FieldLong(rs.Get(), u"Bottom_Y"))};
        }
        return S_OK;
    });
}

HRESULT CMEModel::GetMinimalBoundingRect(VARIANT objectIDs, RECT* boundingRect) {
    if (boundingRect == nullptr) {
        return E_POINTER;
    }
    // An empty or null variant asks for the box of the whole layer, an array for the box of the
    // objects it lists. Anything else is refused before a query runs.
    const bool wholeLayer = objectIDs.vt == VT_EMPTY || objectIDs.vt == VT_NULL;
    if (!wholeLayer && !IsTwoDimensionalVariantArray(objectIDs)) {
        return E_INVALIDARG;
    }
    return StoreGuarded(StoreFailure::Search, nullptr, [&]() -> HRESULT {
        GeoRect rect;
        auto extendByRows = [&rect](_Recordset* rs) {
            for (; !rs->GetEOF(); rs->MoveNext()) {
                const auto left = LongValue(rs->GetCollect(u"Left_X").Get());
                const auto top = LongValue(rs->GetCollect(u"Top_Y").Get());
                const auto right = LongValue(rs->GetCollect(u"Right_X").Get());
                const auto bottom = LongValue(rs->GetCollect(u"Bottom_Y").Get());
                // A row with a missing coordinate is skipped as a whole, since a 0 in its place
                // would stretch the box to the origin.
                if (left && top && right && bottom) {
                    rect.ExtendByPoint(*left, *top);
                    rect.ExtendByPoint(*right, *bottom);
                }
            }
        };
        if (wholeLayer) {
            constexpr char16_t kNoCoordinates[] = u"GetMinimalBoundingRect: No Coordinates found!";
            if (UsesDataSet()) {
                // The temporary layer's own objects, not those of its layer database.
                if (!m_dataSet) {
                    return E_FAIL;
                }
                ComPtr<_Recordset> rs = m_dataSet->Clone(adLockUnspecified);
                extendByRows(rs.Get());
                if (rect.IsEmpty()) {
                    return ReportReadFailure(kNoCoordinates);
                }
            } else {
                // A refused aggregate query answers the database's own code (with its report).
                ComPtr<_Recordset> rs;
                HRESULT refusal = S_OK;
                const HRESULT hr = QueryDatabase(u"SELECT MIN(Left_X), MAX(Top_Y), MAX(Right_X), "
                                                 u"MIN(Bottom_Y) FROM %IndexTab%",
                                                 {}, false, rs, &refusal);
                if (FAILED(hr)) {
                    return FAILED(refusal) ? refusal : hr;
                }
                std::array<std::optional<int32_t>, 4> values;
                if (!rs->GetEOF()) {
                    auto fields = rs->GetFields();
                    for (LONG i = 0; i < 4; ++i) {
                        values[static_cast<size_t>(i)] =
                            LongValue(fields->GetItem(i)->GetValue().Get());
                    }
                }
                // On an empty table the aggregate query still returns one row, but its four values
                // are null. That case ends here, as does a row with an unreadable value.
                if (!values[0] || !values[1] || !values[2] || !values[3]) {
                    return ReportReadFailure(kNoCoordinates);
                }
                rect.left = *values[0];
                rect.top = *values[1];
                rect.right = *values[2];
                rect.bottom = *values[3];
            }
        } else {
            SAFEARRAY* array = objectIDs.parray;
            LONG low1 = 0;
            LONG low2 = 0;
            LONG high2 = -1;
            ComCheck(SafeArrayGetLBound(array, 1, &low1));
            ComCheck(SafeArrayGetLBound(array, 2, &low2));
            ComCheck(SafeArrayGetUBound(array, 2, &high2));
            std::vector<int32_t> ids;
            for (LONG i = low2; i <= high2; ++i) {
                // The IDs are taken from the second row of the first dimension, which is where
                // WriteSearchResult puts the low half. The result of a search can therefore be
                // passed in as it is.
                ids.push_back(ArrayLong(array, low1 + 1, i).value_or(0));
            }
            // With no IDs there is no query to run, and the box keeps the state GeoRect starts
            // with.
            if (!ids.empty()) {
                ComPtr<_Recordset> rs;
                QueryIds(ids, rs);
                if (!rs) {
                    throw _com_error(E_POINTER);
                }
                extendByRows(rs.Get());
            }
        }
        *boundingRect = {rect.left, rect.top, rect.right, rect.bottom};
        return S_OK;
    });
}

HRESULT CMEModel::PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    std::vector<POINT> points;
    const HRESULT read = com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!IsTwoDimensionalVariantArray(varPolyPoints)) {
            return E_INVALIDARG;
        }
        SAFEARRAY* array = varPolyPoints.parray;
        LONG low1 = 0;
        LONG high1 = -1;
        LONG low2 = 0;
        LONG high2 = -1;
        ComCheck(SafeArrayGetLBound(array, 1, &low1));
        ComCheck(SafeArrayGetUBound(array, 1, &high1));
        ComCheck(SafeArrayGetLBound(array, 2, &low2));
        ComCheck(SafeArrayGetUBound(array, 2, &high2));
        // The points stand in the first dimension and x and y in the second, with any lower
        // bounds. At least four points are asked for. The count is worked out in 64 bits because
        // the bounds may lie far apart.
        if (static_cast<int64_t>(high1) - low1 + 1 < 4 || high2 - low2 + 1 != 2) {
            return E_INVALIDARG;
        }
        for (LONG i = low1; i <= high1; ++i) {
            points.push_back(POINT{ArrayLong(array, i, low2).value_or(0),
                                   ArrayLong(array, i, low2 + 1).value_or(0)});
        }
        return S_OK;
    });
    if (read != S_OK) {
        return read;
    }
    return PolygonSearch(points.data(), static_cast<LONG>(points.size()), vResult);
}

HRESULT CMEModel::IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    if (!IsTwoDimensionalVariantArray(varPolyPoints)) {
        return E_INVALIDARG;
    }
    LONG low1 = 0;
    LONG high1 = -1;
    LONG low2 = 0;
    LONG high2 = -1;
    if (FAILED(SafeArrayGetLBound(varPolyPoints.parray, 1, &low1)) ||
        FAILED(SafeArrayGetUBound(varPolyPoints.parray, 1, &high1)) ||
        FAILED(SafeArrayGetLBound(varPolyPoints.parray, 2, &low2)) ||
        FAILED(SafeArrayGetUBound(varPolyPoints.parray, 2, &high2)) ||
        static_cast<int64_t>(high1) - low1 + 1 < 4 || high2 - low2 + 1 != 2) {
        return E_INVALIDARG;
    }
    return IntersectionSearch(static_cast<POINT*>(nullptr), 0, vResult);
}

std::span<const DispatchName>
CMEModel::DispatchNames(const ILayerGeoSearchDispatch* /*tag*/) const noexcept {
    return kGeoSearchNames;
}

HRESULT CMEModel::DispatchInvoke(const ILayerGeoSearchDispatch* /*tag*/, DISPID id, WORD /*flags*/,
                                 DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    if (id != kDispatchPolygonSearch && id != kDispatchIntersectionSearch) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params.cArgs < 1 || params.rgvarg == nullptr) {
        return DISP_E_BADPARAMCOUNT;
    }
    // The last argument is the first one: the point array; a second, by reference, takes
    // the result, else the call's own result does.
    const VARIANT& points = params.rgvarg[params.cArgs - 1];
    // Script hosts often pass a variable as a reference to a variant, which is followed here once
    // to reach the array itself.
    const VARIANT& array =
        (points.vt & VT_BYREF) != 0 && points.pvarVal != nullptr ? *points.pvarVal : points;
    // Takes the search result when the caller offers no place for it, and frees it on return.
    OwnedVariant local;
    VARIANT* out = result != nullptr ? result : &local.Get();
    // A second argument by reference goes before the call's own result. Arguments lie in reverse
    // order, so the second of two is at index 0.
    if (params.cArgs >= 2 && params.rgvarg[0].vt == (VT_BYREF | VT_VARIANT)) {
        out = params.rgvarg[0].pvarVal;
    }
    (void)argErr;
    const HRESULT hr =
        id == kDispatchPolygonSearch ? PolygonSearch(array, out) : IntersectionSearch(array, out);
    return hr;
}

HRESULT CMEModel::SetSearchContext(LONG captureDistance, ITransform* transform,
                                   SHORT popupMenuVisible) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // These values hold for the searches that follow, until the next call. NearestSearch
        // compares the capture distance with object distances, so it has to be in the same units,
        // and ObjectDistance draws its shapes through the transform.
        m_captureDistance = captureDistance;
        m_popupMenuVisible = popupMenuVisible;
        m_transform = transform;
        return S_OK;
    });
}
