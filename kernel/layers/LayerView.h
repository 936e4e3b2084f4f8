#pragma once
// CLayerView: the base of every layer view, which shows one layer model in one map view. It
// keeps the layer state flags, the drawing priorities, the dim factor, the visible names per
// language, the map view with its navigation and quick info, the layer model, the selection
// set and the canvas, and persists its settings through its PropertyStore (the view is the
// store's owner). A concrete view adds the drawing through the paint hooks, names its
// capabilities through SupportsState and answers its own interfaces in QueryInterface before
// passing the rest to CLayerView's.
//
// State: put_State refuses the capabilities (E_INVALIDARG) and answers S_FALSE when nothing
// would change; a change of visibility asks the map view to repaint the whole map before and
// after it. get_State answers the selection flags only while the view supports selection and
// has a selection set, the quick-info flag only while it supports quick info.
//
// Painting: InitPaint binds the canvas to the contexts and the map view's pixel rectangle and
// text scale, then OnInitPaint fills in the priorities. Paint brackets OnPaint with
// OnBeginPaint and OnEndPaint; without the map view's transform it answers E_ABORT. A failure
// thrown by OnPaint is dropped. Refresh only asks the map view to repaint, and only while the
// view is visible and the rectangle meets the visible map (else S_FALSE; no navigation:
// E_ABORT).
//
// Settings: "State" (bits 1, 2, 4, 8, 16 and 64 applied through put_State), "DimmFactor" and
// the visible names under "VisibleName", in the layer model's section. InitNew of
// IPersistStorage and of IPersistStreamInit loads them from the layer model's property bag
// (S_FALSE for a model without one); InitNew of IPersistPropertyBag keeps the store's own.
//
// Visible names: one text per language, for the GUI language of the map presenter (the map
// view's map model's presenter, through ILanguageID). get_VisibleName answers the view's text
// for that language (same primary language, else the first text, as fallbacks), else the layer
// model's visible name (E_ABORT without a model); put_VisibleName stores the text for that
// language (an empty text removes that language's text) and answers E_ABORT when no presenter
// tells a language.
//
// Threads: painting runs on the map view's paint thread, serialised by the map view; the rest
// on the host's thread. The view takes no lock of its own.

#include "common/draw/GdiCanvas.h"
#include "common/settings/MultiLanguageText.h"
#include "common/settings/PropertyStore.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"

#include <vector>

namespace layers {
// The whole map in map units (y upwards).
inline constexpr RECT kAllRect{-2147483647, 2147483647, 2147483647, -2147483647};
// The state of a new view: visible, selectable, showing quick info.
inline constexpr ULONG kDefaultLayerState = lsVISIBLE | lsSELECTABLE | lsSHOWQUICKINFO;
// The answer of get_Priority for a position outside the list.
inline constexpr ULONG kNoPriority = 0xFFFFFFFF;
class SelectionSink;
} // namespace layers

class CLayerView : public PropertyStore, public ILayerView3, public ILayerViewManager {
public:
    // IUnknown: the view's interfaces, then the store's.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return PropertyStore::AddRef(); }
    ULONG Release() override { return PropertyStore::Release(); }

    // ILayerView
    HRESULT put_MapView(IUnknown* mapView) override;
    HRESULT get_State(ELayerState flags, char* out) override;
    HRESULT put_State(ELayerState flags, char value) override;
    HRESULT get_NumPriorities(LONG* out) override;
    HRESULT get_Priority(LONG pos, ULONG* out) override;
    HRESULT get_Detail(IDetail** out) override;
    HRESULT get_Selection(INotificationSet2** out) override;
    HRESULT InitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                      LONG* numPriorities) override;
    HRESULT Paint(LONG dc, LONG dcInfo, RECT updateRect, ULONG priority) override;
    HRESULT Refresh(RECT rect) override;
    HRESULT get_DimmFactor(double* out) override;
    HRESULT put_DimmFactor(double value) override;
    HRESULT get_PaintFilter(IHandleSet** out) override;
    HRESULT put_PaintFilter(IHandleSet* filter) override;
    HRESULT PopupMenuCreated(VARIANT* strings, VARIANT* styles, LONG* count) override;
    HRESULT PopupMenuActivated(LONG entry) override;
    HRESULT get_Level(LONG* out) override;
    HRESULT put_Level(LONG level) override;
    // ILayerView2
    HRESULT get_ServerName(BSTR* out) override;
    HRESULT put_ServerName(BSTR name) override;
    // ILayerView3
    HRESULT get_VisibleName(BSTR* out) override;
    HRESULT put_VisibleName(BSTR name) override;
    // ILayerViewManager
    HRESULT get_LayerModel(ILayerModel** out) override;
    HRESULT put_LayerModel(ILayerModel* model) override;
    // IPersistStorage: loads from the layer model's property bag (see above).
    using PropertyStore::InitNew;
    HRESULT InitNew(IStorage* storage) override;

    // Replaces the drawing priorities, in the given order.
    void SetPriorities(const ULONG* values, size_t count);

protected:
    // classId: what the persistence interfaces report (borrowed).
    explicit CLayerView(const CLSID* classId);
    ~CLayerView() override;

    // True when the view has the capability (lsSUPPORTSELECTION or lsSUPPORTQUICKINFO).
    virtual bool SupportsState(ELayerState capability) = 0;
    virtual bool RefreshTopOnly() { return false; }
    virtual HRESULT OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                                LONG* numPriorities);
    virtual void OnBeginPaint(LONG dc, ULONG priority);
    virtual HRESULT OnPaint(LONG dc, LONG dcInfo, RECT updateRect, ITransform* transform,
                            ULONG priority);
    virtual void OnEndPaint(LONG dc, ULONG priority);
    virtual ULONG DefaultState() { return layers::kDefaultLayerState; }

    // PropertyStore
    void SaveProperties() override;
    void LoadProperties() override;
    void GetSectionName(ExtBSTR& name) override;
    void GetDefaultFilePath(ExtBSTR& path) override;
    HRESULT StreamInitNew() override;
    HRESULT PropertyBagInitNew() override;

    GdiCanvas& Canvas() noexcept { return m_canvas; }
    const ComPtr<IMapView>& MapView() const noexcept { return m_mapView; }
    const ComPtr<ILayerModel>& LayerModel() const noexcept { return m_layerModel; }

private:
    friend class layers::SelectionSink;

    bool SelectionAvailable();
    void RebuildSelection(ILayerModel* model);
    // The GUI language of the map presenter; false when none answers.
    bool GuiLanguage(LANGID& language);
    // True when the view keeps a text of its own for exactly this language.
    bool HasName(LANGID language) const;
    void OnSelectionChanged(LONG param);

    ComPtr<layers::SelectionSink> m_sink;
    ULONG m_state;
    std::vector<ULONG> m_priorities{0};
    ComPtr<IMapView> m_mapView;
    ComPtr<INavigate> m_navigate;
    ComPtr<IQuickInfo> m_quickInfo;
    ComPtr<ILayerModel> m_layerModel;
    ComPtr<INotificationSet2> m_selection;
    MultiLanguageText m_names;
    GdiCanvas m_canvas;
};
