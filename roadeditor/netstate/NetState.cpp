/*
 * Implements the COM object that joins a map, a road-editor database, the layer builder and the
 * routing module's layer management. The map model is set first; then put_Connection or
 * put_TablePath runs InitKXRoadEditor, which sets up the data access manager, map data, routing
 * link, core and builder in that order, and ExitKXRoadEditor takes them down. Attribute sets, map
 * update checks and relocations work under m_StateLock, while the layer folder and layer access
 * are read under the layer management's own mutex. Guard helpers turn exceptions into result codes
 * before they reach COM callers.
 */
#include "roadeditor/netstate/NetState.h"

#include "roadeditor/netstate/NetStateSupport.h"

#include "common/component/ObjectLifetime.h"
#include "common/log/LogClient.h"
#include "common/time/OleDate.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "interfaces/map/Cvn5MapPresenter.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/routing/RouteListerInterfaces.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/layers/KernelError.h"
#include "kernel/network/RtgMapData.h"
#include "platform/ado/ConnectionString.h"
#include "platform/base/Utf.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/sync/SyncObjects.h"
#include "roadeditor/core/MapDataSnippets.h"
#include "roadeditor/core/RoadEditorImpl.h"
#include "roadeditor/database/REDBAccess.h"
#include "roadeditor/layers/RELayerBuilder.h"
#include "roadeditor/objects/ObjectSupport.h"
#include "roadeditor/objects/ResultArray.h"
#include "roadeditor/objects/RoadEditorObjects.h"
#include "routing/engine/layers/LayerManagement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using netstate::Debug;
using netstate::Log;
using netstate::StepError;
using netstate::Utf8;

// Layer sizes cross the interface in units of a million bytes, not 1048576, and are kept in bytes
// by the layer management.
constexpr int32_t kBytesPerUnit = 1000000;

// The hash is cut to an int, so it may be negative and two threads may share a value; it serves as
// a label in log lines.
std::string ThreadId() {
    return std::to_string(
        static_cast<int>(std::hash<std::thread::id>()(std::this_thread::get_id())));
}

// A date as the system's conversion to text writes it.
std::string DateText(DATE date) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DATE;
    value.date = date;
    VARIANT text;
    VariantInit(&text);
    std::string result;
    if (SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)) && text.bstrVal != nullptr) {
        result = Utf8(com::BstrText(text.bstrVal));
    }
    // Only the converted text can own memory; the source variant holds a plain date. A failed
    // conversion leaves the result empty.
    VariantClear(&text);
    return result;
}

// Joins the values with slashes for the trace lines: 5, 10 and 20 give "5/10/20", and an empty
// list gives an empty text.
std::string Numbers(std::initializer_list<int> values) {
    std::string text;
    for (const int value : values) {
        text += (text.empty() ? "" : "/") + std::to_string(value);
    }
    return text;
}

// Connection strings reach traces and error info only with their password values masked.
std::string Masked(std::u16string_view connection) {
    return Utf8(MaskConnectionPasswords(connection));
}

inline constexpr CLSID kRouteListerClass = MakeGuid("272D8BE8-D8D4-497C-8B7A-F18E02659566");

// Used by the attach setters and the map update methods, whose steps throw StepError. The
// remaining guarded methods go through reobjects::Guarded.
template <typename Body> HRESULT AttachGuarded(Body&& body) noexcept {
    return netstate::StepGuarded(std::forward<Body>(body));
}
template <typename Line, typename Body> HRESULT AttachGuarded(Line&& line, Body&& body) noexcept {
    return netstate::StepGuarded(std::forward<Line>(line), std::forward<Body>(body));
}

} // namespace

void netstate::Log(const std::string& text, int32_t level) {
    LogText(reobjects::kLogChannel, level, text.c_str());
}

void netstate::Log(const char* text, int32_t level) {
    LogText(reobjects::kLogChannel, level, text);
}

void netstate::Debug(const std::string& text) noexcept {
    reobjects::DebugLine(text);
}

const ClassEntry& NetStateClassEntry() noexcept {
    // Built on the first call and kept in a static, so the returned reference stays valid after
    // the call.
    static const ClassEntry entry{&CLSID_NetState, &CreateComInstance<CoNetState>,
                                  ClassRegistration{nullptr,
                                                    u"Cartavion5.RoadEditor.NetState",
                                                    nullptr,
                                                    nullptr,
                                                    u"Apartment",
                                                    nullptr,
                                                    {}}};
    return entry;
}

namespace {

// Holds no state: each call asks the given object for the interfaces it needs and lets them go on
// return. A missing interface gives E_NOINTERFACE, the one code CoNetState tests for, or a null
// pointer from GetLayerManagement.
class RoutingModule final : public RouteListerLink {
public:
    HRESULT PutRoadEditorInterface(IUnknown* routeLister, IUnknown* streetModel) override {
        ComPtr<IRouteLister> lister;
        if (routeLister == nullptr ||
            FAILED(routeLister->QueryInterface(IID_IRouteLister, lister.PutVoid())) || !lister) {
            return E_NOINTERFACE;
        }
        // The lister's own answer is not passed on, so S_OK means that the lister was found and
        // called. ExitKXRoadEditor passes a null street model here to detach.
        lister->put_RoadEditorInterface(streetModel, 0);
        return S_OK;
    }
    rtg::CLayerManagement* GetLayerManagement(IUnknown* routeLister) override {
        ComPtr<_IKXObjects> objects;
        // Starting from 0 makes a getter that succeeds without writing an address come out as a
        // null pointer, which the attach rejects.
        intptr_t address = 0;
        if (routeLister == nullptr ||
            FAILED(routeLister->QueryInterface(IID__IKXObjects, objects.PutVoid())) || !objects ||
            FAILED(objects->get_LayerManagement(&address))) {
            return nullptr;
        }
        return reinterpret_cast<rtg::CLayerManagement*>(address);
    }
    HRESULT RegisterForRefresh(IUnknown* routeLister, IUnknown* mapView) override {
        ComPtr<IRouteLister> lister;
        ComPtr<_IKXObjects> objects;
        // The lister interface is asked for only as a check of the object; the registration itself
        // goes through the second interface.
        if (routeLister == nullptr ||
            FAILED(routeLister->QueryInterface(IID_IRouteLister, lister.PutVoid())) || !lister ||
            FAILED(routeLister->QueryInterface(IID__IKXObjects, objects.PutVoid())) || !objects) {
            return E_NOINTERFACE;
        }
        return objects->RegisterForRefresh(mapView);
    }
};

} // namespace

RouteListerLink& RoutingModuleLink() noexcept {
    // One instance serves all callers and lives in static storage, so nobody may delete the
    // returned link.
    static RoutingModule link;
    return link;
}

CoNetState::CoNetState() {
    CountObjectLifetime("CoNetState", true);
    Log("CoNetState::FinalConstruct");
    Debug("CoNetState::FinalConstruct");
}

CoNetState::~CoNetState() {
    Log("CoNetState::FinalRelease");
    Debug("CoNetState::FinalRelease");
    // An exception that left the destructor would end the process, so a failing detach is
    // swallowed here.
    try {
        ExitKXRoadEditor();
    } catch (...) { // NOLINT(bugprone-empty-catch): a destructor cannot report
    }
    // The detach above may have thrown before it dropped the manager. When it did drop it, the
    // ownership flag is already clear and this call does nothing.
    DropOwnDataAccessManager();
    CountObjectLifetime("CoNetState", false);
}

