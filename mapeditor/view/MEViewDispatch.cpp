// The map editor view's dispatch facade: the model's data methods with success flags, the
// interactor switch, TopLayer, the objects and interactor sub-facades, and the interactor's clicks
// passed on to the hosts.

#include "mapeditor/view/MEInteractor.h"
#include "mapeditor/view/MEView.h"
#include "platform/com/ComObject.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <array>
#include <string>

namespace {

// The numbers here are the DISPIDs that CMEView::DispatchInvoke switches on, so a name and its
// case must change together. Hosts that bound early may hold these numbers, so a new member needs
// a fresh one and existing ones must keep theirs.
const DispatchName kDispatchNames[] = {
    {u"InsertGeoDataToDB", 1},
    {u"UpdateGeoDataFromDB", 2},
    {u"DeleteGeoDataFromDB", 3},
    {u"DeleteAllDataFromDB", 4},
    {u"ReadGeoDataFromDB", 5},
    {u"GetRecordSetByQuery", 6},
    {u"GetRecordSetByID", 7},
    {u"UseTemporaryDataSet", 8},
    {u"CurrentFilter", 9},
    {u"GetFilterProperties", 10},
    {u"PutFilterProperties", 11},
    {u"GetDefaultTextFont", 12},
    {u"PutDefaultTextFont", 13},
    {u"SetInteractor", 14},
    {u"Objects", 15},
    {u"Interactor", 16},
    {u"ShowNumbers", 17},
    {u"ShowObjectText", 18},
    {u"ObjectTextColor", 19},
    {u"ObjectTextBKColor", 20},
    {u"TransparentColor", 21},
    {u"TopLayer", 22},
    {u"ObjectTextWidth", 23},
    {u"ObjectTextLayout", 24},
    {u"arrowQuickInfoPosition", 25},
    {u"arrowApexPosition", 26},
};
// The font members' argument count: height, width, escapement, orientation, weight, italic,
// underline, strike-out, character set, output and clip precision, quality, pitch and family,
// face name.
constexpr UINT kFontArguments = 14;
// Splits the font arguments by type: positions 0 to 4 are longs, the last one is a string, and the
// 14 - 5 - 1 = 8 between them are bytes. InvokeGetFont and InvokePutFont both derive their
// argument types from these two constants.
constexpr UINT kFontLongArguments = 5;
// Paired by number with the switch in ObjectsDispatch::DispatchInvoke.
const DispatchName kObjectsNames[] = {{u"ObjectAttributes", 1},
                                      {u"DefaultAttributes", 2},
                                      {u"ObjectsAlignment", 3},
                                      {u"DeleteObjects", 4}};
// Paired by number with InteractorDispatch::DispatchInvoke. TopMost can only be written there; the
// other three can also be read.
const DispatchName kInteractorNames[] = {
    {u"ObjectType", 1}, {u"SelectType", 2}, {u"TopMost", 3}, {u"CaptureZone", 4}};

// DISPIDs of the events raised at the hosts. They are a separate set from the member numbers
// above, so the overlap in values does no harm. FireDispatchEvent gives an argument to the single
// click alone.
constexpr DISPID kEventDeleteObjects = 1;
constexpr DISPID kEventSingleClick = 2;
constexpr DISPID kEventDoubleClick = 3;

// Turns a result code into the success flag. Success is -1 (VARIANT_TRUE) and not 1, so callers
// must test for nonzero; any success code counts, S_FALSE included.
BOOL Flag(HRESULT hr) {
    return SUCCEEDED(hr) ? VARIANT_TRUE : FALSE;
}

// The result variant of a get: the value moved into it.
HRESULT PutResult(VARIANT* result, OwnedVariant& value) {
    // With no result slot the value stays in the caller's OwnedVariant. The slot is overwritten
    // without being cleared, so it must not hold an owned value on entry.
    if (result != nullptr) {
        *result = value.Release();
    }
    return S_OK;
}

// A BOOL out-argument passed by reference at position; written when present.
void PutFlagArg(DISPPARAMS& params, UINT position, BOOL value) {
    // Named arguments stand first in rgvarg and the positional ones follow in reverse. With cArgs
    // 5 and cNamedArgs 1 there are 4 positional arguments, and position 3 is found at rgvarg[5 - 1
    // - 3] = rgvarg[1], just behind the named one.
    const UINT unnamed = params.cArgs - params.cNamedArgs;
    // A caller may leave the flag out. Nothing is written then and no error is raised; the same
    // goes for an argument of a type not handled below.
    if (position >= unnamed) {
        return;
    }
    VARIANT& arg = params.rgvarg[params.cArgs - 1 - position];
    // Three by-reference forms are served: a typed boolean, a long and a variant. The long
    // receives the raw BOOL, so a flag made by Flag arrives as -1 on success.
    if (arg.vt == (VT_BYREF | VT_BOOL) && arg.pboolVal != nullptr) {
        *arg.pboolVal = value != FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (arg.vt == (VT_BYREF | VT_I4) && arg.plVal != nullptr) {
        *arg.plVal = value;
    } else if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr) {
        // The caller's old value is replaced: the caller handed it over with the argument.
        VariantClear(arg.pvarVal);
        arg.pvarVal->vt = VT_BOOL;
        arg.pvarVal->boolVal = value != FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

// Passes the interactor's clicks to the view's hosts. It holds the view without a reference:
// the view disconnects it before it goes.
class InteractorEventSink : public ComObject<InteractorEventSink, IMEInteractorEvent> {
public:
    explicit InteractorEventSink(CMEView* view) : m_view(view) {}
    HRESULT DoubleClickEvent() override {
        if (m_view != nullptr) {
            m_view->FireDispatchEvent(kEventDoubleClick, fsNONE);
        }
        return S_OK;
    }
    // The shape travels on to the hosts as the event's argument. S_OK is returned even after Cut,
    // so a late click on a disconnected sink is silently dropped.
    HRESULT SingleClickEvent(EFilterShape shape) override {
        if (m_view != nullptr) {
            m_view->FireDispatchEvent(kEventSingleClick, shape);
        }
        return S_OK;
    }
    HRESULT DeleteObjectEvent() override {
        if (m_view != nullptr) {
            m_view->FireDispatchEvent(kEventDeleteObjects, fsNONE);
        }
        return S_OK;
    }
    // Must be called before the view lets go of the sink. The interactor may still hold a
    // reference to the sink, and without the cut a later click would go through a dangling view
    // pointer.
    void Cut() { m_view = nullptr; }

private:
    CMEView* m_view;
};

// The facade behind the view's Objects member. Its property members forward straight to the view,
// while DeleteObjects does work of its own by combining the view's selection with the model's
// delete.
class ObjectsDispatch : public ComObject<ObjectsDispatch, DualInterface<IMEObjectsDispatch>> {
public:
    explicit ObjectsDispatch(CMEView* view) : m_view(view) {}

    HRESULT get_ObjectAttributes(VARIANT* pVal) override {
        return m_view->get_ObjectAttributes(pVal);
    }
    HRESULT put_ObjectAttributes(VARIANT newVal) override {
        return m_view->put_ObjectAttributes(newVal);
    }
    HRESULT get_DefaultAttributes(VARIANT* pVal) override {
        return m_view->get_DefaultAttributes(pVal);
    }
    HRESULT put_DefaultAttributes(VARIANT newVal) override {
        return m_view->put_DefaultAttributes(newVal);
    }
    HRESULT put_ObjectsAlignment(EObjectAlign newVal) override {
        return m_view->put_ObjectsAlignment(newVal);
    }
    // Deletes the selected objects from the database. The selection is taken once, as a count and
    // a comma-separated list of ids, so changes to the selection during the deletes do not affect
    // which records are visited.
    HRESULT DeleteObjects() override {
        return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
            LONG count = 0;
            OwnedBstr ids;
            if (FAILED(m_view->get_Selection(&count, ids.Out()))) {
                return E_FAIL;
            }
            const ExtBSTR text(ids.Get());
            ComPtr<ILayerModel> layerModel;
            ComPtr<IMEModel> model;
            if (FAILED(m_view->get_LayerModel(layerModel.ReleaseAndGetAddressOf())) ||
                !layerModel || FAILED(layerModel->QueryInterface(IID_IMEModel, model.PutVoid()))) {
                // Without a model an empty selection is still a success, since there is nothing to
                // delete; a selection that cannot be deleted is an error.
                return count == 0 ? S_OK : E_FAIL;
            }
            // For the list "12,15,20" and a count of 3, the fields 0, 1 and 2 give the ids 12, 15
            // and 20. The result of each delete is not checked, so one that fails does not stop
            // the rest, and the method still returns S_OK.
            for (LONG i = 0; i < count; ++i) {
                model->DeleteGeoDataFromDB(text.FieldAsLong(i, u',', 0), rtALL);
            }
            return S_OK;
        });
    }
    std::span<const DispatchName> DispatchNames(const IMEObjectsDispatch*) const noexcept override {
        return kObjectsNames;
    }
    HRESULT DispatchInvoke(const IMEObjectsDispatch*, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override {
        // Only the property-put bit selects the put path. Any other call to members 1 and 2 is
        // treated as a get.
        const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        OwnedVariant value;
        switch (id) {
        case 1:
        case 2:
            if (put) {
                const HRESULT got = DispatchPutValue(params, VT_VARIANT, &value.Get(), argErr);
                if (FAILED(got)) {
                    return got;
                }
                const HRESULT hr = id == 1 ? put_ObjectAttributes(value.Get())
                                           : put_DefaultAttributes(value.Get());
                return hr;
            } else {
                const HRESULT hr = id == 1 ? get_ObjectAttributes(&value.Get())
                                           : get_DefaultAttributes(&value.Get());
                // The value is handed over whatever the get returned; the caller learns of a
                // failure from hr.
                PutResult(result, value);
                return hr;
            }
        // The alignment is write-only, so the flags are not consulted and a value is required on
        // any call.
        case 3: {
            const HRESULT got = DispatchPutValue(params, VT_I4, &value.Get(), argErr);
            return FAILED(got) ? got
                               : put_ObjectsAlignment(static_cast<EObjectAlign>(value.Get().lVal));
        }
        case 4:
            return DeleteObjects();
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // A counted reference, unlike the event sink's plain pointer: a host may keep the facade after
    // dropping the view, and its members use m_view without a null check. The view does not store
    // the facade, so no reference cycle arises.
    ComPtr<CMEView> m_view;
};

// The facade behind the view's Interactor member. It works on the interactor it was created with,
// which may be null; its members then return E_FAIL instead of failing at creation.
class InteractorDispatch
    : public ComObject<InteractorDispatch, DualInterface<IMEInteractorDispatch>> {
public:
    explicit InteractorDispatch(ComPtr<IMEInteractor> interactor)
        : m_interactor(std::move(interactor)) {}

    HRESULT put_ObjectType(EFilterShape newVal) override {
        return m_interactor ? m_interactor->put_ObjectType(newVal) : E_FAIL;
    }
    HRESULT get_ObjectType(EFilterShape* pVal) override {
        return m_interactor ? m_interactor->get_ObjectType(pVal) : E_FAIL;
    }
    HRESULT put_SelectType(ESelectType newVal) override {
        return m_interactor ? m_interactor->put_SelectType(newVal) : E_FAIL;
    }
    HRESULT get_SelectType(ESelectType* pVal) override {
        return m_interactor ? m_interactor->get_SelectType(pVal) : E_FAIL;
    }
    // There is no matching get. The priority calls' own results are not passed on, so S_OK means
    // only that an interactor was there.
    HRESULT put_TopMost(VARIANT_BOOL newVal) override {
        if (!m_interactor) {
            return E_FAIL;
        }
        // Only VARIANT_TRUE, that is -1, raises the priority; any other value lowers it.
        // DispatchInvoke passes a long cut down to VARIANT_BOOL, and a boolean True converted to a
        // long is -1, so it matches here.
        if (newVal == VARIANT_TRUE) {
            m_interactor->put_UpPriority();
        } else {
            m_interactor->put_DownPriority();
        }
        return S_OK;
    }
    HRESULT get_CaptureZone(LONG* pVal) override {
        return m_interactor ? m_interactor->get_CaptureZone(pVal) : E_FAIL;
    }
    HRESULT put_CaptureZone(LONG newVal) override {
        return m_interactor ? m_interactor->put_CaptureZone(newVal) : E_FAIL;
    }
    std::span<const DispatchName>
    DispatchNames(const IMEInteractorDispatch*) const noexcept override {
        return kInteractorNames;
    }
    HRESULT DispatchInvoke(const IMEInteractorDispatch*, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override {
        const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        // A plain VARIANT is enough because a VT_I4 value owns nothing that needs clearing, so the
        // early returns below leak nothing.
        VARIANT value;
        VariantInit(&value);
        if (put) {
            const HRESULT got = DispatchPutValue(params, VT_I4, &value, argErr);
            if (FAILED(got)) {
                return got;
            }
            switch (id) {
            case 1:
                return put_ObjectType(static_cast<EFilterShape>(value.lVal));
            case 2:
                return put_SelectType(static_cast<ESelectType>(value.lVal));
            case 3:
                return put_TopMost(static_cast<VARIANT_BOOL>(value.lVal));
            case 4:
                return put_CaptureZone(value.lVal);
            default:
                return DISP_E_MEMBERNOTFOUND;
            }
        }
        // Stays in force for unknown ids and for 3, which has no get. The result is written only
        // on success, so a failed read leaves the caller's variant as it was.
        HRESULT hr = DISP_E_MEMBERNOTFOUND;
        LONG number = 0;
        if (id == 1) {
            EFilterShape shape = fsNONE;
            hr = get_ObjectType(&shape);
            number = shape;
        } else if (id == 2) {
            ESelectType type = stNONE;
            hr = get_SelectType(&type);
            number = type;
        } else if (id == 4) {
            hr = get_CaptureZone(&number);
        }
        if (SUCCEEDED(hr) && result != nullptr) {
            result->vt = VT_I4;
            result->lVal = number;
        }
        return hr;
    }

private:
    // Fixed for the facade's lifetime. A facade fetched while the view kept no interactor stays
    // empty after SetInteractor is switched on, and one fetched earlier keeps its interactor alive
    // after the switch goes off.
    ComPtr<IMEInteractor> m_interactor;
};

} // namespace

// Raises one event at the connected hosts. The shape matters only for the single click; for the
// other two events it is ignored and the hosts receive no arguments.
void CMEView::FireDispatchEvent(DISPID id, EFilterShape shape) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = shape;
    // The field order is arguments, named ids, argument count, named count. The pointer and the
    // count hang on the same test and must stay in step: a count of 1 with a null array would make
    // a host read through null.
    DISPPARAMS params{id == kEventSingleClick ? &argument : nullptr, nullptr,
                      id == kEventSingleClick ? 1u : 0u, 0};
    // The host events are raised with the user's default locale.
    m_dispatchEvents.FireDispatch(id, &params, LOCALE_USER_DEFAULT);
}

// Reports the outcome through ok and returns S_OK even when the model refuses or there is none. A
// host without exception handling can thus test a flag, but a C++ caller that looks only at the
// HRESULT will miss the failure. When no model is reached, *id is left untouched.
HRESULT CMEView::InsertGeoDataToDB(VARIANT data, LONG* id, ERefreshType refresh, BOOL* ok) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IMEModel> model;
        HRESULT hr = E_FAIL;
        if (LayerModel() &&
            SUCCEEDED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
            hr = model->InsertGeoDataToDB(data, id, refresh);
        }
        if (ok != nullptr) {
            *ok = Flag(hr);
        }
        return S_OK;
    });
}

