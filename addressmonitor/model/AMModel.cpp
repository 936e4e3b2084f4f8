// The address monitor model: creation, opening, the layer path and name, the small members,
// the event sources and the error reports every method uses.

#include "addressmonitor/model/AMModel.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMGuard.h"
#include "addressmonitor/model/AMSchema.h"
#include "common/bstr/ExtBSTR.h"
#include "common/log/LogClient.h"
#include "common/variant/VariantArray.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"
#include "platform/profile/ProfileStrings.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace addressmonitor {

namespace {

constexpr int32_t kMsgAdrMon = 301;
constexpr int32_t kMsgAdoVersion = 311;
constexpr int32_t kMsgSchemaRead = 315;
constexpr int32_t kMsgSchemaInvalid = 318;
constexpr int32_t kMsgInternal = 319;
constexpr double kMinimumAdoVersion = 2.1;
constexpr DISPID kDispatchPolygonSearch = 1;
constexpr DISPID kDispatchIntersectionSearch = 2;

const DispatchName kGeoSearchDispatchNames[] = {
    {u"PolygonSearch", kDispatchPolygonSearch},
    {u"IntersectionSearch", kDispatchIntersectionSearch},
};

std::mutex& VersionSeamLock() {
    static std::mutex lock;
    return lock;
}
std::optional<std::u16string>& VersionSeam() {
    static std::optional<std::u16string> text;
    return text;
}

double InstalledVersion() {
    {
        const std::lock_guard lock(VersionSeamLock());
        if (VersionSeam()) {
            return AdoVersionNumber(*VersionSeam());
        }
    }
    return AdoVersion();
}

#define AM_ERROR_TEXT(method, message) ErrorText(__FILE__, __LINE__, method, message)

} // namespace

void SetAdoVersionTextForTesting(std::optional<std::u16string> text) {
    const std::lock_guard lock(VersionSeamLock());
    VersionSeam() = std::move(text);
}

CAMModel::CAMModel()
    : CLayerModel(&CLSID_AMModel),
      m_progressPoint(static_cast<IConnectionPointContainer*>(this), IID_IAMGeocodingProgressEvent),
      m_userRequestPoint(static_cast<IConnectionPointContainer*>(this),
                         IID_IAMGeocodingUserRequestEvent),
      m_points({&m_progressPoint, &m_userRequestPoint}),
      m_geocoder(std::make_unique<CAMGeocoder>(*this)) {}

CAMModel::~CAMModel() {
    m_progressPoint.Disconnect();
    m_userRequestPoint.Disconnect();
    // The schema object may outlive the model: it must not call its owner afterwards.
    if (m_schemaObject != nullptr) {
        m_schemaObject->SetOwner(nullptr);
    }
}

HRESULT CAMModel::FinalConstruct() {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (InstalledVersion() >= kMinimumAdoVersion) {
            return S_OK;
        }
        ReportComError(AM_ERROR_TEXT(u"FinalConstruct", ResourceText(kMsgAdoVersion)));
        return E_FAIL;
    });
}

// --- error reports ---

std::u16string CAMModel::SourceText(const std::u16string& method) {
    std::u16string name;
    OwnedBstr text;
    if (SUCCEEDED(get_Name(text.Out())) && text.Get() != nullptr) {
        name = com::BstrText(text.Get());
    }
    return u"AMModel '" + name + u"'::" + method;
}

void CAMModel::ReportModelError(const std::u16string& text, const std::u16string& method) {
    try {
        ComPtr<ILayerPresenter> presenter;
        if (FAILED(get_LayerPresenter(presenter.ReleaseAndGetAddressOf())) || !presenter) {
            return;
        }
        ComPtr<IAMErrorEvents> events;
        if (FAILED(presenter->QueryInterface(IID_IAMErrorEvents, events.PutVoid())) || !events) {
            return;
        }
        const ExtBSTR source(SourceText(method).c_str());
        const ExtBSTR description(text.c_str());
        (void)events->OnAMError(source.Get(), description.Get(), static_cast<IAMModel5*>(this),
                                nullptr);
    } catch (...) {
        // A report that cannot be made leaves the method's result as it is.
    }
}

