// The layer recordsets' engine factories over a recording search source: the category filters
// under AND, the identifier engine and the predicates a layer does not answer.

#include "kernel/layers/builtin/LayerRecordsets.h"

#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/TownModel.h"
#include "testing/LayerMapFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using namespace layermap;

// Objects by handle with a category (the town's category, the street's road class); every
// search finds all of them in handle order.
struct Objects {
    // The map is sorted by handle, so a hit's index is its place in handle order.
    std::map<int64_t, int32_t> categories;
    // Holds the requested handles in the order asked, including those that have no object.
    std::vector<int64_t> handlesRead;
    int sources = 0;
};

// Keeps just a reference to Objects, because the factory gives each source away and the test must
// still read the counts after a source is gone.
class RecordingSource final : public SearchSource {
public:
    explicit RecordingSource(Objects& objects) : m_objects(objects) {}
    std::vector<double> Nearest(const NearestRequest&) override {
        // All distances are equal, so they give no reason to leave handle order.
        return std::vector<double>(m_objects.categories.size(), 1.0);
    }
    size_t Form(const FormRequest&) override { return m_objects.categories.size(); }
    bool ReadHit(size_t index, layers::GeoRecordBase& record) override {
        auto it = m_objects.categories.begin();
        // The index is not checked, so it must stay below the count that Nearest or Form returned.
        std::advance(it, static_cast<std::ptrdiff_t>(index));
        return Fill(it->first, it->second, record);
    }
    bool ReadHandle(int64_t handle, layers::GeoRecordBase& record) override {
        // Noted before the lookup, so a handle that is not found shows up as well.
        m_objects.handlesRead.push_back(handle);
        const auto it = m_objects.categories.find(handle);
        return it != m_objects.categories.end() && Fill(handle, it->second, record);
    }
    double MapGridScale() const override { return kMapGridScale; }

private:
    // The one category number goes to m_category for a town and to m_roadClass for a street. Any
    // other record type makes the reference cast throw.
    static bool Fill(int64_t handle, int32_t category, layers::GeoRecordBase& record) {
        if (auto* town = dynamic_cast<TownRecord*>(&record)) {
            town->m_handle = handle;
            town->m_category = static_cast<int8_t>(category);
            return true;
        }
        auto& street = dynamic_cast<StreetRecord&>(record);
        street.m_handle = handle;
        street.m_roadClass = category;
        street.m_points = {{0, 0}};
        return true;
    }
    Objects& m_objects;
};

class LayerRecordsets : public ::testing::Test {
protected:
    // The address search is installed as the kernel module installs it on load: the town
    // layer's predicates need its engine.
    void SetUp() override {
        InstallAddressSearch(true);
        // Categories are one higher than their handles, so a result that mixed up the two would be
        // noticed.
        m_objects.categories = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
        SetLayerSearchSourceFactoryForTesting([this](const std::vector<CDataAccess*>&) {
            ++m_objects.sources;
            return std::make_unique<RecordingSource>(m_objects);
        });
    }
    void TearDown() override {
        // The factory captures this fixture and must be taken out before the fixture is destroyed.
        SetLayerSearchSourceFactoryForTesting({});
        InstallAddressSearch(false);
    }

    // Runs a query the way a client does: create the model, ask it for its connection, open the
    // map, execute and read the rows. The map has to be open before Execute. A query that nobody
    // answers still has to return S_OK by default, so tests recognise it by an empty list.
    template <class Model, class Interface, class Record>
    std::vector<int64_t> Handles(const std::u16string& query, HRESULT expected = S_OK) {
        ComPtr<Interface> model;
        EXPECT_EQ(CreateComInstance<Model>(nullptr, Interface::kIid, model.PutVoid()), S_OK);
        ComPtr<IGeoConnection> connection;
        EXPECT_EQ(model->QueryInterface(IID_IGeoConnection, connection.PutVoid()), S_OK);
        EXPECT_EQ(m_map.Open(*connection.Get()), S_OK);
        const ExtBSTR text(query.c_str());
        ComPtr<IGeoRecordset> rows;
        EXPECT_EQ(connection->Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()),
                  expected);
        std::vector<int64_t> handles;
        if (rows) {
            for (const Record& record : Rows<Record>(*rows.Get())) {
                handles.push_back(record.GetID());
            }
        }
        return handles;
    }

    LayerMap m_map;
    Objects m_objects;
};

