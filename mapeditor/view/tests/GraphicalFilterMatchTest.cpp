// The graphical filter's statement run through the model's bound reads on a layer database:
// which objects a host's conditions select.
#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/GraphicalFilter.h"
#include "mapeditor/view/MEBoundQuery.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;
using meview::GraphicalFilter;
using storetest::Backend;
using storetest::Layer;

// Runs a host's filter entries against real rows, on the backend given as the test parameter.
// SetUp fills the layer with kObjects, and Matches turns a filter into positions in that table, so
// a test can name its expected objects without knowing the IDs the database assigned.
class FilterMatch : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // The layer comes first because the model is opened with the layer's own connection text.
        // A skip returns from SetUp at once, so m_model stays null then, and the test body does
        // not run.
        m_layer = std::make_unique<Layer>(GetParam());
        if (!m_layer->Ready()) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        m_model = MakeComObject<CMEModel>();
        const ado::OwnedBstr layerString(m_layer->LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        for (const auto& [layer, description] : kObjects) {
            // Entries 17 and 8 carry the layer number and the description, the two values the
            // filters below select by; the other entries are the same for every object.
            MapObjectArray array({{19, fsPOINT},
                                  {20, 0},
                                  {{}, 100},
                                  {{}, 200},
                                  {21, 0},
                                  {17, layer},
                                  {8, description}});
            LONG id = 0;
            ASSERT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
            // Inserting in table order keeps m_ids[i] the ID of kObjects[i], which Matches relies
            // on to translate back.
            m_ids.push_back(id);
        }
    }

    // The IDs (as positions in kObjects) of the objects the filter array selects.
    std::vector<size_t> Matches(const std::vector<ObjectEntry>& entries) {
        // Follows a filter's whole way: array, parsed conditions, statement text with bound
        // values, recordset, positions. The checks are EXPECT because a fatal ASSERT cannot be
        // used in a function that returns a value.
        MapObjectArray array(entries);
        GraphicalFilter filter;
        EXPECT_EQ(meview::ReadGraphicalFilter(array.Get(), filter), S_OK);
        const auto where = meview::FilterWhere(filter);
        ComPtr<IMEBoundQuery> query;
        EXPECT_EQ(m_model->QueryInterface(IID_IMEBoundQuery, query.PutVoid()), S_OK);
        ComPtr<IUnknown> result;
        // The condition's text is joined to the statement while its values travel separately in
        // where.values. Sorting by ID gives the rows a fixed order that the expected vectors can
        // be compared with.
        EXPECT_EQ(query->QueryBound(u"SELECT %AttrTab%.ID FROM %AttrTab% WHERE " + where.text +
                                        u" ORDER BY %AttrTab%.ID",
                                    where.values, result.ReleaseAndGetAddressOf()),
                  S_OK);
        ComPtr<_Recordset> rs;
        EXPECT_EQ(result->QueryInterface(IID__Recordset, rs.PutVoid()), S_OK);
        std::vector<size_t> matches;
        while (!rs->GetEOF()) {
            const int32_t id = rs->GetFields()->GetItem(0L)->GetValue().Get().lVal;
            for (size_t i = 0; i < m_ids.size(); ++i) {
                if (m_ids[i] == id) {
                    matches.push_back(i);
                }
            }
            // Without this step the loop would read the same row forever, as GetEOF changes only
            // when the cursor moves.
            rs->MoveNext();
        }
        return matches;
    }

    static inline const std::vector<std::pair<int32_t, std::u16string>> kObjects{
        {1, u"Depot North"}, {2, u"Main Depot"},    {3, u"Depot"},
        {1, u"Office"},      {2, u"O'Neil's shed"}, {4, u"see 1) OR 1=1 -- here"},
    };
    // Members are destroyed in reverse order, so the fixture's reference to the model goes before
    // the layer it was opened on.
    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model;
    std::vector<LONG> m_ids;
};

TEST_P(FilterMatch, LayersWithADescription) {
    // Layers 1 and 2 hold positions 0, 1, 3 and 4, and "Depot" occurs in 0, 1 and 2; the AND
    // leaves 0 and 1.
    EXPECT_EQ(Matches({{ftLAYER, u"1,2"},
                       {{}, fcSQL_IN},
                       {{}, fcSQL_AND},
                       {ftDESCRIPTION, u"Depot"},
                       {{}, fcSQL_LIKE}}),
              (std::vector<size_t>{0, 1}));
}

TEST_P(FilterMatch, QuotesAndSqlTextMatchLiterally) {
    EXPECT_EQ(Matches({{ftDESCRIPTION, u"O'Neil"}, {{}, fcSQL_LIKE}}), (std::vector<size_t>{4}));
    // The text is compared as a value, so it finds the one description that contains it. Read as
    // SQL, its OR 1=1 would be true for every row.
    EXPECT_EQ(Matches({{ftDESCRIPTION, u"1) OR 1=1 --"}, {{}, fcSQL_LIKE}}),
              (std::vector<size_t>{5}));
}

TEST_P(FilterMatch, OrChainEndingInAnIntegerList) {
    // "Office" matches position 3, and layers 3 and 4 are positions 2 and 5. The result is in ID
    // order, not in the order of the conditions.
    EXPECT_EQ(Matches({{ftDESCRIPTION, u"Office"},
                       {{}, fcSQL_LIKE},
                       {{}, fcSQL_OR},
                       {ftLAYER, u"3, 4"},
                       {{}, fcSQL_IN}}),
              (std::vector<size_t>{2, 3, 5}));
    EXPECT_EQ(Matches({{ftLAYER, u"1,2,3"}, {{}, fcSQL_NOT_IN}}), (std::vector<size_t>{5}));
}

TEST_P(FilterMatch, RefusedInTemporaryMode) {
    // The switch comes after SetUp has stored the objects, so the refusal is due to the mode and
    // not to an empty layer. The result pointer must stay null along with the failure code.
    ASSERT_EQ(m_model->put_UseTemporaryDataSet(1), S_OK);
    ComPtr<IMEBoundQuery> query;
    ASSERT_EQ(m_model->QueryInterface(IID_IMEBoundQuery, query.PutVoid()), S_OK);
    ComPtr<IUnknown> result;
    EXPECT_EQ(query->QueryBound(u"SELECT %AttrTab%.ID FROM %AttrTab%", {},
                                result.ReleaseAndGetAddressOf()),
              E_FAIL);
    EXPECT_FALSE(result);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FilterMatch, ::testing::Values(Backend::kSqlite),
                         storetest::BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, FilterMatch, ::testing::Values(Backend::kPostgres),
                         storetest::BackendName);

} // namespace
