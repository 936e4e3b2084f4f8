#pragma once
// ILayerImpl: one layer of a map view for a host script. Every member delegates to the layer
// view (ILayerView, ILayerView3), its layer model (ILayerModel, ILayerGeoSearch,
// ILayerCommando) or the layer's two object collections; plain delegations return the
// callee's result unchanged.
//
// The total-rectangle sides start from the empty rectangle and answer S_OK whether or not the
// model gave its rectangle. State properties read and set one flag of the view's state. The
// search and command methods set their flag false first; a model without the interface, or a
// failing or throwing call, gives S_FALSE with the flag false and the out values untouched.
// RectangleSearch searches the polygon (left, top), (left, bottom), (right, bottom),
// (right, top). Object identifiers are read as the collections read them (ReadPairIdentifier):
// an array of two VT_I4 halves, or a plain number for (0, n); a shorter array or a typed array
// gives S_FALSE without a call to the model.
// Late-bound callers find the members by name and call them through Invoke: properties by
// DISPATCH_PROPERTYGET and DISPATCH_PROPERTYPUT (a put of a read-only one, or an unknown id,
// answers DISP_E_MEMBERNOTFOUND), methods with their arguments in order, the out values written
// to the caller's by-reference arguments and the flag as the call's result.
//
// Lifetime: Init takes the view, and the layer object holds it, and so do its two
// collections, by a counted reference: a host may keep the layer longer than the map view
// shows the view. The model is the view's at each call (GetLayerModel), so a layer whose view
// was taken from its model answers as a layer without a model (E_FAIL, S_FALSE for the
// searches and commands). Threads: the host's thread.

#include "interfaces/map/MapInterfaces.h"
#include "kernel/layers/SelectedObjects.h"
#include "platform/com/ComObject.h"

class CLayerImpl final : public ComObject<CLayerImpl, ILayer> {
public:
    CLayerImpl();
    ~CLayerImpl() override;

    // Takes the view, finds its model and makes the two collections.
    HRESULT Init(ILayerView* view);

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

    // ILayer
    HRESULT get_Name(BSTR* out) override;
    HRESULT get_VisibleName(BSTR* out) override;
    HRESULT put_VisibleName(BSTR name) override;
    HRESULT get_Type(BSTR* out) override;
    HRESULT get_MinimalCategory(LONG* out) override;
    HRESULT get_MaximalCategory(LONG* out) override;
    HRESULT get_CoordinateFormat(ECoordFormat* out) override;
    HRESULT get_Path(BSTR* out) override;
    HRESULT get_TotalRectLeft(LONG* out) override;
    HRESULT get_TotalRectTop(LONG* out) override;
    HRESULT get_TotalRectRight(LONG* out) override;
    HRESULT get_TotalRectBottom(LONG* out) override;
    HRESULT get_DetailLevel(LONG* out) override;
    HRESULT put_DetailLevel(LONG level) override;
    HRESULT get_DimmFactor(double* out) override;
    HRESULT put_DimmFactor(double factor) override;
    HRESULT get_Visible(VARIANT_BOOL* out) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT get_SupportsSelection(VARIANT_BOOL* out) override;
    HRESULT get_Selectable(VARIANT_BOOL* out) override;
    HRESULT put_Selectable(VARIANT_BOOL value) override;
    HRESULT get_AllSelectable(VARIANT_BOOL* out) override;
    HRESULT put_AllSelectable(VARIANT_BOOL value) override;
    HRESULT get_ExclusiveSelectable(VARIANT_BOOL* out) override;
    HRESULT get_ShowQuickInfo(VARIANT_BOOL* out) override;
    HRESULT put_ShowQuickInfo(VARIANT_BOOL value) override;
    HRESULT get_SelectedObjects(IGeoObjects** out) override;
    HRESULT get_PaintFilterObjects(IGeoObjects** out) override;
    HRESULT NearestSearch(LONG x, LONG y, LONG maxResults, VARIANT* result,
                          VARIANT_BOOL* found) override;
    HRESULT EllipseSearch(LONG left, LONG top, LONG right, LONG bottom, VARIANT* result,
                          VARIANT_BOOL* found) override;
    HRESULT RectangleSearch(LONG left, LONG top, LONG right, LONG bottom, VARIANT* result,
                            VARIANT_BOOL* found) override;
    HRESULT GetReferencePoint(VARIANT id, LONG* x, LONG* y, VARIANT_BOOL* found) override;
    HRESULT GetMBR(VARIANT id, LONG* left, LONG* top, LONG* right, LONG* bottom,
                   VARIANT_BOOL* found) override;
    HRESULT GetDescription(VARIANT id, LONG mode, BSTR* description, VARIANT_BOOL* found) override;

private:
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result, UINT* argErr);
    HRESULT TotalRectSide(LONG RECT::*side, LONG* out);
    HRESULT GetFlag(ELayerState flag, VARIANT_BOOL* out);
    HRESULT PutFlag(ELayerState flag, VARIANT_BOOL value);
    // Runs a search or command call on the model's interface I; S_FALSE when the model lacks it
    // or the call fails or throws.
    template <class I, class Call> HRESULT OnModel(VARIANT_BOOL* found, Call&& call);

    // The view's layer model at this call; null when it has none.
    ComPtr<ILayerModel> Model() const;

    ComPtr<ILayerView> m_view;
    ComPtr<CSelectedObjects> m_selected;
    ComPtr<CPaintFilterObjects> m_paintFilter;
};
