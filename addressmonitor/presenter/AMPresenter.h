#pragma once
// CAMPresenter, the component class AMPresenter: the layer presenter of the address monitor.
// It turns layer paths (LayerPath.h) into address monitor layer models, inserts them
// into the map models of the host's map presenter and removes them again, opens the layers a
// map's "AM.INI" configures when the map is located, keeps the passwords Access geo indexes are
// opened with, and reports database and path errors to its IAMErrorEvents clients.
//
// Bookkeeping: the own list (the models put_ExtraPath added, one reference each, in order of
// addition), the map path (the map that mode 2 and mode -1 bind to; set by Locate, Unlocate
// and a "MAPPATH=" item) and the module's map bindings (models inserted into the map model of
// one map folder only; no references, no lock: presenter calls run on the host's thread).
//
// Texts with a connection string reach the log and the events with their passwords masked;
// the configured default passwords are never logged.
//
// Threads: apartment-threaded; the host calls on one thread.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "kernel/layers/LayerPresenter.h"
#include "kernel/layers/PresenterModels.h"
#include "platform/com/ConnectionPoint.h"

#include <string>
#include <vector>

namespace addressmonitor {

class CAMPresenter : public CLayerPresenter<CAMPresenter, IAMPresenter4, IAMErrorEvents,
                                            IConnectionPointContainer> {
public:
    CAMPresenter();
    ~CAMPresenter() override;

    // ILayerPresenter. put_Path locates the geo indexes in the folder "Address" under the path
    // (".ADR" folders holding a ".MDB", a ".GDB" or the ".INI" of a server geo index); an
    // empty path closes them and every model of the own list. S_FALSE for the path held.
    HRESULT put_Path(BSTR newVal) override;
    HRESULT get_LayerViewCLSID(CLSID* pVal) override;
    HRESULT get_LayerModelCLSID(CLSID* pVal) override;
    HRESULT Locate(IMapModel* mapModel) override;
    HRESULT Unlocate(IMapModel* mapModel) override;

    // IAMPresenter to IAMPresenter4
    HRESULT put_ExtraPath(IMapPresenter* MapPresenter, BSTR bstrExtraPath, LONG lMode,
                          ILayerModel** pLayerModel) override;
    HRESULT put_ExtraPath2(IMapPresenter* MapPresenter, BSTR bstrConnection, BSTR bstrAdrLayer,
                           LONG lMode, ILayerModel** pLayerModel) override;
    HRESULT put_MaxConnections(LONG lMaxConnections) override;
    HRESULT get_MaxConnections(LONG* plMaxConnections) override;
    HRESULT ActualConnectionCount(LONG* plConnectionCount) override;
    HRESULT AddDBPassword(BSTR bstrDBPassword) override;

    // IAMErrorEvents: the event goes to every connected client in turn (a failing client does
    // not stop the others); the last client's result, S_OK without clients.
    HRESULT OnADOError(BSTR AMSource, BSTR ADOSource, LONG ADOErrorCode, BSTR ADOErrorText,
                       BSTR Statement, IAMModel* AMModel) override;
    HRESULT OnAMError(BSTR AMSource, BSTR Description, IAMModel* AMModel, IAMView* AMView) override;

    // IConnectionPointContainer: one point, IAMErrorEvents.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // The newest of the module's live layer models, with a reference; null when none lives.
    static ComPtr<ILayerModel> LastLayerModel();
    // The position of the first model whose path names the same layer as path in the own list
    // (liveList false) or the module's live models; E_FAIL when none has it. Both are trimmed
    // and compared upper-cased; a file layer's path is first taken as the file system finds it
    // (either separator, letter case looked up), so any spelling of the file finds its model.
    HRESULT ExistLayerModel(const std::u16string& path, int32_t& index, bool liveList);
    // Whether a map binding holds a model of the same path; boundHere tells whether that
    // binding is the one of the map path.
    bool IsRegisteredInMap(ILayerModel* model, bool& boundHere);
    // Whether the model is bound to the map of the map path.
    bool IsInMapGroup(ILayerModel* model);
    // Reads the map path's "AM.INI" and opens (mode 2) or closes (mode -1) its layers through
    // the map model's map presenter. S_OK also when nothing is configured.
    HRESULT ReadAMIni(IMapModel* mapModel, LONG mode);

    const std::u16string& MapPath() const noexcept { return m_mapPath; }
    const std::vector<std::u16string>& DBPasswords() const noexcept { return m_dbPasswords; }
    const std::vector<ComPtr<ILayerModel>>& OwnModels() const noexcept { return m_models.Own(); }

    // The settings value that lists the default passwords (a multi-string value of the
    // module's settings key).
    static constexpr char16_t kDefaultPasswordsValue[] = u"DBPasswords";

    // For tests only: the number of map bindings of the module.
    static size_t MapBindingCountForTesting();

protected:
    // PresenterLinks: opens a new model on its path (LayerPath.h); Access files get
    // the password list first.
    HRESULT ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) override;
    HRESULT DisconnectLayerModel(ILayerModel* model, IMapModel* mapModel) override;

private:
    HRESULT AddLayerModelToMapModel(IMapPresenter* mapPresenter, ComPtr<ILayerModel>& model,
                                    LONG mode);
    HRESULT DestroyLayerModel(IMapPresenter* mapPresenter, ComPtr<ILayerModel>& model,
                              const std::u16string& path, LONG mode);
    HRESULT AddServerLayers(IMapPresenter* mapPresenter, const std::u16string& path,
                            const std::u16string& chosen, bool allLayers,
                            const std::u16string& image, LONG mode, ComPtr<ILayerModel>& model);
    HRESULT RemoveServerLayers(IMapPresenter* mapPresenter, const std::u16string& path,
                               const std::u16string& chosen, const std::u16string& image, LONG mode,
                               ComPtr<ILayerModel>& model);
    HRESULT AccessLayer(IMapPresenter* mapPresenter, const std::u16string& path, LONG mode,
                        ComPtr<ILayerModel>& model);
    HRESULT LocateOrUnlocate(const std::u16string& path, bool locate);

    // The events of put_ExtraPath, with the model's IAMModel (or null).
    void RaiseAMError(const std::u16string& description, ILayerModel* model);
    void RaiseADOError(const std::u16string& adoSource, HRESULT code,
                       const std::u16string& description, const std::u16string& statement,
                       ILayerModel* model);

    ConnectionPoint m_errorPoint;
    ConnectionPoints m_points;
    std::vector<std::u16string> m_iniLayers;
    std::vector<std::u16string> m_dbPasswords;
    std::u16string m_mapPath;
    layers::PresenterModels m_models;
};

} // namespace addressmonitor
