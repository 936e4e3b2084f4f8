// Binding a map model, the standard interactors and their order, and the layer views' order.

#include "kernel/layers/RenderedLayerView.h"
#include "testing/doubles/MapViewDoubles.h"

#include <functional>
#include <thread>

namespace {

using namespace mapviewtest;

// The objects an enumerator hands out, in order.
std::vector<ComPtr<IUnknown>> Drain(IEnumUnknown* enumerator) {
    // Next hands out a reference of its own for each object. The list takes another one, so the
    // first is released at once; without that every object would leak.
    std::vector<ComPtr<IUnknown>> objects;
    IUnknown* next = nullptr;
    while (enumerator->Next(1, &next, nullptr) == S_OK) {
        objects.emplace_back(next);
        next->Release();
    }
    return objects;
}

const CLSID kCLSID_LeavingAreaView = MakeGuid("5B0E2C61-93A4-4D7F-8E15-2A6C9F30D847");

// An area view (it answers IPolylineView) that runs a probe when the map view tells it that it
// leaves the view.
class LeavingAreaView : public CRenderedLayerView {
public:
    LeavingAreaView() : CRenderedLayerView(&kCLSID_LeavingAreaView) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // Only the area view's interface is answered here, with the layer view's own pointer,
        // which is enough to be recognised as an area view. Other requests, and a null ppv, go to
        // the base class.
        if (ppv != nullptr && riid == IID_IPolylineView) {
            *ppv = static_cast<ILayerView*>(this);
            AddRef();
            return S_OK;
        }
        return CRenderedLayerView::QueryInterface(riid, ppv);
    }
    bool SupportsState(ELayerState /*flag*/) override { return false; }
    void ApplyRenderConfiguration() override {}
    // Records the value before the probe runs, so a probe already finds the current call in the
    // list.
    void SetStylesSuppressed(bool suppressed) override {
        told.push_back(suppressed);
        if (probe) {
            probe();
        }
    }

    std::vector<bool> told;
    // Empty until a test sets it, so the call made on insertion can pass without a probe.
    std::function<void()> probe;
};

class MapViewBindingTest : public MapViewFixture {
protected:
    // Reads the priorities through the view's public enumerator, so the order returned is the one
    // the view keeps, not the order of creation.
    std::vector<ULONG> InteractorPriorities() {
        ComPtr<IEnumUnknown> enumerator;
        EXPECT_EQ(m_view->EnumMapInteractors(enumerator.ReleaseAndGetAddressOf()), S_OK);
        std::vector<ULONG> priorities;
        for (const auto& object : Drain(enumerator.Get())) {
            ComPtr<IMapInteractor> interactor;
            object->QueryInterface(IID_IMapInteractor, interactor.PutVoid());
            ULONG priority = 0;
            interactor->get_Priority(&priority);
            priorities.push_back(priority);
        }
        return priorities;
    }
    size_t InteractorCount() { return InteractorPriorities().size(); }
    ComPtr<PriorityLayerView> AddView(ULONG priority, const std::u16string& name) {
        auto view = MakeComObject<PriorityLayerView>(priority, name);
        EXPECT_EQ(m_view->InsertLayerView(view.Get()), S_OK);
        return view;
    }
    // Gives 0 for an unknown view only if the call leaves the value alone; tests that need the
    // failure call get_PriorityPos themselves.
    ULONG Position(ILayerView* view) {
        ULONG position = 0;
        m_view->get_PriorityPos(view, &position);
        return position;
    }
};

TEST_F(MapViewBindingTest, BindingCreatesTheSevenInteractorsInPriorityOrder) {
    Bind();
    // Highest priority first.
    EXPECT_EQ(InteractorPriorities(), (std::vector<ULONG>{0x8000000, 0x7000000, 0x6000000,
                                                          0x5000000, 0x4000000, 0x900000, 0}));
    ASSERT_EQ(InteractorRegistry::created.size(), 7U);
    for (const auto& interactor : InteractorRegistry::created) {
        // Each interactor has been given this very view, compared as the interface pointer it
        // received.
        EXPECT_EQ(interactor->mapView, static_cast<IMapView*>(m_view.Get()));
    }
}

