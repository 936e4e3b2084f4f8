#pragma once
// The net state joins the road editor to a map. Setting the road-editor database attaches it:
// it opens the map's routing data, the road editor core and the layer builder (each with a
// database connection of its own), registers the street model with the map's route lister and
// borrows the routing module's layer management. The kernel's street drawing and the routing
// module borrow the core and the layer access through _ICvn5NetState and lock the layer
// management around their use. Clearing the database, setting another one or releasing the
// object detaches; the layer management, the map model and the connection string stay.
//
// Locks: the layer management's lock comes before the state lock. The state lock guards the
// database setters (attach and detach included), the getters of the table path, connection,
// time and attribute set, and put_MapModel and put_DataAccessManager.
//
// Configuration: what routing considers of the road-editor layers. The time of
// consideration, the selected attribute set and the number of layers kept in the layer folder
// live here; the road attribute switches and the routing layer cache's limits are written
// straight into the routing module's layer management, which applies them at its next Update.
//
// Update: each considered set's own layer file at the time of consideration, then the final
// layer combining them (the most important set decides, or the stronger value under the value
// strength strategy), taken from the routing layer cache or the kept final layers when one
// has the same source list, else assembled; it is inserted and activated in the cache. The
// map folder's default layer joins the considered sets first. A failure leaves the previously
// active layer active. Update takes the layer management's lock, then the state lock.
//
// The layer management is borrowed from the routing module (attached by the net state's
// attach) and never freed. Without one the attribute methods and the cache limits answer
// E_UNEXPECTED without error info. The attribute and limit methods take no lock (they write
// single fields that the layer management reads under its own lock); the time and attribute
// set take the state lock. Failures are reported as error info of INetState on "CVN.RE".

#include "common/sync/SyncObject.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ServerModule.h"
#include "platform/com/Variant.h"

#include <cstdint>

#include "common/text/AnsiString.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "roadeditor/layers/RELayerInfo.h"
#include "routing/engine/layers/KernelLayerAccess.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rtg {
class CLayerManagement;
}
class CDataAccessManager_Impl;
class IMapModel;
class RELayerBuilder;
class RoadEditorImpl;
class RtgMapData;
class CoAttributeSetManager;
class CoSegmentAttributeManager;
class CoFerryAttributeManager;
class CLayerGeneratorFunc;

// How the net state reaches a map's route lister: register the street model with it (null
// unregisters), borrow its layer management (null: none) and hand it a view to redraw later.
// PutRoadEditorInterface answers E_NOINTERFACE for an object that is no route lister, and
// RegisterForRefresh for one that is none or takes no view (no _IKXObjects).
class RouteListerLink {
public:
    RouteListerLink() = default;
    RouteListerLink(const RouteListerLink&) = delete;
    RouteListerLink& operator=(const RouteListerLink&) = delete;
    virtual ~RouteListerLink() = default;
    virtual HRESULT PutRoadEditorInterface(IUnknown* routeLister, IUnknown* streetModel) = 0;
    virtual rtg::CLayerManagement* GetLayerManagement(IUnknown* routeLister) = 0;
    virtual HRESULT RegisterForRefresh(IUnknown* routeLister, IUnknown* mapView) = 0;
};

// The link every net state starts with: the route lister as the routing module makes it,
// reached through its interfaces. IRouteLister registers the street model (its answer is not
// looked at); _IKXObjects lends the layer management as its address and takes the view to
// redraw. Stateless; any thread.
RouteListerLink& RoutingModuleLink() noexcept;

// The module's class table entry of the net state ("Cartavion5.RoadEditor.NetState").
const ClassEntry& NetStateClassEntry() noexcept;

