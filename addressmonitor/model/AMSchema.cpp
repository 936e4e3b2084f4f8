// The address monitor schema object: column descriptions, reference assignments, and the
// creation, change, deletion and reorganisation of a geo index.

#include "addressmonitor/model/AMSchema.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMGuard.h"
#include "addressmonitor/model/AMModel.h"
#include "common/component/ObjectLifetime.h"
#include "common/module/ModuleGlobals.h"
#include "common/variant/VariantArray.h"
#include "kernel/layers/KernelError.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/ado/ConnectionString.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"
#include "platform/profile/ProfileStrings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace addressmonitor {

namespace {

constexpr int32_t kMsgNoSchemaMemory = 309;
constexpr int32_t kMsgUnknown = 310;
constexpr int32_t kMsgDimensions = 321;
constexpr int32_t kMsgDeleteFolder = 334;
constexpr int32_t kMsgDeleteIni = 335;
constexpr size_t kMaxInternalName = 8;
constexpr size_t kMaxExternalName = 50;
// Role numbers run from 1 to 19. The constructor makes one reference column per role,
// put_References refuses numbers outside the range, and the default assignments in MakeGeoIndex
// list 19 entries, so a new role touches all three places.
constexpr int32_t kRoles = 19;

SchemaColumn Column(std::u16string name, int32_t type, int16_t size, int32_t attributes,
                    bool zeroLength = false) {
    return SchemaColumn{std::move(name), type, size, attributes, zeroLength};
}

// A column of the interface type: texts and Booleans fixed (texts take empty values), the rest
// nullable.
SchemaColumn InterfaceColumn(std::u16string name, int32_t interfaceType, int32_t size) {
    const bool fixed = interfaceType == msdText || interfaceType == msdBool;
    // A text of size 80 becomes adVarWChar, 80, adColFixed with empty values allowed; a date
    // becomes adDate, adColNullable without them.
    return Column(std::move(name), AdoTypeOfSchemaType(interfaceType), static_cast<int16_t>(size),
                  fixed ? adColFixed : adColNullable, interfaceType == msdText);
}

bool IsFixedName(const std::vector<SchemaColumn>& fixed, const std::u16string& name) {
    // Both sides are upper-cased, so a database that reports "autoinc" still matches the fixed
    // column AUTOINC.
    const auto upper = UpperCased(name);
    return std::any_of(fixed.begin(), fixed.end(),
                       [&](const SchemaColumn& c) { return UpperCased(c.name) == upper; });
}

// A geo-index file path with "\" made usable on this system.
std::filesystem::path FsPath(const std::u16string& path) {
    return std::filesystem::path(platform::fs::NativePath(path));
}

// A macro, so that __FILE__ and __LINE__ name the place that reports; inside a function they would
// give the same line for every error.
#define SCHEMA_REPORT(method, text) Report(__FILE__, __LINE__, method, text)

} // namespace

// Several interface types share one ADO type: msdDate and msdTime both become adDate. Whatever has
// no case of its own is stored as adInteger.
int32_t AdoTypeOfSchemaType(int32_t type) noexcept {
    switch (type) {
    case msdText:
        return adVarWChar;
    case msdShort:
        return adSmallInt;
    case msdFloat:
        return adDouble;
    case msdDate:
    case msdTime:
        return adDate;
    case msdBool:
        return adBoolean;
    case msdGUID:
        return adGUID;
    default:
        return adInteger;
    }
}

// Not an exact inverse of AdoTypeOfSchemaType. A column made as msdTime is stored as adDate and so
// reads back as msdDate; msdTime comes back only for adDBTime and adDBTimeStamp. Types without a
// case, such as adInteger, read as msdLong.
int32_t SchemaTypeOfAdoType(int32_t type) noexcept {
    switch (type) {
    case adSmallInt:
        return msdShort;
    case adDouble:
        return msdFloat;
    case adDate:
    case adDBDate:
        return msdDate;
    case adBoolean:
        return msdBool;
    case adGUID:
        return msdGUID;
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
        return msdText;
    case adDBTime:
    case adDBTimeStamp:
        return msdTime;
    default:
        return msdLong;
    }
}

ExtPath RootFolderPath() {
    return ModuleGlobals::RootDirectory();
}

std::u16string SafeArrayElementText(SAFEARRAY* array, LONG* indices) {
    OwnedVariant value;
    VARIANT& cell = value.Get();
    std::u16string text;
    // The cell is converted in place, so a number comes out as its text. A null array, a failed
    // read or a value that cannot become text all give the empty text, and the caller cannot tell
    // these apart from an empty cell.
    if (array != nullptr && SUCCEEDED(SafeArrayGetElement(array, indices, &cell)) &&
        SUCCEEDED(VariantChangeType(&cell, &cell, 0, VT_BSTR)) && cell.bstrVal != nullptr) {
        text = com::BstrText(cell.bstrVal);
    }
    return text;
}