void CAMModel::ReportDatabaseError(const std::u16string& method, const std::u16string& errorSource,
                                   HRESULT code, const std::u16string& description,
                                   const std::u16string& statement) {
    try {
        ComPtr<ILayerPresenter> presenter;
        if (FAILED(get_LayerPresenter(presenter.ReleaseAndGetAddressOf())) || !presenter) {
            return;
        }
        ComPtr<IAMErrorEvents> events;
        if (FAILED(presenter->QueryInterface(IID_IAMErrorEvents, events.PutVoid())) || !events) {
            return;
        }
        const ExtBSTR source(SourceText(method).c_str());
        const ExtBSTR adoSource(errorSource.c_str());
        const ExtBSTR text(description.c_str());
        const ExtBSTR sql(statement.c_str());
        (void)events->OnADOError(source.Get(), adoSource.Get(), code, text.Get(), sql.Get(),
                                 static_cast<IAMModel5*>(this));
    } catch (...) {
        // As above.
    }
}

void CAMModel::ReportLastDatabaseError(const std::u16string& method) {
    if (!m_db) {
        return;
    }
    const auto error = m_db->GetLastError();
    ReportDatabaseError(method, u"GeoIndexDB", error.hr, error.description, m_db->GetErrorSource());
}

void CAMModel::ReportComError(const std::u16string& text) {
    kernel::ReportComError(ExtBSTR(text.c_str()), IID_IAMModel, kAMLogChannel);
}

std::u16string CAMModel::ComErrorText(HRESULT code, const std::u16string& description) {
    if (!description.empty()) {
        return description;
    }
    const auto unsignedCode = static_cast<uint32_t>(code);
    char text[48];
    const ExtBSTR known = kernel::ResultCodeMessage(code);
    std::snprintf(text, sizeof text, "Error 0x%08X", unsignedCode);
    if (known.Length() > 0 && com::ToUtf8(known.Get()) != text) {
        return known.Get();
    }
    if (unsignedCode >= 0x80040200U && unsignedCode <= 0x8004FFFFU) {
        std::snprintf(text, sizeof text, "IDispatch error #%u", unsignedCode - 0x80040200U);
    } else {
        std::snprintf(text, sizeof text, "Unknown error 0x%08X", unsignedCode);
    }
    return com::ToUtf16(text);
}

HRESULT CAMModel::DatabaseFailure(const std::u16string& method) {
    ReportLastDatabaseError(method);
    ReportComError(m_db ? m_db->GetLastErrorText() : std::u16string());
    return E_FAIL;
}

HRESULT CAMModel::StatementFailure(const std::u16string& method, const _com_error& error,
                                   const std::u16string& statement, bool errorInfo) {
    ReportDatabaseError(method, error.Source(), error.Error(), error.Description(), statement);
    if (errorInfo) {
        ReportComError(ComErrorText(error.Error(), error.Description()));
    }
    return E_FAIL;
}

// --- opening, path and name ---

HRESULT CAMModel::Open(BSTR bstrConnectionString, BSTR bstrUserID, BSTR bstrPassword,
                       LONG /*lOptions*/) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const auto connection = com::BstrText(bstrConnectionString);
        m_db = CreateGeoIndexDB(connection);
        if (m_db->ProviderKind() == gpJET) {
            OwnedVariant list;
            {
                const auto array =
                    VariantArray::CreateArray(list.Get(), static_cast<int32_t>(m_passwords.size()));
                for (size_t i = 0; i < m_passwords.size(); ++i) {
                    OwnedVariant value;
                    value.Get().vt = VT_BSTR;
                    value.Get().bstrVal = SysAllocStringLen(
                        m_passwords[i].data(), static_cast<UINT>(m_passwords[i].size()));
                    array->SetAt(value.Get(), static_cast<int32_t>(i), -1);
                }
            }
            m_db->SetPasswords(list.Get());
        }
        return m_db->OpenDatabase(connection, com::BstrText(bstrUserID),
                                  com::BstrText(bstrPassword))
                   ? S_OK
                   : E_INVALIDARG;
    });
}

HRESULT CAMModel::Close() {
    return S_OK;
}

std::u16string CAMModel::InternalName() {
    return m_db ? m_db->GetLayerName() : std::u16string();
}

