/*
 * Opens and closes address layers and binds their models to maps. The path methods end in
 * put_ExtraPath or in LocateOrUnlocate; put_ExtraPath splits its text and takes either the file
 * route (AccessLayer) or the server route (AddServerLayers, RemoveServerLayers), and the sign of
 * the mode decides between adding and removing. Two members steer these routes from outside the
 * argument lists: m_mapPath, the map that bindings are compared with, and m_iniLayers, filled only
 * while ReadAMIni runs. Failures reach clients as error events, the trace log and, in some cases,
 * COM error info.
 */
#include "addressmonitor/presenter/AMPresenter.h"

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "addressmonitor/model/AMGuard.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/presenter/LayerPath.h"
#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "common/log/LogClient.h"
#include "common/variant/VariantArray.h"
#include "kernel/layers/KernelError.h"
#include "kernel/layers/PresenterModels.h"
#include "mapeditor/connection/ConnectionText.h"
#include "mapeditor/connection/DatabaseConnection.h"
#include "platform/ado/ConnectionString.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NativePath.h"
#include "platform/profile/ProfileStrings.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <utility>

namespace addressmonitor {
namespace {

constexpr int32_t kTraceLevel = 300;
// put_ExtraPath itself looks only at the sign of a mode: 2 is above zero and adds layers, -1 is
// not and removes them. The exact value is handed on to m_models when a model is attached or
// detached.
constexpr LONG kModeBindToMap = 2;
constexpr LONG kModeRemoveFromMap = -1;
constexpr LONG kOpenDefaultOptions = -1;
// The source text of every event that RaiseAMError and RaiseADOError send, whichever method of the
// presenter met the failure.
constexpr std::u16string_view kExtraPathSource = u"AMPresenter::put_ExtraPath";
constexpr std::u16string_view kLogHead = u"put_ExtraPath: ";
constexpr std::u16string_view kInternalNamePrefix = u"AdrMon ";
constexpr std::u16string_view kAdoErrorText = u"ADO error: ";
constexpr std::u16string_view kFileMissingText = u"file missing: ";
constexpr std::u16string_view kInternalErrorText = u"internal error";
constexpr std::u16string_view kAddressFolder = u"Address";
constexpr std::u16string_view kAMIniFile = u"\\AM.INI";
constexpr DWORD kProfileTextLength = 4096;

using com::TakeText;

// A new text; a text that cannot be made is a failure.
OwnedBstr NewText(std::u16string_view text) {
    OwnedBstr owned(text);
    if (owned.Get() == nullptr) {
        throw _com_error(E_OUTOFMEMORY);
    }
    return owned;
}

// Model paths serve as keys: DestroyLayerModel and RemoveServerLayers look models up by this text.
std::u16string PathOf(ILayerModel* model) {
    return com::TextProperty(model, &ILayerModel::get_Path);
}

std::u16string MapPathOf(IMapModel* mapModel) {
    return com::TextProperty(mapModel, &IMapModel::get_Path);
}

// The image element of a layer that the map's configuration names: the text after the
// layer name's ";" up to the next one, followed by ";". A layer without an image folder has
// the empty element, a lone ";", so its model key tells it apart from the same layer opened
// by a path without the configuration.
std::u16string IniImageElement(const std::u16string& entry) {
    // With the entry "BANK;img;1" the first semicolon is at 4 and the next at 8, so substr(5, 3)
    // gives "img" and the result is "img;". "BANK;img" has no second semicolon and gives the same;
    // "BANK" gives ";".
    const size_t semicolon = entry.find(u';');
    if (semicolon == std::u16string::npos) {
        return u";";
    }
    const size_t end = entry.find(u';', semicolon + 1);
    return entry.substr(semicolon + 1,
                        end == std::u16string::npos ? std::u16string::npos : end - semicolon - 1) +
           u";";
}

// The geo index a model shows: its internal name without "AdrMon ".
std::u16string GeoIndexNameOf(ILayerModel* model) {
    // A null model, one without IAMModel2 and one whose call fails all give the empty name, which
    // AddServerLayers then compares like any other, so such a model just does not match a layer.
    ComPtr<IAMModel2> amModel;
    if (model == nullptr || FAILED(model->QueryInterface(IID_IAMModel2, amModel.PutVoid()))) {
        return {};
    }
    BSTR internalName = nullptr;
    OwnedBstr externalName;
    OwnedBstr path;
    const HRESULT hr = amModel->get_GeoIndexName(&internalName, externalName.Out(), path.Out());
    // The name is taken before the result is looked at, so a text that came along with a failure
    // goes through TakeText as well.
    std::u16string name = TakeText(internalName);
    if (FAILED(hr)) {
        return {};
    }
    // "AdrMon Bank" becomes "Bank". The prefix is cut where it first occurs, even if other text
    // stands before it, and a name without it is returned unchanged.
    if (const size_t at = name.find(kInternalNamePrefix); at != std::u16string::npos) {
        name.erase(at, kInternalNamePrefix.size());
    }
    return name;
}

using layers::MapModelsOf;

bool IsFile(const std::u16string& path) {
    // A folder of that name does not count, and a path whose attributes cannot be read counts as
    // absent.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::u16string ProfileText(const std::u16string& file, std::u16string_view section,
                           std::u16string_view key) {
    const std::u16string sectionText(section);
    const std::u16string keyText(key);
    // The extra character is room for the terminator, which the returned length leaves out. A
    // value longer than 4096 characters arrives cut to that length, and a missing file, section or
    // key arrives as the empty default.
    std::u16string buffer(kProfileTextLength + 1, u'\0');
    const DWORD length =
        GetPrivateProfileStringW(sectionText.c_str(), keyText.c_str(), u"", buffer.data(),
                                 kProfileTextLength + 1, file.c_str());
    buffer.resize(std::min<DWORD>(length, kProfileTextLength));
    return TrimmedBlanks(buffer);
}

// Blanks trimmed, "/" as "\", without one trailing "\", upper-cased.
std::u16string ComparablePath(std::u16string_view path) {
    // " c:/maps/ " becomes "C:\MAPS", so put_Path sees no change when only the letter case, the
    // slashes or the last separator differ. The result is for comparing; the path that is stored
    // and searched keeps its own spelling.
    std::u16string out = TrimmedBlanks(path);
    std::replace(out.begin(), out.end(), u'/', u'\\');
    if (!out.empty() && out.back() == u'\\') {
        out.pop_back();
    }
    return UpperCased(out);
}

// The default passwords of the module's settings (a multi-string value); none when unset.
std::vector<std::u16string> DefaultPasswords() {
    constexpr std::u16string_view kRoot = u"HKEY_LOCAL_MACHINE\\";
    // RegOpenKeyExW takes the root as a handle, so the root's name is cut from the front of the
    // settings key. The constant must therefore begin with exactly that text.
    const std::u16string subKey(std::u16string_view(kEmbeddedSettingsKey).substr(kRoot.size()));
    std::vector<std::u16string> passwords;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return passwords;
    }
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks only for type and size. A value of another type or without bytes leaves
    // the list empty, which the callers treat as an ordinary state.
    if (RegQueryValueExW(key, CAMPresenter::kDefaultPasswordsValue, nullptr, &type, nullptr,
                         &size) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ && size > 0) {
        // The division rounds down, so the extra character also covers an odd byte count. If the
        // value has grown since the size was read, the second query fails and the list stays
        // empty.
        std::u16string data(size / sizeof(char16_t) + 1, u'\0');
        DWORD capacity = static_cast<DWORD>(data.size() * sizeof(char16_t));
        if (RegQueryValueExW(key, CAMPresenter::kDefaultPasswordsValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(data.data()), &capacity) == ERROR_SUCCESS) {
            // The second query sets capacity to the bytes it really wrote, so the spare character
            // is dropped before the walk.
            data.resize(std::min<size_t>(data.size(), capacity / sizeof(char16_t)));
            size_t start = 0;
            // The texts a and bc are stored as "a", null, "bc", null, null. The walk takes one
            // character at 0, goes on at 2, takes two characters, goes on at 5 and stops at the
            // null there. An empty text thus ends the list, and a last text without a terminator
            // runs to the end of the data.
            while (start < data.size() && data[start] != u'\0') {
                const size_t end = data.find(u'\0', start);
                const size_t stop = end == std::u16string::npos ? data.size() : end;
                passwords.push_back(data.substr(start, stop - start));
                start = stop + 1;
            }
        }
    }
    RegCloseKey(key);
    return passwords;
}

void Trace(std::u16string_view text) {
    LogText(kAMLogChannel, kTraceLevel, com::ToUtf8(text).c_str());
}

void TraceStep(std::u16string_view text) {
    Trace(std::u16string(kLogHead) + std::u16string(text));
}

void TraceResult(HRESULT hr) {
    TraceStep(u"leaving with result " + DecimalText(static_cast<int32_t>(hr)));
}

// The error info of put_ExtraPath, on IAMView as the host's scripts expect it.
// The presenter's error info is the text its steps give ("file missing: " + path and the
// like), reported under IAMView and logged on "CVN.AM", without the "File: …, Line: …"
// wrapping of the module's other reports: the layer path steps name the bare texts.
void ReportError(std::u16string_view text) {
    kernel::ReportComError(ExtBSTR(std::u16string(text).c_str()), IID_IAMView, kAMLogChannel);
}

// The boundary of the path methods: any failure is the presenter's internal error, E_FAIL.
template <class Body> HRESULT PathGuarded(Body&& body) noexcept {
    // The body runs under AMGuarded, so the helpers below it may throw, as NewText does, without
    // an exception crossing the COM boundary. Failures that the body returns itself keep their own
    // code.
    return AMGuarded([] { ReportError(kInternalErrorText); }, std::forward<Body>(body));
}

ComPtr<IAMModel> AMModelOf(ILayerModel* model) {
    ComPtr<IAMModel> amModel;
    if (model != nullptr) {
        // A model without the interface leaves the pointer null, and the error events are then
        // sent with a null model.
        model->QueryInterface(IID_IAMModel, amModel.PutVoid());
    }
    return amModel;
}

} // namespace

