#pragma once
// CMEPresenter, the component class MEPresenter: the layer presenter of the map editor
// module. It owns the map editor layer models: it has them made through the layer
// framework's LocateLayerModel (preparing each new model before its path is set), inserts
// them into the map models, and names the view class the map model makes for each map view.
//
// Bookkeeping shared by the layer handling: the own model list (the models a layer string
// opened, one reference each, in attach order), the map path (the map that mode 2 and mode -1
// bind to) and the module's list of map bindings (models inserted only into the map model of
// one map path; no references, no lock).
//
// Results: Locate and Unlocate E_FAIL for any failure, without error info; get_RootDir
// E_POINTER for a null pointer. put_ExtraPath: E_INVALIDARG for a missing ".EDT" layer
// ("file missing: " as error info), E_FAIL when a file layer cannot be located or a server's
// connection cannot be opened. CreateNewMEModel: E_INVALIDARG for a layer name that is no
// plain file name, S_FALSE when a folder cannot be made, E_ABORT when the database cannot be
// made; a server layer's settings file keeps its connection string without passwords.
// DeleteMEModel: E_INVALIDARG for a name no model has, S_FALSE when a file or folder stays.
// A server layer's settings file is looked for under the presenter path and then under the
// root folder where CreateNewMEModel writes it, so that it does not stay behind when the two
// folders differ.
// Texts with a layer string reach the error info and the log with their passwords masked.
//
// Threads: registered for the single-threaded apartment; the methods run on the thread of
// the host that made the presenter. The map bindings have no lock of their own.

#include "interfaces/mapeditor/MapEditorInterfaces.h"
#include "kernel/layers/LayerPresenter.h"
#include "kernel/layers/PresenterModels.h"

#include <string>
#include <vector>

class CMEPresenter : public CLayerPresenter<CMEPresenter, IMEPresenter3> {
public:
    CMEPresenter();
    ~CMEPresenter() override;

    // ILayerPresenter. put_Path locates the layers in the folder "MapEdit" under the path
    // (".EDT" files, ".EDT" folders with their ".MDB" file, server layers by their ".INI"
    // file); an empty path closes them and every model of the own list. S_FALSE for the path
    // held already.
    HRESULT put_Path(BSTR newVal) override;
    HRESULT get_LayerViewCLSID(CLSID* pVal) override;
    HRESULT get_LayerModelCLSID(CLSID* pVal) override;
    HRESULT Locate(IMapModel* mapModel) override;
    HRESULT Unlocate(IMapModel* mapModel) override;

    // IMEPresenter. put_ExtraPath opens (mode above 0) or closes a layer string's layers. A
    // server layer string opens the table that its "LAYERS=" or "LAYERNAME=" option names, or
    // every layer table without such an option; opening takes the option's value as one name,
    // so a list of several names opens no table, while closing takes the list name by name.
    HRESULT put_ExtraPath(IMapPresenter* MapPresenter, BSTR bstrExtraPath, LONG lMode,
                          ILayerModel** pLayerModel) override;
    HRESULT get_RootDir(BSTR* bstrRootDir) override;
    // IMEPresenter2
    HRESULT put_ExtraTemporaryModel(IMapPresenter* MapPresenter, BSTR bstrName,
                                    BSTR bstrVisiblename, LONG lMode,
                                    ILayerModel** pLayerModel) override;
    // IMEPresenter3
    HRESULT CreateNewMEModel(IMapPresenter* MapPresenter, BSTR bstrName, BSTR bstrVisiblename,
                             BSTR bstrPath, BOOL bInsert, ILayerModel** ppLayerModel) override;
    HRESULT DeleteMEModel(IMapPresenter* MapPresenter, BSTR bstrName) override;

    // A new model before its path is set: a temporary layer ("__tmp__" in the layer string,
    // or a ".EDT" file) switches to its data set; a server layer ("SQL:" + connection string)
    // and an Access file are opened. E_INVALIDARG for an empty layer string.
    HRESULT PrepareNewModel(ILayerModel* model, IMapModel* mapModel, const ExtBSTR& layerString);

    // The first model of the own list (or of the module's live models) whose path (or, with
    // compareNames, name) equals key, trimmed and without regard to case; index its place.
    bool FindModel(const ExtBSTR& key, int32_t& index, bool processWide, bool compareNames);
    // The newest of the module's live models, with a reference; null when there is none.
    static ComPtr<ILayerModel> NewestLiveModel();
    // Inserts the newest live model into the map models of the map presenter (mode 2: only
    // the one of the map path, recording a map binding), appends it to the own list and hands
    // it out with a reference.
    void AttachNewestModel(IMapPresenter* mapPresenter, ILayerModel** model, int32_t mode);
    // Whether a map binding holds a model of the same path; boundHere becomes true when that
    // binding is of this presenter's map path.
    bool IsMapBound(ILayerModel* model, bool& boundHere);
    // Closes the model the key names (see IMEPresenter's modes): removes it from the map
    // models, unlocates it and drops it from the own list; false when the key names none.
    bool DestroyLayerModel(IMapPresenter* mapPresenter, ILayerModel** model, const ExtBSTR& key,
                           int32_t mode, bool compareNames);

    const ExtBSTR& MapPath() const noexcept { return m_mapPath; }
    void SetMapPath(const ExtBSTR& path) { m_mapPath = path; }
    const std::vector<ComPtr<ILayerModel>>& OwnModels() const noexcept { return m_models.Own(); }

    // For tests only: the number of map bindings of the module.
    static size_t MapBindingCountForTesting();

protected:
    // PresenterLinks
    HRESULT ConnectLayerModel(ILayerModel* model, IMapModel* mapModel, BSTR path) override;
    HRESULT DisconnectLayerModel(ILayerModel* model, IMapModel* mapModel) override;

private:
    // Has the presenter that located model (when another one) unlocate it by path.
    void LetGoAtItsPresenter(ILayerModel* model, const std::u16string& path);
    HRESULT ReportCreateFolderFailure();
    HRESULT ReportDeleteFailure(int32_t text, const std::u16string& path);
    HRESULT InsertLocated(IMapModel* mapModel, bool insert);
    HRESULT OpenOrCloseFile(IMapPresenter* mapPresenter, std::u16string layerString, LONG mode,
                            ComPtr<ILayerModel>& result);
    HRESULT OpenOrCloseTables(IMapPresenter* mapPresenter, std::u16string layerString, LONG mode,
                              ComPtr<ILayerModel>& result);

    // What a key names: the model of the same layer path or, with compareNames, of an equal
    // name.
    static layers::PresenterModels::Match ModelMatch(const ExtBSTR& key, bool compareNames);

    layers::PresenterModels m_models;
    ExtBSTR m_mapPath;
};
