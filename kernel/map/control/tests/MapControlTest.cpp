// The map control as a host meets it: identity, the single map, layers and paint events.

#include "testing/MapControlTestSupport.h"

namespace controltest {
namespace {

// Reads a control back from the host's side, through QueryInterface, the enumerator of map models
// and an event sink. The identity test compares IUnknown pointers, which COM keeps equal for one
// object whichever interface they were asked from. The layer test connects its sink first and sets
// the data dictionary afterwards, so the sink hears the insertions; it then empties the sink and
// paints, so the second batch of events belongs to painting alone.
TEST_F(MapControlTest, OneObjectServesModelPresenterViewAndNavigation) {
    Create();
    ComPtr<IUnknown> identity;
    ASSERT_EQ(m_control->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    // The parts themselves are not compared: interface pointers of one object may differ in value,
    // so each goes back to IUnknown first.
    for (const IID* iid : {&IID_IMapModel, &IID_IMapPresenter, &IID_IMapView, &IID_INavigate}) {
        ComPtr<IUnknown> part;
        ASSERT_EQ(m_control->QueryInterface(*iid, part.PutVoid()), S_OK);
        ComPtr<IUnknown> back;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
        EXPECT_EQ(back.Get(), identity.Get());
    }
    ComPtr<ILocator> locator;
    ASSERT_EQ(m_control->QueryInterface(IID_ILocator, locator.PutVoid()), S_OK);
    EXPECT_EQ(locator.Get(), Control().HeldLocator().Get());
    // Single-map mode: the presenter holds the control's own model and nothing else.
    ComPtr<IMapPresenterManager> manager;
    ASSERT_EQ(m_control->QueryInterface(IID_IMapPresenterManager, manager.PutVoid()), S_OK);
    ComPtr<IEnumUnknown> models;
    ASSERT_EQ(manager->EnumMapModels(models.ReleaseAndGetAddressOf()), S_OK);
    std::vector<ComPtr<IUnknown>> found;
    IUnknown* item = nullptr;
    while (models->Next(1, &item, nullptr) == S_OK) {
        // Next hands over a reference that the caller must release; Attach takes it without adding
        // another, which would leak the model.
        found.emplace_back().Attach(item);
    }
    ASSERT_EQ(found.size(), 1u);
    ComPtr<IUnknown> model;
    found[0]->QueryInterface(IID_IUnknown, model.PutVoid());
    EXPECT_EQ(model.Get(), identity.Get());
    BSTR name = nullptr;
    EXPECT_EQ(m_control->get_VisibleMapName(&name), S_OK);
    // A null BSTR stands for an empty string, but a std::u16string must not be built from a null
    // pointer.
    EXPECT_EQ(std::u16string(name == nullptr ? u"" : name), u"Sample map");
    SysFreeString(name);
}

TEST_F(MapControlTest, TheSampleMapsLayersAreInsertedAndPainted) {
    auto sink = MakeComObject<fixtures::RecordingControlSink>();
    Create(false);
    DWORD cookie = 0;
    ASSERT_EQ(EventPoint()->Advise(sink->GetUnknown(), &cookie), S_OK);
    BSTR ini = Text(m_host.MapFolder() + "/map.ini");
    ASSERT_EQ(m_control->put_DataDictionary(ini), S_OK);
    SysFreeString(ini);
    const auto inserted = sink->EventsOf(kDispIdOnLayerInserted);
    EXPECT_GE(inserted.size(), 2u);
    // One event for each layer: a layer inserted silently or announced twice would make the counts
    // differ.
    EXPECT_EQ(Control().Layers().size(), inserted.size());
    for (const auto& event : inserted) {
        EXPECT_TRUE(event.controlPassed);
        EXPECT_NE(event.layer, nullptr);
    }
    // Without this the front event below would be an insertion left over from loading, not the
    // begin of the paint.
    sink->Clear();
    PaintNow();
    const auto events = sink->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().id, kDispIdOnBeginPaint);
    const auto ends = sink->EventsOf(kDispIdOnEndPaint);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].values[2], VARIANT_FALSE); // fPrinting
    EXPECT_EQ(ends[0].values[3], VARIANT_FALSE); // fAborted
    EXPECT_FALSE(sink->EventsOf(kDispIdOnNextLayerPaint).empty());
    EXPECT_TRUE(Control().ViewRenderer().IsInitialized());
}

} // namespace
} // namespace controltest
