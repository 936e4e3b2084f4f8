#pragma once
// The Locator fills a map presenter with what the installation offers: the layer presenters
// that the settings name (section "Locator" of "cartavi.cfg", keys "LayerPresenter0", ...; a
// keyword of the fixed table or a registered class description; none: every known presenter
// class) and the maps that the settings ("MapRootPath0", "MapPath0", ...) or the root folder's
// "*.geo" sub-folders name, one map model per map; then every layer presenter locates its layer
// models in every map. A presenter that is itself a map model (the map control) makes the
// Locator run in single-map mode: inserting a map replaces the current one, and the data
// dictionary may switch it to another "map.ini" or to a table-list file. A table-list file
// names its tables by "[GeoDb-Tables]" "Table1" up to "NumTables"; a key that is absent names
// no table, and a count above kMaxDataDictionaryTables is a damaged file, of which only that
// many keys are read (a warning on "CVN.KE" says so).
//
// Results: E_PENDING for calls that need the presenter before InitializeRemote; E_ABORT for a
// second InitializeRemote or a FinalizeRemote without one; E_INVALIDARG for a null or unfit
// presenter, a folder that is no map, and a data dictionary file that does not exist; S_FALSE
// for a map already present; E_NOTIMPL for the server methods; E_FAIL on unexpected failures.
// RemoveMap (and so RemoveAllMaps and FinalizeRemote) also takes out a listed map whose folder
// has gone since it was inserted: refusing it as "no map folder" would keep it, and the
// presenter it refers back to, alive for ever.
// A presenter class that is not registered here is skipped without a message; one that is
// registered and cannot be created is left out with an error line on "CVN.KE" that says why.
// Failures of single presenters and maps during the settings load and the pairing are skipped
// without a message.
//
// The settings file is "cartavi.cfg" beside the host executable when that exists, else the
// one in the root path. The process-wide list of known presenter classes is filled once, by
// the first Locator constructed, and only read afterwards.
//
// The Locator can be aggregated: made part of an outer object, it answers and counts for it.
//
// Threads: apartment-threaded; a Locator is used by one thread at a time.

#include "common/bstr/ExtPath.h"
#include "common/settings/PropertyStore.h"
#include "interfaces/map/LocatorInterfaces.h"

#include <vector>

namespace maps {

// The most "Table<i>" keys of a table-list file that are read.
inline constexpr int32_t kMaxDataDictionaryTables = 4096;

// The layer-presenter category that the Locator enumerates (the kernel's presenters and those
// of other makers), and the class a keyword names (the null class when none). The keyword is
// compared as given; the Locator upper-cases the settings' values.
inline constexpr CATID CATID_ILayerPresenterCategory =
    MakeGuid("C9AE967D-9378-4437-97F0-FC490312F73F");
// The category the presenters of the layer modules (map editor, address monitor, raster
// viewer, routing) implement. The Locator does not enumerate it: it reaches those presenters
// through its built-in class list.
inline constexpr CATID CATID_LayerModulePresenterCategory =
    MakeGuid("73162493-E6BE-4CAE-8A87-897D90F2C9C3");
CLSID PresenterClassFromKeyword(const ExtBSTR& keyword);
// The process-wide list of presenter classes: the built-in ones, then the category's.
const std::vector<CLSID>& PresenterClassList();
// The layer model class a table type of a table-list file names; the null class for others.
CLSID ModelClassFromTableType(const ExtBSTR& type);

class CLocator : public PropertyStore,
                 public ILocator,
                 public ILocatorRemote,
                 public IDataDictionary {
public:
    // A host may make the Locator part of an object of its own.
    static constexpr bool kAggregatable = true;

    CLocator();
    ~CLocator() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ILocator
    HRESULT Initialize(IMapPresenter* mapPresenter, BSTR rootPath) override;
    HRESULT Finalize() override;
    HRESULT LocateLayerPresenter(ILayerPresenter* layerPresenter) override;
    HRESULT UnlocateLayerPresenter(ILayerPresenter* layerPresenter) override;
    HRESULT LocateMapRootPath(BSTR mapRootPath) override;
    HRESULT UnlocateMapRootPath(BSTR mapRootPath) override;
    HRESULT LocateMapPath(BSTR mapPath) override;
    HRESULT UnlocateMapPath(BSTR mapPath) override;
    HRESULT get_RootPath(BSTR* pVal) override;

    // ILocatorRemote
    HRESULT InitializeRemote(IMapPresenter* mapPresenter, BSTR rootPath) override;
    HRESULT FinalizeRemote() override;
    HRESULT InsertDefaultLayerPresenters() override;
    HRESULT InsertLayerPresenter(ILayerPresenter* layerPresenter, BSTR rootPath) override;
    HRESULT RemoveLayerPresenter(ILayerPresenter* layerPresenter) override;
    HRESULT RemoveAllLayerPresenters() override;
    HRESULT InsertDefaultMaps() override;
    HRESULT InsertMap(BSTR path) override;
    HRESULT RemoveMap(BSTR path) override;
    HRESULT RemoveAllMaps() override;
    HRESULT InsertDefaultServers() override;
    HRESULT InsertServer(BSTR name) override;
    HRESULT RemoveServer(BSTR name) override;
    HRESULT RemoveAllServers() override;
    HRESULT LocateLayerModels(BSTR server, IMapModel* mapModel,
                              ILayerPresenter* layerPresenter) override;
    HRESULT UnlocateLayerModels(BSTR server, IMapModel* mapModel,
                                ILayerPresenter* layerPresenter) override;
    HRESULT get_ConnectionTimeOut(LONG* pVal) override;
    HRESULT put_ConnectionTimeOut(LONG newVal) override;

    // IDataDictionary
    HRESULT get_DataDictionary(BSTR* pVal) override;
    HRESULT put_DataDictionary(BSTR newVal) override;

    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept;

protected:
    void SaveProperties() override {}
    void LoadProperties() override; // the settings load
    void GetSectionName(ExtBSTR& name) override;
    void GetDefaultFilePath(ExtBSTR& path) override;

private:
    HRESULT LocatePairs(IMapModel* mapModel, ILayerPresenter* layerPresenter, bool locate);
    void InsertConfiguredPresenters();
    void InsertConfiguredMaps();
    bool ScanMapRootPath(const ExtBSTR& folder);
    HRESULT FindMapModel(const ExtBSTR& path, ComPtr<IMapModel>& out);
    HRESULT RemoveMapModelOfPath(const ExtBSTR& path, bool remove);
    void LocateDataDictionaryTables(bool locate);
    bool DataDictionaryIsTableList() const;
    std::vector<ExtBSTR> ReadNumberedKeys(const char16_t* stem);
    std::vector<ComPtr<IUnknown>> MapModels();
    std::vector<ComPtr<IUnknown>> LayerPresenters();
    const ExtPath& DefaultFolder();
    ExtPath ScanFolder(const ExtBSTR& path);

    bool m_bInitialized = false;
    bool m_bSingleMap = false;
    bool m_bMaps = true;
    bool m_bPresenters = true;
    ComPtr<IMapPresenter> m_presenter;
    ComPtr<IMapPresenterManager> m_manager;
    ExtPath m_rootPath;
    ExtPath m_defaultFolder;
    std::vector<CLSID> m_configured;
    ExtPath m_dataDictionary;
};

} // namespace maps