// Map data that reads through the own manager must be gone before this runs, as the manager is
// deleted at once. A borrowed manager is left alone and its pointer is kept.
void CoNetState::DropOwnDataAccessManager() {
    if (m_OwnsDataAccessManager) {
        // The one pointer holds a borrowed or an owned manager; the flag says which.
        delete m_pDataAccessManager; // NOLINT(cppcoreguidelines-owning-memory)
        m_pDataAccessManager = nullptr;
        m_OwnsDataAccessManager = false;
    }
}

// The attribute managers hold raw pointers to objects that the net state owns through unique
// pointers. This must therefore run after each attach and after each detach; after a detach the
// unique pointers are empty and the managers get null instead of addresses of deleted objects.
void CoNetState::HandPointersToManagers() {
    if (m_pAttributeSetManager) {
        m_pAttributeSetManager->SetCore(m_pRoadEditor.get(), m_pLayerBuilder.get());
    }
    if (m_pSegmentAttributeManager) {
        m_pSegmentAttributeManager->SetCore(m_pRoadEditor.get(), m_pMapData.get());
    }
    if (m_pFerryAttributeManager) {
        m_pFerryAttributeManager->SetCore(m_pRoadEditor.get());
    }
}

// Returns an empty pointer when there is no map model, when the enumeration fails and when it has
// no element, so callers test a single condition. One element is requested, and Next answers S_OK
// only when it delivers that many.
ComPtr<IUnknown> CoNetState::FirstLayerModel(REFCLSID clsid) const {
    ComPtr<IEnumUnknown> models;
    if (!m_pMapModel ||
        FAILED(m_pMapModel->EnumLayerModels(clsid, nullptr, models.ReleaseAndGetAddressOf())) ||
        !models) {
        return {};
    }
    ComPtr<IUnknown> first;
    ULONG fetched = 0;
    if (models->Next(1, first.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched != 1) {
        return {};
    }
    return first;
}

// Attaches to the database named by the connection string. The callers hold m_StateLock, and
// put_MapModel must have been called before. The steps build on each other: map data needs a
// manager, the core needs map data, and the builder needs the layer folder of the layer
// management. A failing step leaves by exception, which the callers' guard turns into a result
// code.
void CoNetState::InitKXRoadEditor(const std::u16string& connection) {
    Debug("CoNetState::InitKXRoadEditor BEGIN " + Masked(connection));
    Log("--> CoNetState::InitKXRoadEditor:  " + Masked(connection));
    if (m_pRoadEditor) {
        // A re-attach keeps the own data access manager for the next map data.
        ExitKXRoadEditor(false);
    }
    if (!m_pMapModel) {
        throw StepError("No map model");
    }
    if (m_HasPendingDataAccessManager) {
        if (m_OwnsDataAccessManager) {
            // Map data left by a failed attach reads through the own manager, which goes now:
            // it is opened again below with the manager that takes over.
            m_pMapData.reset();
            m_MapCountriesValid = false;
        }
        DropOwnDataAccessManager();
        // DropOwnDataAccessManager has cleared the ownership flag, so the pointer taken over here
        // counts as borrowed and this object will not delete it.
        m_pDataAccessManager = m_pPendingDataAccessManager;
        m_HasPendingDataAccessManager = false;
        m_pPendingDataAccessManager = nullptr;
    }

    // The data access manager: the kernel's when it is of this module's platform version.
    Debug("CoNetState::InitKXRoadEditor Get DAM ");
    ComPtr<IMapPresenter> presenter;
    // The map model may be the presenter itself or may reach it through its manager. If neither
    // works, the version check below is skipped and the attach goes on with the data access
    // manager already held, if there is one.
    if (FAILED(m_pMapModel->QueryInterface(IID_IMapPresenter, presenter.PutVoid()))) {
        ComPtr<IMapModelManager> modelManager;
        if (SUCCEEDED(m_pMapModel->QueryInterface(IID_IMapModelManager, modelManager.PutVoid()))) {
            modelManager->get_MapPresenter(presenter.ReleaseAndGetAddressOf());
        }
    }
    ComPtr<_ICvn5MapPresenter> kernel;
    if (presenter &&
        SUCCEEDED(presenter->QueryInterface(IID__ICvn5MapPresenter, kernel.PutVoid()))) {
        OwnedBstr version;
        kernel->get_KXVersion(version.Out());
        const std::u16string kernelVersion = com::BstrText(version.Get());
        // The manager is a raw C++ object passed as an integer, so both modules must agree on its
        // class layout. That is why the versions must be equal as text, with no tolerance for a
        // close one.
        if (kernelVersion == kPlatformVersion) {
            Debug("CoNetState::InitKXRoadEditor using kernel DAM: " + Utf8(kernelVersion));
            Log("CoNetState::InitKXRoadEditor using kernel DAM:  " + Utf8(kernelVersion));
            // A manager already held, such as one set through put_DataAccessManager, takes
            // precedence over the kernel's.
            if (m_pDataAccessManager == nullptr) {
                intptr_t manager = 0;
                kernel->get_DataAccessManager(&manager);
                m_pDataAccessManager = reinterpret_cast<CDataAccessManager_Impl*>(manager);
                m_OwnsDataAccessManager = false;
            }
        } else {
            Debug("CoNetState::InitKXRoadEditor creating own DAM: " + Utf8(kPlatformVersion) + "/" +
                  Utf8(kernelVersion));
            Log("CoNetState::InitKXRoadEditor creating own DAM: " + Utf8(kPlatformVersion));
            // An own manager kept across a re-attach is used again. A borrowed pointer is replaced
            // by a new own manager, as the kernel's version differs.
            if (!m_OwnsDataAccessManager) {
                // Owned while the flag is set; freed by DropOwnDataAccessManager.
                // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
                m_pDataAccessManager = new CDataAccessManager_Impl();
                m_OwnsDataAccessManager = true;
            }
        }
    }

    OwnedBstr pathText;
    m_pMapModel->get_Path(pathText.Out());
    const std::string mapPath = Utf8(com::BstrText(pathText.Get()));
    Debug("CoNetState::InitKXRoadEditor MapPath " + mapPath);
    Log("CoNetState::InitKXRoadEditor MapPath: " + mapPath);
    m_MapFolder = mapPath;

    Debug("CoNetState::InitKXRoadEditor Init MapData ");
    if (!m_pMapData) {
        if (m_pDataAccessManager == nullptr) {
            throw StepError("Failed to init map");
        }
        m_pMapData = std::make_unique<RtgMapData>(RtgMapData::modeWithMapData);
        m_MapCountriesValid = false;
        if (m_pMapData->Open(m_pDataAccessManager, WideString::FromUtf8(mapPath.c_str())) < 0) {
            throw StepError("Failed to init map");
        }
    }

    // Routing: the street model registers with the map's route lister, whose layer
    // management the net state borrows.
    Debug("CoNetState::InitKXRoadEditor Assign to Rtg ");
    const ComPtr<IUnknown> streetModel = FirstLayerModel(CLSID_StreetModel);
    const ComPtr<IUnknown> routeLister = FirstLayerModel(kRouteListerClass);
    if (routeLister) {
        // Only E_NOINTERFACE stops the attach here, since the link gives that code when the object
        // found is not a usable route lister.
        if (m_pRouteListerLink == nullptr ||
            m_pRouteListerLink->PutRoadEditorInterface(routeLister.Get(), streetModel.Get()) ==
                E_NOINTERFACE) {
            throw StepError("Failed to get Layer management");
        }
        Log("CoNetState::InitKXRoadEditor Assign to Rtg");
        Debug("CoNetState::InitKXRoadEditor get Layer management");
        rtg::CLayerManagement* management =
            m_pRouteListerLink->GetLayerManagement(routeLister.Get());
        if (management == nullptr) {
            throw StepError("Failed to get Layer management");
        }
        m_pLayerManagement = management;
    }

    const AnsiString initString(connection.c_str());
    m_pRoadEditor = std::make_unique<RoadEditorImpl>();
    // The negated absolute value makes a code of either sign arrive as a negative one: 3 and -3
    // both become -3, and 0 stays 0. The builder calls below use the same form.
    reobjects::CheckCore(-std::abs(m_pRoadEditor->Init(initString, m_pMapData.get())));

    // The builder needs the road-editor layer folder of the layer management.
    if (m_pLayerManagement == nullptr) {
        throw StepError("Failed to get Layer management");
    }
    m_pLayerBuilder = std::make_unique<RELayerBuilder>();
    reobjects::CheckCore(-std::abs(m_pLayerBuilder->Init(initString, m_pMapData.get())));
    reobjects::CheckCore(-std::abs(
        m_pLayerBuilder->SetLayerPath(AnsiString(m_pLayerManagement->m_RELayerPath.c_str()))));
    // Each attach creates a new builder, so the limit has to be applied again. It may have been
    // set before any attach, when put_MaxNumLayersInLayerPath can only store it.
    reobjects::CheckCore(-std::abs(m_pLayerBuilder->LimitLayers(m_LayersInLayerPath)));

    // Stored after the steps that can fail, so a step that throws leaves the earlier value in
    // place. The text is kept unmasked here; get_Connection masks its copy.
    m_Connection = connection;
    // Attribute managers handed out earlier get the new core, builder and map data here; before
    // this call they hold the null pointers of the last detach.
    HandPointersToManagers();
    Debug("CoNetState::InitKXRoadEditor END " + Masked(connection));
    Log("<-- CoNetState::InitKXRoadEditor");
}

// Takes the parts down in the reverse order of their use: the route lister lets go of the street
// model, then core and builder end, then the map data they work on, and last the manager that the
// map data reads through. Another order would leave a part with a pointer to a deleted one. Parts
// that are absent are skipped, so a second call does no harm. With dropOwnManager false an own
// manager survives for the next attach.
void CoNetState::ExitKXRoadEditor(bool dropOwnManager) {
    Log("--> CoNetState::ExitKXRoadEditor");
    Debug("CoNetState::ExitKXRoadEditor");
    if (const ComPtr<IUnknown> routeLister = FirstLayerModel(kRouteListerClass);
        routeLister && m_pRouteListerLink != nullptr) {
        Log("CoNetState::ExitKXRoadEditor Detach from Rtg");
        Debug("CoNetState::ExitKXRoadEditor Detach from Rtg ");
        m_pRouteListerLink->PutRoadEditorInterface(routeLister.Get(), nullptr);
    }
    if (m_pRoadEditor) {
        m_pRoadEditor->Exit();
        m_pRoadEditor.reset();
    }
    if (m_pLayerBuilder) {
        // The limit is applied while the builder is still initialised. Its result is not looked
        // at, so it cannot stop the detach.
        m_pLayerBuilder->LimitLayers(m_LayersInLayerPath);
        m_pLayerBuilder->Exit();
        m_pLayerBuilder.reset();
    }
    m_pMapData.reset();
    m_MapCountriesValid = false;
    if (dropOwnManager) {
        DropOwnDataAccessManager();
    }
    HandPointersToManagers();
    Log("<-- CoNetState::ExitKXRoadEditor");
}

HRESULT CoNetState::get_TablePath(BSTR* path) {
    if (path == nullptr) {
        return E_POINTER;
    }
    // An empty path goes out as a null BSTR, which COM treats as an empty string. A string that is
    // allocated here belongs to the caller.
    return reobjects::Guarded(IID_INetState, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        *path = m_TablePath.empty()
                    ? nullptr
                    : SysAllocStringLen(m_TablePath.data(), static_cast<UINT>(m_TablePath.size()));
        return S_OK;
    });
}

