/*
 * Sets out three COM contracts as pure virtual tables, leaving all behaviour to the implementing
 * object, which reports success or failure through HRESULTs. Each interface derives directly from
 * IUnknown, so a client holding one gets another with QueryInterface, not with a cast. Method
 * order and signatures are a binary contract: a change breaks clients already built.
 */
#pragma once
// The Locator's interfaces: ILocator fills a map presenter from the settings in one call,
// ILocatorRemote step by step, and IDataDictionary switches a single map to another "map.ini"
// or to a table-list file.

#include "interfaces/map/MapInterfaces.h"

// An IID stands for one exact method layout, so a changed layout needs a new IID.
inline constexpr IID IID_ILocator = MakeGuid("9D3CCC5B-ABDC-45BF-82B9-143FC586CBC9");
inline constexpr IID IID_ILocatorRemote = MakeGuid("9F52A353-99C1-425A-ABE4-2D20FFE64CE3");
inline constexpr IID IID_IDataDictionary = MakeGuid("D3387037-E229-47E4-97E7-F021578A999A");
inline constexpr CLSID CLSID_Locator = MakeGuid("494BF70B-4E02-432B-B77A-21BCF9B584C5");

// IUnknown fills slots 0 to 2, so Initialize is slot 3 and get_RootPath slot 11.
class ILocator : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILocator;
    using Base = IUnknown;

    virtual HRESULT Initialize(IMapPresenter* mapPresenter, BSTR rootPath) = 0;
    virtual HRESULT Finalize() = 0;
    virtual HRESULT LocateLayerPresenter(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT UnlocateLayerPresenter(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT LocateMapRootPath(BSTR mapRootPath) = 0;
    virtual HRESULT UnlocateMapRootPath(BSTR mapRootPath) = 0;
    virtual HRESULT LocateMapPath(BSTR mapPath) = 0;
    virtual HRESULT UnlocateMapPath(BSTR mapPath) = 0;
    // By COM convention the caller frees the returned string with SysFreeString.
    virtual HRESULT get_RootPath(BSTR* pVal) = 0;

protected:
    // Protected and non-virtual: holders cannot delete through the interface and must call
    // Release, and the table gains no destructor slot.
    ~ILocator() = default;
};

class ILocatorRemote : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ILocatorRemote;
    using Base = IUnknown;

    // Takes the same parameters as ILocator::Initialize; with the same name too, a class
    // implementing both interfaces would have one override serving both.
    virtual HRESULT InitializeRemote(IMapPresenter* mapPresenter, BSTR rootPath) = 0;
    virtual HRESULT FinalizeRemote() = 0;
    virtual HRESULT InsertDefaultLayerPresenters() = 0;
    virtual HRESULT InsertLayerPresenter(ILayerPresenter* layerPresenter, BSTR rootPath) = 0;
    virtual HRESULT RemoveLayerPresenter(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT RemoveAllLayerPresenters() = 0;
    virtual HRESULT InsertDefaultMaps() = 0;
    virtual HRESULT InsertMap(BSTR path) = 0;
    virtual HRESULT RemoveMap(BSTR path) = 0;
    virtual HRESULT RemoveAllMaps() = 0;
    virtual HRESULT InsertDefaultServers() = 0;
    virtual HRESULT InsertServer(BSTR name) = 0;
    virtual HRESULT RemoveServer(BSTR name) = 0;
    virtual HRESULT RemoveAllServers() = 0;
    virtual HRESULT LocateLayerModels(BSTR server, IMapModel* mapModel,
                                      ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT UnlocateLayerModels(BSTR server, IMapModel* mapModel,
                                        ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT get_ConnectionTimeOut(LONG* pVal) = 0;
    virtual HRESULT put_ConnectionTimeOut(LONG newVal) = 0;

protected:
    ~ILocatorRemote() = default;
};

// Has no IDispatch slots, so late-bound callers use IMapControl's DataDictionary property instead.
class IDataDictionary : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IDataDictionary;
    using Base = IUnknown;

    virtual HRESULT get_DataDictionary(BSTR* pVal) = 0;
    virtual HRESULT put_DataDictionary(BSTR newVal) = 0;

protected:
    ~IDataDictionary() = default;
};
