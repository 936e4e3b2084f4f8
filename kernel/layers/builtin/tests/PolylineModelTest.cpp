// The polyline (area) layer model and its recordset: the model's identity before it is opened,
// the predicates its recordset answers over a recording search source, and a lake read from a
// map folder written by the map fixture builder.

#include "kernel/layers/builtin/polyline/PolylineModel.h"

#include "kernel/layers/builtin/polyline/PolylineRecordset.h"
#include "testing/LayerMapFixture.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using namespace layermap;

// The program logs into the recording stand-in from its first log call on.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// Areas by name with category, type and outline; every search finds all of them.
struct Area {
    std::string name;
    uint8_t category = 0;
    uint8_t type = 0;
    std::vector<POINT> outline;
};

struct Recorded {
    std::vector<Area> areas;
    std::vector<FormRequest> requests;
};

class RecordingSource final : public SearchSource {
public:
    explicit RecordingSource(Recorded& recorded) : m_recorded(recorded) {}
    std::vector<double> Nearest(const NearestRequest&) override { return {}; }
    size_t Form(const FormRequest& request) override {
        m_recorded.requests.push_back(request);
        return m_recorded.areas.size();
    }
    // An area without an outline stands for a hit that cannot be read again: as the map
    // data's source does, it answers false and leaves the record as it was.
    bool ReadHit(size_t index, layers::GeoRecordBase& record) override {
        auto& area = dynamic_cast<PolylineRecord&>(record);
        const Area& from = m_recorded.areas.at(index);
        if (from.outline.empty()) {
            return false;
        }
        area.SetName(from.name);
        area.m_category = from.category;
        area.m_type = from.type;
        area.SetOutline(from.outline);
        return true;
    }
    double MapGridScale() const override { return kMapGridScale; }

private:
    Recorded& m_recorded;
};

ComPtr<IGeoConnection> NewModel() {
    ComPtr<IGeoConnection> connection;
    EXPECT_EQ(CreateComInstance<CPolylineModel>(nullptr, IID_IGeoConnection, connection.PutVoid()),
              S_OK);
    return connection;
}

std::vector<PolylineRecord> Query(IGeoConnection& connection, const std::u16string& query) {
    const ExtBSTR text(query.c_str());
    ComPtr<IGeoRecordset> rows;
    EXPECT_EQ(connection.Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK);
    return rows ? Rows<PolylineRecord>(*rows.Get()) : std::vector<PolylineRecord>{};
}

std::vector<std::string> Names(const std::vector<PolylineRecord>& records) {
    std::vector<std::string> names;
    for (const PolylineRecord& record : records) {
        names.push_back(record.m_name);
    }
    return names;
}

TEST(PolylineModel, ANewModelAnswersTheEmptyRectangleAndAllCategories) {
    ComPtr<IGeoConnection> connection = NewModel();
    ComPtr<ILayerModel> model;
    ASSERT_EQ(connection->QueryInterface(IID_ILayerModel, model.PutVoid()), S_OK);
    RECT total{};
    EXPECT_EQ(model->get_TotalRect(&total), S_OK);
    EXPECT_EQ(total.left, INT32_MAX);
    EXPECT_EQ(total.top, INT32_MIN);
    EXPECT_EQ(total.right, INT32_MIN);
    EXPECT_EQ(total.bottom, INT32_MAX);
    LONG low = -1;
    LONG high = -1;
    EXPECT_EQ(model->get_Categories(&low, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);
    EXPECT_EQ(model->get_TotalRect(nullptr), E_POINTER);

    ComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(connection->QueryInterface(IID_ISupportErrorInfo, errors.PutVoid()), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IGeoConnection), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IGeoRecordset), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_ILayerModel), S_FALSE);

    // Unopened: the base's failure, no recordset.
    const ExtBSTR text(u"SELECT * WHERE RECTANGLE IS (0, 10, 10, 0)");
    ComPtr<IGeoRecordset> rows;
    EXPECT_TRUE(
        FAILED(connection->Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf())));
}