HRESULT CAMModel::get_Name(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    const auto report = [] {
        ReportComError(AM_ERROR_TEXT(u"get_Name", ResourceText(kMsgInternal)));
    };
    return AMGuarded(report, [&]() -> HRESULT {
        if (!m_db) {
            report();
            return E_FAIL;
        }
        return StringOut(ResourceText(kMsgAdrMon) + u" " + InternalName(), pVal);
    });
}

HRESULT CAMModel::put_Path(BSTR newVal) {
    const HRESULT hr = CLayerModel::put_Path(newVal);
    if (FAILED(hr)) {
        return hr;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            // Before Open the path is kept, but there is no database to name the layer.
            return E_FAIL;
        }
        // The base answers the name while no visible name is set.
        OwnedBstr visible;
        OwnedBstr name;
        (void)CLayerModel::get_VisibleName(visible.Out());
        (void)get_Name(name.Out());
        std::u16string visibleName = com::BstrText(visible.Get());
        const bool unset = visibleName.empty() || visibleName == com::BstrText(name.Get());
        if (unset) {
            visibleName = m_db->GetVisibleName();
            if (visibleName.empty()) {
                ReportLastDatabaseError(u"put_Path");
            } else {
                const ExtBSTR text(visibleName.c_str());
                (void)put_VisibleName(const_cast<BSTR>(text.Get()));
            }
        }
        const int32_t kind = m_db->ProviderKind();
        if (!visibleName.empty() && (kind == gpJET || kind == gpEMBEDDED)) {
            const ExtBSTR& file = GetIniPath();
            const ExtBSTR& section = GetIniSection();
            (void)WritePrivateProfileStringW(section.Get(), u"VisibleName", visibleName.c_str(),
                                             file.Get());
        }
        return S_OK;
    });
}

HRESULT CAMModel::get_TotalRect(RECT* pVal) {
    return pVal == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CAMModel::get_Categories(LONG* min, LONG* max) {
    return min == nullptr || max == nullptr ? E_POINTER : E_NOTIMPL;
}

HRESULT CAMModel::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IAMModel || riid == IID_IAMGraphicalFilterManager ? S_OK : S_FALSE;
}

HRESULT CAMModel::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_points.Enum(ppEnum);
}

HRESULT CAMModel::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_points.Find(riid, ppCP);
}

// --- small members ---

HRESULT CAMModel::put_SpecialMode(LONG lMode) {
    m_specialMode = lMode;
    return S_OK;
}

HRESULT CAMModel::get_SpecialMode(LONG* plMode) {
    if (plMode == nullptr) {
        return E_POINTER;
    }
    *plMode = m_specialMode;
    return S_OK;
}

HRESULT CAMModel::get_References(VARIANT* pvarReferences) {
    if (pvarReferences == nullptr) {
        return E_POINTER;
    }
    return ModelGuarded(u"get_References", u"Unknown error in get_References", [&]() -> HRESULT {
        VariantClear(pvarReferences); // the caller's variant, filled with the reference table
        if (m_db && m_db->GetReferenceFields(pvarReferences)) {
            return S_OK;
        }
        ReportLastDatabaseError(u"get_References");
        ReportComError(AM_ERROR_TEXT(u"get_References", ResourceText(kMsgReferencesInvalid)));
        return E_FAIL;
    });
}

HRESULT CAMModel::get_GeoIndexName(BSTR* bstrInternalName, BSTR* bstrExternalName, BSTR* bstrPath) {
    if (bstrInternalName == nullptr || bstrExternalName == nullptr || bstrPath == nullptr) {
        return E_POINTER;
    }
    *bstrInternalName = *bstrExternalName = *bstrPath = nullptr;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        if (!m_db->Connect()) {
            ReportLastDatabaseError(u"get_GeoIndexName");
            return E_FAIL;
        }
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

HRESULT CAMModel::get_ImagePath(BSTR* bstrImagePath) {
    if (bstrImagePath == nullptr) {
        return E_POINTER;
    }
    *bstrImagePath = nullptr;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        // A path of this system, whatever separators the layer's path was given with.
        const std::u16string folder = m_db->GetImagePath();
        return StringOut(folder.empty() ? folder : com::ToUtf16(platform::fs::NativePath(folder)),
                         bstrImagePath);
    });
}