// Same contract as InsertGeoDataToDB: the flag carries the model's outcome, and the HRESULT does
// not.
HRESULT CMEView::UpdateGeoDataFromDB(VARIANT data, LONG* id, ERefreshType refresh, BOOL* ok) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IMEModel> model;
        HRESULT hr = E_FAIL;
        if (LayerModel() &&
            SUCCEEDED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
            hr = model->UpdateGeoDataFromDB(data, id, refresh);
        }
        if (ok != nullptr) {
            *ok = Flag(hr);
        }
        return S_OK;
    });
}

// A missing model and a failed delete look alike to the caller: both give a zero flag with S_OK.
HRESULT CMEView::DeleteGeoDataFromDB(LONG id, ERefreshType refresh, BOOL* ok) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IMEModel> model;
        HRESULT hr = E_FAIL;
        if (LayerModel() &&
            SUCCEEDED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
            hr = model->DeleteGeoDataFromDB(id, refresh);
        }
        if (ok != nullptr) {
            *ok = Flag(hr);
        }
        return S_OK;
    });
}

// As with the single delete, ok is optional; a caller that passes null gets no word of a failure.
HRESULT CMEView::DeleteAllDataFromDB(ERefreshType refresh, BOOL* ok) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<IMEModel> model;
        HRESULT hr = E_FAIL;
        if (LayerModel() &&
            SUCCEEDED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
            hr = model->DeleteAllDataFromDB(refresh);
        }
        if (ok != nullptr) {
            *ok = Flag(hr);
        }
        return S_OK;
    });
}