// m_points keeps the address of m_errorPoint, so both must live equally long. The default
// passwords are read once here: a later change of the setting reaches only presenters made after
// it, while AddDBPassword extends this object's list.
CAMPresenter::CAMPresenter()
    : m_errorPoint(static_cast<IConnectionPointContainer*>(this), IID_IAMErrorEvents),
      m_points({&m_errorPoint}), m_dbPasswords(DefaultPasswords()) {
    CountObjectLifetime("CAMPresenter", true);
}

CAMPresenter::~CAMPresenter() {
    // The clients are disconnected before the object is counted as gone.
    m_errorPoint.Disconnect();
    CountObjectLifetime("CAMPresenter", false);
}

size_t CAMPresenter::MapBindingCountForTesting() {
    return layers::PresenterModels::BindingCount();
}

HRESULT CAMPresenter::get_LayerViewCLSID(CLSID* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = CLSID_AMView;
    return S_OK;
}

HRESULT CAMPresenter::get_LayerModelCLSID(CLSID* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = CLSID_AMModel;
    return S_OK;
}

HRESULT CAMPresenter::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_points.Enum(ppEnum);
}

HRESULT CAMPresenter::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_points.Find(riid, ppCP);
}

// One failing or throwing client does not stop the others; the answer is the last client's.
HRESULT CAMPresenter::OnADOError(BSTR AMSource, BSTR ADOSource, LONG ADOErrorCode,
                                 BSTR ADOErrorText, BSTR Statement, IAMModel* AMModel) {
    HRESULT hr = S_OK;
    (void)m_errorPoint.Fire<IAMErrorEvents>(
        [&](IAMErrorEvents& events) {
            return events.OnADOError(AMSource, ADOSource, ADOErrorCode, ADOErrorText, Statement,
                                     AMModel);
        },
        [&](HRESULT answer) { hr = answer == DISP_E_EXCEPTION ? E_FAIL : answer; });
    return hr;
}