HRESULT CoNetState::put_TablePath(BSTR path) {
    Log("CoNetState::put_TablePath BEGIN");
    const HRESULT hr = AttachGuarded([&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        const std::u16string given = com::BstrText(path);
        // Setting the path already held changes nothing and does not attach again.
        if (given == m_TablePath) {
            return S_OK;
        }
        // Stored first, so a failed attach keeps the new path.
        m_TablePath = given;
        Debug("CoNetState::put_TablePath BEGIN " + Utf8(given));
        if (given.empty()) {
            ExitKXRoadEditor();
        } else {
            // The core is given a connection string, so the file path is wrapped in a Jet one
            // first. An AnsiString may give a null pointer for its text, hence the fall-back to an
            // empty string before the conversion.
            const AnsiString jet = MakeJetInitString(Utf8(given));
            InitKXRoadEditor(platform::base::Utf8ToUtf16(jet.CStr() == nullptr ? "" : jet.CStr()));
        }
        Debug("CoNetState::put_TablePath END " + Utf8(given));
        return S_OK;
    });
    Log("CoNetState::put_TablePath END");
    return hr;
}

HRESULT CoNetState::get_Connection(VARIANT* connection) {
    if (connection == nullptr) {
        return E_POINTER;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        VariantInit(connection);
        connection->vt = VT_BSTR;
        // Callers get the masked copy, so a connection text that contained a password cannot be
        // read here and then used to attach again.
        const std::u16string masked = MaskConnectionPasswords(m_Connection);
        connection->bstrVal =
            m_Connection.empty()
                ? nullptr
                : SysAllocStringLen(masked.data(), static_cast<UINT>(masked.size()));
        return S_OK;
    });
}

HRESULT CoNetState::put_Connection(VARIANT connection) {
    Log("CoNetState::put_Connection BEGIN");
    HRESULT hr = S_OK;
    // Only a plain BSTR carries a connection; a by-reference BSTR has another type value and is
    // refused too. VT_EMPTY, VT_NULL and an empty string are accepted and detach.
    if (connection.vt != VT_EMPTY && connection.vt != VT_NULL && connection.vt != VT_BSTR) {
        hr = reobjects::Report(E_INVALIDARG, IID_INetState,
                               "Variant type VT_BSTR or VT_EMPTY or VT_NULL expected");
    } else {
        hr = AttachGuarded([&] {
            const std::u16string text =
                connection.vt == VT_BSTR ? com::BstrText(connection.bstrVal) : std::u16string();
            CSyncLock lock(m_StateLock);
            lock.Lock(INFINITE);
            if (text.empty()) {
                ExitKXRoadEditor();
            } else {
                try {
                    InitKXRoadEditor(text);
                } catch (const StepError& e) {
                    Debug(e.what());
                    // Passed on unchanged, so the guard outside can report the text of the step
                    // that failed.
                    throw;
                } catch (const reobjects::CoreFailure&) {
                    // The connection setter reports a code of the core or the builder as an
                    // unknown error; the table path setter gives the core's description.
                    throw std::runtime_error("attach failed");
                }
            }
            // Reached only when the attach or detach has succeeded. With the path cleared, a later
            // put_TablePath of the same file differs from the stored value and attaches again
            // instead of returning early.
            m_TablePath.clear();
            return S_OK;
        });
    }
    Log("CoNetState::put_Connection END");
    return hr;
}

HRESULT CoNetState::get_RoadEditor(IRoadEditor** roadEditor) {
    // The road editor is another interface of this same object, so the caller gets a reference to
    // the net state itself. get_Configuration works the same way.
    return QueryInterface(IID_IRoadEditor, reinterpret_cast<void**>(roadEditor));
}

HRESULT CoNetState::get_Configuration(IRoadEditorConfiguration** configuration) {
    return QueryInterface(IID_IRoadEditorConfiguration, reinterpret_cast<void**>(configuration));
}