// Has no flag argument, so here the model's own HRESULT goes back to the caller, and a missing
// model is E_FAIL.
HRESULT CMEView::ReadGeoDataFromDB(EFilterType type, VARIANT value, VARIANT* objects) {
    ComPtr<IMEModel> model;
    if (!LayerModel() || FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        return E_FAIL;
    }
    return model->ReadGeoDataFromDB(type, value, objects);
}

// The outcome is in ok, as with the inserts. *recordset is not set when no model is reached, so
// the caller must null it beforehand, as DispatchInvoke does.
HRESULT CMEView::GetRecordSetByQuery(BSTR query, IUnknown** recordset, BOOL* ok) {
    ComPtr<IMEModel> model;
    HRESULT hr = E_FAIL;
    // The model runs a host's query read-only.
    if (LayerModel() && SUCCEEDED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        hr = model->GetRecordSetByQuery(query, recordset);
    }
    if (ok != nullptr) {
        *ok = Flag(hr);
    }
    return S_OK;
}

// Follows GetRecordSetByQuery, including the need for a nulled *recordset on entry.
HRESULT CMEView::GetRecordSetByID(LONG id, IUnknown** recordset, BOOL* ok) {
    ComPtr<IMEModel> model;
    HRESULT hr = E_FAIL;
    if (LayerModel() && SUCCEEDED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        hr = model->GetRecordSetByID(id, recordset);
    }
    if (ok != nullptr) {
        *ok = Flag(hr);
    }
    return S_OK;
}