class CoNetState final
    : public ComObject<CoNetState, INetState, _ICvn5NetState, IRoadEditor, IRoadEditorConfiguration,
                       IREConfigAdditionalAttributeSets, IREConfigLayerHandling, IREMapUpdate,
                       ISupportErrorInfo> {
public:
    static constexpr int32_t kDefaultLayersInLayerPath = 30;
    // The platform version this module was built for; a kernel of another version gets a data
    // access manager of the net state's own.
    static constexpr const char16_t* kPlatformVersion = u"5.0.85.4";

    CoNetState();
    CoNetState(const CoNetState&) = delete;
    CoNetState& operator=(const CoNetState&) = delete;
    // Detaches: the route lister forgets the street model before the core goes.
    ~CoNetState() override;

    // The name a map's default road-editor layer registers under when its info file names no
    // attribute set.
    static constexpr const char* kDefaultAttributeSetName = "RoadEditor";
    // The final layer's file in the road-editor layer folder while it is moved into the cache.
    static constexpr const char* kFinalLayerName = "REFinal";

    // The route lister link is borrowed for the object's life; without one a map's route
    // lister cannot be reached and an attach on a map that has one fails.
    void SetRouteListerLink(RouteListerLink* link) noexcept { m_pRouteListerLink = link; }

    // INetState. A failed attach gives E_FAIL: with the step's text ("Failed to init map",
    // "Failed to get Layer management"); for a code of the core or the builder with the core's
    // last error description through put_TablePath, and with "Unknown error" through
    // put_Connection.
    HRESULT get_TablePath(BSTR* path) override;
    HRESULT put_TablePath(BSTR path) override;
    HRESULT get_Connection(VARIANT* connection) override;
    HRESULT put_Connection(VARIANT connection) override;
    HRESULT Update() override;
    HRESULT get_RoadEditor(IRoadEditor** roadEditor) override;
    HRESULT get_LayerFilePath(BSTR* path) override;
    HRESULT put_LayerFilePath(BSTR path) override;

    // _ICvn5NetState
    HRESULT put_MapModel(IUnknown* mapModel) override;
    HRESULT put_DataAccessManager(intptr_t manager) override;
    HRESULT get_LayerAccess(intptr_t* layerAccess) override;
    HRESULT get_KXRoadEditor(intptr_t* roadEditor) override;
    HRESULT LayerManagementLock() override;
    HRESULT LayerManagementUnlock() override;
    HRESULT RegisterForRefresh(IUnknown* mapView) override;

    // IRoadEditor
    HRESULT get_AttributeSetManager(IAttributeSetManager** manager) override;
    HRESULT get_SegmentAttributeManager(ISegmentAttributeManager** manager) override;
    HRESULT get_FerryAttributeManager(IFerryAttributeManager** manager) override;
    HRESULT get_Configuration(IRoadEditorConfiguration** configuration) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The routing module's layer management (borrowed, null: none), as an attach through the
    // route lister sets it.
    void SetLayerManagement(rtg::CLayerManagement* management) noexcept {
        m_pLayerManagement = management;
    }

    // IRoadEditorConfiguration
    HRESULT EnableSegmentAttribute(int32_t attrCode, short malusDir1, short malusDir2,
                                   short valueDir1, short valueDir2) override;
    HRESULT DisableSegmentAttribute(int32_t attrCode) override;
    HRESULT EnableFerryAttribute(int32_t attrCode, short malus, short value) override;
    HRESULT DisableFerryAttribute(int32_t attrCode) override;
    HRESULT get_Time(DATE* pVal) override;
    HRESULT put_Time(DATE newVal) override;
    HRESULT get_AttributeSet(LONG* pVal) override;
    HRESULT put_AttributeSet(LONG newVal) override;

    // IREConfigAdditionalAttributeSets
    HRESULT AddAdditionalAttributeSet(BSTR path, BSTR attributeSetName,
                                      VARIANT_BOOL isMostImportant) override;
    HRESULT RemoveAdditionalAttributeSet(BSTR attributeSetName) override;
    HRESULT put_AttributeSetCollisionStrategy(int32_t newVal) override;
    HRESULT get_AttributeSetCollisionStrategy(int32_t* pVal) override;
    HRESULT AddAdditionalMatchingAttributeSets(BSTR path, VARIANT_BOOL isMostImportant,
                                               VARIANT* listOfAttributeSetsAdded) override;
    HRESULT GetAddedAttributeSets(VARIANT* listOfAttributeSets) override;

    // One considered attribute set: the main set of the database (database flag) or a set
    // found as layer files in a folder (its layer infos, at least one).
    struct AttributeSetEntry {
        AnsiString name;
        int32_t id = 0;
        AnsiString layerFileName;
        bool fromDatabase = false;
        std::vector<RELayerInfo> layerInfos;
    };
    // The considered sets, most important first.
    std::vector<AttributeSetEntry> AttributeSets() const;

    // IREMapUpdate: under the state lock, so the attachment stays while they run. Before an
    // attach every method gives E_FAIL with "Unknown error". A failed core call gives E_FAIL
    // with the description of the error info it left on the thread, else the system's text of
    // its code, else "Unknown error 0x..." and the code in hexadecimal (the road editor's own
    // codes); the output of a failed check is left as it was passed in. Each method writes its
    // trace lines to the log and to the debugger.
    HRESULT CheckSegments(LONG attrSetID, VARIANT* invalidSegments) override;
    HRESULT RelocateSegment(LONG attrSetID, LONG invalidSegmentIDHi, LONG invalidSegmentIDLo,
                            LONG invalidSegmentKXOffsets, LONG validSegmentIDHi,
                            LONG validSegmentIDLo) override;
    HRESULT CheckFerries(LONG attrSetID, VARIANT* invalidFerrys) override;
    HRESULT RelocateFerry(LONG attrSetID, LONG invalidSegmentIDHi, LONG invalidSegmentIDLo,
                          LONG invalidSegmentKXOffsets, LONG invalidCountryCodeFrom,
                          LONG invalidCountryCodeTo, LONG validSegmentIDHi, LONG validSegmentIDLo,
                          LONG validSegmentKXOffsets, LONG validCountryCodeFrom,
                          LONG validCountryCodeTo) override;
    HRESULT DeleteSegment(LONG attrSetID, LONG segmentIDHi, LONG segmentIDLo,
                          LONG segmentKXOffsets) override;
    HRESULT DeleteFerry(LONG attrSetID, LONG segmentIDHi, LONG segmentIDLo, LONG segmentKXOffsets,
                        LONG countryCodeFrom, LONG countryCodeTo) override;

    // IREConfigLayerHandling
    HRESULT put_MaxLayerSize(LONG newVal) override;
    HRESULT get_MaxLayerSize(LONG* val) override;
    HRESULT put_MaxNumLayersInCache(LONG newVal) override;
    HRESULT get_MaxNumLayersInCache(LONG* val) override;
    HRESULT put_MaxNumLayersInLayerPath(LONG newVal) override;
    HRESULT get_MaxNumLayersInLayerPath(LONG* val) override;

    // The detail level of a country of the map data (by index). The routing data files carry
    // none; a host gives the levels in the map folder's "map.ini":
    //   [DetailLevels]
    //   DEU=A        (the country's ISO 3166-1 alpha-3 code, as layer sets name it)
    //   49=A         (or its code in decimal, for a country without an alpha-3 code)
    // the value's first character; a country without a value has the level '\0'.
    // The countries of the attached map as layer sets name them: code (above 1000 folded as
    // code mod 1000 + code div 1000) to detail level. Built for the current map data and
    // rebuilt after every attach; empty before one.
    std::map<uint16_t, char> MapCountries();

    // The source layers of a final layer's info file, in order; empty when the file is missing.
    static std::vector<std::string> ReadSourceLayers(const std::string& infoPath);

    // The state after the last attach or detach, for the host's and the tests' checks.
    RtgMapData* MapData() const noexcept { return m_pMapData.get(); }
    RELayerBuilder* LayerBuilder() const noexcept { return m_pLayerBuilder.get(); }
    rtg::CLayerManagement* LayerManagement() const noexcept { return m_pLayerManagement; }
    CDataAccessManager_Impl* DataAccessManager() const noexcept { return m_pDataAccessManager; }
    bool OwnsDataAccessManager() const noexcept { return m_OwnsDataAccessManager; }

    // For tests only: a reader of the countries' detail levels in place of the map folder's
    // file, and the maker of the layer generator that assembles a final layer (a test hands in
    // one that fails).
    using DetailLevelReader = std::function<char(const RtgMapData&, uint16_t index)>;
    void SetDetailLevelReaderForTesting(DetailLevelReader reader) {
        m_DetailLevelOf = std::move(reader);
        m_MapCountriesValid = false;
    }
    using GeneratorMaker = std::function<std::unique_ptr<CLayerGeneratorFunc>()>;
    void SetGeneratorMakerForTesting(GeneratorMaker maker) { m_MakeGenerator = std::move(maker); }

private:
    void InitKXRoadEditor(const std::u16string& connection);
    // dropOwnManager: false keeps a data access manager of the net state's own (a re-attach).
    void ExitKXRoadEditor(bool dropOwnManager = true);
    // The first layer model of the map model of a class (null when none or no map model).
    ComPtr<IUnknown> FirstLayerModel(REFCLSID clsid) const;
    void DropOwnDataAccessManager();
    // The core of an attached net state; throws when there is none.
    RoadEditorImpl& AttachedCore() const;
    // A stored segment's edge: the offsets word gives its code and n bytes, 0 looks it up in
    // the map data ("Failed to find segment" when the map lacks it).
    CUniqueEdge MakeEdge(LONG hi, LONG lo, LONG offsets) const;
    void HandPointersToManagers();

    // The update under both locks (throws on failure), and one set's own layer: true when it
    // was built anew, false when a fitting file was kept.
    void UpdateNetState();
    void RegisterDefaultLayer();
    bool AssertLayer(AttributeSetEntry& entry, int32_t seconds);
    // The cached final layer (or a kept one moved back) whose source list is the given one;
    // -1 when there is none.
    int16_t FindFinalLayer(const std::vector<std::string>& sources, int32_t seconds);
    void DropFinalLayersWith(const std::string& layerFile);
    int16_t BuildFinalLayer(const std::string& timeTag, int32_t seconds);
    std::string LayerFolder() const;

    ComPtr<CoAttributeSetManager> m_pAttributeSetManager;
    ComPtr<CoSegmentAttributeManager> m_pSegmentAttributeManager;
    ComPtr<CoFerryAttributeManager> m_pFerryAttributeManager;
    ComPtr<IMapModel> m_pMapModel;
    CDataAccessManager_Impl* m_pDataAccessManager = nullptr; // borrowed unless owned
    bool m_OwnsDataAccessManager = false;
    // A manager handed over while attached with an own one takes over at the next attach.
    CDataAccessManager_Impl* m_pPendingDataAccessManager = nullptr;
    bool m_HasPendingDataAccessManager = false;
    std::unique_ptr<RtgMapData> m_pMapData;
    std::unique_ptr<RoadEditorImpl> m_pRoadEditor;
    std::unique_ptr<RELayerBuilder> m_pLayerBuilder;
    rtg::CLayerManagement* m_pLayerManagement = nullptr; // borrowed, never freed
    // What get_LayerAccess lends the street view: the layer management's layer access read
    // through the kernel's layer interface, bound under the layer management's lock.
    rtg::KernelLayerAccess m_KernelLayerAccess;
    std::u16string m_Connection;
    std::u16string m_TablePath;
    RouteListerLink* m_pRouteListerLink = &RoutingModuleLink(); // borrowed
    int32_t m_AttributeSetID = -1;
    AnsiString m_AttributeSetName{"CVN Unknown"};
    std::vector<AttributeSetEntry> m_AttributeSets;
    int32_t m_CollisionStrategy = 0; // ecsAttributeSetOrder
    DATE m_Time = -1.0;
    int32_t m_LayersInLayerPath = kDefaultLayersInLayerPath;
    GeneratorMaker m_MakeGenerator;
    DetailLevelReader m_DetailLevelOf;
    std::string m_MapFolder; // the attached map model's path, whose "map.ini" gives the levels
    std::map<uint16_t, char> m_MapCountries;
    bool m_MapCountriesValid = false;
    CSyncMutex m_StateLock;
};