HRESULT CoNetState::get_LayerFilePath(BSTR* path) {
    if (path == nullptr) {
        return E_POINTER;
    }
    // The layer management is known only after an attach has found the map's route lister; until
    // then the members that depend on it answer E_UNEXPECTED.
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        // The folder belongs to the layer management, so its mutex protects the read and
        // m_StateLock is not taken.
        CSyncLock lock(m_pLayerManagement->m_Mutex);
        lock.Lock(INFINITE);
        const std::u16string folder =
            platform::base::Utf8ToUtf16(m_pLayerManagement->m_RELayerPath);
        *path = SysAllocStringLen(folder.data(), static_cast<UINT>(folder.size()));
        return S_OK;
    });
}

HRESULT CoNetState::put_LayerFilePath(BSTR path) {
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    Log("CoNetState::put_LayerFilePath BEGIN");
    const HRESULT hr = reobjects::Guarded(
        IID_INetState,
        [&] { Debug("CoNetState::put_LayerFilePath: " + Utf8(com::BstrText(path))); },
        [&] {
            // Only the layer management is told of the new folder. The builder gets its folder in
            // InitKXRoadEditor, so it sees the change at the next attach.
            return m_pLayerManagement->SetRELayerPath(Utf8(com::BstrText(path))) ? S_OK
                                                                                 : E_INVALIDARG;
        });
    Log("CoNetState::put_LayerFilePath END");
    return hr;
}

// Stores the model without attaching; it is read by the next attach and by the searches for the
// route lister. Null, or an object without IMapModel, clears the stored model and still gives
// S_OK.
HRESULT CoNetState::put_MapModel(IUnknown* mapModel) {
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    ComPtr<IMapModel> model;
    if (mapModel != nullptr) {
        mapModel->QueryInterface(IID_IMapModel, model.PutVoid());
    }
    m_pMapModel = model;
    return S_OK;
}

HRESULT CoNetState::put_DataAccessManager(intptr_t manager) {
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    auto* given = reinterpret_cast<CDataAccessManager_Impl*>(manager);
    if (m_OwnsDataAccessManager && m_pMapData) {
        // The map data still reads through the own manager: the given one takes over at the
        // next attach, and the own one goes at that attach's detach.
        m_pPendingDataAccessManager = given;
        m_HasPendingDataAccessManager = true;
        return S_OK;
    }
    // No map data reads through an own manager at this point, so the switch can happen at once.
    // The drop leaves the ownership flag clear, which marks the given manager as borrowed, and a
    // manager still waiting from an earlier call is forgotten.
    DropOwnDataAccessManager();
    m_pDataAccessManager = given;
    m_HasPendingDataAccessManager = false;
    return S_OK;
}

HRESULT CoNetState::get_LayerAccess(intptr_t* layerAccess) {
    if (layerAccess == nullptr) {
        return E_POINTER;
    }
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        CSyncLock lock(m_pLayerManagement->m_Mutex);
        lock.Lock(INFINITE);
        // Update runs before the pointer is read and under the same lock, so the access handed out
        // reflects the changes made to the layer management so far.
        m_pLayerManagement->Update();
        // The caller (the street view) reads it as the kernel's RELayerAccess, which the
        // routing module's layer access is not: it gets the view that reads through it.
        rtg::LayerAccess* access = m_pLayerManagement->m_pLayerAccess.get();
        // The view is a member, so its address stays the same from call to call and only its
        // target changes. The caller holds no reference and may use the address only while this
        // net state lives. Without a layer access the answer is 0.
        if (m_KernelLayerAccess.Bound() != access) {
            m_KernelLayerAccess.Bind(access);
        }
        const RELayerAccess* kernel = access != nullptr ? &m_KernelLayerAccess : nullptr;
        *layerAccess = reinterpret_cast<intptr_t>(kernel);
        return S_OK;
    });
}

// Answers 0 with S_OK while nothing is attached. The address is not reference counted and goes
// stale at the next detach, so callers must not keep it across a change of connection.
HRESULT CoNetState::get_KXRoadEditor(intptr_t* roadEditor) {
    if (roadEditor == nullptr) {
        return E_POINTER;
    }
    // The callers (the routing module and the street view) take the address as the core's
    // KXRoadEditor, which is not its first base: hand out the address of that base.
    const KXRoadEditor* core = m_pRoadEditor.get();
    *roadEditor = reinterpret_cast<intptr_t>(core);
    return S_OK;
}

// Tries the mutex without waiting. S_OK means that it is still held when the method returns, and
// the same thread must give it back through LayerManagementUnlock. S_FALSE means that another
// thread has it, and no unlock may follow.
HRESULT CoNetState::LayerManagementLock() {
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    Log("CoNetState::LayerManagementLock BEGIN");
    const HRESULT hr = reobjects::Guarded(IID_INetState, [&] {
        // A lock abandoned by a holder that ended is held now as well: answering S_FALSE would
        // keep it, unreleased, from every other thread.
        const DWORD wait = m_pLayerManagement->m_Mutex.Wait(0);
        if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED_0) {
            return S_FALSE;
        }
        try {
            // The changed flag is set only on the step from disabled to enabled, so repeated locks
            // do not report a change. It has to be set before the Update call that follows.
            if (!m_pLayerManagement->m_REEnabled) {
                m_pLayerManagement->m_REEnabled = true;
                m_pLayerManagement->m_REEnabledChanged = true;
            }
            m_pLayerManagement->Update();
            Update();
        } catch (...) {
            // The caller gets an error and will not call LayerManagementUnlock, so the mutex must
            // be released here or other threads would stay locked out.
            m_pLayerManagement->m_Mutex.Release();
            throw;
        }
        return S_OK;
    });
    Log("CoNetState::LayerManagementLock END");
    return hr;
}

// Ends a LayerManagementLock that answered S_OK. It must run on the thread that took the lock,
// because a mutex belongs to its thread.
HRESULT CoNetState::LayerManagementUnlock() {
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    m_pLayerManagement->m_Mutex.Release();
    return S_OK;
}

HRESULT CoNetState::RegisterForRefresh(IUnknown* mapView) {
    Log("CoNetState::RegisterForRefresh BEGIN");
    // This answer stays when the map has no route lister, when no link is set, or when the link
    // reports E_NOINTERFACE.
    HRESULT hr = E_FAIL;
    if (const ComPtr<IUnknown> routeLister = FirstLayerModel(kRouteListerClass);
        routeLister && m_pRouteListerLink != nullptr) {
        Log("CoNetState::RegisterForRefresh Assign MapView to Rtg");
        // What the route lister answers is not looked at, but one that cannot take the view
        // counts as none: the caller would wait for a redraw that never comes.
        if (m_pRouteListerLink->RegisterForRefresh(routeLister.Get(), mapView) != E_NOINTERFACE) {
            hr = S_OK;
        }
    }
    Log("CoNetState::RegisterForRefresh END");
    return hr;
}

template <typename Manager, typename Interface>
HRESULT HandOutManager(ComPtr<Manager>& held, Interface** out, const std::function<void()>& wire) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // The manager object is made on the first request and kept, so later calls hand out the same
    // one. The held reference also lets HandPointersToManagers reach it at later attaches and
    // detaches. QueryInterface adds the reference that the caller must release.
    return reobjects::Guarded(IID_INetState, [&] {
        if (!held) {
            held = MakeComObject<Manager>();
            // Must come after the assignment, because the wiring goes through the same member that
            // held refers to and skips it while it is empty. Without an attach the new manager
            // gets null pointers.
            wire();
        }
        return held->QueryInterface(Interface::kIid, reinterpret_cast<void**>(out));
    });
}