class PolylineQueries : public ::testing::Test {
protected:
    void SetUp() override {
        m_recorded.areas = {
            {"Wald", 3, 19, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
            {"See", 1, 60, {{500, 500}, {600, 500}, {600, 600}}},
            {"Bahn", 7, 80, {{1000, 1000}, {2000, 2000}}},
        };
        SetPolylineSearchSourceFactoryForTesting([this](const std::vector<CDataAccess*>&) {
            return std::make_unique<RecordingSource>(m_recorded);
        });
        m_connection = NewModel();
        ASSERT_EQ(m_map.Open(*m_connection.Get()), S_OK);
    }
    void TearDown() override { SetPolylineSearchSourceFactoryForTesting({}); }

    LayerMap m_map;
    Recorded m_recorded;
    ComPtr<IGeoConnection> m_connection;
};

TEST_F(PolylineQueries, ARectangleSearchesAllCategoriesAndDeliversEveryHit) {
    const std::vector<PolylineRecord> records =
        Query(*m_connection.Get(), u"SELECT * WHERE RECTANGLE IS (0, 100, 100, 0)");
    EXPECT_EQ(Names(records), (std::vector<std::string>{"Wald", "See", "Bahn"}));
    ASSERT_EQ(m_recorded.requests.size(), 1U);
    const FormRequest& request = m_recorded.requests[0];
    EXPECT_EQ(request.form, 1);
    EXPECT_EQ(request.minCategory, 0);
    EXPECT_EQ(request.maxCategory, 255);
    EXPECT_DOUBLE_EQ(request.rect[0], MapToGridX(0, kMapGridScale));
    EXPECT_DOUBLE_EQ(request.rect[1], MapToGridY(100, kMapGridScale));
    EXPECT_DOUBLE_EQ(request.rect[2], MapToGridX(100, kMapGridScale));
    EXPECT_DOUBLE_EQ(request.rect[3], MapToGridY(0, kMapGridScale));
    // The packed record keeps type, category, outline and the fixed identifier.
    ASSERT_EQ(records.size(), 3U);
    EXPECT_EQ(records[1].m_type, 60);
    EXPECT_EQ(records[1].m_category, 1);
    EXPECT_EQ(records[1].m_points.size(), 3U);
    EXPECT_EQ(records[1].GetID(), -1);
}

TEST_F(PolylineQueries, AHitThatCannotBeReadIsDeliveredAsAnEmptyRecord) {
    m_recorded.areas.insert(m_recorded.areas.begin() + 1, Area{"gone", 5, 60, {}});
    const std::vector<PolylineRecord> records =
        Query(*m_connection.Get(), u"SELECT * WHERE RECTANGLE IS (0, 100, 100, 0)");
    ASSERT_EQ(Names(records), (std::vector<std::string>{"Wald", "", "See", "Bahn"}));
    const PolylineRecord& empty = records[1];
    EXPECT_EQ(empty.m_category, 0);
    EXPECT_EQ(empty.m_type, 0);
    EXPECT_TRUE(empty.m_parts.empty());
    EXPECT_TRUE(empty.m_points.empty());
    EXPECT_EQ(empty.m_reference.x, 0);
    EXPECT_EQ(empty.m_reference.y, 0);
    EXPECT_EQ(empty.m_bounds.left, INT32_MAX);
    EXPECT_EQ(empty.m_bounds.top, INT32_MIN);
    EXPECT_EQ(empty.m_bounds.right, INT32_MIN);
    EXPECT_EQ(empty.m_bounds.bottom, INT32_MAX);
    EXPECT_EQ(empty.GetID(), -1);
    // The whole-extent search keeps it too; a type filter judges it by its type 0.
    EXPECT_EQ(Query(*m_connection.Get(), u"SELECT * WHERE CATEGORY IN (0, 9)").size(), 4U);
    EXPECT_EQ(Names(Query(*m_connection.Get(),
                          u"SELECT * WHERE RECTANGLE IS (0, 100, 100, 0) AND TYPE IN (0, 19)")),
              (std::vector<std::string>{"Wald", ""}));
    // A polygon's candidates come from its bounding rectangle and are kept by their reference
    // point, which an unread hit does not have.
    EXPECT_EQ(Names(Query(*m_connection.Get(),
                          u"SELECT * WHERE POLYGON IS (-10, -10, 300, -10, 300, 300, -10, 300)")),
              (std::vector<std::string>{"Wald"}));
}

TEST_F(PolylineQueries, AnEllipseAloneFindsNothingAndSearchesNothing) {
    EXPECT_TRUE(Query(*m_connection.Get(), u"SELECT * WHERE ELLIPSE IS (0, 100, 100, 0)").empty());
    EXPECT_TRUE(m_recorded.requests.empty());
}

TEST_F(PolylineQueries, CategoryInSearchesTheWholeRectangleWithItsBounds) {
    Query(*m_connection.Get(), u"SELECT * WHERE CATEGORY IN (2, 9)");
    ASSERT_EQ(m_recorded.requests.size(), 1U);
    EXPECT_EQ(m_recorded.requests[0].form, 1);
    EXPECT_EQ(m_recorded.requests[0].minCategory, 2);
    EXPECT_EQ(m_recorded.requests[0].maxCategory, 9);
}

TEST_F(PolylineQueries, APolygonIsSearchedPointByPointAndKeepsTheReferencePointsInside) {
    // "Wald" starts at (0, 0) on the polygon's corner, "See" at (500, 500) outside, "Bahn" at
    // (1000, 1000) outside.
    EXPECT_EQ(Names(Query(*m_connection.Get(),
                          u"SELECT * WHERE POLYGON IS (-10, -10, 300, -10, 300, 300, -10, 300)")),
              (std::vector<std::string>{"Wald"}));
    ASSERT_EQ(m_recorded.requests.size(), 1U);
    const FormRequest& request = m_recorded.requests[0];
    EXPECT_EQ(request.form, 3);
    ASSERT_EQ(request.polygon.size(), 4U);
    EXPECT_DOUBLE_EQ(request.polygon[1].first, MapToGridX(300, kMapGridScale));
    EXPECT_DOUBLE_EQ(request.polygon[0].first, MapToGridX(-10, kMapGridScale));
    EXPECT_DOUBLE_EQ(request.polygon[2].second, MapToGridY(300, kMapGridScale));
}

TEST_F(PolylineQueries, TypeInFiltersByTheAreaTypeNotTheCategory) {
    // Categories 1, 3 and 7 all lie outside [19, 60]; types 19 and 60 inside.
    EXPECT_EQ(Names(Query(*m_connection.Get(),
                          u"SELECT * WHERE RECTANGLE IS (0, 100, 100, 0) AND TYPE IN (19, 60)")),
              (std::vector<std::string>{"Wald", "See"}));
}

TEST(PolylineRangeEngine, ThePolygonTestTakesTheReferencePointAndTheRectangleTheBounds) {
    Recorded recorded;
    RecordingSource source(recorded);
    PolylineRecord inside;
    inside.SetOutline({{50, 50}, {5000, 5000}});
    PolylineRecord outside; // bounds meet the square, the reference point does not
    outside.SetOutline({{500, 50}, {50, 60}});
    const geoquery::PointList square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};

