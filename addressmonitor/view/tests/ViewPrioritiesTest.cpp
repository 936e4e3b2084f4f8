// The priorities the view reports to a paint: by filter, scale, paint mode, special mode,
// selection and spider results.

#include "addressmonitor/view/tests/ViewFixture.h"
#include "testing/doubles/FakeMapView.h"

namespace viewtest {
namespace {

using addressmonitor::CAMView;

// The scale answer comes from a plain member, so a test can change it between two InitPaint calls
// on the same attached map view.
class ScaledMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Scale(double* out) override {
        *out = scale;
        return S_OK;
    }
    double scale = 1.0;
};

class Priorities : public ViewTest {
protected:
    // The base SetUp has to run first because m_view is used right after it. TearDown goes the
    // other way round and detaches the map view while the view still exists.
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_EQ(m_view->put_MapView(m_mapView->GetUnknown()), S_OK);
    }
    void TearDown() override {
        m_view->put_MapView(nullptr);
        ViewTest::TearDown();
    }
    // The count starts at -1, so an InitPaint that does not write it gives an empty list through
    // the max with 0 instead of a bad end iterator. The array has room for four priorities.
    std::vector<ULONG> Reported() {
        ULONG values[4] = {};
        LONG count = -1;
        EXPECT_EQ(m_view->InitPaint(0, 0, RECT{0, 0, 10, 10}, values, &count), S_OK);
        return std::vector<ULONG>(values, values + std::max<LONG>(count, 0));
    }
    ComPtr<ScaledMapView> m_mapView = MakeComObject<ScaledMapView>();
};

TEST_F(Priorities, ByFilterScaleAndPaintMode) {
    EXPECT_TRUE(Reported().empty()); // no filter current
    Define(u"Standard");
    const double limit = m_view->DisplayMaxScale();
    ASSERT_GT(limit, 0.0);
    const ULONG normal = CAMView::kPriorities[0];
    const ULONG spider = CAMView::kPriorities[3];

    m_mapView->scale = limit / 2;
    EXPECT_EQ(Reported(), std::vector<ULONG>{normal});

    // At the limit itself the records are not shown, and the list of drawn ones is emptied.
    m_view->VisibleObjects().push_back({1, 2, 3, u"x"});
    m_mapView->scale = limit;
    EXPECT_TRUE(Reported().empty());
    EXPECT_TRUE(m_view->VisibleObjects().empty());

    m_mapView->scale = limit / 2;
    m_view->Queries().SpiderKeys() = {7};
    EXPECT_EQ(Reported(), (std::vector<ULONG>{normal, spider}));
    struct Case {
        LONG mode;
        std::vector<ULONG> expected;
    };
    // With spider key 7 set, mode 8 drops the normal priority, 2048 drops the spider one, and both
    // bits together leave nothing, as does mode 1.
    for (const Case& c :
         {Case{1, {}}, Case{8, {spider}}, Case{2048, {normal}}, Case{8 | 2048, {}}}) {
        SCOPED_TRACE(c.mode);
        m_view->put_PaintMode(c.mode);
        EXPECT_EQ(Reported(), c.expected);
    }

    // The special mode reports its own priority alone, although the spider key is still set.
    m_view->put_PaintMode(32);
    ASSERT_EQ(m_model->put_SpecialMode(1), S_OK);
    EXPECT_EQ(Reported(), std::vector<ULONG>{CAMView::kPriorities[2]});
    m_model->put_SpecialMode(0);
}

} // namespace
} // namespace viewtest