TEST_F(LayerRecordsets, TypeInFiltersBothLayersByTheirCategory) {
    // IN names a range with both ends included and not a list of values. Category 4 lies between 3
    // and 5, so handle 3 passes along with 2 and 4.
    const std::u16string query = u"SELECT * WHERE RECTANGLE IS (0, 10, 10, 0) AND TYPE IN (3, 5)";
    EXPECT_EQ((Handles<CTownModel, ITownModel2, TownRecord>(query)),
              (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ((Handles<CStreetModel, IStreetModel, StreetRecord>(query)),
              (std::vector<int64_t>{2, 3, 4}));
}

TEST_F(LayerRecordsets, TheIdentifierEngineReadsEachHandleInListOrder) {
    // Handle 99 has no object and is skipped without ending the list. The result follows the list,
    // 4 before 1, although the map holds them the other way round.
    EXPECT_EQ(
        (Handles<CStreetModel, IStreetModel, StreetRecord>(u"SELECT * WHERE ID IS \"4, 99, 1\"")),
        (std::vector<int64_t>{4, 1}));
    EXPECT_EQ(m_objects.handlesRead, (std::vector<int64_t>{4, 99, 1}));
    // Both queries record into the same Objects, so the street handles must go before the town
    // query is checked.
    m_objects.handlesRead.clear();
    EXPECT_EQ((Handles<CTownModel, ITownModel2, TownRecord>(u"SELECT * WHERE ID IS \"5\"")),
              (std::vector<int64_t>{5}));
    EXPECT_EQ(m_objects.handlesRead, (std::vector<int64_t>{5}));
}

TEST_F(LayerRecordsets, WithoutASearchSourceNoPredicateIsAnswered) {
    // Replaces the factory from SetUp by one that returns no source. Execute still succeeds, and
    // both a rectangle and a nearest query come back without rows.
    SetLayerSearchSourceFactoryForTesting(
        [](const std::vector<CDataAccess*>&) { return std::unique_ptr<SearchSource>(); });
    EXPECT_TRUE((Handles<CStreetModel, IStreetModel, StreetRecord>(
                     u"SELECT * WHERE RECTANGLE IS (0, 10, 10, 0)"))
                    .empty());
    EXPECT_TRUE((Handles<CTownModel, ITownModel2, TownRecord>(
                     u"SELECT * WHERE POINT IS (1, 1) NUMELEMENTS IN (1, 1)"))
                    .empty());
}

TEST_F(LayerRecordsets, TheStreetLayerAnswersNoTextButItsIdentifiers) {
    EXPECT_TRUE((Handles<CStreetModel, IStreetModel, StreetRecord>(
                     u"SELECT * WHERE STREETNAME IS \"KURZER WEG\""))
                    .empty());
    // The query is turned down before a source is even created, so the empty result does not come
    // from a search that found nothing.
    EXPECT_EQ(m_objects.sources, 0);
}

TEST_F(LayerRecordsets, RecordsetsSupportErrorInfoForTheirTwoInterfaces) {
    // The recordset is created directly, without a model or a map, because asking for its
    // interfaces runs no search.
    ComPtr<StreetRecordset> recordset =
        MakeComObject<StreetRecordset>(LayerSearchSourceFactory(false));
    EXPECT_EQ(recordset->InterfaceSupportsErrorInfo(IID_IGeoRecordset), S_OK);
    EXPECT_EQ(recordset->InterfaceSupportsErrorInfo(IID_IGeoParameter), S_OK);
    // The connection belongs to the model, so the recordset answers S_FALSE for it, which is a
    // plain no and not a failure.
    EXPECT_EQ(recordset->InterfaceSupportsErrorInfo(IID_IGeoConnection), S_FALSE);
    ComPtr<IGeoParameter> parameter;
    EXPECT_EQ(recordset->QueryInterface(IID_IGeoParameter, parameter.PutVoid()), S_OK);
}

} // namespace