    PolylineRangeEngine polygon(source, square, geoquery::tokPOLYGON, 0, 255, false);
    EXPECT_TRUE(polygon.Matches(inside));
    EXPECT_FALSE(polygon.Matches(outside));

    PolylineRangeEngine rectangle(source, {{0, 100}, {100, 0}}, geoquery::tokRECTANGLE, 0, 255,
                                  false);
    EXPECT_TRUE(rectangle.Matches(inside));
    EXPECT_TRUE(rectangle.Matches(outside));

    // Out of the category bounds, whatever the shape.
    outside.m_category = 9;
    PolylineRangeEngine categories(source, square, geoquery::tokRECTANGLE, 0, 8, true);
    EXPECT_FALSE(categories.Matches(outside));
    EXPECT_TRUE(categories.Matches(inside));
}

// A lake of class 7, subclass 1 (filled) on a map folder: read back as waters (type 60).
inline const char* const kLakeSketch = R"(
map:
  a---b
  |   |
  d---c
ways:
  ab "Uferweg" class=residential
countries:
  49 "Germany" deu columns=0-39
areas:
  lake "Blausee" abcd filled type=7
)";

TEST(PolylineMapData, ALakeOfTheMapFolderIsReadAsWaters) {
    ScratchFolder scratch{"polylinemap"};
    const std::string folder = scratch.File("map");
    std::filesystem::create_directories(folder);
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(kLakeSketch);
    {
        FileCache cache(WideString::FromUtf8((folder + "/KxCacheSettings.ini").c_str()));
        mapfixture::BuildMap(sketch, folder, cache);
    }
    ComPtr<IGeoConnection> connection = NewModel();
    const ExtBSTR path((folder + "/").c_str());
    ASSERT_EQ(connection->Open(path.Get(), nullptr, nullptr, 0), S_OK);

    std::vector<POINT> corners;
    for (const char node : {'a', 'b', 'c', 'd'}) {
        const auto [x, y] = mapfixture::GridPosition(sketch, *sketch.FindNode(node));
        corners.push_back(
            POINT{GridToMapUnits(x, kMapGridScale), GridToMapUnits(y, kMapGridScale)});
    }
    const std::vector<PolylineRecord> records =
        Query(*connection.Get(), LayerMap::Around({corners[0], corners[2]}));
    ASSERT_EQ(records.size(), 1U);
    const PolylineRecord& lake = records[0];
    EXPECT_EQ(lake.m_name, "Blausee");
    EXPECT_EQ(lake.m_type, 60);
    EXPECT_EQ(lake.m_category, 1);
    EXPECT_EQ(lake.m_parts, (std::vector<int32_t>{4}));
    ASSERT_EQ(lake.m_points.size(), 4U);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lake.m_points[i].x, corners[i].x) << i;
        EXPECT_EQ(lake.m_points[i].y, corners[i].y) << i;
    }
    EXPECT_EQ(lake.m_reference.x, corners[0].x);
    EXPECT_EQ(lake.m_bounds.left, corners[0].x);
    EXPECT_EQ(lake.m_bounds.top, corners[0].y);
    EXPECT_EQ(lake.m_bounds.right, corners[2].x);
    EXPECT_EQ(lake.m_bounds.bottom, corners[2].y);

    // An area that cannot be read again by its handle is a line in the kernel's log.
    SearchSource* source = nullptr;
    SetPolylineSearchSourceFactoryForTesting([&source](const std::vector<CDataAccess*>& files) {
        std::unique_ptr<SearchSource> made = MakeAreaSearchSource(files);
        source = made.get();
        return made;
    });
    ComPtr<IGeoConnection> second = NewModel();
    ASSERT_EQ(second->Open(path.Get(), nullptr, nullptr, 0), S_OK);
    // The source lives as long as the recordset that made it.
    const ExtBSTR text(LayerMap::Around({corners[0]}).c_str());
    ComPtr<IGeoRecordset> rows;
    ASSERT_EQ(second->Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK);
    SetPolylineSearchSourceFactoryForTesting({});
    ASSERT_NE(source, nullptr);
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    PolylineRecord untouched;
    untouched.SetName("unchanged");
    const int64_t stale = static_cast<int64_t>((uint64_t{0x12345} << 40) | 0xFFFFF);
    EXPECT_FALSE(source->ReadHandle(stale, untouched));
    log->gate = 0; // the other tests of the program log nowhere
    EXPECT_EQ(untouched.m_name, "unchanged");
    EXPECT_EQ(log->writes, 1);
    EXPECT_EQ(log->channel, "CVN.KE");
    EXPECT_EQ(log->format, "failure: IDHigh = 19088640, IDLow = 1048575");

    // A polygon around the lake's first corner finds it; one around its third corner does not.
    const auto around = [](const POINT& p) {
        return u"SELECT * WHERE POLYGON IS (" + Decimal(p.x - 40) + u"," + Decimal(p.y - 40) +
               u"," + Decimal(p.x + 40) + u"," + Decimal(p.y - 40) + u"," + Decimal(p.x + 40) +
               u"," + Decimal(p.y + 40) + u"," + Decimal(p.x - 40) + u"," + Decimal(p.y + 40) +
               u")";
    };
    EXPECT_EQ(Names(Query(*connection.Get(), around(corners[0]))),
              (std::vector<std::string>{"Blausee"}));
    EXPECT_TRUE(Query(*connection.Get(), around(corners[2])).empty());

    // Far away from the lake: nothing.
    EXPECT_TRUE(Query(*connection.Get(),
                      u"SELECT * WHERE RECTANGLE IS (-20000000, -19000000, -19999000, -19999000)")
                    .empty());
}

} // namespace