// Sets up the column lists that MakeGeoIndex later hands to CreateTables. Nothing touches a
// database here; m_userColumns and m_references stay empty until a caller sets them or
// MakeGeoIndex fills in the defaults.
CAMSchema::CAMSchema() {
    CountObjectLifetime("CAMSchema", true);
    m_fixedColumns = {Column(u"X", adInteger, 0, adColNullable),
                      Column(u"Y", adInteger, 0, adColNullable),
                      Column(u"AUTOINC", adInteger, 0, adColFixed),
                      Column(u"GEOFLAGS", adInteger, 0, adColNullable)};
    // The same AUTOINC key leads the filter definition, filter property, property and reference
    // columns; the two filter lists also share FILTERNAME as their second column.
    const auto key = Column(u"AUTOINC", adInteger, 0, adColFixed);
    const auto name = Column(u"FILTERNAME", adVarWChar, 30, adColFixed, true);
    m_filterDefinitionColumns = {key,
                                 name,
                                 Column(u"PART", adSmallInt, 0, adColNullable),
                                 Column(u"COLUMNNAME", adVarWChar, 30, adColNullable),
                                 Column(u"LOWBOUND", adVarWChar, 40, adColNullable),
                                 Column(u"HIGHBOUND", adVarWChar, 40, adColNullable),
                                 Column(u"COLOR", adInteger, 0, adColNullable),
                                 Column(u"PIXSIZE", adSmallInt, 0, adColNullable),
                                 Column(u"MAXSCALE", adDouble, 0, adColNullable),
                                 Column(u"SHAPE", adSmallInt, 0, adColNullable),
                                 Column(u"IMAGEFILE", adVarWChar, 180, adColNullable),
                                 Column(u"STRETCHIMAGE", adSmallInt, 0, adColNullable)};
    m_filterPropertyColumns = {key,
                               name,
                               Column(u"DISPLAYMAXSCALE", adDouble, 0, adColNullable),
                               Column(u"TEXTFIELD1", adVarWChar, 30, adColNullable),
                               Column(u"TEXTFIELD2", adVarWChar, 30, adColNullable),
                               Column(u"TEXTFIELD3", adVarWChar, 30, adColNullable),
                               Column(u"TEXT1MAXSCALE", adDouble, 0, adColNullable),
                               Column(u"TEXT2MAXSCALE", adDouble, 0, adColNullable),
                               Column(u"TEXT3MAXSCALE", adDouble, 0, adColNullable),
                               Column(u"BIGFONTMAXSCALE", adDouble, 0, adColNullable),
                               Column(u"SMALLFONTMAXSCALE", adDouble, 0, adColNullable)};
    m_propertyColumns = {key, Column(u"VISIBLENAME", adVarWChar, 50, adColNullable),
                         Column(u"COORDUNIT", adInteger, 0, adColNullable)};
    m_referenceColumns = {key};
    // The columns follow the role numbers, so role n stands at index n, behind the key at index 0.
    for (int32_t role = 1; role <= kRoles; ++role) {
        m_referenceColumns.push_back(
            Column(std::u16string(RoleName(role)), adVarWChar, 100, adColNullable));
    }
}

CAMSchema::~CAMSchema() {
    CountObjectLifetime("CAMSchema", false);
}

// The file and line are those of the reporting call, passed on by SCHEMA_REPORT. They go into the
// text together with the method name, and the COM error is raised under the IAMSchema interface
// id.
void CAMSchema::Report(const char* file, int32_t line, const std::u16string& method,
                       const std::u16string& text) {
    kernel::ReportComError(ExtBSTR(ErrorText(file, line, method, text).c_str()), IID_IAMSchema,
                           kAMLogChannel);
}

// Runs a method body under AMGuarded and supplies the handler that turns an exception into a
// reported COM error. The handler rethrows the caught exception to sort it by type: memory
// shortage gets its own message, a _com_error reports its own description, and anything else the
// general message.
template <class Body>
HRESULT CAMSchema::SchemaGuarded(const char16_t* method, Body&& body) noexcept {
    bool noMemory = false;
    const HRESULT hr = AMGuarded(
        [&](const std::exception_ptr& caught) {
            try {
                std::rethrow_exception(caught);
            } catch (const std::bad_alloc&) {
                // The handler has no return value of its own, so the flag carries the memory case
                // out to the return below, where E_OUTOFMEMORY replaces AMGuarded's result.
                noMemory = true;
                SCHEMA_REPORT(method, ResourceText(kMsgNoSchemaMemory));
            } catch (const _com_error& e) {
                SCHEMA_REPORT(method, e.Description());
            } catch (...) {
                SCHEMA_REPORT(method, ResourceText(kMsgUnknown));
            }
        },
        std::forward<Body>(body));
    return noMemory ? E_OUTOFMEMORY : hr;
}