HRESULT CAMPresenter::OnAMError(BSTR AMSource, BSTR Description, IAMModel* AMModel,
                                IAMView* AMView) {
    HRESULT hr = S_OK;
    (void)m_errorPoint.Fire<IAMErrorEvents>(
        [&](IAMErrorEvents& events) {
            return events.OnAMError(AMSource, Description, AMModel, AMView);
        },
        [&](HRESULT answer) { hr = answer == DISP_E_EXCEPTION ? E_FAIL : answer; });
    return hr;
}

// Descriptions are masked here, so callers pass them as they are. The event goes through the
// presenter's own OnAMError, with no view, and its answer is not used. A text that cannot be made
// throws, so callers must run inside a guard.
void CAMPresenter::RaiseAMError(const std::u16string& description, ILayerModel* model) {
    const OwnedBstr source = NewText(kExtraPathSource);
    const OwnedBstr text = NewText(MaskConnectionPasswords(description));
    OnAMError(source.Get(), text.Get(), AMModelOf(model).Get(), nullptr);
}

// The description and the statement are masked, but the provider's source name is passed on as
// given. In AddServerLayers the statement carries the connection's warning or the name of the
// table being read.
void CAMPresenter::RaiseADOError(const std::u16string& adoSource, HRESULT code,
                                 const std::u16string& description, const std::u16string& statement,
                                 ILayerModel* model) {
    const OwnedBstr source = NewText(kExtraPathSource);
    const OwnedBstr errorSource = NewText(adoSource);
    const OwnedBstr text = NewText(MaskConnectionPasswords(description));
    const OwnedBstr statementText = NewText(MaskConnectionPasswords(statement));
    OnADOError(source.Get(), errorSource.Get(), code, text.Get(), statementText.Get(),
               AMModelOf(model).Get());
}

// --- connection limit, passwords ---

HRESULT CAMPresenter::put_MaxConnections(LONG lMaxConnections) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The limit is kept by the connection pool and not by this object, so a change made here
        // is not limited to the layers of this presenter.
        ConnectionPool::SetMaxConnections(lMaxConnections);
        return S_OK;
    });
}

HRESULT CAMPresenter::get_MaxConnections(LONG* plMaxConnections) {
    if (plMaxConnections == nullptr) {
        return E_POINTER;
    }
    *plMaxConnections = ConnectionPool::GetMaxConnections();
    return S_OK;
}

HRESULT CAMPresenter::ActualConnectionCount(LONG* plConnectionCount) {
    if (plConnectionCount == nullptr) {
        return E_POINTER;
    }
    *plConnectionCount = ConnectionPool::OpenCount();
    return S_OK;
}

HRESULT CAMPresenter::AddDBPassword(BSTR bstrDBPassword) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The text goes behind the defaults, with no check for duplicates. It matters for models
        // connected afterwards, because ConnectLayerModel builds its array from the list at each
        // call.
        m_dbPasswords.push_back(com::BstrText(bstrDBPassword));
        return S_OK;
    });
}

// --- the connect step ---

HRESULT CAMPresenter::ConnectLayerModel(ILayerModel* model, IMapModel* /*mapModel*/, BSTR path) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const std::u16string parameters = com::BstrText(path);
        if (parameters.empty() || model == nullptr) {
            return E_INVALIDARG;
        }
        ComPtr<IAMModel> amModel;
        HRESULT hr = model->QueryInterface(IID_IAMModel, amModel.PutVoid());
        if (FAILED(hr)) {
            return hr;
        }
        if (!IsServerLayerPath(parameters)) {
            ComPtr<IAMModel4> withPasswords;
            hr = model->QueryInterface(IID_IAMModel4, withPasswords.PutVoid());
            if (FAILED(hr)) {
                return hr;
            }
            // The list as the model reads it: an array of variants holding the texts.
            OwnedVariant passwords;
            {
                // With no passwords an array without data is accepted; with at least one, missing
                // data counts as lack of memory. The inner block ends the life of this accessor
                // before the array is handed to the model.
                const auto list = VariantArray::CreateArray(
                    passwords.Get(), static_cast<int32_t>(m_dbPasswords.size()));
                if (!list || (!list->HasData() && !m_dbPasswords.empty())) {
                    return E_OUTOFMEMORY;
                }
                for (size_t i = 0; i < m_dbPasswords.size(); ++i) {
                    OwnedVariant password;
                    password.Get().vt = VT_BSTR;
                    // The length is passed explicitly, so the text is copied whole even if it
                    // holds a null character.
                    password.Get().bstrVal = SysAllocStringLen(
                        m_dbPasswords[i].data(), static_cast<UINT>(m_dbPasswords[i].size()));
                    list->SetAt(password.Get(), static_cast<int32_t>(i));
                }
            }
            // The passwords must be set before Open, which is the call that needs them.
            withPasswords->SetDBPasswords(&passwords.Get());
        }
        const OwnedBstr connection = NewText(ModelConnectionString(parameters));
        const OwnedBstr empty = NewText(u"");
        return amModel->Open(connection.Get(), empty.Get(), empty.Get(), kOpenDefaultOptions);
    });
}

