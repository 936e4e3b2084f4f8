// IMapControl's members over the control's view and layers, late-bound calls, printing, and
// the control's lifecycle.

#include "common/variant/VariantArray.h"
#include "testing/MapControlTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace controltest {
namespace {

// Drives a live map control through its COM interfaces and checks what a caller gets back:
// HRESULTs, flags returned by reference, rectangles, events and late-bound results. Tests on
// MapControlTest call Create() before they touch m_control or Control(); the fixture without a
// Locator builds its own host, and its test creates the control with CoCreateInstance. Navigation
// goes through INavigate where a factor or percentage is needed, and its effect is read back
// through IMapControl or the control's view. Flag supplies the optional check argument, where true
// means only asking whether a move is possible.
VARIANT Flag(bool value) {
    VARIANT v{};
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Asks the control for a fresh enumerator on each call, so the number is that of the models
// attached at this moment. The loop takes one item at a time and ends at the first answer other
// than S_OK.
size_t ModelCount(IMapControl* control) {
    ComPtr<IMapPresenterManager> manager;
    control->QueryInterface(IID_IMapPresenterManager, manager.PutVoid());
    ComPtr<IEnumUnknown> models;
    manager->EnumMapModels(models.ReleaseAndGetAddressOf());
    size_t count = 0;
    IUnknown* item = nullptr;
    while (models->Next(1, &item, nullptr) == S_OK) {
        // Next hands out each item with a reference of its own; without this release the count
        // itself would keep the models alive.
        item->Release();
        ++count;
    }
    return count;
}

// One view goes through three stages: asking, zooming by a factor, and returning to the total. The
// rectangle read first is the yardstick for the first two.
TEST_F(MapControlTest, ZoomCheckChangesNothingAndZoomTotalShowsTheTotalRectangle) {
    Create();
    RECT before{};
    Control().get_LogicalRect(&before);
    VARIANT_BOOL possible = VARIANT_FALSE;
    EXPECT_EQ(m_control->ZoomIn(Flag(true), &possible), S_OK);
    EXPECT_EQ(possible, VARIANT_TRUE);
    RECT after{};
    Control().get_LogicalRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);

    // Attached after the check, so the events looked at below come from the zoom.
    auto sink = Advise();
    ComPtr<INavigate> navigate;
    m_control->QueryInterface(IID_INavigate, navigate.PutVoid());
    ASSERT_EQ(navigate->Zoom(0.5, navCHANGE), S_OK);
    m_host.PumpUntilIdle();
    Control().get_LogicalRect(&after);
    // A factor of 0.5 halves the visible width, give or take one percent of the old one: a width
    // of 10000 has to become 5000, within 100.
    EXPECT_NEAR(after.right - after.left, (before.right - before.left) / 2.0,
                (before.right - before.left) / 100.0);
    // The zoom keeps the centre: 0 to 10000 becomes about 2500 to 7500, and both have their middle
    // at 5000.
    EXPECT_NEAR((after.left + after.right) / 2.0, (before.left + before.right) / 2.0, 2.0);
    const auto changed = sink->EventsOf(kDispIdOnLogicalRectChanged);
    ASSERT_FALSE(changed.empty());
    // Only the last event counts, so rectangles reported on the way are allowed. Its values come
    // as left, top, right, bottom and must match what the view reports now.
    EXPECT_EQ(changed.back().values,
              (std::vector<int64_t>{after.left, after.top, after.right, after.bottom}));

    VARIANT_BOOL done = VARIANT_FALSE;
    EXPECT_EQ(m_control->ZoomTotal(Flag(false), &done), S_OK);
    // Twenty steps of 200 move the host's clock on by 4000, with a pump after each, so that a zoom
    // carried out in stages has ended before the rectangle is read.
    for (int i = 0; i < 20; ++i) {
        m_host.Clock().Advance(200);
        m_host.PumpUntilIdle();
    }
    LONG l = 0, t = 0, r = 0, b = 0;
    m_control->GetLogicalRect(&l, &t, &r, &b);
    LONG tl = 0, tt = 0, tr = 0, tb = 0;
    m_control->GetTotalRect(&tl, &tt, &tr, &tb);
    // The whole total rectangle is in view.
    EXPECT_LE(l, tl);
    // The sides are compared as inequalities: a view wider than the total rectangle passes, one
    // that cuts off its left or right side fails.
    EXPECT_GE(r, tr);
}

// The percentage refers to the visible section, not to the total rectangle. With 1000 to 5000 in
// view, 50 percent must move the centre east by 2000, within 2.
TEST_F(MapControlTest, ScrollByPercentMovesHalfAWidthEast) {
    Create();
    ComPtr<INavigate> navigate;
    m_control->QueryInterface(IID_INavigate, navigate.PutVoid());
    // Zoomed in, so that the section can move inside the total rectangle.
    ASSERT_EQ(navigate->Zoom(0.25, navCHANGE), S_OK);
    // Read after the zoom, because the distance expected below is half of this narrower width.
    LONG l = 0, t = 0, r = 0, b = 0;
    m_control->GetLogicalRect(&l, &t, &r, &b);
    LONG x0 = 0;
    m_control->get_CenterX(&x0);
    ASSERT_EQ(navigate->Scroll(50, 0, 1, navCHANGE), S_OK);
    LONG x1 = 0;
    m_control->get_CenterX(&x1);
    EXPECT_NEAR(x1 - x0, (r - l) / 2.0, 2.0);
    // Only checking: the answer comes as the flag and nothing moves.
    VARIANT_BOOL possible = VARIANT_FALSE;
    const HRESULT checked = m_control->Scroll(-50, 0, VARIANT_TRUE, Flag(true), &possible);
    // Either answer is accepted, but the flag and the HRESULT must agree: VARIANT_TRUE goes with
    // S_OK, and no other pairing of the two passes.
    EXPECT_EQ(possible == VARIANT_TRUE, checked == S_OK);
    LONG x2 = 0;
    m_control->get_CenterX(&x2);
    EXPECT_EQ(x2, x1);
}

// Setting one edge must carry the other three over unchanged. A total of left 0, top 800, right
// 1000, bottom 0 has to read back as 0, 800, 1500, 0.
TEST_F(MapControlTest, OneSideOfTheTotalRectangleKeepsTheOtherThree) {
    Create();
    LONG l = 0, t = 0, r = 0, b = 0;
    m_control->GetTotalRect(&l, &t, &r, &b);
    ASSERT_EQ(m_control->put_TotalRectRight(r + 500), S_OK);
    LONG l2 = 0, t2 = 0, r2 = 0, b2 = 0;
    m_control->GetTotalRect(&l2, &t2, &r2, &b2);
    EXPECT_EQ(l2, l);
    EXPECT_EQ(t2, t);
    EXPECT_EQ(r2, r + 500);
    EXPECT_EQ(b2, b);
}

TEST_F(MapControlTest, DimmingIsClampedHandedToEveryLayerAndStored) {
    Create();
    // A factor out of range is no error: -3.0 is accepted with S_OK and brought to the lower
    // limit, -1.0.
    EXPECT_EQ(m_control->put_DimmFactor(-3.0), S_OK);
    double value = 0;
    m_control->get_DimmFactor(&value);
    EXPECT_EQ(value, -1.0);
    const auto layers = Control().Layers();
    ASSERT_FALSE(layers.empty());
    // The layers are asked one by one because each answers with its own factor; reading the
    // control's value alone would not show that the clamped one was passed on.
    for (const auto& layer : layers) {
        double dimm = 0;
        layer->get_DimmFactor(&dimm);
        EXPECT_EQ(dimm, -1.0);
    }
    // Setting the factor already in force answers S_FALSE, which still passes a SUCCEEDED test.
    EXPECT_EQ(m_control->put_DimmFactor(-1.0), S_FALSE);
    // A factor that is no number is refused: no layer would know how to draw with it.
    EXPECT_EQ(m_control->put_DimmFactor(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
    // NaN compares false with both limits, so a clamp made of comparisons could let it through.
    // After the refusal the control and its layers must still hold -1.0.
    m_control->get_DimmFactor(&value);
    EXPECT_EQ(value, -1.0);
    for (const auto& layer : layers) {
        double dimm = 0;
        layer->get_DimmFactor(&dimm);
        EXPECT_EQ(dimm, -1.0);
    }

    // Saved and loaded with the view's state; a stored 2.5 loads as 1.0.
    ScratchFolder folder("controlstate");
    const std::string path = folder.Path() + "/state.ini";
    BSTR file = Text(path);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(m_control->SaveState(file, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    // A different valid factor between saving and loading; without it the -1.0 read afterwards
    // could simply be the value that was never changed.
    m_control->put_DimmFactor(0.25);
    EXPECT_EQ(m_control->LoadState(file, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    m_control->get_DimmFactor(&value);
    EXPECT_EQ(value, -1.0);
    {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("DimmFactor=");
        ASSERT_NE(at, std::string::npos) << text;
        // The entry ends at its line break. If it is the last text in the file, end is npos, and
        // replace then takes everything up to the end of the string.
        const size_t end = text.find_first_of("\r\n", at);
        text.replace(at, end - at, "DimmFactor=2.5");
        // The stream is a temporary that closes at the end of this statement, so the edited copy
        // is complete before LoadState opens it.
        std::ofstream(path + ".edited", std::ios::binary | std::ios::trunc) << text;
    }
    SysFreeString(file);
    file = Text(path + ".edited");
    EXPECT_EQ(m_control->LoadState(file, &ok), S_OK);
    m_control->get_DimmFactor(&value);
    EXPECT_EQ(value, 1.0);
    SysFreeString(file);
}

TEST_F(MapControlTest, BoundingRectangleFindsTheLayerByItsNameInAnyCase) {
    Create();
    // Builds the table GetMBR takes, with one object in it: cells 0 and 1 hold the two halves of
    // the object's identifier, here 0 and 1, and cell 2 names the layer. The returned VARIANT
    // belongs to the caller, who clears it.
    auto table = [](VARIANT layer) {
        VARIANT objects;
        VariantInit(&objects);
        VariantArray array(objects, 3, 0, 1, 0);
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = 0;
        array.SetAt(id, 0, 0);
        id.lVal = 1;
        array.SetAt(id, 1, 0);
        array.SetAt(layer, 2, 0);
        return objects;
    };
    VARIANT name;
    name.vt = VT_BSTR;
    // The layer calls itself Street, so this spelling finds it only if case is ignored.
    name.bstrVal = SysAllocString(u"street");
    VARIANT objects = table(name);
    LONG l = 0, t = 0, r = 0, b = 0;
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(m_control->GetMBR(objects, &l, &t, &r, &b, &found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);
    VariantClear(&objects);
    SysFreeString(name.bstrVal);

    name.bstrVal = SysAllocString(u"no such layer");
    objects = table(name);
    EXPECT_EQ(m_control->GetMBR(objects, &l, &t, &r, &b, &found), E_INVALIDARG);
    // The flag still held VARIANT_TRUE from the first call, so this also shows that a failing call
    // resets it.
    EXPECT_EQ(found, VARIANT_FALSE);
    VariantClear(&objects);
    SysFreeString(name.bstrVal);
}

TEST_F(MapControlTest, DrawPositionsMoveRelativelyOrAbsolutely) {
    Create();
    const auto layers = Control().Layers();
    ASSERT_GE(layers.size(), 3u);
    // A layer with room for two steps behind it.
    ILayer* layer = nullptr;
    LONG position = -1;
    for (const auto& candidate : layers) {
        ASSERT_EQ(m_control->GetDrawPosition(candidate.Get(), &position), S_OK);
        // Position 0 is passed over because two steps from there also end at 2, and the relative
        // and absolute moves could not be told apart. With five layers, position 2 qualifies (4 is
        // below 5) and position 3 does not.
        if (position + 2 < static_cast<LONG>(layers.size()) && position != 0) {
            layer = candidate.Get();
            break;
        }
    }
    ASSERT_NE(layer, nullptr);
    VARIANT relative{};
    relative.vt = VT_BOOL;
    // VARIANT_FALSE makes the 2 a distance from the present position: a layer at 1 goes to 3.
    relative.boolVal = VARIANT_FALSE;
    ASSERT_EQ(m_control->SetDrawPosition(layer, 2, relative), S_OK);
    LONG moved = -1;
    m_control->GetDrawPosition(layer, &moved);
    EXPECT_EQ(moved, position + 2);
    VARIANT omitted{};
    // This is how Automation passes an optional argument that was left out. The move is then
    // absolute. The layer stands at 3 or further back by now, so arriving at 2 is a real change.
    omitted.vt = VT_ERROR;
    omitted.scode = DISP_E_PARAMNOTFOUND;
    ASSERT_EQ(m_control->SetDrawPosition(layer, 2, omitted), S_OK);
    m_control->GetDrawPosition(layer, &moved);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(m_control->GetDrawPosition(nullptr, &moved), E_INVALIDARG);
}

TEST_F(MapControlTest, LateBoundCallsFindMembersByNameAndRunThemByDispid) {
    Create();
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_control->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
    // Written in lower case, so the lookup has to ignore case. The string is a variable because
    // GetIDsOfNames takes pointers to writable text.
    std::u16string name = u"centerx";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0x0400, &id), S_OK);
    EXPECT_EQ(id, kDispIdCenterX);

    ComPtr<INavigate> navigate;
    m_control->QueryInterface(IID_INavigate, navigate.PutVoid());
    // Zoomed in first, so that the centre has room to move by 100 inside the total rectangle.
    ASSERT_EQ(navigate->Zoom(0.25, navCHANGE), S_OK);
    LONG y = 0;
    m_control->get_CenterY(&y);
    VARIANT value{};
    value.vt = VT_I4;
    value.lVal = y + 100;
    // Automation passes the new value of a property as a named argument with this id, which is why
    // the parameters below count one argument and one name.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&value, &named, 1, 1};
    ASSERT_EQ(dispatch->Invoke(kDispIdCenterY, IID_NULL, 0x0400, DISPATCH_PROPERTYPUT, &put,
                               nullptr, nullptr, nullptr),
              S_OK);
    VARIANT result{};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(dispatch->Invoke(kDispIdCenterY, IID_NULL, 0x0400, DISPATCH_PROPERTYGET, &none,
                               &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_NEAR(result.lVal, y + 100, 1);

    // A method with its optional argument: the flag comes back as the result.
    VARIANT check = Flag(true);
    // Only the check argument is counted here; the flag that a direct caller passes by address has
    // no place among the late-bound arguments.
    DISPPARAMS one{&check, nullptr, 1, 0};
    VARIANT answer{};
    ASSERT_EQ(dispatch->Invoke(kDispIdZoomIn, IID_NULL, 0x0400, DISPATCH_METHOD, &one, &answer,
                               nullptr, nullptr),
              S_OK);
    EXPECT_EQ(answer.vt, VT_BOOL);
    EXPECT_EQ(answer.boolVal, VARIANT_TRUE);
    EXPECT_EQ(
        dispatch->Invoke(999, IID_NULL, 0x0400, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
}

TEST_F(MapControlTest, PrintingRaisesThePaintEventsAsPrintingAndThePrintEvents) {
    Create();
    PaintNow(); // the window's paints end before the print
    auto sink = Advise();
    mapfakes::CallLog log;
    // Two listeners follow the same print: the sink records the control's own events, this one the
    // calls on the separate IMapPrintEvents connection point.
    auto listener = MakeComObject<mapfakes::RecordingListener>(&log);
    ComPtr<IConnectionPointContainer> container;
    m_control->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    ComPtr<IConnectionPoint> printPoint;
    ASSERT_EQ(
        container->FindConnectionPoint(IID_IMapPrintEvents, printPoint.ReleaseAndGetAddressOf()),
        S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(printPoint->Advise(static_cast<IMapPrintEvents*>(listener.Get()), &cookie), S_OK);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // A new memory device context holds a bitmap of a single monochrome pixel, so one of the
    // print's size has to be selected. It is made to match the screen, since matching the memory
    // context would give a monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 300);
    HGDIOBJ old = SelectObject(memory, bitmap);
    VARIANT_BOOL printed = VARIANT_FALSE;
    m_control->PrintMap(static_cast<LONG>(reinterpret_cast<intptr_t>(memory)), 0, 0, 400, 300,
                        &printed);
    // The bitmap has to leave the device context before it can be deleted. The created context is
    // deleted, while the one from GetDC is released.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    const auto layers = sink->EventsOf(kDispIdOnNextLayerPaint);
    ASSERT_FALSE(layers.empty());
    EXPECT_EQ(layers[0].values[3], VARIANT_TRUE); // fPrinting
    const auto ends = sink->EventsOf(kDispIdOnEndPaint);
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().values[2], VARIANT_TRUE);
    // The call for a next layer may come several times in one print, the closing call exactly
    // once.
    EXPECT_GE(std::count(log.begin(), log.end(), "listener OnNextLayerPrint"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener OnEndPrint"), 1);
    // Ends the connection, and with it the reference held on the listener, before the log it
    // writes to goes out of scope.
    printPoint->Unadvise(cookie);
}

// The forced unlocate comes before the close, so that the loss of the model and the loss of the
// window can be seen separately.
TEST_F(MapControlTest, CloseAndForcedUnlocateFinaliseTheLocator) {
    Create();
    EXPECT_EQ(ModelCount(m_control.Get()), 1u);
    ComPtr<IUnlocate> unlocate;
    ASSERT_EQ(m_control->QueryInterface(IID_IUnlocate, unlocate.PutVoid()), S_OK);
    EXPECT_EQ(unlocate->ForcedUnlocate(), S_OK);
    EXPECT_EQ(ModelCount(m_control.Get()), 0u);
    // Not closed: the window stays.
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_EQ(m_ole->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_FALSE(IsWindow(m_window));
    ComPtr<IMapModelManager> model;
    // The control still answers after Close, as m_control keeps it alive. The enumerator is
    // granted too, but it has no view left to hand out.
    m_control->QueryInterface(IID_IMapModelManager, model.PutVoid());
    ComPtr<IEnumUnknown> views;
    ASSERT_EQ(model->EnumMapViews(views.ReleaseAndGetAddressOf()), S_OK);
    IUnknown* item = nullptr;
    EXPECT_NE(views->Next(1, &item, nullptr), S_OK);
    m_ole = nullptr; // closed once; the release frees the control (the leak check sees it)
}

// A host whose registry lacks the Locator: the control is created all the same.
class MapControlWithoutLocatorTest : public ::testing::Test {
protected:
    // Starts from the usual host options and takes the Locator's entry out before the host is
    // built from them.
    static fixtures::MapViewHostOptions Options(std::vector<ComPtr<ClassFactory>>& held) {
        fixtures::MapViewHostOptions options = HostOptions(held);
        std::erase_if(options.classes,
                      [](const fixtures::HostClass& c) { return c.clsid == CLSID_Locator; });
        return options;
    }
    // Must stay above m_host: members are initialised in the order of their declaration, and
    // Options works on this vector while m_host is being constructed. It also outlives the host on
    // destruction.
    std::vector<ComPtr<ClassFactory>> m_held;
    fixtures::MapViewHost m_host{Options(m_held)};
};

TEST_F(MapControlWithoutLocatorTest, TheSiteRetriesTheWiringAndTheDictionaryWaitsForIt) {
    ComPtr<IOleObject> ole;
    ASSERT_EQ(CoCreateInstance(CLSID_MapControl, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                               ole.PutVoid()),
              S_OK);
    ComPtr<IMapControl> control;
    ASSERT_EQ(ole->QueryInterface(IID_IMapControl, control.PutVoid()), S_OK);
    BSTR text = nullptr;
    // Without the Locator, reading and writing the dictionary both answer E_PENDING, a state that
    // can still end, as the second half of the test shows.
    EXPECT_EQ(control->get_DataDictionary(&text), E_PENDING);
    BSTR ini = Text(m_host.MapFolder() + "/map.ini");
    EXPECT_EQ(control->put_DataDictionary(ini), E_PENDING);
    {
        // Picks the kernel's own entry for the Locator, so that the class served below is the real
        // one and not a fake.
        ClassEntry locator{};
        for (const ClassEntry& entry : kernel::KernelClasses()) {
            if (*entry.clsid == CLSID_Locator) {
                locator = entry;
            }
        }
        mapfakes::ClassRegistration served(CLSID_Locator, locator.create);
        // The call has to fall within the lifetime of the registration above. A null site is
        // enough to make the control try the wiring again.
        EXPECT_EQ(ole->SetClientSite(nullptr), S_OK);
    }
    // The registration's scope has ended, yet the dictionary answers: what was wired during
    // SetClientSite stays in place.
    EXPECT_EQ(control->get_DataDictionary(&text), S_OK);
    SysFreeString(text);
    SysFreeString(ini);
    ole->Close(OLECLOSE_NOSAVE);
}

} // namespace
} // namespace controltest
