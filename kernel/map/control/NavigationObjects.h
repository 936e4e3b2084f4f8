#pragma once
// The map control's navigation and display objects (interfaces/map/MapControlObjectInterfaces.h)
// and the holder through which the control creates, binds and hands them out.
//
//   CHistory    the view's history navigation (INavigate)            lives as long as the control
//   CScrolling  view state and scroll factor, the scroll interactor  }
//   CZooming    view state and zoom delta, the zoom interactor       } made when the view gets a
//   CTemporary  the presenter's temporary point and object, and the  } map model and has the
//               temporary interactor's symbol                        } interactor, replaced on a
//   CScale      the scale interactor's scale bar                     } new model, released when
//   CCompass    the scale interactor's compass rose                  } the model is cleared
//
// An object reaches the control's view, navigation and presenter through the control's
// QueryInterface, and keeps a counted reference on its interactor while it is bound, so an
// interactor the view drops stays valid for a call under way. The control holds the objects;
// when it replaces or releases one, or ends itself, it detaches it: a detached object never
// touches the control or its former interactor again and answers E_FAIL for every member (the
// pointer checks come first). A call into the interactor that throws answers E_FAIL.
//
// Threads: the host's thread; binding and detaching may come from any thread. Each object
// guards its binding with a lock of its own and calls out without holding it.

#include "interfaces/map/MapControlObjectInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/DualInterface.h"

#include <mutex>

namespace maps {

class CMapControl;

// The binding of one object: the control (not counted: the control holds the object) and the
// interactor behind it (counted while bound).
template <class Interactor> class ControlBinding {
public:
    void Bind(CMapControl* control, Interactor* interactor) {
        std::lock_guard lock(m_lock);
        m_control = control;
        m_interactor = interactor;
    }
    void Detach() noexcept {
        ComPtr<Interactor> former;
        {
            std::lock_guard lock(m_lock);
            m_control = nullptr;
            former = std::move(m_interactor);
        }
    }
    CMapControl* Control() const {
        std::lock_guard lock(m_lock);
        return m_control;
    }
    // Null once detached.
    ComPtr<Interactor> Bound() const {
        std::lock_guard lock(m_lock);
        return m_control == nullptr ? nullptr : m_interactor;
    }

private:
    mutable std::mutex m_lock;
    CMapControl* m_control = nullptr;
    ComPtr<Interactor> m_interactor;
};

class CHistory final : public ComObject<CHistory, DualInterface<IHistory>> {
public:
    ControlBinding<IUnknown>& Binding() noexcept { return m_binding; }

    HRESULT get_steps(LONG* pVal) override;
    HRESULT put_steps(LONG newVal) override;
    HRESULT Move(LONG steps, VARIANT onlyCheck, VARIANT_BOOL* pVal) override;

protected:
    std::span<const DispatchName> DispatchNames(const IHistory* tag) const noexcept override;
    HRESULT DispatchInvoke(const IHistory* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    ControlBinding<IUnknown> m_binding;
};

class CScrolling final : public ComObject<CScrolling, DualInterface<IScrolling>> {
public:
    ControlBinding<IScrollInteractor>& Binding() noexcept { return m_binding; }

    HRESULT get_Enabled(VARIANT_BOOL* pVal) override;
    HRESULT put_Enabled(VARIANT_BOOL newVal) override;
    HRESULT get_factor(LONG* pVal) override;
    HRESULT put_factor(LONG newVal) override;
    HRESULT get_BorderWidth(LONG* pVal) override;
    HRESULT put_BorderWidth(LONG newVal) override;
    HRESULT get_BorderPattern(EBorderPattern* pVal) override;
    HRESULT put_BorderPattern(EBorderPattern newVal) override;
    HRESULT get_BorderPatternName(BSTR* pVal) override;
    // Upper-cased; "NAVPATTERN" becomes "MEDIUM"; a null text counts as empty.
    HRESULT put_BorderPatternName(BSTR newVal) override;
    HRESULT get_BorderColor(ULONG* pVal) override;
    HRESULT put_BorderColor(ULONG newVal) override;

protected:
    std::span<const DispatchName> DispatchNames(const IScrolling* tag) const noexcept override;
    HRESULT DispatchInvoke(const IScrolling* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    ControlBinding<IScrollInteractor> m_binding;
};

class CZooming final : public ComObject<CZooming, DualInterface<IZooming>> {
public:
    ControlBinding<IZoomInteractor>& Binding() noexcept { return m_binding; }

    HRESULT get_Enabled(VARIANT_BOOL* pVal) override;
    HRESULT put_Enabled(VARIANT_BOOL newVal) override;
    HRESULT get_MouseMoveDelta(LONG* pVal) override;
    HRESULT put_MouseMoveDelta(LONG newVal) override;
    HRESULT get_LineStyle(ELineStyle* pVal) override;
    HRESULT put_LineStyle(ELineStyle newVal) override;

protected:
    std::span<const DispatchName> DispatchNames(const IZooming* tag) const noexcept override;
    HRESULT DispatchInvoke(const IZooming* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    ControlBinding<IZoomInteractor> m_binding;
};

class CTemporary final : public ComObject<CTemporary, DualInterface<ITemporary>> {
public:
    ControlBinding<ITemporaryInteractor>& Binding() noexcept { return m_binding; }