// Shared answer of get_Columns and UpdateGeoIndex when no database is attached. The other methods
// that need one return E_FAIL or S_FALSE without a report.
HRESULT CAMSchema::NoDatabase(const std::u16string& method) {
    SCHEMA_REPORT(method, u"no geo index attached");
    return E_PENDING;
}

HRESULT CAMSchema::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IAMSchema || riid == IID_IAMSchema_5_5_0_10 ? S_OK : S_FALSE;
}

HRESULT CAMSchema::CreateDefaultSchema(VARIANT* pvarDefaultSchema) {
    if (pvarDefaultSchema == nullptr) {
        return E_POINTER;
    }
    struct Proposal {
        const char16_t* name;
        int32_t size;
    };
    static constexpr Proposal kProposal[] = {{u"Name", 80}, {u"Country", 30},  {u"PostalCode", 30},
                                             {u"Town", 60}, {u"TownPart", 60}, {u"Street", 60}};
    return SchemaGuarded(u"CreateDefaultSchema", [&]() -> HRESULT {
        // The caller's previous value is ours to release before the answer goes in.
        VariantClear(pvarDefaultSchema);
        // Six rows of three cells: name, interface type, size. The first row is "Name", msdText,
        // 80. get_Columns fills its rows in the same cell order.
        VariantArray array(*pvarDefaultSchema, 6, 0, 3, 0);
        for (int32_t i = 0; i < 6; ++i) {
            const OwnedBstr name(kProposal[i].name);
            VARIANT value;
            value.vt = VT_BSTR;
            value.bstrVal = name.Get(); // borrowed: the array keeps a copy
            array.SetAt(value, i, 0);
            // The variant is a plain VARIANT that is not cleared, so changing its type merely
            // forgets the borrowed pointer; the string is still freed by name. Clearing it here
            // would free the string twice.
            value.vt = VT_I4;
            value.lVal = msdText;
            array.SetAt(value, i, 1);
            value.lVal = kProposal[i].size;
            array.SetAt(value, i, 2);
        }
        return S_OK;
    });
}

// Checks and keeps the names for a later CreateGeoIndex; an attached database is not renamed. The
// third argument is ignored.
HRESULT CAMSchema::put_SchemaName(BSTR bstrInternalName, BSTR bstrExternalName, BSTR /*path*/) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        auto internal = com::BstrText(bstrInternalName);
        // Everything from the first bar on is dropped, so "GEO1|Roads" is checked and kept as
        // "GEO1".
        if (const auto bar = internal.find(u'|'); bar != std::u16string::npos) {
            internal.resize(bar);
        }
        const auto valid = [](char16_t c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                   (c >= u'0' && c <= u'9') || c == u'_';
        };
        // The internal name becomes part of a folder name, a file name and the connection text in
        // MakeGeoIndex, so it is held to 1 to 8 ASCII letters, digits or underscores. A separator
        // or semicolon in it would change the meaning of those texts.
        if (internal.empty() || internal.size() > kMaxInternalName ||
            !std::all_of(internal.begin(), internal.end(), valid)) {
            return E_INVALIDARG;
        }
        const auto external = com::BstrText(bstrExternalName);
        if (external.empty() || external.size() > kMaxExternalName) {
            return E_INVALIDARG;
        }
        // Assigned after both names have passed, so a refused call leaves the earlier pair
        // unchanged.
        m_internalName = internal;
        m_externalName = external;
        return S_OK;
    });
}

HRESULT CAMSchema::get_SchemaName(BSTR* bstrInternalName, BSTR* bstrExternalName, BSTR* bstrPath) {
    if (bstrInternalName == nullptr || bstrExternalName == nullptr || bstrPath == nullptr) {
        return E_POINTER;
    }
    *bstrInternalName = *bstrExternalName = *bstrPath = nullptr;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The answer comes from the attached database, not from the names put_SchemaName keeps, so
        // without a database there is nothing to give even if names were set.
        if (!m_db) {
            return E_FAIL;
        }
        (void)m_db->Connect();
        // The caller gets all three texts or, on a failure, none.
        OwnedBstr internalName;
        OwnedBstr externalName;
        OwnedBstr path;
        if (FAILED(StringOut(m_db->GetLayerName(), internalName.Out())) ||
            FAILED(StringOut(m_db->GetVisibleName(), externalName.Out())) ||
            FAILED(StringOut(m_db->GetPath(), path.Out()))) {
            return E_FAIL;
        }
        // The texts become the caller's.
        *bstrInternalName = internalName.Release();
        *bstrExternalName = externalName.Release();
        *bstrPath = path.Release();
        return S_OK;
    });
}