HRESULT CAMPresenter::DisconnectLayerModel(ILayerModel* /*model*/, IMapModel* /*mapModel*/) {
    return S_OK;
}

// --- lists and bindings ---

ComPtr<ILayerModel> CAMPresenter::LastLayerModel() {
    return layers::LayerModelRegistry::Instance().Newest();
}

// S_OK means that the path is already there, which AccessLayer treats as an obstacle and
// AddServerLayers as sharing. The index is written only when a model is found, so a caller's start
// value survives a miss.
HRESULT CAMPresenter::ExistLayerModel(const std::u16string& path, int32_t& index, bool liveList) {
    const std::optional<size_t> found =
        m_models.Find(layers::PresenterModels::PathMatch(path), liveList);
    if (!found) {
        return E_FAIL;
    }
    index = static_cast<int32_t>(*found);
    return S_OK;
}

// The return value tells whether the model is bound to a map at all, and boundHere whether that
// includes the map at m_mapPath. m_mapPath must therefore be up to date before the call, which is
// why Locate and Unlocate set it first.
bool CAMPresenter::IsRegisteredInMap(ILayerModel* model, bool& boundHere) {
    return layers::PresenterModels::IsBound(model, m_mapPath, boundHere);
}

bool CAMPresenter::IsInMapGroup(ILayerModel* model) {
    bool boundHere = false;
    return IsRegisteredInMap(model, boundHere) && boundHere;
}

// --- Locate, Unlocate, AM.INI ---

HRESULT CAMPresenter::Locate(IMapModel* mapModel) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (mapModel == nullptr) {
            return E_INVALIDARG;
        }
        m_mapPath = MapPathOf(mapModel);
        // Only models bound to no map are inserted; a model that belongs to another map is left
        // alone. The loop walks a snapshot, so the registry may change during the calls without
        // disturbing it.
        for (const auto& model : layers::LayerModelRegistry::Instance().Snapshot()) {
            bool boundHere = false;
            if (!IsRegisteredInMap(model.Get(), boundHere)) {
                mapModel->InsertLayerModel(model.Get());
            }
        }
        // The configuration comes after the loop, so the models it opens are not in the snapshot
        // and are bound by put_ExtraPath alone.
        if (IsFile(m_mapPath + std::u16string(kAMIniFile))) {
            ReadAMIni(mapModel, kModeBindToMap);
        }
        return S_OK;
    });
}

HRESULT CAMPresenter::Unlocate(IMapModel* mapModel) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (mapModel == nullptr) {
            return E_INVALIDARG;
        }
        m_mapPath = MapPathOf(mapModel);
        // This is the reverse of the order in Locate: the configured layers are closed first, and
        // the loop then tests the bindings that this step leaves behind.
        if (IsFile(m_mapPath + std::u16string(kAMIniFile))) {
            ReadAMIni(mapModel, kModeRemoveFromMap);
        }
        for (const auto& model : layers::LayerModelRegistry::Instance().Snapshot()) {
            bool boundHere = false;
            if (!IsRegisteredInMap(model.Get(), boundHere)) {
                mapModel->RemoveLayerModel(model.Get());
            }
        }
        return S_OK;
    });
}

// Turns the configuration into one put_ExtraPath call on the server connection. The layer names do
// not travel in the path but in m_iniLayers, which the server routes read. A configuration that
// yields nothing, or a map model without a map presenter, ends in S_OK with nothing opened or
// closed.
HRESULT CAMPresenter::ReadAMIni(IMapModel* mapModel, LONG mode) {
    try {
        const std::u16string file = m_mapPath + std::u16string(kAMIniFile);
        const auto configuration =
            ReadAMIniConfiguration([&file](std::u16string_view section, std::u16string_view key) {
                return ProfileText(file, section, key);
            });
        if (!configuration) {
            return S_OK;
        }
        if (configuration->statedLayers > kMaxAMIniLayers) {
            LogText(kAMLogChannel, loglevel::Warning,
                    (com::ToUtf8(file) + ": Layers=" + std::to_string(configuration->statedLayers) +
                     " is above the limit of " + std::to_string(kMaxAMIniLayers) +
                     "; only Layer1 to Layer" + std::to_string(kMaxAMIniLayers) + " are read")
                        .c_str());
        }
        // From here until it is cleared, the list replaces the choice of layers in AddServerLayers
        // and RemoveServerLayers.
        m_iniLayers = configuration->layers;
        ComPtr<IMapModelManager> manager;
        ComPtr<IMapPresenter> mapPresenter;
        if (mapModel != nullptr &&
            SUCCEEDED(mapModel->QueryInterface(IID_IMapModelManager, manager.PutVoid())) &&
            SUCCEEDED(manager->get_MapPresenter(mapPresenter.ReleaseAndGetAddressOf())) &&
            mapPresenter) {
            const OwnedBstr path =
                NewText(std::u16string(kServerPrefix) + configuration->connection);
            ILayerModel* model = nullptr;
            put_ExtraPath(mapPresenter.Get(), path.Get(), mode, &model);
            // put_ExtraPath hands out a reference of its own, which is not needed here and has to
            // be given back.
            if (model != nullptr) {
                model->Release();
            }
        }
        // Both ways out empty the list. If it stayed filled, the next put_ExtraPath call for a
        // server would be limited to the layers of this map.
        m_iniLayers.clear();
        return S_OK;
    } catch (...) {
        m_iniLayers.clear();
        return E_FAIL;
    }
}

