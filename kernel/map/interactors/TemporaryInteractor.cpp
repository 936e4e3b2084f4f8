/*
 * Keeps a temporary mark on the map, either a point symbol with an optional label or an object
 * drawn through its layer view, and measures a path with the mouse. Symbol and rubber line are
 * drawn by combining with the pixels below, so repeating the same drawing removes them; m_shown
 * and m_measuring record what is on the screen. SetBlinking runs the timer whose messages toggle
 * the mark in WindowProc. A measurement goes from StartMeasuring through pairs of HideMeasurement
 * and ShowMeasurement to EndMeasuring. m_lock guards this state and is taken again by nested
 * calls, so it must be reentrant.
 */
#include "kernel/map/interactors/TemporaryInteractor.h"

#include "common/component/ComponentHelpers.h"
#include "common/draw/GdiCanvas.h"
#include "common/draw/SmoothText.h"
#include "interfaces/map/LanguageId.h"
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/map/interactors/AnswerGuard.h"
#include "platform/com/QuietGuard.h"
#include "platform/sync/HandleValue.h"

#include <cmath>
#include <string_view>

namespace interactors {

namespace {

constexpr const char16_t* kShape = u"Shape";
constexpr const char16_t* kBlinkRate = u"BlinkRate";
constexpr const char16_t* kSymbolColor = u"SymbolColor";
constexpr const char16_t* kSize = u"Size";
constexpr const char16_t* kUseMiles = u"UseMiles";
constexpr const char16_t* kText = u"Text";
constexpr const char16_t* kYards = u"yards";
constexpr const char16_t* kMiles = u"miles";
constexpr const char16_t* kMetres = u"m";
constexpr const char16_t* kKilometres = u"km";
constexpr double kMilesPerKilometre = 0.6213712;
constexpr double kYardsPerMile = 1759.623797025372;
// Pixels between the cursor and the length text that ShowMeasurement places beyond it.
constexpr double kLabelDistance = 40.0;
constexpr COLORREF kLabelColour = 0x646464;

LONG RoundAway(double value) {
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. A plain cast would cut towards
    // zero.
    return static_cast<LONG>(std::lround(value));
}

} // namespace

CTemporaryInteractor::CTemporaryInteractor()
    : CMapInteractor(&CLSID_TemporaryInteractor, u"TemporaryInteractor", kPriority,
                     "CTemporaryInteractor") {}

CTemporaryInteractor::~CTemporaryInteractor() = default;

void* CTemporaryInteractor::OwnInterface(REFIID riid) {
    if (riid == IID_ITemporaryInteractor_5_4_1_18 || riid == IID_ITemporaryInteractor2 ||
        riid == IID_ITemporaryInteractor) {
        return static_cast<ITemporaryInteractor*>(this);
    }
    if (riid == IID_ISpecifyPropertyPages) {
        return static_cast<ISpecifyPropertyPages*>(this);
    }
    return nullptr;
}

HRESULT CTemporaryInteractor::GetPages(CAUUID* pPages) {
    return OnePropertyPage(pPages, CLSID_InteractorTemporaryPropertyPage);
}

// Settings

void CTemporaryInteractor::SaveProperties() {
    // Held for the whole method so that the stored values all belong to one state.
    const Lock guard(m_lock);
    WriteLong(kShape, m_shape);
    WriteLong(kBlinkRate, m_blinkRate);
    WriteULong(kSymbolColor, m_color);
    WriteLong(kSize, m_size);
    // Only the low byte is stored, so VARIANT_TRUE (-1) is written as 255. MeasureText treats any
    // nonzero value as miles.
    WriteByte(kUseMiles, static_cast<uint8_t>(m_useMiles & 0xFF));
    WriteString(kText, m_text);
    m_yards.SaveToStore(*this, ExtBSTR(kYards));
    m_miles.SaveToStore(*this, ExtBSTR(kMiles));
    m_metres.SaveToStore(*this, ExtBSTR(kMetres));
    m_kilometres.SaveToStore(*this, ExtBSTR(kKilometres));
}

void CTemporaryInteractor::LoadProperties() {
    // The stored values pass through the setters, so the same limits apply as for a host: a blink
    // rate of 20000 becomes 10000, and a shape outside the range is refused and leaves the present
    // one.
    put_Shape(static_cast<EShapeType>(ReadInt(kShape, stCROSS)));
    put_BlinkRate(ReadInt(kBlinkRate, 800));
    put_SymbolColor(static_cast<ULONG>(ReadLong(kSymbolColor, 0x00FF00)));
    put_Size(ReadInt(kSize, 16));
    put_UseMiles(static_cast<VARIANT_BOOL>(ReadByte(kUseMiles, 0)));
    ExtBSTR text(u"");
    ReadString(kText, text);
    put_Text(text.Get());
    // The setters above take the lock themselves; it is needed here because the unit tables are
    // filled directly.
    const Lock guard(m_lock);
    m_yards.LoadFromStore(*this, ExtBSTR(kYards), ExtBSTR(kYards));
    m_miles.LoadFromStore(*this, ExtBSTR(kMiles), ExtBSTR(kMiles));
    m_metres.LoadFromStore(*this, ExtBSTR(kMetres), ExtBSTR(kMetres));
    m_kilometres.LoadFromStore(*this, ExtBSTR(kKilometres), ExtBSTR(kKilometres));
}

// Attachment and painting

HRESULT CTemporaryInteractor::put_MapView(IMapView* newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (newVal == nullptr) {
            // Must come before AttachView: taking the mark off the screen and stopping its timer
            // need the window of the view that is still attached.
            Reset();
        }
        AttachView(newVal);
        ComPtr<IQuickInfo2> quickInfo;
        if (newVal != nullptr) {
            newVal->QueryInterface(IID_IQuickInfo2, quickInfo.PutVoid());
        }
        {
            // The interface is queried before the lock is taken, and only the finished pointer is
            // stored under it. Detaching stores null, which also keeps WindowProc from starting a
            // measurement.
            const Lock guard(m_lock);
            m_quickInfo = quickInfo;
        }
        if (newVal != nullptr) {
            if (quickInfo == nullptr) {
                return E_ABORT;
            }
            ComPtr<IMapPresenter2> presenter;
            const ComPtr<IMapPresenter> found = GetMapPresenter(GetMapModel(newVal).Get());
            POINT point{0, 0};
            // A point already held by the map's presenter is taken over as this view's mark. The
            // comparison is with S_OK itself, so a success code such as S_FALSE does not set a
            // point.
            if (found != nullptr &&
                SUCCEEDED(found->QueryInterface(IID_IMapPresenter2, presenter.PutVoid())) &&
                presenter->GetTemporaryPoint(&point) == S_OK) {
                put_Point(point);
            }
        }
        const Lock guard(m_lock);
        m_visible = newVal != nullptr;
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::Paint(LONG wnd, LONG /*dc*/, LONG /*dcInfo*/, EPaintMode paintMode) {
    // A failed drawing is tried again by the next repaint.
    return AnswerGuarded(S_OK, [&] {
        // Both flags must be set and no others. Drawing in further passes would combine the mark
        // with itself and remove it again.
        if (paintMode != (pmDISPLAY | pmPOSTBITMAP)) {
            return S_OK;
        }
        HWND window = WindowFromValue(wnd);
        const Lock guard(m_lock);
        // Redraws what the state says is visible without changing m_shown, so the next timer
        // message still toggles from the right phase.
        if (m_shown) {
            DrawMarker(window);
        }
        if (m_measuring) {
            DrawRubberLine(window);
        }
        return S_OK;
    });
}

HWND CTemporaryInteractor::OwnerWindow() const {
    const ComPtr<IMapView> view = View();
    LONG window = 0;
    if (view == nullptr || FAILED(view->get_OwnerWindow(&window))) {
        return nullptr;
    }
    return WindowFromValue(window);
}

ComPtr<IQuickInfo2> CTemporaryInteractor::QuickInfo() const {
    const Lock guard(m_lock);
    // The caller gets a reference of its own, so the object stays alive after the lock is released
    // even if put_MapView replaces the member.
    return m_quickInfo;
}

// The mark

void CTemporaryInteractor::SetBlinking(bool on) {
    const Lock guard(m_lock);
    if (!m_visible || (!m_pointSet && !m_objectSet) || View() == nullptr) {
        return;
    }
    HWND window = OwnerWindow();
    if (window == nullptr) {
        return;
    }
    if (on) {
        // A rate of 0 starts no timer, and the mark then stays on steadily. Calling SetTimer again
        // with the same window and id replaces the running timer, so no second one arises.
        if (m_blinkRate != 0) {
            m_timer = SetTimer(window, kBlinkTimer, static_cast<UINT>(m_blinkRate), nullptr);
        }
    } else if (m_timer != 0) {
        KillTimer(window, kBlinkTimer);
        m_timer = 0;
    }
    // The mark is drawn only when its state changes. If blinking stops during the dark phase,
    // m_shown is already false and drawing once more would make the mark appear.
    if (m_shown != on) {
        m_shown = on;
        DrawMarker(window);
    }
}

void CTemporaryInteractor::DrawMarker(HWND window) {
    if (window == nullptr || !IsWindow(window)) {
        return;
    }
    // A set point takes precedence over an object. ResetMark clears both flags before either is
    // set, so at most one is normally on.
    if (m_pointSet) {
        DrawSymbol(window);
        if (m_text.Length() > 0) {
            DrawLabel(window);
        }
    } else if (m_objectSet && m_objectView != nullptr) {
        HDC dc = GetDC(window);
        if (dc != nullptr) {
            m_objectView->Draw(LongFromHandle(dc));
            ReleaseDC(window, dc);
        }
    }
}

void CTemporaryInteractor::DrawSymbol(HWND window) {
    // The mark is kept in logical coordinates and converted on a copy at each drawing, so it
    // follows the view's current transform.
    POINT p = m_point;
    if (!ToPixel(p)) {
        return;
    }
    const LONG s = m_size;
    HDC dc = GetDC(window);
    if (dc == nullptr) {
        return;
    }
    // The hollow brush keeps Rectangle and Ellipse from filling their inside, leaving just the
    // outline.
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 2, m_color);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    // XOR makes the drawing its own undo: the same shape, colour, size and place drawn again
    // restores the pixels. That is why the setters hide the mark before they change one of these.
    const int previousRop = SetROP2(dc, R2_XORPEN);
    switch (m_shape) {
    case stCROSS:
        // The size is the length of each arm. With a point at (100, 100) and size 16, the
        // horizontal line runs from x = 84 to 116.
        MoveToEx(dc, p.x - s, p.y, nullptr);
        LineTo(dc, p.x + s, p.y);
        MoveToEx(dc, p.x, p.y - s, nullptr);
        LineTo(dc, p.x, p.y + s);
        break;
    case stPOINTCIRCLE:
        Rectangle(dc, p.x - 1, p.y - 1, p.x + 1, p.y + 1);
        Ellipse(dc, p.x - s, p.y + s, p.x + s, p.y - s);
        break;
    case stCIRCLE:
        Ellipse(dc, p.x - s, p.y + s, p.x + s, p.y - s);
        break;
    }
    SetROP2(dc, previousRop);
    // The pen must be out of the context before DeleteObject, because a pen that is still selected
    // cannot be deleted.
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    DeleteObject(pen);
    ReleaseDC(window, dc);
}

void CTemporaryInteractor::DrawLabel(HWND window) {
    POINT p = m_point;
    if (!ToPixel(p)) {
        return;
    }
    HDC dc = GetDC(window);
    if (dc == nullptr) {
        return;
    }
    // The width is measured with the font the window's context holds, as the label's offset
    // always was; the label itself is drawn in its own font, centred on its position.
    SIZE width{};
    GetTextExtentPoint32W(dc, m_text.Get(), m_text.Length(), &width);
    LOGFONTW font{};
    // A negative height asks for the size of the characters themselves, without the internal
    // leading that a positive value would include.
    font.lfHeight = -12;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfPitchAndFamily = 0x22;
    const char16_t face[] = u"Arial";
    // The end of the array includes its terminating zero, so the copied face name is terminated
    // too.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    {
        // The text painter decides between the platform's text output and its own smoothing,
        // and centres the label on its position.
        const GdiCanvas canvas(dc, dc);
        SmoothTextRenderer painter(canvas, dc, font, kLabelColour, 1.0);
        // Places the label right of and below the symbol. With a point at (100, 100), size 16 and
        // a measured width of 60, its position is (136, 116).
        painter.DrawText(dc, p.x + m_size + width.cx / 3, p.y + m_size, 0.0,
                         std::u16string_view(m_text.Get(), static_cast<size_t>(m_text.Length())));
    }
    ReleaseDC(window, dc);
}