TEST_F(MapViewBindingTest, SameModelAgainNullAndAnotherModelKeepOneSetOfInteractors) {
    auto layer = AddView(0x10, u"Street");
    Bind();
    // Binding the model already bound changes nothing: no second set of interactors and, as the
    // count of calls below shows, no new attachment.
    EXPECT_EQ(m_view->put_MapModel(m_model.Get()), S_FALSE);
    EXPECT_EQ(InteractorRegistry::created.size(), 7U);

    // Unbinding stops the paint thread but leaves the interactors and the layer views in place.
    EXPECT_EQ(m_view->put_MapModel(nullptr), S_OK);
    EXPECT_FALSE(m_view->PaintThreadRunning());
    EXPECT_EQ(InteractorCount(), 7U);
    EXPECT_EQ(Position(layer.Get()), 0U);

    // Another map: the same seven interactors, attached again to read the new map's settings.
    auto other = MakeComObject<FolderMapModel>(m_host.MapFolder(), kMapTotal, nullptr);
    EXPECT_EQ(m_view->put_MapModel(other.Get()), S_OK);
    EXPECT_EQ(InteractorRegistry::created.size(), 7U);
    EXPECT_EQ(InteractorCount(), 7U);
    for (const auto& interactor : InteractorRegistry::created) {
        // One call from the first binding and one from the other map; neither the repeated binding
        // nor the null one adds a call.
        EXPECT_EQ(interactor->mapViewCalls, 2);
    }
    m_view->RemoveLayerView(layer.Get());
}

// Bound to another map, the view attaches its interactors again while it holds the view mutex,
// as their insertion does: a paint on the running paint thread would call them meanwhile.
TEST_F(MapViewBindingTest, AnotherMapAttachesTheInteractorsAgainWhileNoPaintRuns) {
    Bind();
    std::vector<bool> paintableWhenAttached;
    for (const auto& interactor : InteractorRegistry::created) {
        // Set only after the first binding, so just the second attachment is recorded.
        interactor->onMapView = [&] {
            // The attempt comes from another thread, since one by the thread that holds the mutex
            // would not show whether a paint could get in.
            std::thread paint([&] {
                CSyncLock lock(m_view->ViewMutex());
                // A timeout of 0 is essential: the attaching thread waits in join while it holds
                // the mutex, so a waiting lock would never return.
                paintableWhenAttached.push_back(lock.TryLock(0));
            });
            paint.join();
        };
    }
    auto other = MakeComObject<FolderMapModel>(m_host.MapFolder(), kMapTotal, nullptr);
    EXPECT_EQ(m_view->put_MapModel(other.Get()), S_OK);
    for (const auto& interactor : InteractorRegistry::created) {
        // The callbacks refer to the local vector and must not outlive the test.
        interactor->onMapView = nullptr;
    }
    // Seven entries, one per interactor, and none of them got the mutex.
    EXPECT_EQ(paintableWhenAttached, std::vector<bool>(7, false));
}