// --- put_Path: the geo indexes below a map folder ---

HRESULT CAMPresenter::LocateOrUnlocate(const std::u16string& path, bool locate) {
    const OwnedBstr text = NewText(path);
    return locate ? LocateLayerModel(nullptr, text.Get()) : UnlocateLayerModel(nullptr, text.Get());
}

// Opens the geo indexes below a new map folder or, for an empty path, closes those of the current
// one. A path equal to the current one gives S_FALSE and does nothing. The result is that of the
// last database file or model handled, so an earlier failure can be followed by a success.
HRESULT CAMPresenter::put_Path(BSTR newVal) {
    // A client of the error events may let go of the presenter while it reports.
    const ComPtr<IAMPresenter> held(this);
    return PathGuarded([&]() -> HRESULT {
        BSTR currentText = nullptr;
        CLayerPresenter::get_Path(&currentText);
        const std::u16string current = TakeText(currentText);
        const std::u16string wanted = com::BstrText(newVal);
        if (ComparablePath(wanted) == ComparablePath(current)) {
            return S_FALSE;
        }
        const bool locate = !wanted.empty();
        // A new path is stored before the search, and a refusal ends the call with nothing opened.
        // When closing, the stored path is cleared only after all the models have been handled.
        if (locate) {
            const HRESULT hr = CLayerPresenter::put_Path(newVal);
            if (FAILED(hr)) {
                return hr;
            }
        }
        HRESULT result = S_OK;
        std::u16string folder = TrimmedBlanks(locate ? wanted : current);
        std::replace(folder.begin(), folder.end(), u'/', u'\\');
        if (!folder.empty() && folder.back() == u'\\') {
            folder.pop_back();
        }
        const ExtBSTR pattern(
            (folder + u"\\" + std::u16string(kAddressFolder) + u"\\*.ADR").c_str());
        layers::FileFinder folders(pattern, layers::kFindDirectories);
        ExtBSTR found;
        while (folders.Next(found)) {
            const std::u16string adrFolder(found.Get(), static_cast<size_t>(found.Length()));
            const size_t slash = adrFolder.find_last_of(u"\\/");
            std::u16string name = adrFolder.substr(slash == std::u16string::npos ? 0 : slash + 1);
            // For "D:\Map\Address\Bank.ADR" the name is "Bank" and the base
            // "D:\Map\Address\Bank.ADR\Bank", so the first file tried is Bank.MDB inside that
            // folder. Without a dot rfind gives npos and min keeps the whole name.
            name.resize(std::min(name.size(), name.rfind(u'.')));
            std::u16string base = adrFolder;
            base += u'\\';
            base += name;
            // One folder gives at most one source: an MDB hides a GDB, and either of them hides an
            // INI. The INI names a server database, which has to take the route through
            // put_ExtraPath, and its outcome does not change the result.
            if (IsFile(base + u".MDB")) {
                result = LocateOrUnlocate(base + u".MDB", locate);
            } else if (IsFile(base + u".GDB")) {
                result = LocateOrUnlocate(base + u".GDB", locate);
            } else if (IsFile(base + u".INI")) {
                const std::u16string ini = base + u".INI";
                const OwnedBstr serverPath = NewText(ServerLayerPath(
                    ProfileText(ini, u"DB", u"Database"), ProfileText(ini, u"DB", u"Name")));
                ILayerModel* model = nullptr;
                put_ExtraPath(nullptr, serverPath.Get(), locate ? 1 : 0, &model);
                if (model != nullptr) {
                    model->Release();
                }
            }
        }
        if (!locate) {
            // Models that the folder search did not cover, such as those added by put_ExtraPath,
            // are closed by their own paths. The front entry is erased whatever the call answers,
            // so a model that cannot be closed does not hold up the loop.
            while (!m_models.Own().empty()) {
                result = LocateOrUnlocate(PathOf(m_models.Own().front().Get()), false);
                m_models.Own().erase(m_models.Own().begin());
            }
            const OwnedBstr empty = NewText(u"");
            CLayerPresenter::put_Path(empty.Get());
        }
        return result;
    });
}

HRESULT CAMPresenter::put_ExtraPath2(IMapPresenter* MapPresenter, BSTR bstrConnection,
                                     BSTR bstrAdrLayer, LONG lMode, ILayerModel** pLayerModel) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Connection and layer choice become one path text, so both entry points share the parsing
        // in put_ExtraPath, including its check for a null pLayerModel.
        const OwnedBstr path =
            NewText(LayerSelection(com::BstrText(bstrConnection), com::BstrText(bstrAdrLayer)));
        return put_ExtraPath(MapPresenter, path.Get(), lMode, pLayerModel);
    });
}

// --- adding to and removing from the map models ---

HRESULT CAMPresenter::AddLayerModelToMapModel(IMapPresenter* mapPresenter,
                                              ComPtr<ILayerModel>& model, LONG mode) {
    // No path is passed: the newest model is the one attached. The call must therefore follow a
    // successful LocateOrUnlocate directly, before another model is made. The model comes back
    // through the reference argument.
    return m_models.AttachNewest(mapPresenter, m_mapPath, mode, model);
}

