// The view on a model over a geo index of the test server (skipped without one): a column name
// that the index table does not hold never reaches the server's statements.
#include "addressmonitor/view/tests/ViewFixture.h"

#include "testing/PostgresFixture.h"

namespace viewtest {
namespace {

class ServerView : public ViewTest {
protected:
    void SetUp() override {
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
        fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                      fixtures::SharedGeoIndex(), true);
        OpenConnection(m_database->ConnectionString() + u";LAYERNAME=Shops");
        Define(u"Standard");
    }
    void TearDown() override {
        if (m_database) {
            ViewTest::TearDown();
        }
    }
    std::unique_ptr<fixtures::PostgresDatabase> m_database;
};

TEST_F(ServerView, AColumnNameNoTableHoldsIsLeftOutAndReported) {
    std::u16string before;
    ASSERT_TRUE(m_view->Queries().BuildRectangleQuery({0, 10000, 10000, 0}, before, false, false));
    ComPtr<IAMFilterDispatch> filter = Filter();
    ComPtr<IColorConditions> colors;
    ASSERT_EQ(filter->get_ColorConditions(colors.ReleaseAndGetAddressOf()), S_OK);
    m_events->events.clear();
    VARIANT low;
    VariantInit(&low);
    Bstr hostile(u"X) OR (1=1");
    ASSERT_EQ(colors->Add(hostile.b, low, low, 1), S_OK);
    Bstr town(u"ort");
    ASSERT_EQ(colors->Add(town.b, low, low, 2), S_OK);
    std::u16string after;
    ASSERT_TRUE(m_view->Queries().BuildRectangleQuery({0, 10000, 10000, 0}, after, false, false));
    // Only the real column joined the select list, in the table's own spelling.
    EXPECT_EQ(after.find(u"1=1"), std::u16string::npos);
    EXPECT_NE(com::ToUtf8(after).find("ORT"), std::string::npos) << com::ToUtf8(after);
    ASSERT_FALSE(m_events->events.empty());
    EXPECT_EQ(m_events->events.front(),
              "AMView::InitGraphicalFilter|Column not found: X) OR (1=1|view");
    ComPtr<IUnknown> records;
    Bstr query(after);
    EXPECT_EQ(m_model->GetRecordSetByQuery(query.b, records.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(records);
    (void)before;
}

} // namespace
} // namespace viewtest