// Converts in place and returns false when there is no view or transform, or when the conversion
// fails. Callers that draw the mark then leave the drawing out.
bool CTemporaryInteractor::ToPixel(POINT& point) const {
    const ComPtr<IMapView> view = View();
    ComPtr<ITransform> transform;
    return view != nullptr && SUCCEEDED(view->get_Transform(transform.ReleaseAndGetAddressOf())) &&
           transform != nullptr && SUCCEEDED(transform->Trans(cfLOGICAL, cfPIXEL, &point, 1));
}

bool CTemporaryInteractor::ToLogical(POINT& point) const {
    const ComPtr<IMapView> view = View();
    ComPtr<ITransform> transform;
    return view != nullptr && SUCCEEDED(view->get_Transform(transform.ReleaseAndGetAddressOf())) &&
           transform != nullptr && SUCCEEDED(transform->Trans(cfPIXEL, cfLOGICAL, &point, 1));
}

// The interface

HRESULT CTemporaryInteractor::get_Visible(char* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = m_visible ? 1 : 0;
    return S_OK;
}

HRESULT CTemporaryInteractor::put_Visible(char newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const Lock guard(m_lock);
        // Compared as the byte given: only 1 equals a set flag.
        const bool value = newVal != 0;
        if (static_cast<unsigned char>(newVal) == (m_visible ? 1U : 0U)) {
            return S_FALSE;
        }
        // The order differs on purpose: SetBlinking works only while m_visible is true, so the
        // flag is set before switching on and cleared after switching off.
        if (value) {
            m_visible = true;
            SetBlinking(true);
        } else {
            SetBlinking(false);
            m_visible = false;
        }
        return S_OK;
    });
}