HRESULT CoNetState::get_AttributeSetManager(IAttributeSetManager** manager) {
    return HandOutManager(m_pAttributeSetManager, manager, [this] { HandPointersToManagers(); });
}

HRESULT CoNetState::get_SegmentAttributeManager(ISegmentAttributeManager** manager) {
    return HandOutManager(m_pSegmentAttributeManager, manager,
                          [this] { HandPointersToManagers(); });
}

HRESULT CoNetState::get_FerryAttributeManager(IFerryAttributeManager** manager) {
    return HandOutManager(m_pFerryAttributeManager, manager, [this] { HandPointersToManagers(); });
}

HRESULT CoNetState::InterfaceSupportsErrorInfo(REFIID riid) {
    // Clients ask this before they trust the thread's error info; the interface claimed here is
    // the one the guards above report under.
    return riid == IID_INetState ? S_OK : S_FALSE;
}

namespace {

// Sets or clears one attribute's state in the layer management after the method's trace lines:
// the step answers whether the management took the change (E_FAIL when not); E_UNEXPECTED while
// no management is attached.
template <typename Line, typename Step>
HRESULT ChangeAttributeState(rtg::CLayerManagement* management, Line&& line, Step&& step) {
    return reobjects::Guarded(IID_INetState, line, [&] {
        if (management == nullptr) {
            return E_UNEXPECTED;
        }
        return step(*management) ? S_OK : E_FAIL;
    });
}

} // namespace

HRESULT CoNetState::EnableSegmentAttribute(int32_t attrCode, short malusDir1, short malusDir2,
                                           short valueDir1, short valueDir2) {
    const auto line = [&] {
        const std::string numbers = Numbers({attrCode, malusDir1, malusDir2, valueDir1, valueDir2});
        Log(ThreadId() + " CoNetState::EnableSegmentAttribute: " + numbers);
        Debug("CoNetState::EnableSegmentAttribute: " + numbers);
    };
    return ChangeAttributeState(m_pLayerManagement, line, [&](rtg::CLayerManagement& management) {
        // The interface carries all four numbers as signed shorts. The two values are
        // reinterpreted as unsigned 16-bit numbers, so -1 arrives as 65535, while the two malus
        // numbers keep their sign.
        return management.SetSegmentAttributeState(attrCode, malusDir1, malusDir2,
                                                   static_cast<uint16_t>(valueDir1),
                                                   static_cast<uint16_t>(valueDir2));
    });
}

HRESULT CoNetState::DisableSegmentAttribute(int32_t attrCode) {
    const auto line = [&] {
        Log(ThreadId() + " CoNetState::DisableSegmentAttribute: " + std::to_string(attrCode));
        Debug("CoNetState::DisableSegmentAttribute: " + std::to_string(attrCode));
    };
    // The layer management takes any code when clearing and marks its tables changed; the net
    // state's callers are told that a code past the table disables nothing, and nothing is marked.
    return ChangeAttributeState(m_pLayerManagement, line, [&](rtg::CLayerManagement& management) {
        return attrCode < rtg::CLayerManagement::kAttributeCodes &&
               management.ClearSegmentAttributeState(attrCode);
    });
}

HRESULT CoNetState::EnableFerryAttribute(int32_t attrCode, short malus, short value) {
    const auto line = [&] {
        Log(ThreadId() + " CoNetState::EnableFerryAttribute: " + Numbers({attrCode, malus, value}));
        Debug("CoNetState::EnableFerryAttribute: " + Numbers({attrCode, malus, value}));
    };
    return ChangeAttributeState(m_pLayerManagement, line, [&](rtg::CLayerManagement& management) {
        // Ferries are called teleporters in the layer management. As for segments, the malus stays
        // signed and the value becomes unsigned.
        return management.SetTeleporterAttributeState(attrCode, malus,
                                                      static_cast<uint16_t>(value));
    });
}

HRESULT CoNetState::DisableFerryAttribute(int32_t attrCode) {
    const auto line = [&] {
        Log(ThreadId() + " CoNetState::DisableFerryAttribute: " + std::to_string(attrCode));
        Debug("CoNetState::DisableFerryAttribute: " + std::to_string(attrCode));
    };
    return ChangeAttributeState(m_pLayerManagement, line, [&](rtg::CLayerManagement& management) {
        return attrCode < rtg::CLayerManagement::kAttributeCodes &&
               management.ClearTeleporterAttributeState(attrCode);
    });
}

HRESULT CoNetState::get_Time(DATE* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    *pVal = m_Time;
    return S_OK;
}

HRESULT CoNetState::put_Time(DATE newVal) {
    return reobjects::Guarded(IID_INetState, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        // A date before 1970 counts as 0 seconds; no time-zone conversion.
        const auto seconds = static_cast<uint32_t>(OleDateToSeconds(newVal, true));
        // The seconds are used only in this trace line; m_Time keeps the date as given. Day 25569
        // is 1 January 1970, so 25570.5 is written as "25570.500/129600". A very large date is cut
        // off at the buffer's end instead of overrunning it.
        char line[96];
        std::snprintf(line, sizeof(line), "CoNetState::put_Time: %.3f/%u", newVal, seconds);
        Log(line);
        Debug("CoNetState::put_Time: " + DateText(newVal));
        m_Time = newVal;
        return S_OK;
    });
}

HRESULT CoNetState::get_AttributeSet(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    *pVal = m_AttributeSetID;
    return S_OK;
}

HRESULT CoNetState::put_AttributeSet(LONG newVal) {
    const auto line = [&] { Log("CoNetState::put_AttributeSet: " + std::to_string(newVal)); };
    return reobjects::Guarded(IID_INetState, line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        Debug("CoNetState::put_AttributeSet: " + std::to_string(newVal));
        // The set's name comes from the database, so a set can be chosen only while attached.
        if (!m_pRoadEditor) {
            throw reobjects::NotAttached();
        }
        AttributeSetRecord record;
        if (m_pRoadEditor->GetAttributeSet(newVal, record) != 0) {
            return E_INVALIDARG;
        }
        // Looks for the entry of the present database set and checks that no other entry has the
        // new name. The present entry is exempt, so choosing the same set again works and
        // refreshes its name. With an added set "Winter" in the list, a database set of that name
        // is refused before anything has changed.
        AttributeSetEntry* main = nullptr;
        for (AttributeSetEntry& entry : m_AttributeSets) {
            if (entry.fromDatabase && entry.id == m_AttributeSetID) {
                main = &entry;
            } else if (entry.name == record.Name) {
                return E_INVALIDARG;
            }
        }
        if (main == nullptr) {
            // A first database set goes to the front, the most important place, while a later one
            // takes over the existing entry where it stands. The insertion invalidates pointers
            // into the vector, so main is taken afterwards.
            m_AttributeSets.insert(m_AttributeSets.begin(), AttributeSetEntry{});
            main = &m_AttributeSets.front();
        }
        m_AttributeSetID = newVal;
        m_AttributeSetName = record.Name;
        main->id = newVal;
        main->name = record.Name;
        // A fixed layer file belongs to sets added from a folder; an entry from the database has
        // none.
        main->layerFileName = AnsiString();
        main->fromDatabase = true;
        Log(std::string("CoNetState::put_AttributeSet: -> ") +
            (record.Name.CStr() == nullptr ? "" : record.Name.CStr()));
        return S_OK;
    });
}

std::vector<CoNetState::AttributeSetEntry> CoNetState::AttributeSets() const {
    // The method is const but locking changes the mutex, hence the cast. The list is copied under
    // the lock, so callers can walk through their copy without holding it.
    CSyncLock lock(const_cast<CSyncMutex&>(m_StateLock));
    lock.Lock(INFINITE);
    return m_AttributeSets;
}