// If the model does not offer ITemporaryDataSet or its get fails, *pVal is left as it was and S_OK
// is still returned. The caller must therefore preset it; DispatchInvoke starts from
// VARIANT_FALSE, so a host reads False in that case.
HRESULT CMEView::get_UseTemporaryDataSet(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    ComPtr<ITemporaryDataSet> dataSet;
    signed char uses = 0;
    if (LayerModel() &&
        SUCCEEDED(LayerModel()->QueryInterface(IID_ITemporaryDataSet, dataSet.PutVoid())) &&
        SUCCEEDED(dataSet->get_UseTemporaryDataSet(&uses))) {
        *pVal = uses != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
}

HRESULT CMEView::put_UseTemporaryDataSet(VARIANT_BOOL newVal) {
    ComPtr<ITemporaryDataSet> dataSet;
    if (!LayerModel() ||
        FAILED(LayerModel()->QueryInterface(IID_ITemporaryDataSet, dataSet.PutVoid()))) {
        return E_FAIL;
    }
    // The model takes 1 or 0, so a VARIANT_TRUE of -1 is normalised first.
    const HRESULT hr = dataSet->put_UseTemporaryDataSet(newVal != 0 ? 1 : 0);
    // The cached member is taken from ModelUsesDataSet() and not from newVal, and this happens
    // after a failed put too, so it does not claim a setting the model refused.
    m_useTemporaryDataSet = ModelUsesDataSet();
    return hr;
}

// The name goes to the model unchecked, and the model's HRESULT comes back unchanged.
HRESULT CMEView::GetFilterProperties(BSTR name, VARIANT* properties) {
    ComPtr<IMEModel> model;
    if (!LayerModel() || FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        return E_FAIL;
    }
    return model->get_FilterProperties(name, properties);
}

HRESULT CMEView::PutFilterProperties(BSTR name, VARIANT properties) {
    ComPtr<IMEModel> model;
    if (!LayerModel() || FAILED(LayerModel()->QueryInterface(IID_IMEModel, model.PutVoid()))) {
        return E_FAIL;
    }
    return model->put_FilterProperties(name, properties);
}

// Switches the view's own interactor and its event connection on or off. Switching on creates the
// interactor, advises a sink on it and keeps both; switching off undoes this in reverse. Only
// VARIANT_TRUE switches on. Switching off when already off finds no sink to disconnect but still
// calls FinalizeMEInteractor.
HRESULT CMEView::put_SetInteractor(VARIANT_BOOL newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (newVal == VARIANT_TRUE) {
            // A second Advise would overwrite m_sinkCookie, after which the first connection could
            // no longer be ended.
            if (m_setInteractor) {
                return S_OK; // already listening: no second connection
            }
            InitializeMEInteractor();
            // The view listens to its own interactor: the first map editor interactor of the
            // map view may belong to another map editor layer of it.
            ComPtr<IMEInteractor> interactor;
            if (m_interactor) {
                interactor = ComPtr<IMEInteractor>(static_cast<IMEInteractor*>(m_interactor.Get()));
            }
            ComPtr<IConnectionPointContainer> container;
            ComPtr<IConnectionPoint> point;
            if (interactor &&
                SUCCEEDED(interactor->QueryInterface(IID_IConnectionPointContainer,
                                                     container.PutVoid())) &&
                SUCCEEDED(container->FindConnectionPoint(IID_IMEInteractorEvent,
                                                         point.ReleaseAndGetAddressOf()))) {
                auto sink = MakeComObject<InteractorEventSink>(this);
                if (SUCCEEDED(point->Advise(sink->GetUnknown(), &m_sinkCookie))) {
                    // Stored only after a successful Advise, so a non-null m_interactorSink also
                    // tells the switch-off path that m_sinkCookie is valid.
                    m_interactorSink = sink->GetUnknown();
                }
            }
            // Switching off must end the connection on the very interactor that was advised, so
            // that one is kept here instead of being looked up again.
            m_keptInteractor = interactor;
            m_setInteractor = true;
            return S_OK;
        }
        if (m_keptInteractor && m_interactorSink) {
            ComPtr<IConnectionPointContainer> container;
            ComPtr<IConnectionPoint> point;
            if (SUCCEEDED(m_keptInteractor->QueryInterface(IID_IConnectionPointContainer,
                                                           container.PutVoid())) &&
                SUCCEEDED(container->FindConnectionPoint(IID_IMEInteractorEvent,
                                                         point.ReleaseAndGetAddressOf()))) {
                point->Unadvise(m_sinkCookie);
            }
            // Runs even if Unadvise could not be reached or failed, because the interactor might
            // then still call the sink. The downcast relies on m_interactorSink holding an
            // InteractorEventSink, which is what the branch above stores.
            static_cast<InteractorEventSink*>(
                static_cast<IMEInteractorEvent*>(m_interactorSink.Get()))
                ->Cut();
        }
        // The view gives up its references before FinalizeMEInteractor, so they do not keep the
        // interactor alive through its shutdown.
        m_interactorSink = nullptr;
        m_keptInteractor = nullptr;
        FinalizeMEInteractor();
        m_setInteractor = false;
        return S_OK;
    });
}

