#pragma once
// The outgoing interfaces of a map presenter: the map events (four steps, each derived from
// the one before) and the print events. Listeners connect through the presenter's connection
// points; objects that have something to report ask the presenter for one of these interfaces
// and call it, and the presenter passes the call on to its listeners. Device contexts and
// their information contexts cross as 32-bit handle values.

#include "interfaces/map/MapInterfaces.h"

inline constexpr IID IID_IMapEvents = MakeGuid("F586ECE0-7D2B-464B-8AB6-22196666814F");
inline constexpr IID IID_IMapEvents2 = MakeGuid("2A3AC35B-E054-4714-844E-B8691D2DE3C2");
inline constexpr IID IID_IMapEvents3 = MakeGuid("700A2AC0-02B2-49AF-8A72-1D5A1BA4B843");
inline constexpr IID IID_IMapEvents4 = MakeGuid("B00E204E-C2C7-4582-A1D5-15C664B0F344");
inline constexpr IID IID_IMapPrintEvents = MakeGuid("1E8CA1C6-E5EE-4316-8F36-B4F8E926A8DF");

class IMapEvents : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapEvents;
    using Base = IUnknown;

    virtual HRESULT OnInsertMapModels(IMapPresenterManager* mapPresenterManager) = 0;
    virtual HRESULT QueryInsertLayerPresenter(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT OnLayerPresenterInserted(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT OnLayerPresenterRemoved(ILayerPresenter* layerPresenter) = 0;
    virtual HRESULT QueryInsertLayerModel(ILayerModel* layerModel, IMapModel* mapModel) = 0;
    virtual HRESULT OnLayerModelInserted(ILayerModel* layerModel, IMapModel* mapModel) = 0;
    virtual HRESULT OnLayerModelRemoved(ILayerModel* layerModel, IMapModel* mapModel) = 0;
    virtual HRESULT QueryInsertMapModel(IMapModel* mapModel) = 0;
    virtual HRESULT OnMapModelInserted(IMapModel* mapModel) = 0;
    virtual HRESULT OnMapModelRemoved(IMapModel* mapModel) = 0;
    virtual HRESULT OnMapViewInserted(IMapView* mapView, IMapModel* mapModel) = 0;
    virtual HRESULT OnMapViewRemoved(IMapView* mapView, IMapModel* mapModel) = 0;
    virtual HRESULT QueryInsertSubMap(LONG ID) = 0;
    virtual HRESULT OnBeginPaint(IMapView* mapView) = 0;
    virtual HRESULT OnEndPaint(IMapView* mapView) = 0;
    virtual HRESULT OnLogicalRectChanged(IMapView* mapView, RECT newVal) = 0;
    virtual HRESULT OnNavigationChanged(IMapView* mapView) = 0;
    // lActCommand: the next free menu command, advanced by each listener past its entries.
    virtual HRESULT OnPopupMenuCreated(IMapView* mapView, LONG lMenu, LONG* lActCommand) = 0;
    virtual HRESULT OnPopupMenuCommand(IMapView* mapView, LONG lMenu, LONG lCommand) = 0;

protected:
    ~IMapEvents() = default;
};

class IMapEvents2 : public IMapEvents {
public:
    static constexpr const IID& kIid = IID_IMapEvents2;
    using Base = IMapEvents;

    // S_FALSE skips painting that layer view at that priority.
    virtual HRESULT OnNextLayerPaint(IMapView* mapView, ILayerView* layerView, ULONG priority,
                                     LONG dc, LONG dcInfo) = 0;
    // S_FALSE stops the paint.
    virtual HRESULT OnContinuePaint(IMapView* mapView) = 0;
    virtual HRESULT OnBeginPaintExt(IMapView* mapView, LONG dc, LONG dcInfo) = 0;
    virtual HRESULT OnEndPaintExt(IMapView* mapView, LONG dc, LONG dcInfo, char fAborted) = 0;

protected:
    ~IMapEvents2() = default;
};

class IMapEvents3 : public IMapEvents2 {
public:
    static constexpr const IID& kIid = IID_IMapEvents3;
    using Base = IMapEvents2;

    virtual HRESULT OnRemoteError(BSTR* serverName) = 0;

protected:
    ~IMapEvents3() = default;
};

class IMapEvents4 : public IMapEvents3 {
public:
    static constexpr const IID& kIid = IID_IMapEvents4;
    using Base = IMapEvents3;

    virtual HRESULT OnLanguageChanged(USHORT languageID) = 0;

protected:
    ~IMapEvents4() = default;
};

class IMapPrintEvents : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IMapPrintEvents;
    using Base = IUnknown;

    virtual HRESULT OnBeginPrint(IMapView* mapView, LONG dc, LONG dcInfo) = 0;
    virtual HRESULT OnNextLayerPrint(IMapView* mapView, ILayerView* layerView, ULONG priority,
                                     LONG dc, LONG dcInfo) = 0;
    // S_FALSE stops the print.
    virtual HRESULT OnContinuePrint(IMapView* mapView) = 0;
    virtual HRESULT OnEndPrint(IMapView* mapView, LONG dc, LONG dcInfo, char fAborted) = 0;

protected:
    ~IMapPrintEvents() = default;
};