// Reads a two-dimensional variant array in which the first index is the field and the second the
// column. Fields are name, type, size and, with four fields, the current name. The result starts
// with the fixed columns, followed by the caller's: five input columns give 4 + 5 = 9 entries. On
// false, out may be partly filled, so both callers read into a local vector and take it over only
// on success.
bool CAMSchema::ReadColumnInput(VARIANT& input, int32_t fields,
                                std::vector<SchemaColumnChange>& out) {
    if (input.vt != (VT_ARRAY | VT_VARIANT) || input.parray == nullptr ||
        SafeArrayGetDim(input.parray) != 2) {
        return false;
    }
    LONG upper1 = -1;
    LONG upper2 = -1;
    // The first dimension must match exactly: with three fields its upper bound is 2. The second
    // may have any length; an upper bound of -1 skips the loop and leaves just the fixed columns.
    if (FAILED(SafeArrayGetUBound(input.parray, 1, &upper1)) || upper1 != fields - 1 ||
        FAILED(SafeArrayGetUBound(input.parray, 2, &upper2))) {
        return false;
    }
    out.clear();
    for (const auto& column : m_fixedColumns) {
        SchemaColumnChange change;
        static_cast<SchemaColumn&>(change) = column;
        // The current name equals the new one, which marks a fixed column as not renamed.
        change.currentName = column.name;
        out.push_back(change);
    }
    for (LONG i = 0; i <= upper2; ++i) {
        OwnedVariant held;
        // A reference into held, so each call of read shows its new cell through element.
        const VARIANT& element = held.Get();
        const auto read = [&](LONG field) {
            LONG indices[2] = {field, i};
            return SUCCEEDED(SafeArrayGetElement(input.parray, indices, held.Out()));
        };
        // Hosts pass the numbers in whatever integer type their language gives a literal (a
        // 2-byte integer from Basic), so each cell is taken by its value, not by its type.
        const auto number = [&](LONG field, int32_t& value) {
            // The converted value goes into a second variant, leaving the source cell as it was
            // read. An empty cell converts to 0 and is accepted, unlike in the text reader below.
            OwnedVariant converted;
            if (!read(field) || FAILED(VariantChangeType(converted.Out(), &element, 0, VT_I4))) {
                return false;
            }
            value = converted.Get().lVal;
            return true;
        };
        const auto text = [&](LONG field, std::u16string& value) {
            OwnedVariant converted;
            // VT_EMPTY would convert to an empty text without an error, so a missing name has to
            // be refused explicitly. A cell that holds an empty string passes.
            if (!read(field) || element.vt == VT_EMPTY || element.vt == VT_NULL ||
                FAILED(VariantChangeType(converted.Out(), &element, 0, VT_BSTR))) {
                return false;
            }
            value = com::BstrText(converted.Get().bstrVal);
            return true;
        };
        SchemaColumnChange change;
        std::u16string name;
        int32_t type = 0;
        int32_t size = 0;
        if (!text(0, name) || !number(1, type) || !number(2, size)) {
            return false;
        }
        static_cast<SchemaColumn&>(change) = InterfaceColumn(name, type, size);
        // Only UpdateGeoIndex asks for four fields. With three, the current name is not read and
        // keeps its default.
        if (fields == 4 && !text(3, change.currentName)) {
            return false;
        }
        out.push_back(change);
    }
    return true;
}

HRESULT CAMSchema::put_Columns(VARIANT* pvarSchemaFields) {
    if (pvarSchemaFields == nullptr) {
        return E_POINTER;
    }
    if (pvarSchemaFields->vt == VT_EMPTY || pvarSchemaFields->vt == VT_NULL) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::vector<SchemaColumnChange> columns;
        if (!ReadColumnInput(*pvarSchemaFields, 3, columns)) {
            SCHEMA_REPORT(u"put_Columns", ResourceText(kMsgDimensions));
            return E_INVALIDARG;
        }
        // Copies just the SchemaColumn part of each entry, dropping the current name, which has no
        // use for a table still to be made. The fixed columns are included; MakeGeoIndex counts on
        // that. Nothing is written to the database yet.
        m_userColumns.assign(columns.begin(), columns.end());
        return S_OK;
    });
}