TEST_F(MapViewBindingTest, InteractorInsertionRefusalsAndEqualPriorities) {
    auto refusing = MakeComObject<StubInteractor>(&m_log, "refusing", 5);
    // An interactor that cannot report its priority is refused before it is attached, so it has
    // seen no call and the list stays empty.
    refusing->failPriority = true;
    EXPECT_EQ(m_view->InsertMapInteractor(refusing.Get()), E_ABORT);
    EXPECT_EQ(refusing->mapViewCalls, 0);
    EXPECT_EQ(InteractorCount(), 0U);
    EXPECT_EQ(m_view->InsertMapInteractor(nullptr), E_INVALIDARG);

    auto earlier = MakeComObject<StubInteractor>(&m_log, "earlier", 5);
    auto later = MakeComObject<StubInteractor>(&m_log, "later", 5);
    ASSERT_EQ(m_view->InsertMapInteractor(earlier.Get()), S_OK);
    ASSERT_EQ(m_view->InsertMapInteractor(later.Get()), S_OK);
    EXPECT_EQ(m_view->InsertMapInteractor(later.Get()), E_INVALIDARG);
    m_log.clear();
    BOOL handled = FALSE;
    m_view->ProcessMessage(WM_KEYDOWN, 0, 0, handled);
    const std::string key = std::to_string(WM_KEYDOWN);
    // Of two equal priorities the one inserted last gets the message first.
    EXPECT_EQ(m_log, (CallLog{"later WindowProc " + key, "earlier WindowProc " + key}));

    // Raised from 5 to 6, the earlier one now comes before the later one, which the next message
    // shows.
    EXPECT_EQ(m_view->ChangeMapInteractor(earlier.Get(), 6), S_OK);
    m_log.clear();
    m_view->ProcessMessage(WM_KEYDOWN, 0, 0, handled);
    EXPECT_EQ(m_log.front(), "earlier WindowProc " + key);
    // The refused interactor is not in the list: the call succeeds all the same, but does not add
    // it.
    EXPECT_EQ(m_view->ChangeMapInteractor(refusing.Get(), 9), S_OK);
    EXPECT_EQ(InteractorCount(), 2U);

    EXPECT_EQ(m_view->RemoveMapInteractor(earlier.Get()), S_OK);
    // Removal also detaches the interactor by giving it a null view; a second removal no longer
    // finds it.
    EXPECT_EQ(earlier->mapView, nullptr);
    EXPECT_EQ(m_view->RemoveMapInteractor(earlier.Get()), E_INVALIDARG);
    m_view->RemoveMapInteractor(later.Get());
}

TEST_F(MapViewBindingTest, RemovingTheScaleInteractorTurnsTheStripeOff) {
    Bind();
    char stripe = FALSE;
    m_view->get_StripeTransparent(&stripe);
    // The stripe must be on after binding, or its being off at the end would prove nothing.
    ASSERT_TRUE(stripe);
    // The index follows the order of creation, in which this interactor is the fifth although its
    // priority is the second highest. The check of the priority stops the test if that order
    // changes.
    const auto& scale = InteractorRegistry::created[4];
    ASSERT_EQ(scale->priority, 0x7000000U);
    EXPECT_EQ(m_view->RemoveMapInteractor(scale.Get()), S_OK);
    m_view->get_StripeTransparent(&stripe);
    EXPECT_FALSE(stripe);
}

TEST_F(MapViewBindingTest, LayerViewsLandBesideTheNearestKeyAndMoveByPosition) {
    auto low = AddView(0x10001000, u"Low");
    auto high = AddView(0x2000, u"High");
    auto middle = AddView(0x30001234, u"Middle");
    // The order matches the low 16 bits of the priorities, 0x1000, 0x1234 and 0x2000. By their
    // whole values neither a rising nor a falling order would put Middle between the two others.
    EXPECT_EQ(Position(low.Get()), 0U);
    EXPECT_EQ(Position(middle.Get()), 1U);
    EXPECT_EQ(Position(high.Get()), 2U);
    EXPECT_EQ(m_view->InsertLayerView(middle.Get()), E_INVALIDARG);

    // Low already stands first and High last, and S_FALSE reports that nothing moved.
    EXPECT_EQ(m_view->put_PriorityPos(low.Get(), static_cast<ULONG>(-3)), S_FALSE);
    EXPECT_EQ(m_view->put_PriorityPos(high.Get(), static_cast<ULONG>(-4)), S_FALSE);
    // A position beyond the end means the last place, here 2.
    EXPECT_EQ(m_view->put_PriorityPos(low.Get(), 100), S_OK);
    EXPECT_EQ(Position(low.Get()), 2U);
    // As an unsigned value -1 would be far beyond the end as well, but it puts the view first.
    EXPECT_EQ(m_view->put_PriorityPos(low.Get(), static_cast<ULONG>(-1)), S_OK);
    EXPECT_EQ(Position(low.Get()), 0U);

    auto stranger = MakeComObject<PriorityLayerView>(1, u"Stranger");
    ULONG position = 0;
    EXPECT_EQ(m_view->get_PriorityPos(stranger.Get(), &position), E_INVALIDARG);
    // A failed look-up still writes the position, as -1, so a caller cannot take the 0 set above
    // for a result.
    EXPECT_EQ(position, static_cast<ULONG>(-1));
    EXPECT_EQ(m_view->put_PriorityPos(stranger.Get(), 0), E_INVALIDARG);
    for (const auto& view : {low, high, middle}) {
        EXPECT_EQ(m_view->RemoveLayerView(view.Get()), S_OK);
    }
}

