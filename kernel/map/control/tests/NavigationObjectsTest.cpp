// The map control's navigation and display objects on the sample map: what each property
// reaches in the view, its interactors and the presenter, the scale interactor's clamps and
// refusals, the compass at the next redraw, the temporary object by layer, late-bound calls,
// and objects that the host keeps after the control replaced or released them.

#include "kernel/layers/LayerAutomation.h"
#include "testing/MapControlTestSupport.h"

#include <vector>

namespace controltest {
namespace {

// Drives the control's navigation objects (scrolling, zooming, scale, compass, temporary object
// and history) against the sample map. A test fetches an object through its getter on the control,
// writes a property, and reads it back from the same object or from the control's view, which
// shows that the value got through. Results are compared with S_OK and S_FALSE separately where a
// repeated or refused value matters, since S_FALSE also counts as success. The last tests keep
// objects while the model is taken away or the control is closed, and expect failures from them
// instead of effects.
VARIANT Missing() {
    VARIANT v{};
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// Fills the optional last argument of IHistory::Move: true only asks whether the step is possible,
// false takes it. VARIANT_TRUE is -1, so a plain bool cannot be stored in its place.
VARIANT Check(bool value) {
    VARIANT v{};
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Takes over the string: it is freed here, so the caller must not free or use it afterwards. Null
// gives an empty text.
std::u16string TextOf(BSTR text) {
    std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
    SysFreeString(text);
    return value;
}

// Adds shortcuts to the control fixture. They go through m_control, m_window or Control(), so they
// may be called only after Create and before the test lets go of the control.
class NavigationObjectsTest : public MapControlTest {
protected:
    template <class I> ComPtr<I> Object(HRESULT (IMapControl::*getter)(I**)) {
        ComPtr<I> object;
        EXPECT_EQ((m_control.Get()->*getter)(object.ReleaseAndGetAddressOf()), S_OK);
        return object;
    }
    ComPtr<IMapViewManager> Manager() {
        ComPtr<IMapViewManager> manager;
        EXPECT_EQ(m_control->QueryInterface(IID_IMapViewManager, manager.PutVoid()), S_OK);
        return manager;
    }
    // The pixels of the control's window in rect.
    std::vector<COLORREF> Pixels(const RECT& rect) {
        // Row by row, with right and bottom left out: a box of {0, 0, 90, 90} gives 8100 colours.
        // Two results can be compared as whole vectors only when they come from the same
        // rectangle. The pixels are those now in the window, so a change must be painted first.
        std::vector<COLORREF> pixels;
        HDC dc = GetDC(m_window);
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            for (LONG x = rect.left; x < rect.right; ++x) {
                pixels.push_back(GetPixel(dc, x, y));
            }
        }
        ReleaseDC(m_window, dc);
        return pixels;
    }
    char ViewState(EMapState state) {
        // Starts at 0, so a get_State that writes nothing reads as "off".
        char value = 0;
        Control().get_State(state, &value);
        return value;
    }
};

TEST_F(NavigationObjectsTest, ScrollingReachesTheViewAndTheScrollInteractor) {
    Create();
    const ComPtr<IScrolling> scrolling = Object(&IMapControl::get_Scrolling);
    ASSERT_NE(scrolling, nullptr);

    // The pattern name is upper-cased; the scripting name of the medium pattern is mapped.
    const struct {
        const char16_t* in;
        const char16_t* stored;
    } names[] = {{u"navpattern", u"MEDIUM"}, {u"heavy", u"HEAVY"}, {u"Light", u"LIGHT"}};
    for (const auto& name : names) {
        BSTR text = SysAllocString(name.in);
        // SUCCEEDED lets S_FALSE through as well, the answer a put can give when nothing changes,
        // as the border width does at the end of this test.
        EXPECT_TRUE(SUCCEEDED(scrolling->put_BorderPatternName(text)));
        SysFreeString(text);
        BSTR stored = nullptr;
        EXPECT_EQ(scrolling->get_BorderPatternName(&stored), S_OK);
        // The label takes the first five characters, so an added name must have at least five:
        // "navpattern" shows as "navpa", while "heavy" and "Light" fit exactly.
        EXPECT_EQ(TextOf(stored), name.stored) << std::string(name.in, name.in + 5);
    }

    ASSERT_EQ(scrolling->put_Enabled(VARIANT_FALSE), S_OK);
    EXPECT_EQ(ViewState(msSCROLLABLE), 0);
    // Starts at the opposite of the expected answer, so a getter that succeeds without writing is
    // noticed. The other tests choose their starting values the same way.
    VARIANT_BOOL enabled = VARIANT_TRUE;
    EXPECT_EQ(scrolling->get_Enabled(&enabled), S_OK);
    EXPECT_EQ(enabled, VARIANT_FALSE);
    ASSERT_EQ(scrolling->put_Enabled(VARIANT_TRUE), S_OK);
    EXPECT_NE(ViewState(msSCROLLABLE), 0);

    ASSERT_TRUE(SUCCEEDED(scrolling->put_factor(37)));
    // Read from the control, not from the scrolling object: a value that the object merely
    // remembered would not show up here.
    LONG factor = 0;
    Control().get_ScrollFactor(&factor);
    EXPECT_EQ(factor, 37);

    ASSERT_TRUE(SUCCEEDED(scrolling->put_BorderWidth(23)));
    LONG width = 0;
    EXPECT_EQ(scrolling->get_BorderWidth(&width), S_OK);
    EXPECT_EQ(width, 23);
    // The width is 23 already, so the second put reports that nothing changed.
    EXPECT_EQ(scrolling->put_BorderWidth(23), S_FALSE);
}

TEST_F(NavigationObjectsTest, ZoomingReachesTheViewAndTheZoomInteractor) {
    Create();
    const ComPtr<IZooming> zooming = Object(&IMapControl::get_Zooming);
    ASSERT_NE(zooming, nullptr);
    ASSERT_EQ(zooming->put_Enabled(VARIANT_FALSE), S_OK);
    EXPECT_EQ(ViewState(msZOOMABLE), 0);
    ASSERT_TRUE(SUCCEEDED(zooming->put_MouseMoveDelta(9)));
    LONG delta = 0;
    // As with the scroll factor, the delta is set on the object and read from the control.
    Control().get_ZoomDelta(&delta);
    EXPECT_EQ(delta, 9);
    ASSERT_TRUE(SUCCEEDED(zooming->put_LineStyle(lsDASHDOT)));
    ELineStyle style = lsSOLID;
    EXPECT_EQ(zooming->get_LineStyle(&style), S_OK);
    EXPECT_EQ(style, lsDASHDOT);
}

TEST_F(NavigationObjectsTest, ScaleAndCompassKeepTheInteractorsRules) {
    Create();
    const ComPtr<IScale> scale = Object(&IMapControl::get_Scale_);
    const ComPtr<ICompass> compass = Object(&IMapControl::get_Compass);
    ASSERT_NE(scale, nullptr);
    ASSERT_NE(compass, nullptr);

    // The bottom right corner belongs to the copyright notice.
    ASSERT_EQ(scale->put_Position(posTOPRIGHT), S_OK);
    // The refusal is S_FALSE, a success code, so a SUCCEEDED check would miss it. The read that
    // follows proves that the top right corner set before is still in force.
    EXPECT_EQ(scale->put_Position(posBOTTOMRIGHT), S_FALSE);
    EPosition position = posTOPLEFT;
    EXPECT_EQ(scale->get_Position(&position), S_OK);
    EXPECT_EQ(position, posTOPRIGHT);

    ASSERT_EQ(scale->put_Enabled(VARIANT_FALSE), S_OK);
    EXPECT_EQ(scale->put_Enabled(VARIANT_FALSE), S_FALSE);
    VARIANT_BOOL enabled = VARIANT_TRUE;
    EXPECT_EQ(scale->get_Enabled(&enabled), S_OK);
    EXPECT_EQ(enabled, VARIANT_FALSE);

    // Size is held to 0 to 2000, while distance has only the lower bound among these values: 5000
    // gives size 2000 but distance 5000, and -5 gives 0 for both. 2000 is the edge that must pass
    // unchanged, 120 an ordinary value.
    const struct {
        LONG in;
        LONG size;
        LONG distance;
    } clamps[] = {{5000, 2000, 5000}, {-5, 0, 0}, {2000, 2000, 2000}, {120, 120, 120}};
    for (const auto& clamp : clamps) {
        compass->put_Size(clamp.in);
        compass->put_Distance(clamp.in);
        scale->put_Distance(clamp.in);
        // -1 can't be a valid result, since negative input ends at 0, so a getter that leaves its
        // argument alone fails the comparison.
        LONG size = -1;
        LONG distance = -1;
        LONG scaleDistance = -1;
        compass->get_Size(&size);
        compass->get_Distance(&distance);
        scale->get_Distance(&scaleDistance);
        EXPECT_EQ(size, clamp.size) << clamp.in;
        EXPECT_EQ(distance, clamp.distance) << clamp.in;
        EXPECT_EQ(scaleDistance, clamp.distance) << clamp.in;
    }

    ASSERT_EQ(compass->put_Enabled(cvALLWAYS), S_OK);
    EXPECT_EQ(compass->put_Enabled(cvALLWAYS), S_FALSE);
    ASSERT_EQ(compass->put_Position(posBOTTOMRIGHT), S_OK);
    EPosition compassPosition = posTOPLEFT;
    EXPECT_EQ(compass->get_Position(&compassPosition), S_OK);
    EXPECT_EQ(compassPosition, posBOTTOMRIGHT);

    // A colour that cannot be translated reaches nothing.
    EXPECT_TRUE(FAILED(scale->put_BackGroundColor(0x8000FFFFU)));
}

// Compares pictures of one window corner instead of asking the compass for its state. cvNEVER
// gives the picture without a compass, and cvROTATION must match it on the unrotated map and
// differ from it on the rotated one.
TEST_F(NavigationObjectsTest, TheRotationCompassShowsOnlyOnARotatedMap) {
    Create();
    const ComPtr<ICompass> compass = Object(&IMapControl::get_Compass);
    ASSERT_NE(compass, nullptr);
    // Pins the compass into the corner that is read: size 80 at distance 0, inside a box of 90 by
    // 90 pixels.
    compass->put_Position(posTOPLEFT);
    compass->put_Size(80);
    compass->put_Distance(0);
    const RECT box{0, 0, 90, 90};
    // The mode shows only once the window is redrawn, so the paint has to stand between the put
    // and the reading of the pixels.
    auto drawn = [&](ECompassVisible mode) {
        compass->put_Enabled(mode);
        PaintNow();
        return Pixels(box);
    };
    const std::vector<COLORREF> never = drawn(cvNEVER);
    EXPECT_EQ(drawn(cvROTATION), never);

    ASSERT_EQ(m_control->put_RotationAngle(0.1), S_OK);
    // A fresh picture without the compass is needed here. The map itself looks different after the
    // rotation, so a comparison with the earlier one could differ even if no compass were drawn.
    const std::vector<COLORREF> rotatedNever = drawn(cvNEVER);
    EXPECT_NE(drawn(cvROTATION), rotatedNever);
}

TEST_F(NavigationObjectsTest, TemporaryPointAndObjectAreThePresenters) {
    Create();
    const ComPtr<ITemporary> temporary = Object(&IMapControl::get_Temporary);
    ASSERT_NE(temporary, nullptr);

    // The point's whole life is followed: absent, set, read back, reset and absent again. The flag
    // is reused, so each expected value is the opposite of the one it held before.
    VARIANT_BOOL exists = VARIANT_TRUE;
    EXPECT_EQ(temporary->get_ExistPoint(&exists), S_OK);
    EXPECT_EQ(exists, VARIANT_FALSE);
    ASSERT_EQ(temporary->SetPoint(1200, -3400), S_OK);
    EXPECT_EQ(temporary->get_ExistPoint(&exists), S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);
    LONG x = 0;
    LONG y = 0;
    EXPECT_EQ(temporary->GetPoint(&x, &y), S_OK);
    EXPECT_EQ(x, 1200);
    EXPECT_EQ(y, -3400);
    EXPECT_TRUE(SUCCEEDED(temporary->ResetPoint()));
    temporary->get_ExistPoint(&exists);
    EXPECT_EQ(exists, VARIANT_FALSE);

    // No object: a null layer.
    ComPtr<ILayer> layer;
    VARIANT identifier;
    VariantInit(&identifier);
    ASSERT_EQ(temporary->GetObject(layer.ReleaseAndGetAddressOf(), &identifier), S_OK);
    EXPECT_EQ(layer, nullptr);
    VariantClear(&identifier);

    // A layer object that shows no view is refused, and nothing is stored.
    auto viewless = MakeComObject<CLayerImpl>();
    VARIANT object{};
    object.vt = VT_I4;
    object.lVal = 17;
    EXPECT_EQ(temporary->SetObject(viewless.Get(), object), E_INVALIDARG);
    // Both refusals must come before anything is stored, which the check of get_ExistObject below
    // confirms.
    EXPECT_EQ(temporary->SetObject(nullptr, object), E_INVALIDARG);
    temporary->get_ExistObject(&exists);
    EXPECT_EQ(exists, VARIANT_FALSE);

    // A layer of the control: found again by its model, with both halves.
    const std::vector<ComPtr<ILayer>> layers = Control().Layers();
    // Guards layers.back(), which must not be called on an empty vector.
    ASSERT_FALSE(layers.empty());
    VARIANT pair;
    VariantInit(&pair);
    layers::MakeObjectIdentifier(5, 17, &pair);
    ASSERT_EQ(temporary->SetObject(layers.back().Get(), pair), S_OK);
    // Cleared before the object is read back, so the halves 5 and 17 checked below can't come from
    // the caller's own variant.
    VariantClear(&pair);
    temporary->get_ExistObject(&exists);
    EXPECT_EQ(exists, VARIANT_TRUE);
    ASSERT_EQ(temporary->GetObject(layer.ReleaseAndGetAddressOf(), &identifier), S_OK);
    EXPECT_TRUE(maps::SameObject(layer.Get(), layers.back().Get()));
    LONG high = 0;
    ULONG low = 0;
    ASSERT_TRUE(layers::ReadObjectIdentifier(identifier, high, low));
    EXPECT_EQ(high, 5);
    EXPECT_EQ(low, 17U);
    VariantClear(&identifier);
    // Resetting the object is separate from ResetPoint above, and its result is read through its
    // own flag.
    EXPECT_TRUE(SUCCEEDED(temporary->ResetObject()));
    temporary->get_ExistObject(&exists);
    EXPECT_EQ(exists, VARIANT_FALSE);

    // The symbol is the temporary interactor's.
    ASSERT_TRUE(SUCCEEDED(temporary->put_Size(14)));
    LONG size = 0;
    EXPECT_EQ(temporary->get_Size(&size), S_OK);
    EXPECT_EQ(size, 14);
    BSTR text = SysAllocString(u"Depot");
    ASSERT_TRUE(SUCCEEDED(temporary->put_text(text)));
    SysFreeString(text);
    BSTR stored = nullptr;
    EXPECT_EQ(temporary->get_text(&stored), S_OK);
    EXPECT_EQ(TextOf(stored), u"Depot");
}

TEST_F(NavigationObjectsTest, HistoryChecksAStepBackWithoutMoving) {
    Create();
    const ComPtr<IHistory> history = Object(&IMapControl::get_History);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(SUCCEEDED(history->put_steps(12)));
    LONG steps = 0;
    EXPECT_EQ(history->get_steps(&steps), S_OK);
    EXPECT_EQ(steps, 12);

    VARIANT_BOOL possible = VARIANT_FALSE;
    // The zoom gives the history a view to go back to; without it the check for step -1 would have
    // nothing to find. Missing() stands for the optional argument left out.
    ASSERT_EQ(m_control->ZoomIn(Missing(), &possible), S_OK);
    m_host.PumpUntilIdle();
    RECT zoomed{};
    Control().get_LogicalRect(&zoomed);
    EXPECT_EQ(history->Move(-1, Check(true), &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_TRUE);
    RECT after{};
    Control().get_LogicalRect(&after);
    // The step back was reported as possible, yet the view must still show the zoomed rectangle: a
    // check that moved would bring back the wider one.
    EXPECT_EQ(after.left, zoomed.left);
    EXPECT_EQ(after.right, zoomed.right);
    // Nothing ahead to go to.
    EXPECT_NE(history->Move(1, Check(true), &possible), S_OK);
    // The flag was VARIANT_TRUE after the step back, so the refused step has to write
    // VARIANT_FALSE itself.
    EXPECT_EQ(possible, VARIANT_FALSE);
}

// Goes the way a script does: a name becomes an id through GetIDsOfNames, and Invoke carries the
// call with its arguments in variants.
TEST_F(NavigationObjectsTest, ObjectsAnswerLateBoundCalls) {
    Create();
    ComPtr<IDispatch> control;
    ASSERT_EQ(m_control->QueryInterface(IID_IDispatch, control.PutVoid()), S_OK);
    // Written in lower case here and "POSITION" in capitals below, because late-bound names are
    // matched without regard to case.
    LPOLESTR name = const_cast<LPOLESTR>(u"scale_");
    DISPID id = 0;
    ASSERT_EQ(control->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, kDispIdScale);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(
        control->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    ComPtr<IScale> scale;
    // Takes a reference of its own before VariantClear releases the one held by the result; in the
    // other order the pointer could be dead.
    ASSERT_EQ(result.pdispVal->QueryInterface(IID_IScale, scale.PutVoid()), S_OK);
    VariantClear(&result);

    // A put of the refused corner, by name.
    name = const_cast<LPOLESTR>(u"POSITION");
    ASSERT_EQ(scale->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id), S_OK);
    VARIANT corner{};
    corner.vt = VT_I4;
    corner.lVal = posBOTTOMRIGHT;
    // IDispatch wants the new value of a property put as a named argument with this id, hence one
    // argument and one name in the DISPPARAMS.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS putParams{&corner, &put, 1, 1};
    // Invoke must pass on the property's own S_FALSE; turned into S_OK, the refusal would be lost
    // to a late-bound caller.
    EXPECT_EQ(scale->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr,
                            nullptr),
              S_FALSE);

    // GetPoint fills its two by-reference arguments.
    ComPtr<ITemporary> temporary = Object(&IMapControl::get_Temporary);
    ASSERT_NE(temporary, nullptr);
    temporary->SetPoint(70, 80);
    LONG x = 0;
    LONG y = 0;
    // Arguments lie in reverse order, so x, the first parameter, is args[1]. Swapping the two
    // would return 80 for x and 70 for y.
    VARIANT args[2]{};
    args[0].vt = VT_BYREF | VT_I4; // y, the last argument
    args[0].plVal = &y;
    args[1].vt = VT_BYREF | VT_I4;
    args[1].plVal = &x;
    DISPPARAMS pointParams{args, nullptr, 2, 0};
    EXPECT_EQ(temporary->Invoke(kDispIdTemporaryGetPoint, GUID_NULL, 0, DISPATCH_METHOD,
                                &pointParams, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);

    // Move with its optional check omitted only checks when told.
    ComPtr<IHistory> history = Object(&IMapControl::get_History);
    // One argument only, so this is a real step back, not a check. The view has not been moved in
    // this test, so there is no step to take and the call must not answer S_OK.
    VARIANT back{};
    back.vt = VT_I4;
    back.lVal = -1;
    DISPPARAMS moveParams{&back, nullptr, 1, 0};
    EXPECT_NE(history->Invoke(kDispIdHistoryMove, GUID_NULL, 0, DISPATCH_METHOD, &moveParams,
                              &result, nullptr, nullptr),
              S_OK);
    // The result was cleared earlier, so the VT_BOOL can only come from this call: the answer is
    // delivered even though the step fails.
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);
}

// Takes the model away and puts it back while the host holds on to its objects. Scrolling, compass
// and temporary object are cut off for good and replaced by new ones; the history object stays the
// same throughout.
TEST_F(NavigationObjectsTest, ObjectsKeptByTheHostAreDetachedWhenTheControlReplacesThem) {
    Create();
    const ComPtr<IScrolling> scrolling = Object(&IMapControl::get_Scrolling);
    const ComPtr<ICompass> compass = Object(&IMapControl::get_Compass);
    const ComPtr<ITemporary> temporary = Object(&IMapControl::get_Temporary);
    const ComPtr<IHistory> history = Object(&IMapControl::get_History);
    ASSERT_NE(scrolling, nullptr);

    ComPtr<IMapModel> model;
    // Held here so that the very same model can be put back further down.
    ASSERT_EQ(Manager()->get_MapModel(model.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(Manager()->put_MapModel(nullptr), S_OK);

    // Without a map model only the history object exists.
    IScrolling* none = reinterpret_cast<IScrolling*>(1);
    EXPECT_EQ(m_control->get_Scrolling(&none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    ComPtr<IZooming> zooming;
    EXPECT_EQ(m_control->get_Zooming(zooming.ReleaseAndGetAddressOf()), E_FAIL);
    ComPtr<ITemporary> noTemporary;
    EXPECT_EQ(m_control->get_Temporary(noTemporary.ReleaseAndGetAddressOf()), E_FAIL);
    ComPtr<IScale> scale;
    EXPECT_EQ(m_control->get_Scale_(scale.ReleaseAndGetAddressOf()), E_FAIL);
    ComPtr<ICompass> noCompass;
    EXPECT_EQ(m_control->get_Compass(noCompass.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(Object(&IMapControl::get_History), history);

    // The objects the host kept answer E_FAIL and leave the interactors alone.
    LONG width = 0;
    EXPECT_EQ(scrolling->get_BorderWidth(&width), E_FAIL);
    EXPECT_EQ(scrolling->put_Enabled(VARIANT_FALSE), E_FAIL);
    // The put asked for scrolling to be switched off, so the state still being on proves that the
    // detached object no longer reaches the view.
    EXPECT_NE(ViewState(msSCROLLABLE), 0);
    EXPECT_EQ(compass->put_Size(10), E_FAIL);
    EXPECT_EQ(temporary->SetPoint(1, 2), E_FAIL);

    // A new model: new objects, the kept ones stay detached.
    ASSERT_EQ(Manager()->put_MapModel(model.Get()), S_OK);
    const ComPtr<IScrolling> again = Object(&IMapControl::get_Scrolling);
    ASSERT_NE(again, nullptr);
    // Putting back the same model must not revive the old object. The new one answers S_OK below
    // while the kept one still fails.
    EXPECT_FALSE(maps::SameObject(again.Get(), scrolling.Get()));
    EXPECT_EQ(again->get_BorderWidth(&width), S_OK);
    EXPECT_EQ(scrolling->get_BorderWidth(&width), E_FAIL);
}

// Each of the six objects kept by the host after the control closed and went: every member a
// late-bound caller reaches (ids -5 to 40, as a get without arguments) answers without S_OK.
TEST_F(NavigationObjectsTest, EveryObjectOutlivingTheControlAnswersWithoutReachingIt) {
    Create();
    // These references keep the six objects alive after the control's are dropped. The names label
    // the failures in the trace.
    const std::vector<std::pair<const char*, ComPtr<IDispatch>>> kept = {
        {"History", Object(&IMapControl::get_History)},
        {"Scrolling", Object(&IMapControl::get_Scrolling)},
        {"Zooming", Object(&IMapControl::get_Zooming)},
        {"Temporary", Object(&IMapControl::get_Temporary)},
        {"Scale", Object(&IMapControl::get_Scale_)},
        {"Compass", Object(&IMapControl::get_Compass)}};
    // Close comes first, while there is still a pointer to call it through. Then both references
    // of the test are dropped, and pumping lets pending messages run before the objects are
    // called.
    m_ole->Close(OLECLOSE_NOSAVE);
    m_ole = nullptr;
    m_control = nullptr;
    m_host.PumpUntilIdle();
    for (const auto& [name, object] : kept) {
        SCOPED_TRACE(name);
        ASSERT_NE(object, nullptr);
        int answered = 0;
        for (DISPID id = -5; id <= 40; ++id) {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            VARIANT result;
            VariantInit(&result);
            const HRESULT hr =
                object->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none,
                               &result, nullptr, nullptr);
            VariantClear(&result);
            EXPECT_NE(hr, S_OK) << "member " << id;
            // E_FAIL is counted apart because an id that names no member may fail with another
            // code. Without the count, an object that rejected all 46 ids as unknown would pass.
            answered += hr == E_FAIL ? 1 : 0;
        }
        EXPECT_GT(answered, 0);
    }
}

// Calls the members directly instead of through Invoke, so the out argument of a failing call can
// be checked as well.
TEST_F(NavigationObjectsTest, AHistoryObjectOutlivingTheControlAnswersEFail) {
    Create();
    const ComPtr<IHistory> history = Object(&IMapControl::get_History);
    const ComPtr<IScale> scale = Object(&IMapControl::get_Scale_);
    ASSERT_NE(history, nullptr);
    m_ole->Close(OLECLOSE_NOSAVE);
    m_ole = nullptr;
    m_control = nullptr;
    m_host.PumpUntilIdle();
    LONG steps = 0;
    EXPECT_EQ(history->get_steps(&steps), E_FAIL);
    // Starts as VARIANT_TRUE: Move must write VARIANT_FALSE even when it fails, or a host that
    // looks only at the flag would believe the step possible.
    VARIANT_BOOL possible = VARIANT_TRUE;
    EXPECT_EQ(history->Move(-1, Missing(), &possible), E_FAIL);
    EXPECT_EQ(possible, VARIANT_FALSE);
    EXPECT_EQ(scale->put_Distance(3), E_FAIL);
}

} // namespace
} // namespace controltest