// Detaches the model with this path from the maps, and closes it through the callback when
// m_models asks for that. Once the model has been unlocated the answer is S_OK, whatever the maps
// said. On success the model argument is replaced by the detached model.
HRESULT CAMPresenter::DestroyLayerModel(IMapPresenter* mapPresenter, ComPtr<ILayerModel>& model,
                                        const std::u16string& path, LONG mode) {
    const auto detached = m_models.Detach(
        mapPresenter, layers::PresenterModels::PathMatch(path), m_mapPath, mode,
        [&](const std::u16string& modelPath) { return LocateOrUnlocate(modelPath, false); });
    if (!detached) {
        // The event is sent before the reset, so that it can still name the model the caller came
        // with. After this failure the caller holds no model.
        RaiseAMError(u"Layer not found - Path: " + path, model.Get());
        model.Reset();
        return E_FAIL;
    }
    HRESULT result = detached->maps;
    if (detached->unlocated) {
        result = S_OK;
        // Only the success of the search matters here; the index is just an argument the call
        // requires.
        int32_t again = 0;
        if (SUCCEEDED(ExistLayerModel(PathOf(detached->model.Get()), again, true)) &&
            IsServerLayerPath(path)) {
            // Another presenter or map still uses the model: its shared connection has one
            // user fewer (the one put_ExtraPath added when it handed the model out again).
            ConnectionPool* pool = ConnectionPool::Instance();
            DatabaseConnection* connection = pool->Acquire(path);
            connection->AddUse(-1);
            pool->Release(connection);
        }
    }
    model = detached->model;
    return result;
}

// --- put_ExtraPath ---

HRESULT CAMPresenter::put_ExtraPath(IMapPresenter* MapPresenter, BSTR bstrExtraPath, LONG lMode,
                                    ILayerModel** pLayerModel) {
    if (pLayerModel == nullptr) {
        return E_INVALIDARG;
    }
    *pLayerModel = nullptr;
    // A client of the error events may let go of the presenter while it reports.
    const ComPtr<IAMPresenter> held(this);
    return PathGuarded([&]() -> HRESULT {
        const std::u16string original = TrimmedBlanks(com::BstrText(bstrExtraPath));
        TraceStep(u"Path of Address layer: " + MaskConnectionPasswords(original));
        const ExtraPathParts parts = SplitExtraPath(original);
        // A map path in the text replaces m_mapPath for good: later calls without one are still
        // compared with this map.
        if (parts.mapPath) {
            m_mapPath = *parts.mapPath;
        }
        ComPtr<ILayerModel> model;
        HRESULT hr = S_OK;
        if (!parts.server) {
            hr = AccessLayer(MapPresenter, parts.path, lMode, model);
        } else {
            TraceStep(u"other DB server, no access layer");
            if (parts.hasLayers) {
                TraceStep(u"distinct layers chosen");
                TraceStep(u"chosen layers = " + parts.layers);
            }
            if (parts.hasLayerName) {
                TraceStep(u"disinct layer chosen");
                TraceStep(u"chosen layer = " + parts.chosen);
            }
            // All layers are meant only if nothing narrows the choice: no layer list, no layer
            // name and no configuration being read.
            const bool allLayers = !parts.hasLayers && !parts.hasLayerName && m_iniLayers.empty();
            if (!parts.image.empty()) {
                TraceStep(u"image path found");
                TraceStep(u"image path = " + parts.image);
            }
            TraceStep(u"path without add ons = " + MaskConnectionPasswords(parts.path));
            // A mode of zero removes, as put_Path uses it. Removal needs no flag for all layers,
            // because an empty choice already means every layer of the connection.
            hr = lMode > 0 ? AddServerLayers(MapPresenter, parts.path, parts.chosen, allLayers,
                                             parts.image, lMode, model)
                           : RemoveServerLayers(MapPresenter, parts.path, parts.chosen, parts.image,
                                                lMode, model);
        }
        *pLayerModel = model.Detach();
        return hr;
    });
}

// The route for a database file: one file is one layer, so the path itself is the model's key.
// Failures are reported as events from here in addition to those of DestroyLayerModel, so a client
// hears of a layer that was not found twice.
HRESULT CAMPresenter::AccessLayer(IMapPresenter* mapPresenter, const std::u16string& path,
                                  LONG mode, ComPtr<ILayerModel>& model) {
    TraceStep(u"access layer");
    if (mode <= 0) {
        TraceStep(u"removing the layer");
        TraceStep(u"Calling DestroyLayerModel");
        if (SUCCEEDED(DestroyLayerModel(mapPresenter, model, path, mode))) {
            TraceResult(S_OK);
            return S_OK;
        }
        RaiseAMError(u"DestroyLayerModel failed - Path: " + path, model.Get());
        TraceStep(u"DestroyLayerModel failed with path " + path);
        TraceResult(E_FAIL);
        return E_FAIL;
    }
    TraceStep(u"adding the layer");
    // A missing file is the one case here that also sets error info, and it answers E_INVALIDARG
    // where the other failures give E_FAIL.
    if (!IsFile(path)) {
        RaiseAMError(u"File missing:" + path, model.Get());
        TraceStep(u"the database does not exist " + path);
        ReportError(std::u16string(kFileMissingText) + path);
        TraceResult(E_INVALIDARG);
        return E_INVALIDARG;
    }
    TraceStep(u"Calling ExistLayerModel and LocateLayerModel.");
    int32_t index = -1;
    // A path that is already open is refused, and the short circuit keeps it from being located a
    // second time. The index in the trace tells the cases apart: it is still -1 if locating
    // failed, and zero or more if the layer was open already.
    if (SUCCEEDED(ExistLayerModel(path, index, false)) || FAILED(LocateOrUnlocate(path, true))) {
        TraceStep(u"Error in ExistLayerModel or LocateLayerModel " + path + u" " +
                  DecimalText(index));
        TraceResult(E_FAIL);
        return E_FAIL;
    }
    TraceStep(u"Calling AddLayerModelToMapModel.");
    if (SUCCEEDED(AddLayerModelToMapModel(mapPresenter, model, mode))) {
        TraceResult(S_OK);
        return S_OK;
    }
    RaiseAMError(u"AddLayerModelToMapModel failed - Path: " + path, model.Get());
    TraceStep(u"AddLayerModelToMapModel failed with path " + path);
    TraceResult(E_FAIL);
    return E_FAIL;
}