// The area view hears that it leaves while it is still in the list and the view mutex is held,
// so its styles leave the render configuration while no paint can read it.
TEST_F(MapViewBindingTest, ARemovedAreaViewIsToldBeforeItLeavesTheList) {
    auto area = MakeComObject<LeavingAreaView>();
    auto other = AddView(0x2000, u"Other");
    ASSERT_EQ(m_view->InsertLayerView(area.Get()), S_OK);
    std::vector<HRESULT> listedWhenTold;
    std::vector<bool> paintableWhenTold;
    // Set after the insertion, so only the call on removal is probed.
    area->probe = [&] {
        ULONG position = 0;
        // The look-up runs inside the removal, on the thread that holds the mutex; S_OK means that
        // the view is still listed.
        listedWhenTold.push_back(m_view->get_PriorityPos(area.Get(), &position));
        // A paint, which runs on a thread of its own, would have to wait.
        std::thread paint([&] {
            CSyncLock lock(m_view->ViewMutex());
            paintableWhenTold.push_back(lock.TryLock(0));
        });
        paint.join();
    };
    // Inserted, it was told to show its areas; removed, to hide them.
    EXPECT_EQ(m_view->RemoveLayerView(area.Get()), S_OK);
    EXPECT_EQ(area->told, (std::vector<bool>{false, true}));
    EXPECT_EQ(listedWhenTold, std::vector<HRESULT>{S_OK});
    // The single entry also shows that the probe ran exactly once.
    EXPECT_EQ(paintableWhenTold, std::vector<bool>{false});
    ULONG position = 0;
    EXPECT_EQ(m_view->get_PriorityPos(area.Get(), &position), E_INVALIDARG);
    // A view that is no area view hears nothing.
    EXPECT_EQ(m_view->RemoveLayerView(other.Get()), S_OK);
    // The probe refers to locals of this test.
    area->probe = nullptr;
}

TEST_F(MapViewBindingTest, TownAndStreetViewsAreHeldUntilRemoved) {
    auto town = MakeComObject<PriorityLayerView>(1, u"Town");
    // The view recognises a town or street view by the interface it answers, so the stubs are
    // given one, whatever their names say.
    town->identity = maps::kIID_ITownView;
    auto street = MakeComObject<PriorityLayerView>(2, u"Street");
    street->identity = maps::kIID_IStreetView;
    auto secondTown = MakeComObject<PriorityLayerView>(3, u"Town2");
    secondTown->identity = maps::kIID_ITownView;
    ASSERT_EQ(m_view->InsertLayerView(town.Get()), S_OK);
    ASSERT_EQ(m_view->InsertLayerView(street.Get()), S_OK);
    ASSERT_EQ(m_view->InsertLayerView(secondTown.Get()), S_OK);
    // The first town view is kept when a second is inserted. The cast goes through ILayerView to
    // reach the same IUnknown that the view holds.
    EXPECT_EQ(m_view->TownView(), static_cast<IUnknown*>(static_cast<ILayerView*>(town.Get())));
    EXPECT_NE(m_view->StreetView(), nullptr);

    EXPECT_EQ(m_view->RemoveLayerView(town.Get()), S_OK);
    EXPECT_EQ(m_view->RemoveLayerView(street.Get()), S_OK);
    // The second town view is still in the list but does not move up. Only inserting it again,
    // below, makes it the town view.
    EXPECT_EQ(m_view->TownView(), nullptr);
    EXPECT_EQ(m_view->StreetView(), nullptr);
    m_view->RemoveLayerView(secondTown.Get());
    ASSERT_EQ(m_view->InsertLayerView(secondTown.Get()), S_OK);
    EXPECT_NE(m_view->TownView(), nullptr);
    m_view->RemoveLayerView(secondTown.Get());
}

} // namespace
