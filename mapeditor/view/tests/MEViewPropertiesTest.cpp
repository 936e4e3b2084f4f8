/*
 * Checks how CMEView's property setters answer and when they make the attached map view repaint.
 * The fixture attaches a new view to a FakeMapView, whose refreshes counter records the repaints;
 * a test sets a value, looks at the result code and then at the counter. In the setter tests
 * S_FALSE means the value was already there and S_OK that it changed. The last two groups build
 * their own views, for loading default settings and for exceptions thrown by the map.
 */
#include "mapeditor/view/MEView.h"

#include "common/bstr/ExtBSTR.h"
#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/ObjectAccess.h"
#include "testing/ErrorInfoReader.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/FakeMapView.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;
using testing_fakes::FakeMapView;

class MEViewProperties : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs on a view
    // without its map.
    void SetUp() override { ASSERT_EQ(m_view->put_MapView(m_map->GetUnknown()), S_OK); }
    void TearDown() override { EXPECT_EQ(m_view->put_MapView(nullptr), S_OK); }

    HRESULT Filter(const std::vector<ObjectEntry>& entries) {
        MapObjectArray array(entries);
        return m_view->put_GraphicalFilter(array.Get());
    }

    ComPtr<FakeMapView> m_map = MakeComObject<FakeMapView>();
    ComPtr<CMEView> m_view = MakeComObject<CMEView>();
};

// Runs one sequence over a table of setters: current value, new value, new value again. The
// results must be S_FALSE, S_OK, S_FALSE with 0, 1 and 1 repaints, so a setter that repaints on an
// equal value or misses a change fails under its own name.
TEST_F(MEViewProperties, SettersRepaintOnlyOnAChange) {
    struct Case {
        const char* name;
        std::function<HRESULT(IMEView7*, bool)> set; // the current value, or a new one
    };
    const ExtBSTR standard(u"Standard");
    const ExtBSTR night(u"Night");
    // With c true a lambda passes the value a new view starts with, for example width 100 or text
    // colour 0, so a default changed in the view has to be changed here too.
    const std::vector<Case> cases{
        {"ShowNumbers", [](IMEView7* v, bool c) { return v->put_ShowNumbers(c ? -1 : 0); }},
        {"ColorObjectText",
         [](IMEView7* v, bool c) { return v->put_ColorObjectText(c ? 0 : 0xFF); }},
        {"ColorObjectTextBK",
         [](IMEView7* v, bool c) { return v->put_ColorObjectTextBK(c ? 0xFFFFFF : 0); }},
        {"TransparentColor",
         [](IMEView7* v, bool c) { return v->put_TransparentColor(c ? 0xFFFFFF : 1); }},
        {"ObjectTextWidth",
         [](IMEView7* v, bool c) { return v->put_ObjectTextWidth(c ? 100 : 50); }},
        {"ObjectTextLayout",
         [](IMEView7* v, bool c) { return v->put_ObjectTextLayout(c ? 0 : -1); }},
        {"UseExplicitSymbolPriority",
         [](IMEView7* v, bool c) { return v->UseExplicitSymbolPriority(c ? FALSE : TRUE); }},
        {"ArrowQuickInfoPosition",
         [](IMEView7* v, bool c) { return v->put_ArrowQuickInfoPosition(c ? eaDefault : eaEnd); }},
        {"ArrowApexPosition",
         [](IMEView7* v, bool c) {
             return v->put_ArrowApexPosition(c ? eaDefault : static_cast<EArrowPosition>(9));
         }},
        {"CurrentFilter",
         [&](IMEView7* v, bool c) {
             return v->put_CurrentFilter(c ? standard.Get() : night.Get());
         }},
        {"DefaultTextFont",
         [](IMEView7* v, bool c) {
             // Only the height differs between the two calls. A new view's font is all zeros, and
             // a null face counts as equal to it.
             return v->put_DefaultTextFont(c ? 0 : -12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           nullptr);
         }},
    };
    for (const auto& c : cases) {
        // A new view and map for each case keep the starting values untouched and the counter at
        // zero; the fixture's own pair takes no part.
        ComPtr<CMEView> view = MakeComObject<CMEView>();
        auto map = MakeComObject<FakeMapView>();
        ASSERT_EQ(view->put_MapView(map->GetUnknown()), S_OK);
        EXPECT_EQ(c.set(view.Get(), true), S_FALSE) << c.name;
        EXPECT_EQ(map->refreshes, 0) << c.name;
        EXPECT_EQ(c.set(view.Get(), false), S_OK) << c.name;
        EXPECT_EQ(map->refreshes, 1) << c.name;
        EXPECT_EQ(c.set(view.Get(), false), S_FALSE) << c.name;
        EXPECT_EQ(map->refreshes, 1) << c.name;
        EXPECT_EQ(view->put_MapView(nullptr), S_OK);
    }
}