HRESULT CAMSchema::get_Columns(VARIANT* pvarSchemaFields) {
    if (pvarSchemaFields == nullptr) {
        return E_POINTER;
    }
    return SchemaGuarded(u"get_Columns", [&]() -> HRESULT {
        if (!m_db) {
            return NoDatabase(u"get_Columns");
        }
        (void)m_db->Connect();
        // The caller's previous value is ours to release before the answer goes in.
        VariantClear(pvarSchemaFields);
        // The schema read below can cover several tables, so entries are matched against the index
        // table's name, upper-cased on both sides.
        const auto table = UpperCased(m_db->TableName(gtINDEX));
        if (!m_db->ReadColumnSchema()) {
            SCHEMA_REPORT(u"get_Columns", m_db->GetLastErrorText());
            return E_FAIL;
        }
        std::vector<ColumnSchemaEntry> user;
        for (const auto& entry : m_db->ColumnSchema()) {
            // The fixed columns are left out, so the caller sees its own columns, the same set
            // put_Columns takes.
            if (UpperCased(entry.table) == table && !IsFixedName(m_fixedColumns, entry.column)) {
                user.push_back(entry);
            }
        }
        VariantArray array(*pvarSchemaFields, static_cast<int32_t>(user.size()), 0, 3, 0);
        for (size_t i = 0; i < user.size(); ++i) {
            const auto row = static_cast<int32_t>(i);
            const OwnedBstr name(user[i].column);
            VARIANT value;
            value.vt = VT_BSTR;
            value.bstrVal = name.Get(); // borrowed: the array keeps a copy
            array.SetAt(value, row, 0);
            value.vt = VT_I4;
            // The caller gets the interface type, not the ADO type. The mapping folds types
            // together, so a column written as msdTime through this class is shown as msdDate.
            value.lVal = SchemaTypeOfAdoType(user[i].type);
            array.SetAt(value, row, 1);
            value.lVal = user[i].maxLength;
            array.SetAt(value, row, 2);
        }
        return S_OK;
    });
}

// Takes one row per assignment with two cells, the role number and the column name. Here the first
// index is the row and the second the field, the reverse of the arrays ReadColumnInput takes.
HRESULT CAMSchema::put_References(VARIANT* pvarReferences) {
    if (pvarReferences == nullptr) {
        return E_POINTER;
    }
    if (pvarReferences->vt == VT_EMPTY || pvarReferences->vt == VT_NULL) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        SAFEARRAY* array =
            pvarReferences->vt == (VT_ARRAY | VT_VARIANT) ? pvarReferences->parray : nullptr;
        LONG upper1 = -1;
        LONG upper2 = -1;
        // The second dimension must have the upper bound 1, the role and the column; the first
        // decides how many assignments there are.
        if (array == nullptr || SafeArrayGetDim(array) != 2 ||
            FAILED(SafeArrayGetUBound(array, 2, &upper2)) || upper2 != 1 ||
            FAILED(SafeArrayGetUBound(array, 1, &upper1))) {
            SCHEMA_REPORT(u"put_References", ResourceText(kMsgDimensions));
            return E_INVALIDARG;
        }
        std::vector<std::u16string> list;
        for (LONG i = 0; i <= upper1; ++i) {
            OwnedVariant role;
            LONG roleIndex[2] = {i, 0};
            const bool read = SUCCEEDED(SafeArrayGetElement(array, roleIndex, &role.Get()));
            // A cell that cannot be read counts as 0, which the range test refuses because roles
            // start at 1.
            const int32_t value = read ? ToLong(role.Get(), 0) : 0;
            if (value < 1 || value > kRoles) {
                SCHEMA_REPORT(u"put_References", ResourceText(kMsgDimensions));
                return E_INVALIDARG;
            }
            LONG columnIndex[2] = {i, 1};
            // Stored as "role=column": the role TOWN with the column CITY gives "TOWN=CITY". A
            // column cell without usable text leaves the right side empty.
            list.push_back(std::u16string(RoleName(value)) + u"=" +
                           SafeArrayElementText(array, columnIndex));
        }
        // Replaced as a whole once every row has passed, so a refused array leaves the old list in
        // place. With a database attached the list is stored at once; otherwise it waits for
        // MakeGeoIndex.
        m_references = std::move(list);
        if (m_db) {
            (void)m_db->StoreReferences(m_references);
        }
        // The owning model reads the schema again, so that it does not go on with the old
        // assignments.
        if (m_owner != nullptr) {
            (void)m_owner->ReloadGeoIndexSchema();
        }
        return S_OK;
    });
}

HRESULT CAMSchema::get_References(VARIANT* pvarReferences) {
    if (pvarReferences == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        (void)m_db->Connect();
        // The caller's previous value is ours to release before the answer goes in.
        VariantClear(pvarReferences);
        // The database fills the caller's variant directly; m_references is not consulted.
        if (!m_db->GetReferenceFields(pvarReferences)) {
            SCHEMA_REPORT(u"get_References", ResourceText(kMsgReferencesInvalid));
            return E_FAIL;
        }
        return S_OK;
    });
}

HRESULT CAMSchema::CreateFailure(const std::u16string& cause, bool found) {
    // Reported after the clean-up, whose own calls would clear the thread's error info.
    const auto text = cause.empty() ? m_db->GetLastErrorText() : cause;
    m_db->Disconnect();
    // A database that existed before this call is kept even though the create failed.
    if (!found) {
        (void)m_db->DeleteDatabase();
    }
    SCHEMA_REPORT(u"CreateGeoIndex", text);
    return E_ABORT;
}