HRESULT CAMModel::SetDBPasswords(VARIANT* pvarDBPasswords) {
    if (pvarDBPasswords == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        std::vector<std::u16string> passwords;
        VARIANT copy = *pvarDBPasswords;
        const VariantArray array(copy);
        if (array.HasData()) {
            for (int32_t i = 0; i < array.Rows(); ++i) {
                // The element is the array's own (not a copy).
                passwords.push_back(ToText(array.GetAt(array.RowLowerBound() + i, -1), u""));
            }
        }
        m_passwords = std::move(passwords);
        return S_OK;
    });
}

// --- schema object ---

HRESULT CAMModel::get_Schema(IAMSchema** ppiAMSchema) {
    if (ppiAMSchema == nullptr) {
        return E_POINTER;
    }
    *ppiAMSchema = nullptr;
    return ModelGuarded(u"GetSchema", u"Unknown error in GetSchema", [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        if (!m_schema) {
            ComPtr<CAMSchema> schema;
            try {
                schema = MakeComObject<CAMSchema>();
            } catch (...) {
                ReportModelError(u"Invalid Schema", u"GetSchema");
                ReportComError(AM_ERROR_TEXT(u"GetSchema", ResourceText(kMsgSchemaInvalid)));
                return E_FAIL;
            }
            m_schema = ComPtr<IAMSchema>(schema.Get());
            m_schemaObject = schema.Get();
            schema->SetOwner(this);
            auto folder = m_db->GetDatabaseName();
            if (const auto cut = folder.find_last_of(u"\\/"); cut != std::u16string::npos) {
                folder.resize(cut + 1);
            }
            const ExtBSTR internal(
                (m_db->GetLayerName() + u"|" + m_db->GetConnectionString()).c_str());
            const ExtBSTR external(m_db->GetVisibleName().c_str());
            const ExtBSTR path(folder.c_str());
            (void)m_schema->put_SchemaName(const_cast<BSTR>(internal.Get()),
                                           const_cast<BSTR>(external.Get()),
                                           const_cast<BSTR>(path.Get()));
        }
        if (m_db->ActivateOnSchema(*m_schema) == S_OK) {
            *ppiAMSchema = ComPtr<IAMSchema>(m_schema).Detach();
            return S_OK;
        }
        std::u16string text = u"Get Schema failed ";
        ComPtr<IErrorInfo> info;
        if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info) {
            OwnedBstr description;
            if (SUCCEEDED(info->GetDescription(description.Out()))) {
                text += com::BstrText(description.Get());
            }
        }
        ReportModelError(text, u"GetSchema");
        ReportComError(AM_ERROR_TEXT(u"GetSchema", ResourceText(kMsgSchemaRead)));
        return E_FAIL;
    });
}

bool CAMModel::ReloadGeoIndexSchema() {
    if (!m_db) {
        return false;
    }
    (void)m_db->RereadColumnSchema();
    return m_db->ReadRefColNames();
}

// --- events ---

// A sink's handler is the host's code: one that throws or fails is logged and passed over, and
// the sinks after it still get the event. The result is the last sink's answer.
HRESULT CAMModel::Fire_OnNotifyProgress(LONG treatedDataCount, LONG geocodedDataCount,
                                        VARIANT varGeocodedData, VARIANT_BOOL* pbProceed) {
    const std::lock_guard lock(m_lock);
    HRESULT hr = S_OK;
    (void)m_progressPoint.Fire<IAMGeocodingProgressEvent>(
        [&](IAMGeocodingProgressEvent& events) {
            return events.OnNotifyProgress(treatedDataCount, geocodedDataCount, varGeocodedData,
                                           pbProceed);
        },
        [&](HRESULT answer) {
            hr = answer;
            if (answer == DISP_E_EXCEPTION) {
                (void)LogText(kAMLogChannel, loglevel::Trace, "Error in Fire_OnNotifyProgress");
            }
        });
    if (pbProceed != nullptr && *pbProceed == VARIANT_FALSE) {
        (void)LogText(kAMLogChannel, loglevel::Trace, "Notify: Abbruch durch den Anwender");
    }
    return hr;
}