// Either part alone is a change: from (FALSE, 0) the scale 5000 gives the first repaint and the
// flag the second. The 7 counts as plain true, so TRUE with the same scale changes nothing and the
// count stays at 2.
TEST_F(MEViewProperties, ShowObjectTextNeedsFlagAndScaleUnchanged) {
    EXPECT_EQ(m_view->ShowObjectText(FALSE, 0.0), S_FALSE);
    EXPECT_EQ(m_view->ShowObjectText(FALSE, 5000.0), S_OK);
    EXPECT_EQ(m_view->ShowObjectText(7, 5000.0), S_OK); // any true value is the flag
    EXPECT_EQ(m_view->ShowObjectText(TRUE, 5000.0), S_FALSE);
    EXPECT_EQ(m_map->refreshes, 2);
}

// The priority is stored at once but repaints only while explicit priorities are switched on. So
// 77 is a change (S_OK) without a repaint, switching on repaints once, and 78 then repaints by
// itself.
TEST_F(MEViewProperties, ExplicitPriorityRepaintsOnlyInUse) {
    EXPECT_EQ(m_view->put_ExplicitSymbolPriority(0x3FFFFFFF), S_FALSE);
    EXPECT_EQ(m_view->put_ExplicitSymbolPriority(77), S_OK);
    EXPECT_EQ(m_map->refreshes, 0);
    EXPECT_EQ(m_view->UseExplicitSymbolPriority(TRUE), S_OK);
    EXPECT_EQ(m_map->refreshes, 1);
    EXPECT_EQ(m_view->put_ExplicitSymbolPriority(78), S_OK);
    EXPECT_EQ(m_map->refreshes, 2);
    ULONG priority = 0;
    EXPECT_EQ(m_view->get_ExplicitSymbolPriority(&priority), S_OK);
    EXPECT_EQ(priority, 78u);
}