HRESULT CAMSchema::CreateGeoIndex(BSTR* bstrRootPath) {
    if (bstrRootPath == nullptr) {
        return E_POINTER;
    }
    // Keeps exceptions from leaving the COM method; the work and its own result codes are in
    // MakeGeoIndex.
    return com::QuietGuarded(E_FAIL, [&] { return MakeGeoIndex(bstrRootPath); });
}

// Makes the geo index in stages: open, create the database, tables, references, indexes,
// properties. The argument is a folder for a Jet file database and a connection text for the
// others, and on success it is replaced by the text that locates the new geo index. A failed stage
// goes through CreateFailure; folder and ini file problems return S_FALSE.
HRESULT CAMSchema::MakeGeoIndex(BSTR* bstrRootPath) {
    const auto argument = com::BstrText(*bstrRootPath);
    if (!m_db) {
        m_db = CreateGeoIndexDB(argument);
    }
    const bool fileDatabase = m_db->ProviderKind() == gpJET;
    std::u16string connection;
    std::u16string folder;
    if (!fileDatabase) {
        connection = argument;
        // The separator is added when missing, so the layer name stays an entry of its own:
        // "DSN=x" with GEO1 becomes "DSN=x;LAYERNAME=GEO1".
        if (connection.empty() || connection.back() != u';') {
            connection += u";";
        }
        connection += u"LAYERNAME=" + m_internalName;
    } else {
        folder = argument;
    }
    // The folders this call makes (the default folder, the geo index's own) go again,
    // the inner one first, unless something is in them: a failed create leaves no empty
    // folder behind.
    struct MadeFolders {
        std::vector<std::filesystem::path> paths;
        void Note(const std::filesystem::path& path) {
            std::error_code error;
            // Has to be asked before the folder is created; afterwards a new folder would look
            // like one that was already there and would not be noted.
            if (!std::filesystem::is_directory(path, error)) {
                paths.push_back(path);
            }
        }
        MadeFolders() = default;
        MadeFolders(const MadeFolders&) = delete;
        MadeFolders& operator=(const MadeFolders&) = delete;
        ~MadeFolders() {
            // Runs on every way out, success included; a folder that has received its database or
            // ini file is not empty and stays. The error code forms are used because a destructor
            // must not throw, and a folder that was never made simply counts as not empty.
            for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
                std::error_code error;
                if (std::filesystem::is_empty(*it, error)) {
                    (void)std::filesystem::remove(*it, error);
                }
            }
        }
    } made;
    // Also the way for databases other than Jet, since folder is set from the argument only for a
    // file database. Their ini file therefore ends up under the default Address folder.
    if (folder.empty()) {
        folder = std::u16string(RootFolderPath().Get()) + u"\\Address";
        made.Note(FsPath(folder));
        std::error_code error;
        std::filesystem::create_directories(FsPath(folder), error);
        if (!std::filesystem::is_directory(FsPath(folder))) {
            SCHEMA_REPORT(u"CreateGeoIndex", ResourceText(kMsgCreateFolderFailed));
            return S_FALSE;
        }
    }
    // With the folder "C:\Data" and the name GEO1 this gives "C:\Data\GEO1.adr", and for Jet the
    // file "C:\Data\GEO1.adr\GEO1.MDB".
    const auto basePath = folder + u"\\" + m_internalName + u".adr";
    made.Note(FsPath(basePath));
    if (fileDatabase) {
        connection = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + basePath + u"\\" +
                     m_internalName + u".MDB";
    }
    // The open doubles as a probe: it is expected to fail for a new geo index, so its result is
    // kept for the decisions below instead of ending the call.
    const bool opened = m_db->OpenDatabase(connection, u"", u"");
    if (fileDatabase && std::filesystem::exists(FsPath(m_db->GetDatabaseName()))) {
        return S_FALSE; // an existing geo index stays as it is
    }
    // A server database is not made here: when it cannot be opened (the server cannot be
    // reached, the login is refused) every later step fails, and the open's text says why.
    const std::u16string openFailure =
        opened || fileDatabase ? std::u16string() : m_db->GetLastErrorText();
    // A failed create removes only what it made. A database that was there before stays:
    // the geo index the open found (a server's tables, an embedded file) or an embedded file
    // of that name that is no geo index; removing the half-made one would delete it.
    std::error_code probe;
    const bool found = opened || (m_db->ProviderKind() == gpEMBEDDED &&
                                  std::filesystem::exists(FsPath(m_db->GetDatabaseName()), probe));
    // Binds what is known now about the open, so that each later stage can fail with the same
    // cause and the same decision on deleting.
    const auto fail = [&] { return CreateFailure(openFailure, found); };
    // For Oracle the step is skipped and the tables are made in the database as it stands.
    if (m_db->ProviderKind() != gpORACLE && !m_db->CreateDatabase()) {
        return fail();
    }
    // m_userColumns includes the four fixed columns, so a size of up to 4 means that the caller
    // gave none of its own. The default is then 4 + 7 = 11 columns.
    if (m_userColumns.size() <= m_fixedColumns.size()) {
        m_userColumns = m_fixedColumns;
        for (const char16_t* name :
             {u"ID", u"POSTALCODE", u"TOWN", u"TOWNPART", u"STREET", u"COUNTRY", u"NAME"}) {
            m_userColumns.push_back(Column(name, adVarWChar, 30, adColNullable));
        }
    }
    if (!m_db->CreateTables(m_userColumns, m_filterDefinitionColumns, m_filterPropertyColumns,
                            m_referenceColumns, m_propertyColumns)) {
        return fail();
    }
    // Role on the left, column on the right; NULL marks a role without a column. The columns named
    // here are those of the default set above and the fixed X, Y and GEOFLAGS.
    if (m_references.empty()) {
        m_references = {u"ID=ID",
                        u"POSTALCODE=POSTALCODE",
                        u"TOWN=TOWN",
                        u"TOWNPART=TOWNPART",
                        u"STREET=STREET",
                        u"COUNTRY=COUNTRY",
                        u"DESCRIPTION1=NULL",
                        u"DESCRIPTION2=NULL",
                        u"DESCRIPTION3=NULL",
                        u"ROUTEDESCRIPTION=NULL",
                        u"DURATION=NULL",
                        u"LONGITUDE=NULL",
                        u"LATITUDE=NULL",
                        u"X=X",
                        u"Y=Y",
                        u"GEOFLAGS=GEOFLAGS",
                        u"NAME=NAME",
                        u"OPENFROM=NULL",
                        u"OPENTIL=NULL"};
    }
    // The order counts: the indexes are attempted only when the references have been stored.
    if (!m_db->StoreReferences(m_references) || !m_db->CreateIndexes(m_userColumns)) {
        return fail();
    }
    // After a failed first open the names are read here, now that the tables exist; after a
    // successful one this step is skipped.
    if (!opened) {
        // The list table of renamed tables is optional: its absence is no failure.
        (void)m_db->ReadIndexTableNames();
        if (!m_db->ReadRefColNames()) {
            return fail();
        }
    }
    if (!m_db->StoreProperties(m_externalName)) {
        return fail();
    }
    if (m_owner != nullptr) {
        (void)m_owner->ReloadGeoIndexSchema();
    }
    std::u16string result;
    if (fileDatabase) {
        result = m_db->GetDatabaseName();
    } else {
        std::error_code error;
        std::filesystem::create_directories(FsPath(basePath), error);
        // The folder itself is tested instead of the error code, so one that already exists is
        // fine. From here on a failure returns S_FALSE without CreateFailure, and the finished
        // database stays.
        if (!std::filesystem::is_directory(FsPath(basePath))) {
            SCHEMA_REPORT(u"CreateGeoIndex", ResourceText(kMsgCreateFolderFailed));
            return S_FALSE;
        }
        auto stored = argument;
        // The result gets the prefix again further down, so it is taken off first: "SQL:DSN=x;" is
        // kept as "DSN=x;" and does not end up with two prefixes.
        if (const auto sql = stored.find(u"SQL:"); sql != std::u16string::npos) {
            stored.erase(sql, 4);
        }
        // The ini file is readable by anyone who finds the layer: it keeps no password.
        const auto ini = basePath + u"\\" + m_internalName + u".INI";
        const auto safe = ado::RemoveConnectionPasswords(stored);
        if (!WritePrivateProfileStringW(u"DB", u"Database", safe.c_str(), ini.c_str()) ||
            !WritePrivateProfileStringW(u"DB", u"Name", m_internalName.c_str(), ini.c_str())) {
            SCHEMA_REPORT(u"CreateGeoIndex", ResourceText(kMsgCreateFolderFailed));
            return S_FALSE;
        }
        result = u"SQL:" + stored + u"LAYERS=" + m_internalName;
    }
    SysFreeString(*bstrRootPath); // the caller's in/out text, replaced by the result
    *bstrRootPath = nullptr;
    return StringOut(result, bstrRootPath);
}