    HRESULT get_ExistPoint(VARIANT_BOOL* pVal) override;
    HRESULT GetPoint(LONG* x, LONG* y) override;
    HRESULT SetPoint(LONG x, LONG y) override;
    HRESULT ResetPoint() override;
    HRESULT get_ExistObject(VARIANT_BOOL* pVal) override;
    HRESULT GetObject(ILayer** layer, VARIANT* varObj) override;
    HRESULT SetObject(ILayer* layer, VARIANT varObj) override;
    HRESULT ResetObject() override;
    HRESULT get_Enabled(VARIANT_BOOL* pVal) override;
    HRESULT put_Enabled(VARIANT_BOOL newVal) override;
    HRESULT get_Shape(EShapeType* pVal) override;
    HRESULT put_Shape(EShapeType newVal) override;
    HRESULT get_BlinkRate(LONG* pVal) override;
    HRESULT put_BlinkRate(LONG newVal) override;
    HRESULT get_Size(LONG* pVal) override;
    HRESULT put_Size(LONG newVal) override;
    HRESULT get_UseMiles(VARIANT_BOOL* pVal) override;
    HRESULT put_UseMiles(VARIANT_BOOL newVal) override;
    HRESULT get_text(BSTR* pVal) override;
    HRESULT put_text(BSTR newVal) override;

protected:
    std::span<const DispatchName> DispatchNames(const ITemporary* tag) const noexcept override;
    HRESULT DispatchInvoke(const ITemporary* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    ControlBinding<ITemporaryInteractor> m_binding;
};

class CScale final : public ComObject<CScale, DualInterface<IScale>> {
public:
    ControlBinding<IScaleInteractor>& Binding() noexcept { return m_binding; }

    HRESULT get_Enabled(VARIANT_BOOL* pVal) override;
    HRESULT put_Enabled(VARIANT_BOOL newVal) override;
    HRESULT get_Position(EPosition* pVal) override;
    HRESULT put_Position(EPosition newVal) override;
    HRESULT get_BackGroundColor(ULONG* pVal) override;
    HRESULT put_BackGroundColor(ULONG newVal) override;
    HRESULT get_Distance(LONG* pVal) override;
    HRESULT put_Distance(LONG newVal) override;

protected:
    std::span<const DispatchName> DispatchNames(const IScale* tag) const noexcept override;
    HRESULT DispatchInvoke(const IScale* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    ControlBinding<IScaleInteractor> m_binding;
};

class CCompass final : public ComObject<CCompass, DualInterface<ICompass>> {
public:
    ControlBinding<IScaleInteractor>& Binding() noexcept { return m_binding; }

    HRESULT get_Enabled(ECompassVisible* pVal) override;
    HRESULT put_Enabled(ECompassVisible newVal) override;
    HRESULT get_Position(EPosition* pVal) override;
    HRESULT put_Position(EPosition newVal) override;
    HRESULT get_Size(LONG* pVal) override;
    HRESULT put_Size(LONG newVal) override;
    HRESULT get_Distance(LONG* pVal) override;
    HRESULT put_Distance(LONG newVal) override;

protected:
    std::span<const DispatchName> DispatchNames(const ICompass* tag) const noexcept override;
    HRESULT DispatchInvoke(const ICompass* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    ControlBinding<IScaleInteractor> m_binding;
};

// The control's six objects. The control calls CreateHistory at its construction, Rebind
// whenever its view's map model changed, and DetachAll when it ends.
class NavigationObjects {
public:
    NavigationObjects() = default;
    ~NavigationObjects();
    NavigationObjects(const NavigationObjects&) = delete;
    NavigationObjects& operator=(const NavigationObjects&) = delete;

    void CreateHistory(CMapControl& control);
    // The five interactor objects are detached and released; with a model, new ones are made
    // for the first scroll, zoom, temporary and scale interactors of the control's view.
    void Rebind(CMapControl& control, bool hasModel);
    // Every object, the history object included, detached and released.
    void DetachAll() noexcept;
    // The object that answers riid (IHistory, IScrolling, IZooming, ITemporary and its base,
    // IScale, ICompass), asked for riid; E_FAIL with a null *ppv while there is none.
    HRESULT Get(REFIID riid, void** ppv);

private:
    struct Bound {
        ComPtr<CScrolling> scrolling;
        ComPtr<CZooming> zooming;
        ComPtr<CTemporary> temporary;
        ComPtr<CScale> scale;
        ComPtr<CCompass> compass;
        void Detach() noexcept;
    };

    std::mutex m_lock;
    ComPtr<CHistory> m_history; // guarded by m_lock
    Bound m_bound;              // guarded by m_lock
};

} // namespace maps