// Opens the connection, reads its table list and opens a model for each table that stands for a
// wanted geo index. A layer that cannot be located is skipped without changing the result; one
// that cannot be attached makes the result E_FAIL, but the loop goes on. With three layers of
// which the second cannot be attached, the first and third stay open, the answer is E_FAIL and the
// model returned is the third.
HRESULT CAMPresenter::AddServerLayers(IMapPresenter* mapPresenter,
                                      const std::u16string& connectionPath,
                                      const std::u16string& chosen, bool allLayers,
                                      const std::u16string& image, LONG mode,
                                      ComPtr<ILayerModel>& model) {
    TraceStep(u"adding the layer");
    std::u16string path = connectionPath;
    HRESULT result = S_OK;
    bool added = false;
    ConnectionPool* pool = ConnectionPool::Instance();
    DatabaseConnection* connection = pool->Acquire(path);
    std::u16string warning;
    const bool opened = connection->Connect(path, u"", u"", warning, false);
    // A warning alone is reported but does not stop the work; only a connection that did not open
    // does.
    if (!opened || !warning.empty()) {
        const ProviderError error = connection->GetLastError();
        RaiseADOError(u"", error.hr, error.description, warning, model.Get());
        TraceStep(MaskConnectionPasswords(
            (opened ? u"ADO error when opening the connection. " : u"ADO error occurred. ") +
            warning + u" " + error.description));
        if (!opened) {
            // The pool's pointer is a plain one, so this early exit has to release it itself.
            pool->Release(connection);
            TraceResult(E_FAIL);
            return E_FAIL;
        }
        // After a warning the layer keys are built from the string the connection really uses and
        // no longer from the one that was asked for.
        path = std::u16string(kServerPrefix) + connection->GetConnectionString();
    }
    const std::vector<std::u16string> names = SplitLayerNames(chosen);
    // Declared outside the try block so that the handler can name the table that was being read.
    std::u16string table;
    {
        // The lock covers the whole scan, including the opening of models and the events sent from
        // the handlers. Its block ends before the connection is released to the pool.
        std::lock_guard lock(connection->UseLock());
        try {
            ComPtr<_Connection> provider = connection->GetConnection(true);
            if (!provider) {
                throw _com_error(E_POINTER);
            }
            ComPtr<_Recordset> tables = provider->OpenSchema(adSchemaTables);
            TraceStep(u"Searching for the layer tables.");
            for (; !tables->GetEOF(); tables->MoveNext()) {
                const ado::OwnedVariant value = tables->GetCollect(u"TABLE_NAME");
                const VARIANT& cell = value.Get();
                table = cell.vt == VT_BSTR ? UpperCased(TrimmedBlanks(com::BstrText(cell.bstrVal)))
                                           : std::u16string();
                const auto layer = GeoIndexOfTable(table);
                if (!layer) {
                    continue;
                }
                // The names in the path count only if no configuration is being read; with one,
                // the test against m_iniLayers further down decides.
                if (!allLayers && m_iniLayers.empty() &&
                    std::find(names.begin(), names.end(), *layer) == names.end()) {
                    continue;
                }
                // The flag really means that this table is to be skipped. A layer this presenter
                // already has is skipped, except when it is bound only to other maps and was asked
                // for by name or configuration: then it is opened for this map too.
                bool open = false;
                for (const auto& own : m_models.Own()) {
                    if (UpperCased(GeoIndexNameOf(own.Get())) != *layer) {
                        continue;
                    }
                    // The caller gets the model that is already open even if nothing new is opened
                    // for this table.
                    model = own;
                    open = true;
                    bool boundHere = false;
                    if (IsRegisteredInMap(own.Get(), boundHere) && !boundHere && !allLayers) {
                        open = false;
                    }
                    break;
                }
                std::u16string layerImage = image;
                // The flag is turned round here: the layer counts as one to skip until an entry
                // names it. For the layer BANK the entry "Bank;img;1" matches without regard to
                // case, clears the flag and makes the image element "img;".
                if (!open && !m_iniLayers.empty()) {
                    open = true; // a layer the map's configuration does not name stays alone
                    for (const auto& entry : m_iniLayers) {
                        const size_t semicolon = entry.find(u';');
                        if (UpperCased(entry.substr(0, semicolon)) != *layer) {
                            continue;
                        }
                        layerImage = IniImageElement(entry);
                        open = false;
                        break;
                    }
                }
                TraceStep(u"Calling ExistLayerModel.");
                // The model's key is connection, image element, name key and layer name, in this
                // order. RemoveServerLayers composes the same text to find the model again, so the
                // two must change together.
                const std::u16string key =
                    path + layerImage + std::u16string(kLayerNameKey) + *layer;
                int32_t index = 0;
                // This is asked before the model is located, because afterwards the key could be
                // found through the model just opened.
                const bool shared = SUCCEEDED(ExistLayerModel(key, index, true));
                TraceStep(u"Calling LocateLayerModel.");
                if (open || FAILED(LocateOrUnlocate(key, true))) {
                    continue;
                }
                if (shared) {
                    // The matching step down is in DestroyLayerModel. Without this step the shared
                    // connection would be counted with too few users.
                    connection->AddUse(1);
                }
                TraceStep(u"Calling AddLayerModelToMapModel.");
                if (SUCCEEDED(AddLayerModelToMapModel(mapPresenter, model, mode))) {
                    added = true;
                } else {
                    RaiseAMError(u"AddLayerModelToMapModel failed! Path: " + path, model.Get());
                    TraceStep(u"AddLayerModelToMapModel failed with path " +
                              MaskConnectionPasswords(path));
                    result = E_FAIL;
                }
            }
            tables->Close();
        } catch (const _com_error& error) {
            std::u16string description;
            std::u16string source;
            // Reading the texts of the error can itself throw. The report then goes out with an
            // empty description, and the original error code is kept.
            try {
                description = error.Description();
                source = error.Source();
            } catch (...) {
                description.clear();
            }
            ReportError(std::u16string(kAdoErrorText) + MaskConnectionPasswords(description));
            RaiseADOError(source, error.Error(), description, table, model.Get());
            TraceStep(u"ADO error. " + table + u" " + MaskConnectionPasswords(description));
            result = E_FAIL;
            // The model may be one that was open before this call. It is returned after a failure
            // only if at least one layer was really added.
            if (!added) {
                model.Reset();
            }
        } catch (...) {
            RaiseAMError(u"Unknown error in AMPresenter", model.Get());
            TraceStep(u"Unknown error occurred.");
            result = E_FAIL;
            if (!added) {
                model.Reset();
            }
        }
    }
    pool->Release(connection);
    TraceResult(result);
    return result;
}

