#pragma once
// CMEInteractor, the map editor interactor: the mouse interactor with which the user draws new
// objects of the current object type (stNONE), moves the selected objects (stMOVE) and reshapes
// one selected object vertex by vertex (stEDIT). It never writes to the model: finished
// geometry goes to its owner view through IMEObjectMercator, clicks go to the hosts through
// IMEInteractorEvent.
//
// Geometry is held in map units and converted with the map view's transform to window pixels
// to be drawn or compared with the cursor. While a drag runs the preview is drawn into the map
// window with the inverting raster operation, so drawing it twice removes it. Messages are
// handled only while the priority is the top one (put_DownPriority turns the handling off).
//
// WindowProc answers S_OK for a message it leaves alone, S_FALSE for one it used, E_ABORT after
// it captured the mouse or set the cursor.
//
// Threads: the map window's thread.

#include "interfaces/mapeditor/MapEditorInteractorInterfaces.h"
#include "interfaces/mapeditor/MapEditorObjectInterfaces.h"
#include "kernel/map/interactors/MapInteractor.h"
#include "platform/com/ConnectionPoint.h"

#include <vector>

class CMEInteractor : public interactors::CMapInteractor,
                      public IMEInteractor,
                      public IMEInteractorArrow,
                      public IConnectionPointContainer {
public:
    static constexpr ULONG kTopPriority = 0xFFFFFFFF;
    static constexpr ULONG kLowPriority = 0x01000000;

    CMEInteractor();
    ~CMEInteractor() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return CMapInteractor::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return CMapInteractor::AddRef(); }
    ULONG Release() override { return CMapInteractor::Release(); }

    // IMapInteractor
    HRESULT Paint(LONG wnd, LONG dc, LONG dcInfo, EPaintMode paintMode) override;
    HRESULT WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) override;
    // IMEInteractor
    HRESULT put_ObjectType(EFilterShape nShape) override;
    HRESULT put_OwnerView(IMEView* unk) override;
    HRESULT put_SelectType(ESelectType stType) override;
    HRESULT put_CaptureZone(LONG lRadius) override;
    HRESULT get_CaptureZone(LONG* lRadius) override;
    HRESULT put_UpPriority() override;
    HRESULT put_DownPriority() override;
    HRESULT get_SelectType(ESelectType* stType) override;
    HRESULT get_ObjectType(EFilterShape* nShape) override;
    HRESULT get_OwnerView(IMEView** unk) override;
    // IMEInteractorArrow
    HRESULT put_ArrowDirection(BOOL bDirection) override;
    HRESULT get_ArrowDirection(BOOL* bDirection) override;
    // IConnectionPointContainer: IMEInteractorEvent only.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    const std::vector<POINT>& Points() const noexcept { return m_points; }
    bool Dragging() const noexcept { return m_dragging; }

protected:
    void* OwnInterface(REFIID riid) override;

private:
    ComPtr<ITransform> Transform();
    POINT ToMap(POINT pixel);
    POINT ToPixel(POINT map);
    POINT CursorPixel() const;
    POINT CursorMap() { return ToMap(CursorPixel()); }
    bool HitTest(RECT* rect);
    void Synchronise();
    void LoadGeometry(const VARIANT& geometry);
    VARIANT BuildGeometry();
    void Store(bool isNew);
    void DrawPreview();
    void DrawVertexMarker();
    void DrawInsertionMarker();
    void VertexHover(POINT map);
    void InsertionPoint(POINT pixel);
    void InsertOrDeleteVertex();
    void Cancel();
    bool EndDrag();
    HRESULT ReleaseResult(bool completed) const;
    void Capture();
    void FireSingleClick();
    void FireDoubleClick();
    void FireDelete();
    RECT DraggedBox() const;
    HRESULT SetPriorityAndState(ULONG priority, bool exclusive);

    HRESULT MoveHandler(UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT EditHandler(UINT message, WPARAM wParam, LPARAM lParam);
    HRESULT BoxHandler(UINT message, LPARAM lParam);
    HRESULT LineHandler(UINT message, LPARAM lParam);
    HRESULT PointHandler(UINT message);

    ComPtr<ITransform> m_transform;
    ComPtr<IMEObjectMercator> m_owner;
    HWND m_window = nullptr;
    POINT m_start{0, 0};
    POINT m_last{0, 0};
    POINT m_insertion{0, 0};
    ESelectType m_selectType = stNONE;
    bool m_dragging = false;
    bool m_cancelled = false;
    LONG m_captureZone = 6;
    bool m_repaintPending = false;
    EFilterShape m_objectType = fsNONE;
    std::vector<POINT> m_points;
    RECT m_rubber{0x7FFFFFFF, INT_MIN, INT_MIN, 0x7FFFFFFF};
    int32_t m_rotation = 0;
    bool m_mapFlag = true;
    int32_t m_highlighted = 0;
    bool m_vertexShown = false;
    bool m_insertionShown = false;
    int32_t m_insertionIndex = -1;
    bool m_pendingClick = false;
    std::u16string m_selectedId;
    bool m_arrowDirection = false;
    ConnectionPoint m_events;
    ConnectionPoints m_connectionPoints;
};