HRESULT CoNetState::AddAdditionalAttributeSet(BSTR path, BSTR attributeSetName,
                                              VARIANT_BOOL isMostImportant) {
    const auto line = [&] {
        const std::string folder = Utf8(com::BstrText(path));
        const std::string name = Utf8(com::BstrText(attributeSetName));
        Log("--> CoNetState::AddAdditionalAttributeSet:  " + folder + " - " + name);
        Debug("CoNetState::AddAdditionalAttributeSet: " + folder + " - " + name);
    };
    const HRESULT hr = reobjects::Guarded(IID_INetState, line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        const AnsiString setName = reobjects::Narrow(attributeSetName);
        // Names must be unique across the whole list, the database set included, since
        // RemoveAdditionalAttributeSet finds its entry by name alone.
        for (const AttributeSetEntry& entry : m_AttributeSets) {
            if (entry.name == setName) {
                return E_INVALIDARG;
            }
        }
        if (!m_pLayerBuilder) {
            throw reobjects::NotAttached();
        }
        std::vector<RELayerInfo> infos;
        m_pLayerBuilder->FindAttributeSetLayers(reobjects::Narrow(path), setName, infos);
        // An added set therefore has at least one layer info, which GetAddedAttributeSets relies
        // on when it takes the first one.
        if (infos.empty()) {
            return E_INVALIDARG;
        }
        AttributeSetEntry entry;
        entry.name = setName;
        // Must be read before the next line moves the vector away.
        entry.layerFileName = infos.front().layerPath;
        entry.layerInfos = std::move(infos);
        // The order of the list is the order of importance: the front entry comes first, and other
        // additions go to the end.
        if (isMostImportant != VARIANT_FALSE) {
            m_AttributeSets.insert(m_AttributeSets.begin(), std::move(entry));
        } else {
            m_AttributeSets.push_back(std::move(entry));
        }
        return S_OK;
    });
    Log("<-- CoNetState::AddAdditionalAttributeSet");
    return hr;
}

HRESULT CoNetState::RemoveAdditionalAttributeSet(BSTR attributeSetName) {
    const auto line = [&] {
        const std::string name = Utf8(com::BstrText(attributeSetName));
        Log("CoNetState::RemoveAdditionalAttributeSet: " + name);
        Debug("CoNetState::RemoveAdditionalAttributeSet: " + name);
    };
    return reobjects::Guarded(IID_INetState, line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        const AnsiString setName = reobjects::Narrow(attributeSetName);
        for (auto it = m_AttributeSets.begin(); it != m_AttributeSets.end(); ++it) {
            // The database set is passed over even when its name matches; it can be replaced
            // through put_AttributeSet but not removed here.
            if (!it->fromDatabase && it->name == setName) {
                m_AttributeSets.erase(it);
                // S_FALSE has two meanings: no added set has this name, or the removal left the
                // list empty. Removing one of two entries gives S_OK. The erase invalidates the
                // iterator, so the loop must end here.
                return m_AttributeSets.empty() ? S_FALSE : S_OK;
            }
        }
        return S_FALSE;
    });
}

HRESULT CoNetState::put_AttributeSetCollisionStrategy(int32_t newVal) {
    const auto line = [&] {
        Log("CoNetState::put_AttributeSetCollisionStrategy: " + std::to_string(newVal));
        Debug("CoNetState::put_AttributeSetCollisionStrategy: " + std::to_string(newVal));
    };
    return reobjects::Guarded(IID_INetState, line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        m_CollisionStrategy = newVal;
        return S_OK;
    });
}

HRESULT CoNetState::get_AttributeSetCollisionStrategy(int32_t* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    *pVal = m_CollisionStrategy;
    return S_OK;
}

HRESULT CoNetState::GetAddedAttributeSets(VARIANT* listOfAttributeSets) {
    if (listOfAttributeSets == nullptr) {
        return E_POINTER;
    }
    Log("CoNetState::GetAddedAttributeSets");
    return reobjects::Guarded(IID_INetState, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        // The pointers lead into m_AttributeSets and stay valid because the lock is held until the
        // result is complete.
        std::vector<const AttributeSetEntry*> added;
        for (const AttributeSetEntry& entry : m_AttributeSets) {
            if (!entry.fromDatabase) {
                added.push_back(&entry);
            }
        }
        if (added.empty()) {
            // With no added set the caller gets an empty variant and S_FALSE instead of an array
            // without rows.
            VariantInit(listOfAttributeSets);
            return S_FALSE;
        }
        auto rows = MakeResultArray(*listOfAttributeSets, 2, static_cast<int32_t>(added.size()));
        if (!rows) {
            throw std::bad_alloc();
        }
        for (size_t row = 0; row < added.size(); ++row) {
            // The folder of the set's first layer file, with "\" separators and a final one.
            std::string file = added[row]->layerInfos.front().layerPath.CStr() == nullptr
                                   ? std::string()
                                   : added[row]->layerInfos.front().layerPath.CStr();
            std::replace(file.begin(), file.end(), '/', '\\');
            const size_t cut = file.find_last_of('\\');
            // "C:/layers/12.bin" has become "C:\layers\12.bin" and gives "C:\layers\". A bare file
            // name has no separator and gives "\".
            const std::string folder = cut == std::string::npos ? "\\" : file.substr(0, cut + 1);
            OwnedVariant name;
            name.Get().vt = VT_BSTR;
            name.Get().bstrVal = reobjects::Widen(added[row]->name);
            rows->SetAt(name.Get(), eaafName, static_cast<int32_t>(row));
            OwnedVariant source;
            source.Get().vt = VT_BSTR;
            const std::u16string wide = platform::base::Utf8ToUtf16(folder);
            source.Get().bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            rows->SetAt(source.Get(), eaafDataSource, static_cast<int32_t>(row));
        }
        return S_OK;
    });
}

RoadEditorImpl& CoNetState::AttachedCore() const {
    // Map data is checked as well as the core, because MakeEdge dereferences it without a test.
    // Methods that build edges must call this first, under the state lock and inside a guard that
    // handles the exception.
    if (!m_pRoadEditor || !m_pMapData) {
        throw std::logic_error("not attached");
    }
    return *m_pRoadEditor;
}

CUniqueEdge CoNetState::MakeEdge(LONG hi, LONG lo, LONG offsets) const {
    CUniqueEdge edge;
    // Each half goes through an unsigned 32-bit type first. With hi 1 and lo -1 the key is
    // 0x1FFFFFFFF; a sign-extended lo would have overwritten the upper half.
    edge.SetKey(uint64_t{static_cast<uint32_t>(hi)} << 32 | static_cast<uint32_t>(lo));
    // Offsets of 0 mean that the caller knows only the key, and the rest is looked up in the map
    // data. A segment that is not in the present map fails here.
    if (offsets == 0) {
        if (!ResolveSegmentInMapData(edge, *m_pMapData)) {
            throw StepError("Failed to find segment");
        }
        return edge;
    }
    // Undoes the packing of CheckSegments: 0x00030102 gives data set 3, from number 1 and to
    // number 2. No look-up takes place, so an edge that the map no longer has can still be named.
    const auto word = static_cast<uint32_t>(offsets);
    edge.dataSetId = static_cast<int16_t>(word >> 16);
    edge.from.n = static_cast<uint8_t>(word >> 8);
    edge.to.n = static_cast<uint8_t>(word);
    return edge;
}