// Closes server layers in one of three ways: those of the configuration being read, those named in
// the path, or, with no names, every own layer on the connection. The configuration goes first and
// answers S_OK even if some layers could not be closed; their failures show only as events and in
// the trace.
HRESULT CAMPresenter::RemoveServerLayers(IMapPresenter* mapPresenter, const std::u16string& path,
                                         const std::u16string& chosen, const std::u16string& image,
                                         LONG mode, ComPtr<ILayerModel>& model) {
    TraceStep(u"removing the layer");
    const auto destroy = [&](const std::u16string& name, const std::u16string& layerImage) {
        return DestroyLayerModel(mapPresenter, model,
                                 path + layerImage + std::u16string(kLayerNameKey) + name, mode);
    };
    const auto failed = [&](const std::u16string& name) {
        RaiseAMError(u"DestroyLayerModel failed - Path: " + path + std::u16string(kLayerNameKey) +
                         name,
                     model.Get());
    };
    if (!m_iniLayers.empty()) {
        for (const auto& entry : m_iniLayers) {
            const size_t semicolon = entry.find(u';');
            const std::u16string name = entry.substr(0, semicolon);
            const std::u16string layerImage = IniImageElement(entry);
            TraceStep(u"Calling DestroyLayerModel.");
            // The name is upper-cased because the keys were built from upper-cased table names,
            // while the configuration may spell it in another way.
            if (FAILED(destroy(UpperCased(name), layerImage))) {
                failed(name);
                TraceStep(u"Error in DestroyLayerModel with path " + MaskConnectionPasswords(path));
            }
        }
        TraceResult(S_OK);
        return S_OK;
    }
    // Each layer to close with the key of its model. A named layer's key is composed from
    // the path; a layer found by its connection is closed by its model's own key, which may
    // hold an image folder that this path does not name (composing the key again would miss
    // the model and leave the layer open).
    struct Closing {
        std::u16string name;
        std::u16string key;
    };
    // The keys are collected before anything is closed, since closing can change the list of own
    // models that the loop below walks.
    std::vector<Closing> closing;
    if (chosen.empty()) {
        const std::u16string wanted = UpperCased(path);
        for (const auto& own : m_models.Own()) {
            const std::u16string modelPath = PathOf(own.Get());
            // The path only has to occur somewhere in the model's path, in any letter case, so an
            // image folder and a layer name behind it do not prevent a match.
            if (UpperCased(modelPath).find(wanted) == std::u16string::npos) {
                continue;
            }
            // A model path without the name key belongs to no server layer and is passed over.
            const size_t at = modelPath.find(kLayerNameKey);
            if (at != std::u16string::npos) {
                closing.push_back({modelPath.substr(at + kLayerNameKey.size()), modelPath});
            }
        }
    } else {
        for (auto& name : SplitLayerNames(chosen)) {
            std::u16string key = path;
            key += image;
            key += kLayerNameKey;
            key += name;
            // The name is moved only after it has been appended to the key; the other way round
            // the key would lack it.
            closing.push_back({std::move(name), std::move(key)});
        }
    }
    // Nothing to close counts as success, and the caller gets no model.
    if (closing.empty()) {
        TraceResult(S_OK);
        return S_OK;
    }
    // The last layer is copied before it is taken off the list, because its outcome alone decides
    // the answer. With A, B and C to close, a failure of A is reported as an event, yet the call
    // gives S_OK if C closes.
    const Closing last = closing.back();
    closing.pop_back();
    for (const auto& layer : closing) {
        TraceStep(u"Calling DestroyLayerModel for distinctly chosen layer.");
        if (FAILED(DestroyLayerModel(mapPresenter, model, layer.key, mode))) {
            failed(layer.name);
            TraceStep(u"Error in DestroyLayerModel for distinctly chosen layer" + layer.name);
        }
    }
    TraceStep(u"Calling DestroyLayerModel for last layer.");
    if (SUCCEEDED(DestroyLayerModel(mapPresenter, model, last.key, mode))) {
        TraceResult(S_OK);
        return S_OK;
    }
    failed(last.name);
    TraceStep(u"Error in DestroyLayerModel for last layer " + last.name);
    TraceResult(E_FAIL);
    return E_FAIL;
}

} // namespace addressmonitor