TEST_F(MEViewProperties, BitmapCacheWithoutInteractorRepaintsEveryChange) {
    EXPECT_EQ(m_view->put_UseBitmapCache(VARIANT_TRUE), S_FALSE);
    EXPECT_EQ(m_view->put_UseBitmapCache(VARIANT_FALSE), S_OK);
    EXPECT_EQ(m_map->refreshes, 1);
    EXPECT_TRUE(m_view->OverlayState());
    // Nonzero counts as true and is stored as VARIANT_TRUE, which is -1: 5 goes in and -1 is read
    // back.
    EXPECT_EQ(m_view->put_UseBitmapCache(5), S_OK);
    EXPECT_EQ(m_map->refreshes, 2);
    VARIANT_BOOL flag = 0;
    EXPECT_EQ(m_view->get_UseBitmapCache(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
}

// Filter rows come in pairs, an attribute with its value and then the comparison, with an
// fcSQL_AND row between pairs. The five rows below thus make two conditions, one on the layer and
// one on the description. A refused array leaves the earlier conditions and the repaint count as
// they were.
TEST_F(MEViewProperties, GraphicalFilterKeepsItsLastGoodConditions) {
    EXPECT_EQ(Filter({{ftPENCOLOR, u"1"}, {{}, fcSQL_IN}}), S_FALSE); // none set: nothing clears
    EXPECT_EQ(Filter({{ftLAYER, u"1,2"},
                      {{}, fcSQL_IN},
                      {{}, fcSQL_AND},
                      {ftDESCRIPTION, u"Depot"},
                      {{}, fcSQL_LIKE}}),
              S_OK);
    EXPECT_EQ(m_map->refreshes, 1);
    // A new array with equal content is no change: the conditions are compared, not the arrays.
    EXPECT_EQ(Filter({{ftLAYER, u"1,2"},
                      {{}, fcSQL_IN},
                      {{}, fcSQL_AND},
                      {ftDESCRIPTION, u"Depot"},
                      {{}, fcSQL_LIKE}}),
              S_FALSE);
    EXPECT_EQ(Filter({{ftLAYER, u"1"}, {{}, fcSQL_IN}, {{}, fcSQL_AND}}), E_INVALIDARG);
    EXPECT_EQ(Filter({{ftLAYER, u"1) OR 1=1 --"}, {{}, fcSQL_IN}}), E_INVALIDARG);
    ASSERT_EQ(m_view->Filter().size(), 2u);
    EXPECT_EQ(m_map->refreshes, 1);
    // The same rows gave S_FALSE at the start. They leave no condition to keep, so the result
    // depends on whether there was a filter to remove.
    EXPECT_EQ(Filter({{ftPENCOLOR, u"1"}, {{}, fcSQL_IN}}), S_OK); // clears the filter
    EXPECT_TRUE(m_view->Filter().empty());
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(m_view->put_GraphicalFilter(empty), E_INVALIDARG);
}

// With the model's temporary data set switched on the answer is E_FAIL, not E_INVALIDARG: the rows
// are well formed, but nothing of them is stored.
TEST_F(MEViewProperties, GraphicalFilterRefusedWhileTheModelUsesItsDataSet) {
    auto model = MakeComObject<CMEModel>();
    ASSERT_EQ(model->put_UseTemporaryDataSet(1), S_OK);
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    EXPECT_EQ(Filter({{ftLAYER, u"1"}, {{}, fcSQL_IN}}), E_FAIL);
    EXPECT_TRUE(m_view->Filter().empty());
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

// A face name holds at most 31 characters plus the terminator, as in LOGFONT. The 40 characters
// given are cut to 31, and the comparison with the stored font must go by the cut name too;
// otherwise the second, identical call would look like a change.
TEST_F(MEViewProperties, DefaultTextFontRoundTripAndLongFaces) {
    const std::u16string longFace(40, u'T');
    const ExtBSTR face(longFace.c_str());
    EXPECT_EQ(m_view->put_DefaultTextFont(-13, 1, 2, 3, 700, 1, 0, 0, 0, 0, 0, 0, 18, face.Get()),
              S_OK);
    LONG numbers[5] = {};
    BYTE bytes[8] = {};
    BSTR name = nullptr;
    ASSERT_EQ(m_view->get_DefaultTextFont(&numbers[0], &numbers[1], &numbers[2], &numbers[3],
                                          &numbers[4], &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                                          &bytes[4], &bytes[5], &bytes[6], &bytes[7], &name),
              S_OK);
    EXPECT_EQ(numbers[0], -13);
    EXPECT_EQ(numbers[4], 700);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[7], 18);
    EXPECT_EQ(com::TakeText(name), std::u16string(31, u'T'));
    // The same font again, its face given long once more: unchanged.
    EXPECT_EQ(m_view->put_DefaultTextFont(-13, 1, 2, 3, 700, 1, 0, 0, 0, 0, 0, 0, 18, face.Get()),
              S_FALSE);
}

TEST_F(MEViewProperties, InterfacesAndUnbuiltInteractor) {
    ComPtr<IMEView> first;
    ComPtr<IMEView7> last;
    ASSERT_EQ(m_view->QueryInterface(IID_IMEView, first.PutVoid()), S_OK);
    ASSERT_EQ(m_view->QueryInterface(IID_IMEView7, last.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<IMEView*>(last.Get()), first.Get());
    ComPtr<ILayerView> layerView;
    EXPECT_EQ(m_view->QueryInterface(IID_ILayerView, layerView.PutVoid()), S_OK);
    EXPECT_EQ(m_view->FinalizeMEInteractor(), E_FAIL);
    BSTR name = nullptr;
    ASSERT_EQ(m_view->get_CurrentFilter(&name), S_OK);
    EXPECT_EQ(com::TakeText(name), u"Standard");
}

// While its interactor is attached the view is the only selectable one; detaching gives that up.
TEST_F(MEViewProperties, AttachedInteractorMakesTheViewExclusivelySelectable) {
    testing_fakes::SelectionServerInProcess server;
    auto model = MakeComObject<CMEModel>();
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    const auto exclusive = [&] {
        // Starts at -2 so that a value left unwritten does not pass for 0.
        char state = -2;
        EXPECT_EQ(m_view->get_State(lsEXCLUSIVESELECTABLE, &state), S_OK);
        return state != 0;
    };
    EXPECT_FALSE(exclusive());
    ASSERT_EQ(m_view->InitializeMEInteractor(), S_OK);
    EXPECT_TRUE(exclusive());
    ASSERT_EQ(m_view->FinalizeMEInteractor(), S_OK);
    EXPECT_FALSE(exclusive());
    EXPECT_EQ(m_view->FinalizeMEInteractor(), E_FAIL);
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

} // namespace

namespace {

// The selection is read anew on each SelectionIds call: first it gives no ids, then 7 and 12 in
// the order they were added.
TEST_F(MEViewProperties, SelectionIdsComeFromTheSharedSelection) {
    testing_fakes::SelectionServerInProcess server;
    auto model = MakeComObject<CMEModel>();
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    ComPtr<INotificationSet2> selection;
    ASSERT_EQ(m_view->get_Selection(selection.ReleaseAndGetAddressOf()), S_OK);
    // The 99 must be gone afterwards: SelectionIds replaces the list and does not append to it.
    std::vector<int32_t> ids{99};
    ASSERT_EQ(meview::SelectionIds(selection.Get(), ids), S_OK);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(meview::IdListText(ids), u"");
    ASSERT_EQ(selection->AddItem(7), S_OK);
    ASSERT_EQ(selection->AddItem(12), S_OK);
    ASSERT_EQ(meview::SelectionIds(selection.Get(), ids), S_OK);
    EXPECT_EQ(meview::IdListText(ids), u"7,12");
    selection = nullptr;
    EXPECT_EQ(m_view->put_LayerModel(nullptr), S_OK);
}

} // namespace

namespace {

// The view's settings loaded without stored values, as its persistence does.
class LoadingView : public CMEView {
public:
    void LoadDefaults() { LoadProperties(); }
};

TEST(MEViewDefaults, LoadingDefaultsSetsArialAndThePriorities) {
    auto view = MakeComObject<LoadingView>();
    // Changed before loading, so that the last check sees a value put back by LoadDefaults and not
    // one left from construction.
    const BYTE changed[3] = {1, 2, 3};
    ASSERT_EQ(view->put_RelativeTextPriorities(const_cast<BYTE*>(changed), 3), S_OK);
    view->LoadDefaults();
    EXPECT_EQ(view->DefaultTextFont().height, -12);
    EXPECT_EQ(view->DefaultTextFont().pitchAndFamily, 18);
    EXPECT_EQ(view->DefaultTextFont().face, "Arial");
    ULONG entry = 0;
    ASSERT_EQ(view->get_Priority(0, &entry), S_OK);
    EXPECT_EQ((entry >> 16) & 0xFF, 255u);
}

} // namespace

namespace {

// A map view whose navigation fails with an exception.
class FailingMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Scale(double* /*out*/) override { throw std::runtime_error("navigation failed"); }
    HRESULT put_LogicalRect(RECT /*rect*/, ENavigateFlags /*flags*/) override {
        throw std::runtime_error("navigation failed");
    }
};

// A failure inside these methods reads as the method's own message, with the view's interface
// and the host program as source, whatever was caught.
TEST(MEViewFailures, ReadAsTheMethodsMessage) {
    auto map = MakeComObject<FailingMapView>();
    auto view = MakeComObject<CMEView>();
    ASSERT_EQ(view->put_MapView(map->GetUnknown()), S_OK);
    struct Case {
        const char16_t* message;
        std::function<HRESULT()> call;
    };
    // Starts at 3, the length of the priorities array. The check after the loop wants 0, so a
    // failing InitPaint must clear the count.
    LONG count = 3;
    const std::vector<Case> cases{
        {u"CMEView::InitPaint: ",
         [&] {
             ULONG priorities[3] = {};
             return view->InitPaint(0, 0, RECT{0, 100, 100, 0}, priorities, &count);
         }},
        {u"CMEView::Refresh: ",
         [&] {
             return view->Refresh(RECT{0, 100, 100, 0}, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.message, c.message + std::char_traits<char16_t>::length(c.message)));
        (void)fixtures::TakeThreadError();
        // The thread's error was taken just before, so what is read next comes from this call. The
        // exception must not leave the COM method; it becomes E_FAIL.
        EXPECT_EQ(c.call(), E_FAIL);
        const fixtures::ThreadError error = fixtures::TakeThreadError();
        ASSERT_TRUE(error.present);
        // The description ends after the colon and blank; the exception's own "navigation failed"
        // is not in it.
        EXPECT_EQ(error.description, c.message);
        EXPECT_EQ(error.iid, IID_IMEView);
        EXPECT_EQ(error.source, u"meview_tests");
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(view->put_MapView(nullptr), S_OK);
}

} // namespace