// The variant is both input and output: rows of four fields, with the current name last, come in,
// and the three-field rows of get_Columns go out. The name argument is ignored.
HRESULT CAMSchema::UpdateGeoIndex(BSTR /*name*/, VARIANT* pvarSchemaFields) {
    if (pvarSchemaFields == nullptr) {
        return E_POINTER;
    }
    if (pvarSchemaFields->vt == VT_EMPTY || pvarSchemaFields->vt == VT_NULL) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return NoDatabase(u"UpdateGeoIndex");
        }
        std::vector<SchemaColumnChange> changes;
        // The input is copied out in full before anything changes, because the same variant is
        // cleared for the answer later.
        if (!ReadColumnInput(*pvarSchemaFields, 4, changes)) {
            SCHEMA_REPORT(u"UpdateGeoIndex", ResourceText(kMsgDimensions));
            return E_INVALIDARG;
        }
        m_changes = std::move(changes);
        if (!m_db->UpdateTable(m_db->TableName(gtINDEX), m_changes)) {
            SCHEMA_REPORT(u"UpdateGeoIndex", m_db->GetLastErrorText());
            return E_ABORT;
        }
        (void)m_db->RereadColumnSchema();
        if (m_owner != nullptr) {
            (void)m_owner->ReloadGeoIndexSchema();
        }
        // The caller's previous value is ours to release before the answer goes in.
        VariantClear(pvarSchemaFields);
        // Reads the columns back from the database after the schema was reread, so the caller sees
        // what is really there rather than its own request. Its result code becomes that of this
        // call.
        return get_Columns(pvarSchemaFields);
    });
}