void CTemporaryInteractor::ResetMark() {
    const Lock guard(m_lock);
    // Has to be first. Once the flags or the object view are cleared, SetBlinking would return
    // early or DrawMarker would have nothing to draw, leaving the timer running and the mark on
    // the screen.
    SetBlinking(false);
    if (m_objectView != nullptr) {
        m_objectView->Reset();
    }
    m_pointSet = false;
    m_objectSet = false;
    m_objectLayer.Reset();
    m_objectView.Reset();
}

HRESULT CTemporaryInteractor::Reset() {
    return com::QuietGuarded(E_FAIL, [&] {
        ResetMark();
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::get_Point(POINT* pt) {
    if (pt == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pt = m_point;
    // The stored point is handed out either way; S_FALSE says that it is not a current mark.
    return m_pointSet ? S_OK : S_FALSE;
}

HRESULT CTemporaryInteractor::put_Point(POINT pt) {
    return com::QuietGuarded(E_FAIL, [&] {
        const Lock guard(m_lock);
        // Removes the old mark at its old place before m_point changes; afterwards it could no
        // longer be erased there.
        ResetMark();
        m_point = pt;
        m_pointSet = true;
        SetBlinking(true);
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::get_Object(ILayerModel** layerModel, LONG* IDHigh, LONG* IDLow) {
    if (IDHigh == nullptr || IDLow == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    if (layerModel != nullptr) {
        *layerModel = ComPtr<ILayerModel>(m_objectLayer).Detach();
    }
    *IDHigh = m_idHigh;
    *IDLow = m_idLow;
    return m_objectSet ? S_OK : S_FALSE;
}

HRESULT CTemporaryInteractor::put_Object(ILayerModel* layerModel, LONG IDHigh, LONG IDLow) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const Lock guard(m_lock);
        // The previous mark is dropped before the new object is looked up, so a call that fails
        // leaves no mark at all.
        ResetMark();
        UnknownEnumerator views;
        views.ForLayerViews(View().Get());
        ComPtr<IUnknown> item;
        ComPtr<IUnknown> wanted;
        if (layerModel != nullptr) {
            // COM promises a stable pointer only for IUnknown, so both sides are reduced to it
            // before they are compared. With a null layer the search loop does not run and the
            // answer is E_INVALIDARG.
            layerModel->QueryInterface(IID_IUnknown, wanted.PutVoid());
        }
        ComPtr<ITemporaryObject> objectView;
        bool found = false;
        while (!found && wanted != nullptr && views.Next(item)) {
            ComPtr<IUnknown> identity;
            const ComPtr<ILayerModel> model = GetLayerModel(item.Get());
            if (model != nullptr &&
                SUCCEEDED(model->QueryInterface(IID_IUnknown, identity.PutVoid())) &&
                identity.Get() == wanted.Get()) {
                found = true;
                item->QueryInterface(IID_ITemporaryObject, objectView.PutVoid());
            }
        }
        if (objectView == nullptr) {
            return E_INVALIDARG;
        }
        // The fields are filled before Set is called so that, if it fails, ResetMark can reset the
        // object view and undo everything.
        m_objectLayer = layerModel;
        m_objectView = objectView;
        m_idHigh = IDHigh;
        m_idLow = IDLow;
        m_objectSet = true;
        if (FAILED(objectView->Set(IDHigh, IDLow))) {
            ResetMark();
            return E_ABORT;
        }
        SetBlinking(true);
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::get_Shape(EShapeType* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = m_shape;
    return S_OK;
}

HRESULT CTemporaryInteractor::put_Shape(EShapeType newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const Lock guard(m_lock);
        if (newVal == m_shape) {
            return S_FALSE;
        }
        // Relies on the enum's valid values lying between stCIRCLE and stPOINTCIRCLE. The refusal
        // comes before the mark is touched, so a bad value changes nothing on the screen.
        if (newVal < stCIRCLE || newVal > stPOINTCIRCLE) {
            return E_NOTIMPL;
        }
        // Hide, change, show: the old shape must be erased while m_shape still describes it.
        // Without a mark both calls return at once and just the value changes.
        SetBlinking(false);
        m_shape = newVal;
        SetBlinking(true);
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::get_BlinkRate(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = m_blinkRate;
    return S_OK;
}

HRESULT CTemporaryInteractor::put_BlinkRate(LONG newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Limits the rate to 0 to 10000 milliseconds before the comparison: 12000 becomes 10000
        // and -5 becomes 0. Setting 12000 twice therefore answers S_FALSE the second time.
        const LONG value = newVal > 9999 ? 10000 : newVal <= 0 ? 0 : newVal;
        const Lock guard(m_lock);
        if (value == m_blinkRate) {
            return S_FALSE;
        }
        m_blinkRate = value;
        // A running timer keeps its old interval, so it is stopped and started anew. Assigning the
        // rate first does no harm here, because the mark's look does not depend on it.
        SetBlinking(false);
        SetBlinking(true);
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::get_SymbolColor(ULONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = m_color;
    return S_OK;
}

HRESULT CTemporaryInteractor::put_SymbolColor(ULONG newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const Lock guard(m_lock);
        if (newVal == m_color) {
            return S_FALSE;
        }
        // The old colour is needed to erase the mark, since XOR with another colour would leave
        // traces.
        SetBlinking(false);
        m_color = newVal;
        SetBlinking(true);
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::get_Size(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = m_size;
    return S_OK;
}

HRESULT CTemporaryInteractor::put_Size(LONG newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Limits the size to 0 to 1000, so 1500 is stored and compared as 1000.
        const LONG value = newVal >= 1000 ? 1000 : newVal <= 0 ? 0 : newVal;
        const Lock guard(m_lock);
        if (value == m_size) {
            return S_FALSE;
        }
        SetBlinking(false);
        m_size = value;
        SetBlinking(true);
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::put_UseMiles(VARIANT_BOOL newVal) {
    const Lock guard(m_lock);
    // The raw values are compared: going from -1 to 1 counts as a change although both mean miles.
    // A measurement in progress shows the new unit the next time its text is drawn.
    if (newVal == m_useMiles) {
        return S_FALSE;
    }
    m_useMiles = newVal;
    return S_OK;
}

HRESULT CTemporaryInteractor::get_UseMiles(VARIANT_BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = m_useMiles;
    return S_OK;
}

HRESULT CTemporaryInteractor::put_Text(BSTR newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const Lock guard(m_lock);
        if (VarBstrCmp(newVal, m_text.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
            return S_FALSE;
        }
        m_text = ExtBSTR(newVal);
        return S_OK;
    });
}

HRESULT CTemporaryInteractor::get_Text(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    const Lock guard(m_lock);
    *pVal = m_text.Get() != nullptr ? SysAllocString(m_text.Get()) : nullptr;
    return S_OK;
}

// Measuring

HRESULT CTemporaryInteractor::WindowProc(LONG wnd, LONG uMsg, LONG wParam, LONG lParam) {
    HWND window = WindowFromValue(wnd);
    // A failure ends the measurement in progress and lets the message pass.
    auto endMeasuring = [&]() noexcept {
        // The lambda is noexcept, so an exception that left it would end the program; hence the
        // catch around the lock and the drawing.
        try {
            const Lock guard(m_lock);
            if (m_measuring) {
                EndMeasuring(window);
            }
        } catch (...) {
            // Nothing more can be undone.
        }
    };
    return AnswerGuarded(S_OK, endMeasuring, [&]() -> HRESULT {
        const Lock guard(m_lock);
        const POINT mouse = PointFromPacked(lParam);
        switch (static_cast<UINT>(uMsg)) {
        case WM_TIMER:
            // The id is widened through an unsigned type so that no sign bits are added before the
            // comparison. Messages of other timers are ignored.
            if (m_visible && static_cast<UINT_PTR>(static_cast<uint32_t>(wParam)) == kBlinkTimer) {
                // The flag and the drawing change together, since each drawing turns the mark on
                // or off.
                m_shown = !m_shown;
                DrawMarker(window);
            }
            break;
        case WM_LBUTTONDOWN:
            // Measuring starts with Alt and without Shift; Alt+Shift is the combination with which
            // CSelectInteractor draws its band.
            if (!m_measuring && m_quickInfo != nullptr && KeyDown(VK_MENU) &&
                (static_cast<uint32_t>(wParam) & MK_SHIFT) == 0) {
                StartMeasuring(window, mouse);
                return S_FALSE;
            }
            break;
        case WM_MOUSEMOVE:
            if (m_measuring) {
                // The old line and text must go while m_cursor still holds the place where they
                // were drawn; only then may the cursor move.
                HideMeasurement(window);
                m_cursor = mouse;
                ShowMeasurement(window);
            }
            break;
        case WM_RBUTTONDOWN:
            if (m_measuring) {
                HideMeasurement(window);
                m_cursor = mouse;
                // The finished leg is added before the new vertex is stored, because LegLength
                // measures from the last vertex. With 2.0 km so far and a leg of 0.5 km the sum is
                // 2.5, and the open leg starts again near 0.
                m_legs += LegLength();
                POINT vertex = m_cursor;
                ToLogical(vertex);
                m_vertices.push_back(vertex);
                ShowMeasurement(window);
            }
            break;
        case WM_LBUTTONUP:
            if (m_measuring) {
                EndMeasuring(window);
                return S_FALSE;
            }
            break;
        default:
            break;
        }
        // While measuring, S_FALSE claims the other messages as well; otherwise S_OK lets them
        // pass.
        return m_measuring ? S_FALSE : S_OK;
    });
}

void CTemporaryInteractor::StartMeasuring(HWND window, POINT mouse) {
    RefreshLanguage();
    m_legs = 0.0;
    m_vertices.clear();
    POINT first = mouse;
    // With a point mark the path starts at the mark, not at the cursor. The mark is already in
    // logical coordinates, so only the mouse position is converted.
    if (m_pointSet) {
        first = m_point;
    } else {
        ToLogical(first);
    }
    m_vertices.push_back(first);
    m_cursor = mouse;
    m_measuring = true;
    SetPriority(kDragPriority);
    // Capture keeps the mouse messages coming when the cursor leaves the window; without it the
    // release could be missed and the measurement would stay open.
    SetCapture(window);
    ShowMeasurement(window);
}

void CTemporaryInteractor::EndMeasuring(HWND window) {
    // Needs the vertices to draw the line a second time and so erase it, which is why they are
    // cleared last.
    HideMeasurement(window);
    SetPriority(kPriority);
    ReleaseCapture();
    m_measuring = false;
    m_vertices.clear();
}

void CTemporaryInteractor::HideMeasurement(HWND window) {
    // Takes things away in the reverse order of ShowMeasurement: first the text, then the line
    // beneath it.
    if (m_quickInfo != nullptr) {
        m_quickInfo->Undraw();
    }
    DrawRubberLine(window);
}

void CTemporaryInteractor::DrawRubberLine(HWND window) {
    if (m_vertices.empty()) {
        return;
    }
    HDC dc = GetDC(window);
    if (dc == nullptr) {
        return;
    }
    // R2_NOT inverts the pixels below, so drawing the same path twice restores them, whatever the
    // pen's colour.
    const int previousRop = SetROP2(dc, R2_NOT);
    POINT first = m_vertices.front();
    ToPixel(first);
    MoveToEx(dc, first.x, first.y, nullptr);
    for (size_t i = 1; i < m_vertices.size(); ++i) {
        POINT vertex = m_vertices[i];
        ToPixel(vertex);
        LineTo(dc, vertex.x, vertex.y);
    }
    // Vertices are logical and converted at each drawing, whereas the cursor is already in pixels
    // and is used as it is.
    LineTo(dc, m_cursor.x, m_cursor.y);
    SetROP2(dc, previousRop);
    ReleaseDC(window, dc);
}

// Length in kilometres of the open leg from the last vertex to the cursor. The transform's own
// distance is preferred; without one the straight line between the logical coordinates is used.
double CTemporaryInteractor::LegLength() const {
    if (m_vertices.empty()) {
        return 0.0;
    }
    POINT cursor = m_cursor;
    ToLogical(cursor);
    const POINT last = m_vertices.back();
    const ComPtr<IMapView> view = View();
    ComPtr<ITransform> transform;
    ComPtr<ITransform2> distances;
    double metres = 0.0;
    if (view != nullptr && SUCCEEDED(view->get_Transform(transform.ReleaseAndGetAddressOf())) &&
        transform != nullptr &&
        SUCCEEDED(transform->QueryInterface(IID_ITransform2, distances.PutVoid())) &&
        SUCCEEDED(distances->Distance(cursor, last, &metres))) {
        return metres / 1000.0;
    }
    const double dx = static_cast<double>(cursor.x) - static_cast<double>(last.x);
    const double dy = static_cast<double>(cursor.y) - static_cast<double>(last.y);
    // Takes logical units as metres: a difference of 3000 by 4000 gives 5.0 km.
    return std::sqrt(dx * dx + dy * dy) / 1000.0;
}

ExtBSTR CTemporaryInteractor::MeasureText(double km) const {
    const Lock guard(m_lock);
    // An absent translation becomes an empty text, so the format call never receives a null
    // string.
    const auto name = [this](const MultiLanguageText& table) {
        ExtBSTR text = table.GetText(m_language);
        return text.Get() != nullptr ? text : ExtBSTR(u"");
    };
    if (m_useMiles != 0) {
        const double mi = km * kMilesPerKilometre;
        // Precision falls as the length grows: 1 km is about 0.62 miles and is shown as 1093
        // yards, 5 km as 3.11 miles.
        if (mi < 1.0) {
            return ExtBSTR::Format(u"%.0f %s", mi * kYardsPerMile, name(m_yards).Get());
        }
        if (mi < 10.0) {
            return ExtBSTR::Format(u"%.2f %s", mi, name(m_miles).Get());
        }
        if (mi < 100.0) {
            return ExtBSTR::Format(u"%.1f %s", mi, name(m_miles).Get());
        }
        return ExtBSTR::Format(u"%d %s", static_cast<int32_t>(mi), name(m_miles).Get());
    }
    if (km < 1.0) {
        // The same steps in metric units: 0.5 km gives 500 metres, 12.34 km gives 12.3, and from
        // 100 km on the fraction is cut, so 150.9 gives 150.
        return ExtBSTR::Format(u"%.0f %s", km * 1000.0, name(m_metres).Get());
    }
    if (km < 10.0) {
        return ExtBSTR::Format(u"%.2f %s", km, name(m_kilometres).Get());
    }
    if (km < 100.0) {
        return ExtBSTR::Format(u"%.1f %s", km, name(m_kilometres).Get());
    }
    return ExtBSTR::Format(u"%d %s", static_cast<int32_t>(km), name(m_kilometres).Get());
}

void CTemporaryInteractor::ShowMeasurement(HWND window) {
    DrawRubberLine(window);
    if (m_quickInfo == nullptr || m_vertices.empty()) {
        return;
    }
    ExtBSTR text = MeasureText(LegLength() + m_legs);
    POINT cursorLogical = m_cursor;
    ToLogical(cursorLogical);
    POINT reference = m_vertices.back();
    // Right after a new vertex the cursor lies on the last one and gives no direction, so the
    // vertex before it is used.
    if (m_vertices.size() >= 2 && reference.x == cursorLogical.x &&
        reference.y == cursorLogical.y) {
        reference = m_vertices[m_vertices.size() - 2];
    }
    ToPixel(reference);
    const double dx = static_cast<double>(m_cursor.x) - reference.x;
    const double dy = static_cast<double>(m_cursor.y) - reference.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0) {
        // Continues the line beyond the cursor so that the text does not cover it. From (100, 100)
        // to a cursor at (130, 140) the length is 50, and the text goes to (154, 172).
        const POINT position{RoundAway(m_cursor.x + dx / length * kLabelDistance),
                             RoundAway(m_cursor.y + dy / length * kLabelDistance)};
        m_quickInfo->Draw(position, text.Get(), qiaMID);
    } else {
        // With no direction at all, as at the start of a path, dividing by the length is
        // impossible, so the text is placed beside the cursor.
        m_quickInfo->Draw(m_cursor, text.Get(), qiaLOWERRIGHT);
    }
}

void CTemporaryInteractor::RefreshLanguage() {
    // Called at the start of each measurement, so a changed interface language takes effect with
    // the next one and the units stay the same during a drag.
    m_language = ViewGuiLanguage(View().Get());
}

} // namespace interactors