HRESULT CAMModel::Fire_OnUserRequest(VARIANT varID, BSTR* pbstrLKZ, BSTR* pbstrPLZ, BSTR* pbstrTown,
                                     BSTR* pbstrTown2, BSTR* pbstrStreet, VARIANT* pvarResultSet,
                                     VARIANT_BOOL bFirstData, VARIANT_BOOL bLastData,
                                     VARIANT_BOOL* pbRefuseRespond) {
    const std::lock_guard lock(m_lock);
    HRESULT hr = S_OK;
    (void)m_userRequestPoint.Fire<IAMGeocodingUserRequestEvent>(
        [&](IAMGeocodingUserRequestEvent& events) {
            return events.OnUserRequest(varID, pbstrLKZ, pbstrPLZ, pbstrTown, pbstrTown2,
                                        pbstrStreet, pvarResultSet, bFirstData, bLastData,
                                        pbRefuseRespond);
        },
        [&](HRESULT answer) {
            hr = answer;
            if (answer == DISP_E_EXCEPTION) {
                (void)LogText(kAMLogChannel, loglevel::Error, "Error in Fire_OnUserRequest");
            }
        });
    return hr;
}

// --- searches of other parts of the module ---

HRESULT CAMModel::IntersectionSearch(POINT*, LONG, VARIANT*) {
    return E_NOTIMPL;
}
HRESULT CAMModel::TextSearch(LONG, BSTR, VARIANT*) {
    return E_NOTIMPL;
}

// --- the dispatch searches ---

namespace {

// The points of a 2-D array of at least four rows and exactly two columns (x, y); nullopt
// for any other argument.
std::optional<std::vector<POINT>> PointList(const VARIANT& value) {
    if (value.vt != (VT_ARRAY | VT_VARIANT) || value.parray == nullptr ||
        SafeArrayGetDim(value.parray) != 2) {
        return std::nullopt;
    }
    VARIANT copy = value;
    const VariantArray array(copy);
    if (!array.HasData() || array.Rows() < 4 || array.Columns() != 2) {
        return std::nullopt;
    }
    std::vector<POINT> points;
    for (int32_t i = 0; i < array.Rows(); ++i) {
        const int32_t row = array.RowLowerBound() + i;
        points.push_back(POINT{ToLong(array.GetAt(row, array.ColumnLowerBound()), 0),
                               ToLong(array.GetAt(row, array.ColumnLowerBound() + 1), 0)});
    }
    return points;
}

} // namespace

HRESULT CAMModel::PolygonSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        auto points = PointList(varPolyPoints);
        if (!points) {
            return E_INVALIDARG;
        }
        return PolygonSearch(points->data(), static_cast<LONG>(points->size()), vResult);
    });
}

HRESULT CAMModel::IntersectionSearch(VARIANT varPolyPoints, VARIANT* vResult) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        auto points = PointList(varPolyPoints);
        if (!points) {
            return E_INVALIDARG;
        }
        return IntersectionSearch(points->data(), static_cast<LONG>(points->size()), vResult);
    });
}

std::span<const DispatchName>
CAMModel::DispatchNames(const ILayerGeoSearchDispatch* /*tag*/) const noexcept {
    return kGeoSearchDispatchNames;
}

HRESULT CAMModel::DispatchInvoke(const ILayerGeoSearchDispatch* /*tag*/, DISPID id, WORD /*flags*/,
                                 DISPPARAMS& params, VARIANT* result, UINT* /*argErr*/) {
    if (id != kDispatchPolygonSearch && id != kDispatchIntersectionSearch) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (params.cArgs < 1) {
        return DISP_E_BADPARAMCOUNT;
    }
    // Arguments come last first: the point array, then the result by reference.
    const VARIANT& first = params.rgvarg[params.cArgs - 1];
    const VARIANT& points =
        (first.vt & VT_BYREF) != 0 && first.pvarVal != nullptr ? *first.pvarVal : first;
    OwnedVariant local;
    VARIANT* out = result != nullptr ? result : &local.Get();
    if (params.cArgs >= 2 && params.rgvarg[0].vt == (VT_BYREF | VT_VARIANT)) {
        out = params.rgvarg[0].pvarVal;
    }
    const HRESULT hr =
        id == kDispatchPolygonSearch ? PolygonSearch(points, out) : IntersectionSearch(points, out);
    return hr;
}

} // namespace addressmonitor