namespace {

VARIANT I4(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT UI2(uint16_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI2;
    v.uiVal = value;
    return v;
}

} // namespace

namespace {

// Runs one core call of the map update checks. A negative result fails with the description
// of the error info the call left on the thread (a database provider's, for instance), else
// with the system's text for the code taken as a result code, else "Unknown error 0x..." with
// the code in hexadecimal, which is what the road editor's own codes give. The thread's slot
// is emptied first, so an error info of an earlier call is never taken for this one's.
template <typename Call> void RunMapUpdateCall(Call&& call) {
    SetErrorInfo(0, nullptr);
    const int32_t result = call();
    if (result >= 0) {
        return;
    }
    std::u16string description;
    IErrorInfo* pending = nullptr;
    if (GetErrorInfo(0, &pending) == S_OK && pending != nullptr) {
        BSTR text = nullptr;
        if (SUCCEEDED(pending->GetDescription(&text)) && text != nullptr) {
            description.assign(text, SysStringLen(text));
        }
        // Runs for a failed GetDescription as well, since SysFreeString accepts null.
        SysFreeString(text);
        pending->Release();
    }
    if (!description.empty()) {
        throw StepError(Utf8(description));
    }
    const auto code = static_cast<uint32_t>(result);
    char fallback[32];
    // A message equal to this text counts as no message at all. For -5 the code is 0xFFFFFFFB, so
    // "Error 0xFFFFFFFB" is dropped and "Unknown error 0xFFFFFFFB" is reported.
    std::snprintf(fallback, sizeof fallback, "Error 0x%08X", code);
    const ExtBSTR known = kernel::ResultCodeMessage(static_cast<HRESULT>(result));
    std::string message = known.Get() == nullptr ? std::string() : Utf8(known.Get());
    // System messages end with a line break, which has to go before the comparison below and
    // before the text becomes a description.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    if (message.empty() || message == fallback) {
        // The prefix of 16 characters, at most 8 digits and the closing zero take 25 of the 32
        // bytes.
        std::snprintf(fallback, sizeof fallback, "Unknown error 0x%0X", code);
        message = fallback;
    }
    throw StepError(message);
}

// The body of a check method: under the state lock, the invalid records that collect finds;
// when there are any, the line "<method> Invalid <what> found: n" and a result array of fields
// values per record, which fill writes row by row. S_OK with VT_EMPTY when all are valid.
template <typename Record, typename Collect, typename Fill>
HRESULT RunCheck(const char* method, const char* what, LONG attrSetID, VARIANT* out,
                 CSyncMutex& stateLock, int32_t fields, Collect&& collect, Fill&& fill) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const auto line = [&] {
        Log(std::string("--> ") + method + ":  " + std::to_string(attrSetID));
        Debug(method + std::string(" BEGIN: ") + std::to_string(attrSetID));
    };
    const HRESULT hr = AttachGuarded(line, [&] {
        CSyncLock lock(stateLock);
        lock.Lock(INFINITE);
        std::vector<Record> invalid;
        RunMapUpdateCall([&] { return collect(invalid); });
        // The result is built in a local variant and handed over at the end, so a failing check
        // leaves the caller's variant as it was.
        VARIANT result;
        VariantInit(&result);
        if (!invalid.empty()) {
            Debug(method + std::string(" Num invalid: ") + std::to_string(invalid.size()));
            Log(method + std::string(" Invalid ") + what +
                " found: " + std::to_string(invalid.size()));
            auto rows = MakeResultArray(result, fields, static_cast<int32_t>(invalid.size()));
            if (!rows) {
                throw std::bad_alloc();
            }
            for (size_t i = 0; i < invalid.size(); ++i) {
                fill(*rows, invalid[i], static_cast<int32_t>(i));
            }
        }
        *out = result;
        Debug(method + std::string(" END: ") + std::to_string(attrSetID));
        return S_OK;
    });
    // The closing line leaves the answer and its error info as they are.
    (void)com::QuietGuarded(S_OK, [&] {
        Log(std::string("<-- ") + method);
        return S_OK;
    });
    return hr;
}

} // namespace

HRESULT CoNetState::CheckSegments(LONG attrSetID, VARIANT* invalidSegments) {
    return RunCheck<InvalidSegmentRecord>(
        "CoNetState::CheckSegments", "segments", attrSetID, invalidSegments, m_StateLock, 7,
        [&](std::vector<InvalidSegmentRecord>& invalid) {
            return AttachedCore().CheckSegments(attrSetID, invalid);
        },
        [](auto& rows, const InvalidSegmentRecord& record, int32_t row) {
            // The record is const and Normalize changes the edge, so a copy is used. Key and
            // offsets are both read after it and describe the edge in the same form.
            CUniqueEdge edge = record.key;
            edge.Normalize();
            const uint64_t key = edge.GetKey();
            // Data set 3, from number 1 and to number 2 give 0x00030102, or 196866. The caller
            // passes this number back to RelocateSegment or DeleteSegment, where MakeEdge takes it
            // apart.
            const auto offsets = static_cast<int32_t>(
                static_cast<uint32_t>(static_cast<uint16_t>(edge.dataSetId)) << 16 |
                uint32_t{edge.from.n} << 8 | uint32_t{edge.to.n});
            // The position in this array is the field number in the result. Its length, the loop
            // bound and the field count given to RunCheck must change together.
            const int32_t values[] = {static_cast<int32_t>(key >> 32),
                                      static_cast<int32_t>(static_cast<uint32_t>(key)),
                                      offsets,
                                      record.FromX,
                                      record.FromY,
                                      record.ToX,
                                      record.ToY};
            for (int32_t field = 0; field < 7; ++field) {
                rows.SetAt(I4(values[field]), field, row);
            }
        });
}

HRESULT CoNetState::CheckFerries(LONG attrSetID, VARIANT* invalidFerrys) {
    return RunCheck<InvalidTeleporterRecord>(
        "CoNetState::CheckFerries", "ferries", attrSetID, invalidFerrys, m_StateLock, 9,
        [&](std::vector<InvalidTeleporterRecord>& invalid) {
            return AttachedCore().CheckTeleporters(attrSetID, invalid);
        },
        [](auto& rows, const InvalidTeleporterRecord& record, int32_t row) {
            LONG hi = 0;
            LONG lo = 0;
            LONG offsets = 0;
            // Packs both ends into the three numbers that RelocateFerry and DeleteFerry accept and
            // UnpackFerry turns back into ends.
            PackFerry(record.from, record.to, hi, lo, offsets);
            rows.SetAt(I4(hi), eiffSegmentIDHi, row);
            rows.SetAt(I4(lo), eiffSegmentIDLo, row);
            rows.SetAt(I4(offsets), eiffKXOffsets, row);
            // The country codes are the level fields of the two ends, cut to 16 bits and returned
            // unsigned.
            rows.SetAt(UI2(static_cast<uint16_t>(record.from.level)), eiffCountryCodeFrom, row);
            rows.SetAt(UI2(static_cast<uint16_t>(record.to.level)), eiffCountryCodeTo, row);
            rows.SetAt(I4(record.FromX), eiffX1, row);
            rows.SetAt(I4(record.FromY), eiffY1, row);
            rows.SetAt(I4(record.ToX), eiffX2, row);
            rows.SetAt(I4(record.ToY), eiffY2, row);
        });
}