// Reports the state of the switch, not whether the event connection was made.
HRESULT CMEView::get_SetInteractor(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_setInteractor ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Each call makes a new facade with no state beyond its view reference. Detach passes that one
// reference to the caller, who must release it.
HRESULT CMEView::get_Objects(IMEObjectsDispatch** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&]() -> HRESULT {
        *pVal = MakeComObject<ObjectsDispatch>(this).Detach();
        return S_OK;
    });
}

// Succeeds even while SetInteractor is off; the facade is then built on a null interactor.
HRESULT CMEView::get_Interactor(IMEInteractorDispatch** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&]() -> HRESULT {
        *pVal = MakeComObject<InteractorDispatch>(m_keptInteractor).Detach();
        return S_OK;
    });
}

// TopLayer is stored as the opposite of the bitmap cache setting: a view that uses the cache is
// not a top layer. There is no separate member that could drift out of step.
HRESULT CMEView::get_TopLayer(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_useBitmapCache ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// Only VARIANT_FALSE turns the cache on; any other value turns it off.
HRESULT CMEView::put_TopLayer(VARIANT_BOOL newVal) {
    return put_UseBitmapCache(newVal == VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE);
}

std::span<const DispatchName> CMEView::DispatchNames(const IMEDispatch2*) const noexcept {
    return kDispatchNames;
}

// Unpacks a late-bound call, runs the matching method and packs the outcome into the result or the
// by-reference arguments. The cases leave through break, so hr is the single return value, while a
// and b own the converted arguments until the end.
HRESULT CMEView::DispatchInvoke(const IMEDispatch2*, DISPID id, WORD flags, DISPPARAMS& params,
                                VARIANT* result, UINT* argErr) {
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    OwnedVariant a;
    OwnedVariant b;
    VariantInit(&a.Get());
    VariantInit(&b.Get());
    // What a host gets for an id without a case.
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    BOOL ok = FALSE;
    switch (id) {
    case 1:
    case 2: {
        // (data, id by reference, refresh, flag by reference)
        if (FAILED(hr = DispGetParam(&params, 0, VT_VARIANT, &a.Get(), argErr)) ||
            FAILED(hr = DispGetParam(&params, 2, VT_I4, &b.Get(), argErr))) {
            break;
        }
        // Starts at 0 and is written back whatever the outcome, so a host sees 0 when no model was
        // reached.
        LONG record = 0;
        hr = id == 1
                 ? InsertGeoDataToDB(a.Get(), &record, static_cast<ERefreshType>(b.Get().lVal), &ok)
                 : UpdateGeoDataFromDB(a.Get(), &record, static_cast<ERefreshType>(b.Get().lVal),
                                       &ok);
        const UINT unnamed = params.cArgs - params.cNamedArgs;
        if (unnamed > 1) {
            // Position 1 counted from the end of the reversed array: with four positional
            // arguments this is rgvarg[2]. The test for more than one unnamed argument keeps the
            // index off a named argument and inside the array.
            VARIANT& idArg = params.rgvarg[params.cArgs - 2];
            if (idArg.vt == (VT_BYREF | VT_I4) && idArg.plVal != nullptr) {
                *idArg.plVal = record;
            } else if (idArg.vt == (VT_BYREF | VT_VARIANT) && idArg.pvarVal != nullptr) {
                // The caller's old value is replaced: the caller handed it over.
                VariantClear(idArg.pvarVal);
                idArg.pvarVal->vt = VT_I4;
                idArg.pvarVal->lVal = record;
            }
        }
        // hr is S_OK even when the model refused, so this flag is the host's only sign of the
        // failure.
        PutFlagArg(params, 3, ok);
        break;
    }
    case 3:
        if (FAILED(hr = DispGetParam(&params, 0, VT_I4, &a.Get(), argErr)) ||
            FAILED(hr = DispGetParam(&params, 1, VT_I4, &b.Get(), argErr))) {
            break;
        }
        hr = DeleteGeoDataFromDB(a.Get().lVal, static_cast<ERefreshType>(b.Get().lVal), &ok);
        PutFlagArg(params, 2, ok);
        break;
    case 4:
        if (FAILED(hr = DispGetParam(&params, 0, VT_I4, &a.Get(), argErr))) {
            break;
        }
        hr = DeleteAllDataFromDB(static_cast<ERefreshType>(a.Get().lVal), &ok);
        PutFlagArg(params, 1, ok);
        break;
    case 8:
    case 14:
    case 22:
        if (put) {
            if (FAILED(hr = DispatchPutValue(params, VT_BOOL, &a.Get(), argErr))) {
                break;
            }
            hr = id == 8    ? put_UseTemporaryDataSet(a.Get().boolVal)
                 : id == 14 ? put_SetInteractor(a.Get().boolVal)
                            : put_TopLayer(a.Get().boolVal);
        } else {
            // Must start as False, since get_UseTemporaryDataSet can succeed without writing to
            // it.
            VARIANT_BOOL value = VARIANT_FALSE;
            hr = id == 8    ? get_UseTemporaryDataSet(&value)
                 : id == 14 ? get_SetInteractor(&value)
                            : get_TopLayer(&value);
            if (SUCCEEDED(hr) && result != nullptr) {
                result->vt = VT_BOOL;
                result->boolVal = value;
            }
        }
        break;
    case 9:
        if (put) {
            if (FAILED(hr = DispatchPutValue(params, VT_BSTR, &a.Get(), argErr))) {
                break;
            }
            hr = put_CurrentFilter(a.Get().bstrVal);
        } else {
            OwnedBstr name;
            hr = get_CurrentFilter(name.Out());
            if (SUCCEEDED(hr) && result != nullptr) {
                result->vt = VT_BSTR;
                // Ownership of the string passes to the result here. If the host wants no result,
                // it stays with name.
                result->bstrVal = name.Release();
            }
        }
        break;
    case 15:
    case 16: {
        // Holds one reference that must end up in exactly one place: it moves into the result, or
        // is released below when the host passed no result slot.
        IDispatch* facade = nullptr;
        if (id == 15) {
            IMEObjectsDispatch* objects = nullptr;
            hr = get_Objects(&objects);
            facade = objects;
        } else {
            IMEInteractorDispatch* interactor = nullptr;
            hr = get_Interactor(&interactor);
            facade = interactor;
        }
        if (SUCCEEDED(hr) && result != nullptr) {
            result->vt = VT_DISPATCH;
            result->pdispVal = facade;
        } else if (facade != nullptr) {
            facade->Release();
        }
        break;
    }
    case 5:
        // (filter type, value) -> the objects
        if (FAILED(hr = DispGetParam(&params, 0, VT_I4, &a.Get(), argErr))) {
            break;
        }
        {
            OwnedVariant objects;
            // Only the filter type is converted. The value is passed on without asking for a
            // target type, leaving its reading to the model.
            hr = ReadGeoDataFromDB(static_cast<EFilterType>(a.Get().lVal),
                                   DispatchArgument(params, 1), &objects.Get());
            PutResult(result, objects);
        }
        break;
    case 6:
    case 7: {
        // (query or record identifier, recordset by reference, flag by reference)
        if (FAILED(hr = DispGetParam(&params, 0, id == 6 ? VT_BSTR : VT_I4, &a.Get(), argErr))) {
            break;
        }
        // Null on entry because both methods leave it alone when there is no model; the
        // out-argument then receives a null VT_UNKNOWN.
        IUnknown* recordset = nullptr;
        hr = id == 6 ? GetRecordSetByQuery(a.Get().bstrVal, &recordset, &ok)
                     : GetRecordSetByID(a.Get().lVal, &recordset, &ok);
        // Takes over the recordset's reference, so it is dropped by the reset below whether or not
        // the write to the caller succeeded.
        OwnedVariant out;
        out.Get().vt = VT_UNKNOWN;
        out.Get().punkVal = recordset;
        const HRESULT written = DispatchSetOutArgument(params, 1, out.Get(), argErr);
        out = OwnedVariant();
        PutFlagArg(params, 2, ok);
        // The flag is written even if the recordset could not be handed over; in that case the
        // write's error is what the host gets.
        hr = FAILED(written) ? written : hr;
        break;
    }
    case 10:
        if (FAILED(hr = DispGetParam(&params, 0, VT_BSTR, &a.Get(), argErr))) {
            break;
        }
        {
            OwnedVariant properties;
            hr = GetFilterProperties(a.Get().bstrVal, &properties.Get());
            PutResult(result, properties);
        }
        break;
    case 11:
        if (FAILED(hr = DispGetParam(&params, 0, VT_BSTR, &a.Get(), argErr))) {
            break;
        }
        hr = PutFilterProperties(a.Get().bstrVal, DispatchArgument(params, 1));
        break;
    case 12:
        hr = InvokeGetFont(params, argErr);
        break;
    case 13:
        hr = InvokePutFont(params, argErr);
        break;
    case 18:
        if (FAILED(hr = DispGetParam(&params, 0, VT_BOOL, &a.Get(), argErr)) ||
            FAILED(hr = DispGetParam(&params, 1, VT_R8, &b.Get(), argErr))) {
            break;
        }
        hr = ShowObjectText(a.Get().boolVal != VARIANT_FALSE ? TRUE : FALSE, b.Get().dblVal);
        break;
    case 17:
    case 24:
        if (put) {
            if (FAILED(hr = DispatchPutValue(params, VT_BOOL, &a.Get(), argErr))) {
                break;
            }
            hr =
                id == 17 ? put_ShowNumbers(a.Get().boolVal) : put_ObjectTextLayout(a.Get().boolVal);
        } else {
            VARIANT_BOOL value = VARIANT_FALSE;
            hr = id == 17 ? get_ShowNumbers(&value) : get_ObjectTextLayout(&value);
            if (SUCCEEDED(hr) && result != nullptr) {
                result->vt = VT_BOOL;
                result->boolVal = value;
            }
        }
        break;
    case 19:
    case 20:
    case 21:
    case 23:
    case 25:
    case 26:
        // These six share one path because each value travels as a long. Ids 17 and 24 lie in the
        // same range but are booleans and are handled above.
        hr = InvokeNumberProperty(id, put, params, result, argErr);
        break;
    default:
        break;
    }
    return hr;
}

// Serves only the ids DispatchInvoke sends here: 19, 20, 21, 23, 25 and 26. Both switches let 26
// fall to default, so another id routed here without its own case would act on the apex position.
HRESULT CMEView::InvokeNumberProperty(DISPID id, bool put, DISPPARAMS& params, VARIANT* result,
                                      UINT* argErr) {
    if (put) {
        VARIANT value;
        VariantInit(&value);
        const HRESULT got = DispatchPutValue(params, VT_I4, &value, argErr);
        if (FAILED(got)) {
            return got;
        }
        switch (id) {
        case 19:
            return put_ObjectTextColor(value.lVal);
        case 20:
            return put_ObjectTextBKColor(value.lVal);
        case 21:
            return put_TransparentColor(value.lVal);
        case 23:
            return put_ObjectTextWidth(value.lVal);
        case 25:
            return put_arrowQuickInfoPosition(static_cast<EArrowPosition>(value.lVal));
        default:
            return put_arrowApexPosition(static_cast<EArrowPosition>(value.lVal));
        }
    }
    LONG number = 0;
    HRESULT hr = E_FAIL;
    // The arrow getters write an EArrowPosition, so they need a variable of that type; its value
    // is then copied to number for the shared result code.
    EArrowPosition position = eaDefault;
    switch (id) {
    case 19:
        hr = get_ObjectTextColor(&number);
        break;
    case 20:
        hr = get_ObjectTextBKColor(&number);
        break;
    case 21:
        hr = get_TransparentColor(&number);
        break;
    case 23:
        hr = get_ObjectTextWidth(&number);
        break;
    case 25:
        hr = get_arrowQuickInfoPosition(&position);
        number = position;
        break;
    default:
        hr = get_arrowApexPosition(&position);
        number = position;
        break;
    }
    if (SUCCEEDED(hr) && result != nullptr) {
        result->vt = VT_I4;
        result->lVal = number;
    }
    return hr;
}

// Fetches the whole font first and then writes it into the caller's 14 by-reference arguments. A
// failed fetch therefore leaves them untouched, while a failed write ends the loop with the
// earlier arguments already set.
HRESULT CMEView::InvokeGetFont(DISPPARAMS& params, UINT* argErr) {
    LONG longs[kFontLongArguments] = {};
    BYTE bytes[kFontArguments - kFontLongArguments - 1] = {};
    OwnedBstr face;
    HRESULT hr = GetDefaultTextFont(&longs[0], &longs[1], &longs[2], &longs[3], &longs[4],
                                    &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                                    &bytes[5], &bytes[6], &bytes[7], face.Out());
    if (FAILED(hr)) {
        return hr;
    }
    OwnedVariant value;
    // Positions 0 to 4 come from longs[0] to longs[4], 5 to 12 from bytes[0] to bytes[7], and 13
    // is the face name. Reusing one variant is fine because the numeric types own nothing and the
    // string comes last.
    for (UINT i = 0; i < kFontArguments && SUCCEEDED(hr); ++i) {
        if (i < kFontLongArguments) {
            value.Get().vt = VT_I4;
            value.Get().lVal = longs[i];
        } else if (i + 1 < kFontArguments) {
            value.Get().vt = VT_UI1;
            value.Get().bVal = bytes[i - kFontLongArguments];
        } else {
            value.Get().vt = VT_BSTR;
            value.Get().bstrVal = face.Release(); // the variant owns it now
        }
        const HRESULT written = DispatchSetOutArgument(params, i, value.Get(), argErr);
        hr = FAILED(written) ? written : hr;
    }
    return hr;
}

// Converts all 14 arguments before the font is touched, so a missing or unconvertible one leaves
// the default font unchanged and its error goes back to the host.
HRESULT CMEView::InvokePutFont(DISPPARAMS& params, UINT* argErr) {
    std::array<OwnedVariant, kFontArguments> args;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < kFontArguments && SUCCEEDED(hr); ++i) {
        // Uses the same split as InvokeGetFont. For i = 12 the test 13 < 14 still gives a byte;
        // for i = 13 it fails and gives the string. A number that does not fit a byte, such as
        // 300, makes the conversion fail.
        const VARTYPE type = i < kFontLongArguments   ? VT_I4
                             : i + 1 < kFontArguments ? VT_UI1
                                                      : VT_BSTR;
        hr = DispGetParam(&params, i, type, &args[i].Get(), argErr);
    }
    if (SUCCEEDED(hr)) {
        // Each index must read the union member that matches the type chosen in the loop: lVal for
        // 0 to 4, bVal for 5 to 12 and bstrVal for 13. The face name still belongs to args, which
        // frees it after the call.
        hr = PutDefaultTextFont(args[0].Get().lVal, args[1].Get().lVal, args[2].Get().lVal,
                                args[3].Get().lVal, args[4].Get().lVal, args[5].Get().bVal,
                                args[6].Get().bVal, args[7].Get().bVal, args[8].Get().bVal,
                                args[9].Get().bVal, args[10].Get().bVal, args[11].Get().bVal,
                                args[12].Get().bVal, args[13].Get().bstrVal);
    }
    return hr;
}