HRESULT CAMSchema::DeleteGeoIndex(BSTR bstrGIName) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        const auto internal = m_db->GetLayerName();
        auto name = com::BstrText(bstrGIName);
        if (name.empty()) {
            name = internal;
        }
        // The comparison is exact, including case, so a caller that names another geo index cannot
        // delete the attached one by mistake. An empty name stands for the attached one.
        if (name != internal) {
            return E_INVALIDARG;
        }
        if (!m_db->DeleteDatabase()) {
            SCHEMA_REPORT(u"DeleteGeoIndex", m_db->GetLastErrorText());
            return E_ABORT;
        }
        // The path must be read before m_db is reset, since the reset ends access to the object.
        auto location = m_db->GetPath();
        const bool server = location.rfind(u"SQL:", 0) == 0;
        if (location.empty() || location.back() != u'\\') {
            location += u"\\";
        }
        const auto ini = location + internal + u".ini";
        // From here the schema has no database, even if removing the files below fails; a further
        // call returns E_FAIL.
        m_db.reset();
        // A location that starts with "SQL:" is a connection text, not a folder, so there is no
        // path to clean up from it.
        if (server) {
            return S_OK;
        }
        std::error_code error;
        const auto iniPath = FsPath(ini);
        // A missing ini file is no failure; just one that exists and cannot be removed is
        // reported.
        if (std::filesystem::is_regular_file(iniPath, error) &&
            !std::filesystem::remove(iniPath, error)) {
            SCHEMA_REPORT(u"DeleteGeoIndex", ResourceText(kMsgDeleteIni));
            return S_FALSE;
        }
        const auto folder = iniPath.parent_path();
        // remove deletes a folder only when it is empty, so any other file in it keeps the folder
        // and gives S_FALSE. The database is already gone by then.
        if (std::filesystem::is_directory(folder, error) &&
            !std::filesystem::remove(folder, error)) {
            SCHEMA_REPORT(u"DeleteGeoIndex", ResourceText(kMsgDeleteFolder));
            return S_FALSE;
        }
        return S_OK;
    });
}

HRESULT CAMSchema::ReorgGeoIndex(BSTR /*name*/) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        // The work is done by the database object; a failure is reported with its text and
        // returned as E_ABORT.
        if (!m_db->Reorganize()) {
            SCHEMA_REPORT(u"ReorgGeoIndex", m_db->GetLastErrorText());
            return E_ABORT;
        }
        return S_OK;
    });
}

HRESULT CAMSchema::put_ActiveDatabase(BSTR bstrConnectionString, BSTR bstrUserID,
                                      BSTR bstrPassword) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The first database stays attached: a later call returns S_OK without looking at its
        // arguments. DeleteGeoIndex releases it, after which another can be set.
        if (m_db) {
            return S_OK;
        }
        const auto connection = com::BstrText(bstrConnectionString);
        // Attached before the open, whose result is not passed on, so S_OK does not mean that the
        // database could be opened. Methods such as get_Columns call Connect themselves.
        m_db = CreateGeoIndexDB(connection);
        (void)m_db->OpenDatabase(connection, com::BstrText(bstrUserID),
                                 com::BstrText(bstrPassword));
        return S_OK;
    });
}

HRESULT CAMSchema::ReloadSchemaFromDB() {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return S_FALSE;
        }
        (void)m_db->Connect();
        // Drops the cached schema without reading a new one here; this object's own column and
        // reference lists are not changed.
        m_db->ForgetSchemaCache();
        return S_OK;
    });
}

} // namespace addressmonitor