HRESULT CoNetState::RelocateSegment(LONG attrSetID, LONG invalidSegmentIDHi,
                                    LONG invalidSegmentIDLo, LONG invalidSegmentKXOffsets,
                                    LONG validSegmentIDHi, LONG validSegmentIDLo) {
    const auto line = [&] {
        const std::string numbers =
            Numbers({invalidSegmentIDHi, invalidSegmentIDLo, invalidSegmentKXOffsets,
                     validSegmentIDHi, validSegmentIDLo});
        Log("CoNetState::RelocateSegment: " + numbers);
        Debug("CoNetState::RelocateSegment: " + numbers);
    };
    return AttachGuarded(line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        // Comes first because MakeEdge uses the map data that this call checks.
        RoadEditorImpl& core = AttachedCore();
        // Offsets of 0 force a look-up, so the new segment must exist in the present map or the
        // method fails before the core is asked to change anything. The old segment is normally
        // named with the offsets from CheckSegments, as the map may no longer have it.
        const CUniqueEdge valid = MakeEdge(validSegmentIDHi, validSegmentIDLo, 0);
        const CUniqueEdge invalid =
            MakeEdge(invalidSegmentIDHi, invalidSegmentIDLo, invalidSegmentKXOffsets);
        RunMapUpdateCall([&] { return core.RelocateSegment(attrSetID, invalid, valid); });
        return S_OK;
    });
}

HRESULT CoNetState::RelocateFerry(LONG attrSetID, LONG invalidSegmentIDHi, LONG invalidSegmentIDLo,
                                  LONG invalidSegmentKXOffsets, LONG invalidCountryCodeFrom,
                                  LONG invalidCountryCodeTo, LONG validSegmentIDHi,
                                  LONG validSegmentIDLo, LONG validSegmentKXOffsets,
                                  LONG validCountryCodeFrom, LONG validCountryCodeTo) {
    const auto line = [&] {
        const std::string numbers =
            Numbers({invalidSegmentIDHi, invalidSegmentIDLo, invalidSegmentKXOffsets,
                     validSegmentIDHi, validSegmentIDLo});
        Log("CoNetState::RelocateFerry: " + numbers);
        Debug("CoNetState::RelocateFerry: " + numbers);
    };
    return AttachGuarded(line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        RoadEditorImpl& core = AttachedCore();
        UniqueGeoID invalidFrom;
        UniqueGeoID invalidTo;
        UniqueGeoID validFrom;
        UniqueGeoID validTo;
        // The masks keep the low 16 bits: a code of 65535 that a client passes as -1 becomes 65535
        // again, matching the unsigned value from CheckFerries. Both ferries are built from the
        // arguments alone, without a look-up in the map data.
        UnpackFerry(invalidSegmentIDHi, invalidSegmentIDLo, invalidSegmentKXOffsets,
                    invalidCountryCodeFrom & 0xFFFF, invalidCountryCodeTo & 0xFFFF, invalidFrom,
                    invalidTo);
        UnpackFerry(validSegmentIDHi, validSegmentIDLo, validSegmentKXOffsets,
                    validCountryCodeFrom & 0xFFFF, validCountryCodeTo & 0xFFFF, validFrom, validTo);
        RunMapUpdateCall([&] {
            return core.RelocateTeleporter(attrSetID, invalidFrom, invalidTo, validFrom, validTo);
        });
        return S_OK;
    });
}

HRESULT CoNetState::DeleteSegment(LONG attrSetID, LONG segmentIDHi, LONG segmentIDLo,
                                  LONG segmentKXOffsets) {
    const auto line = [&] {
        const std::string numbers = Numbers({segmentIDHi, segmentIDLo, segmentKXOffsets});
        Log("CoNetState::DeleteSegment: " + numbers);
        Debug("CoNetState::DeleteSegment: " + numbers);
    };
    return AttachGuarded(line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        RoadEditorImpl& core = AttachedCore();
        // With the offsets from CheckSegments, a segment missing from the map can be deleted; with
        // offsets of 0 it must still be found there.
        const CUniqueEdge edge = MakeEdge(segmentIDHi, segmentIDLo, segmentKXOffsets);
        RunMapUpdateCall([&] { return core.DeleteSegment(attrSetID, edge); });
        return S_OK;
    });
}

HRESULT CoNetState::DeleteFerry(LONG attrSetID, LONG segmentIDHi, LONG segmentIDLo,
                                LONG segmentKXOffsets, LONG countryCodeFrom, LONG countryCodeTo) {
    const auto line = [&] {
        const std::string numbers = Numbers({segmentIDHi, segmentIDLo, segmentKXOffsets});
        Log("CoNetState::DeleteFerry: " + numbers);
        Debug("CoNetState::DeleteFerry: " + numbers);
    };
    return AttachGuarded(line, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        RoadEditorImpl& core = AttachedCore();
        UniqueGeoID from;
        UniqueGeoID to;
        // The country codes are part of a ferry's identity, so they are needed here in addition to
        // the packed numbers. They are masked as in RelocateFerry.
        UnpackFerry(segmentIDHi, segmentIDLo, segmentKXOffsets, countryCodeFrom & 0xFFFF,
                    countryCodeTo & 0xFFFF, from, to);
        RunMapUpdateCall([&] { return core.DeleteTeleporter(attrSetID, from, to); });
        return S_OK;
    });
}

HRESULT CoNetState::put_MaxLayerSize(LONG newVal) {
    const auto line = [&] { Log("CoNetState::put_MaxLayerSize: " + std::to_string(newVal)); };
    return reobjects::Guarded(IID_INetState, line, [&] {
        if (m_pLayerManagement == nullptr) {
            return E_UNEXPECTED;
        }
        // Sizes beyond what 32 bits of bytes hold are refused rather than wrapped.
        if (newVal < 0 || newVal > INT32_MAX / kBytesPerUnit) {
            return E_INVALIDARG;
        }
        // The largest accepted value is 2147, which gives 2147000000 bytes; 2148 would exceed the
        // signed 32-bit range. Zero is accepted.
        m_pLayerManagement->SetRELayerSize(newVal * kBytesPerUnit);
        return S_OK;
    });
}

// The size is divided down to whole units, so 2500000 bytes are reported as 2.
HRESULT CoNetState::get_MaxLayerSize(LONG* val) {
    if (val == nullptr) {
        return E_POINTER;
    }
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    *val = m_pLayerManagement->m_RELayerSize / kBytesPerUnit;
    return S_OK;
}

HRESULT CoNetState::put_MaxNumLayersInCache(LONG newVal) {
    const auto line = [&] {
        Log("CoNetState::put_MaxNumLayersInCache: " + std::to_string(newVal));
    };
    return reobjects::Guarded(IID_INetState, line, [&] {
        if (m_pLayerManagement == nullptr) {
            return E_UNEXPECTED;
        }
        // The layer management decides which counts are allowed; a refused one comes back as
        // E_INVALIDARG.
        return m_pLayerManagement->SetRELayerMaxCount(newVal) ? S_OK : E_INVALIDARG;
    });
}

HRESULT CoNetState::get_MaxNumLayersInCache(LONG* val) {
    if (val == nullptr) {
        return E_POINTER;
    }
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    *val = m_pLayerManagement->m_RELayerMaxCount;
    return S_OK;
}

HRESULT CoNetState::put_MaxNumLayersInLayerPath(LONG newVal) {
    const auto line = [&] {
        Log("CoNetState::put_MaxNumLayersInLayerPath: " + std::to_string(newVal));
    };
    return reobjects::Guarded(IID_INetState, line, [&] {
        // Stored even without a builder, so the limit can be set before an attach, which then
        // passes it to the new builder. With a builder present it is applied at once.
        m_LayersInLayerPath = newVal;
        if (m_pLayerBuilder) {
            reobjects::CheckCore(m_pLayerBuilder->LimitLayers(newVal));
        }
        return S_OK;
    });
}

// Returns the net state's own copy, so unlike the two cache limits above it also works before any
// attach.
HRESULT CoNetState::get_MaxNumLayersInLayerPath(LONG* val) {
    if (val == nullptr) {
        return E_POINTER;
    }
    *val = m_LayersInLayerPath;
    return S_OK;
}
