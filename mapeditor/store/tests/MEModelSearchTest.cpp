/*
 * Runs the read side of CMEModel (nearest, polygon and ellipse searches, descriptions, reference
 * points and bounding rectangles) against an SQLite layer, a Postgres layer and the temporary data
 * set. SetUp opens the model on one of these stores, and Fill then inserts the same ten objects
 * through the model itself, so the expected numbers hold for whichever store is in use. A search
 * answers with a two-dimensional SAFEARRAY of VARIANTs, which the helpers unpack into plain IDs
 * and distances. The last test needs no parameter: it drops the tables under an open model to see
 * how database errors come back.
 */
#include "mapeditor/store/MEModel.h"

#include "platform/com/SafeArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/doubles/LinearTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace storetest {
namespace {

using fixtures::FilterArray;
using fixtures::MapObjectArray;
using fixtures::ObjectEntry;

// An object drawn by its points in map units (GeoFlag 0).
std::vector<ObjectEntry> Figure(int32_t type, const std::vector<POINT>& points,
                                std::vector<ObjectEntry> attributes = {}) {
    // Entries are a number and a value: 19 carries the object type and 21 the point count. The
    // coordinates follow as entries without a number, x before y, so their meaning rests on their
    // position right after 21. Two points give {19, type}, {21, 2}, x0, y0, x1, y1. Attributes
    // must come after the last coordinate.
    std::vector<ObjectEntry> entries{{19, type}, {21, static_cast<int32_t>(points.size())}};
    for (const POINT& p : points) {
        entries.emplace_back(std::nullopt, static_cast<int32_t>(p.x));
        entries.emplace_back(std::nullopt, static_cast<int32_t>(p.y));
    }
    entries.insert(entries.end(), attributes.begin(), attributes.end());
    return entries;
}

// An object at a reference point (GeoFlag 1).
std::vector<ObjectEntry> AtPoint(int32_t type, POINT p, std::vector<ObjectEntry> attributes = {}) {
    // Entry 20 introduces the single reference point here, and 21 with 0 says that no outline
    // points follow.
    std::vector<ObjectEntry> entries{{19, type},
                                     {20, 0},
                                     {std::nullopt, static_cast<int32_t>(p.x)},
                                     {std::nullopt, static_cast<int32_t>(p.y)},
                                     {21, 0}};
    entries.insert(entries.end(), attributes.begin(), attributes.end());
    return entries;
}

// One result row. `distance` is 0 for searches that return no distance column, so it means
// something only for rows read with three columns.
struct Found {
    int32_t id;
    int32_t distance;
};

// `dim` counts from 1, as the SafeArray functions do. If the call fails, -99 comes back, and a
// loop running from 0 to this bound then makes no pass.
LONG Bound(SAFEARRAY* array, UINT dim, bool upper) {
    LONG bound = -99;
    EXPECT_EQ(upper ? SafeArrayGetUBound(array, dim, &bound)
                    : SafeArrayGetLBound(array, dim, &bound),
              S_OK);
    return bound;
}

// `a` indexes the first dimension (the column) and `b` the second (the row). The VARIANT has to be
// initialised because SafeArrayGetElement copies a whole VARIANT into it; a VT_I4 owns no memory,
// so nothing is cleared afterwards. A wrong type is reported, but the function still returns
// whatever lVal holds.
int32_t CellLong(SAFEARRAY* array, LONG a, LONG b) {
    LONG index[2] = {a, b};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(SafeArrayGetElement(array, index, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    return v.lVal;
}

// The objects of a search result: IDLOW and, with three columns, the distance.
std::vector<Found> Results(const VARIANT& result, LONG columns) {
    // Dimension 1 runs over the columns and dimension 2 over the objects. Column 0 must be the
    // sign extension of the ID in column 1: 0 for ID 7, -1 for a negative ID. A result without
    // hits is still an array, with upper bound -1 in dimension 2, and gives an empty vector. The
    // caller keeps ownership of the VARIANT.
    std::vector<Found> found;
    EXPECT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    // The check above only records a failure and goes on, so this return keeps parray from being
    // read out of a VARIANT that holds no array.
    if (result.vt != (VT_ARRAY | VT_VARIANT)) {
        return found;
    }
    EXPECT_EQ(Bound(result.parray, 1, true), columns - 1);
    for (LONG k = 0; k <= Bound(result.parray, 2, true); ++k) {
        const int32_t id = CellLong(result.parray, 1, k);
        EXPECT_EQ(CellLong(result.parray, 0, k), id < 0 ? -1 : 0);
        found.push_back({id, columns == 3 ? CellLong(result.parray, 2, k) : 0});
    }
    return found;
}

std::vector<int32_t> IdsOf(const std::vector<Found>& found) {
    std::vector<int32_t> ids;
    for (const auto& f : found) {
        ids.push_back(f.id);
    }
    return ids;
}

bool Holds(const std::vector<Found>& found, int32_t id) {
    return std::any_of(found.begin(), found.end(), [id](const Found& f) { return f.id == id; });
}

// Returns -1 for an ID that is not in the result. Real distances are 0 or more, so comparing with
// an expected distance also fails when the object is missing.
int32_t DistanceOf(const std::vector<Found>& found, int32_t id) {
    for (const auto& f : found) {
        if (f.id == id) {
            return f.distance;
        }
    }
    return -1;
}

// The fixture layer: one object of each kind the searches measure differently, in a layer
// database or in the temporary data set, with the filter "Standard" hiding the group "Far"
// from scale 2.5 and a second filter repeating the group "Area".
class ModelSearch : public ::testing::TestWithParam<std::tuple<Backend, bool>> {
protected:
    // With `temporary` set no Layer is made, so m_layer stays null and the backend of the
    // parameter is not looked at. Tests that talk to the database directly have to check m_layer
    // first. A skip or a failed ASSERT here keeps the test body from running.
    void SetUp() override {
        const auto [backend, temporary] = GetParam();
        m_model = MakeComObject<CMEModel>();
        if (temporary) {
            ASSERT_EQ(m_model->put_UseTemporaryDataSet(1), S_OK);
        } else {
            m_layer = std::make_unique<Layer>(backend);
            if (!m_layer->Ready()) {
                GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
            }
            const ado::OwnedBstr layerString(m_layer->LayerString());
            ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        }
    }
    // The objects stand about 1000 units apart along the x axis, so that a search point near one
    // of them is far from most others; `bare` lies inside the polygon's box and has no attributes.
    // An ASSERT in this helper leaves only the helper, not the test that called it.
    void Fill() {
        polygon =
            Insert(Figure(fsPOLYGON, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{7, u"Area"}}));
        polyline = Insert(Figure(fsPOLYLINE, {{1000, 0}, {1000, 100}, {1100, 100}, {1100, 0}}));
        rectangle = Insert(Figure(fsSQUARE, {{2000, 0}, {2100, 100}}, {{7, u"Area"}}));
        ellipse = Insert(Figure(fsELLIPSE, {{3000, 0}, {3200, 100}}, {{23, 45}}));
        label = Insert(AtPoint(fsTEXT, {4000, 50}, {{9, u"Label"}}));
        textBox = Insert(Figure(fsTEXTBOX, {{4500, 0}, {4600, 40}}, {{8, u"Box"}}));
        pushpin = Insert(AtPoint(fsPUSHPIN, {5000, 0}));
        picture = Insert(AtPoint(fsPICTURE, {5000, 20}));
        far = Insert(AtPoint(fsPOINT, {7000, 0}, {{7, u"Far"}}));
        bare = Insert(Figure(fsLINE, {{0, 0}, {5, 10}}));
        // "Other" is written first and "Standard" second, and both list "Area". Its maximum scale
        // of 0.0 does not hide the group, as the scale test below shows with the polygon.
        ASSERT_EQ(PutFilter(u"Other", {{{7, u"Area"}, {18, 0.0}}}), S_OK);
        ASSERT_EQ(PutFilter(u"Standard", {{{7, u"Far"}, {18, 2.5}}, {{7, u"Area"}, {18, 0.0}}}),
                  S_OK);
    }
    // Gives 0 when the insert fails without writing an ID; the failure itself is recorded here.
    // rtNO asks for no view refresh.
    LONG Insert(const std::vector<ObjectEntry>& entries) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
        return id;
    }
    HRESULT PutFilter(const char16_t* name, const std::vector<std::vector<ObjectEntry>>& entries) {
        FilterArray array(entries);
        const ado::OwnedBstr text(name);
        return m_model->put_FilterProperties(text.Get(), array.Get());
    }
    // NearestSearch reads the scale from the same VARIANT into which it writes its result, so a
    // copy of `scale` goes in and the caller's value can be used again. S_FALSE counts as success:
    // the result is then read too and replaces what `found` held. On a failure code `found` stays
    // as it was.
    HRESULT Nearest(POINT p, LONG maxResults, std::vector<Found>& found, VARIANT scale = {}) {
        VARIANT result = scale;
        const HRESULT hr = m_model->NearestSearch(p, maxResults, &result);
        if (SUCCEEDED(hr)) {
            found = Results(result, 3);
        }
        VariantClear(&result);
        return hr;
    }
    // For searches that must find something: S_FALSE is reported as a failure here.
    std::vector<Found> Nearest(POINT p, LONG maxResults) {
        std::vector<Found> found;
        EXPECT_EQ(Nearest(p, maxResults, found), S_OK);
        return found;
    }
    std::vector<int32_t> Polygon(std::vector<POINT> points) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(m_model->PolygonSearch(points.data(), static_cast<LONG>(points.size()), &result),
                  S_OK);
        auto ids = IdsOf(Results(result, 2));
        VariantClear(&result);
        return ids;
    }
    // A null BSTR becomes "<null>", so an expected "" proves that the model returned an allocated
    // empty string and not a null pointer.
    std::string Description(LONG id) {
        BSTR text = nullptr;
        EXPECT_EQ(m_model->GetDescription(0, id, 0, &text), S_OK);
        std::string out =
            text == nullptr ? "<null>" : com::ToUtf8(std::u16string_view(text, SysStringLen(text)));
        SysFreeString(text);
        return out;
    }

    // Members are destroyed in reverse order, so the model is released before the layer it was
    // opened on. Swapping these two declarations would turn that round.
    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model;
    LONG polygon = 0, polyline = 0, rectangle = 0, ellipse = 0, label = 0, textBox = 0;
    LONG pushpin = 0, picture = 0, far = 0, bare = 0;
};

TEST_P(ModelSearch, NearestWithoutWantedResultsRunsNoSearch) {
    Fill();
    // Starts with one entry, so that an empty vector afterwards proves the call delivered a result
    // array with no rows and did not merely leave `found` alone.
    std::vector<Found> found{{1, 1}};
    EXPECT_EQ(Nearest({50, 50}, 0, found), S_FALSE);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(Nearest({200000000, 200000000}, 5, found), S_FALSE); // beyond the fourth square
    EXPECT_TRUE(found.empty());
}

TEST_P(ModelSearch, NearestMeasuresEachKindOfOutline) {
    Fill();
    struct Case {
        const char* name;
        POINT p;
        LONG* id;
        int32_t distance;
    };
    // A polygon or rectangle measures 0 anywhere inside, but a polyline counts only its lines:
    // (1050, 50) is 50 from the sides at x = 1000 and x = 1100. The text box spans (4500, 0) to
    // (4600, 40) and is still not 0 from within: it is measured from its corner (4500, 40), and 40
    // - 10 = 30.
    const Case cases[] = {
        {"inside a polygon", {50, 50}, &polygon, 0},
        {"inside a polyline's enclosed area", {1050, 50}, &polyline, 50},
        {"beside a rectangle", {2150, 50}, &rectangle, 50},
        {"inside a rectangle", {2050, 50}, &rectangle, 0},
        {"at the centre of an ellipse", {3100, 50}, &ellipse, 0},
        {"from a text box's anchor", {4500, 10}, &textBox, 30},
        {"from a text's point", {4000, 80}, &label, 30},
        {"from a point", {7000, 40}, &far, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 100 is more than the ten objects, so the limit cuts nothing off and the wanted object
        // can be looked up wherever it stands in the list.
        const auto found = Nearest(c.p, 100);
        EXPECT_EQ(DistanceOf(found, *c.id), c.distance);
        for (size_t i = 1; i < found.size(); ++i) {
            EXPECT_LE(found[i - 1].distance, found[i].distance);
        }
    }
}

TEST_P(ModelSearch, NearestOfEqualDistances) {
    Fill();
    // The pushpin at (5000, 0) and the picture at (5000, 20) are both 10 away from (5000, 10).
    // With a limit of 1 either may be returned, so the test accepts both.
    const auto one = Nearest({5000, 10}, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].id == pushpin || one[0].id == picture);
    EXPECT_EQ(one[0].distance, 10);
    // -1 sets no count: it returns the nearest object together with those at the same distance,
    // here exactly two.
    const auto both = Nearest({5000, 10}, -1);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(both[0].id, both[1].id);
    EXPECT_TRUE(Holds(both, pushpin) && Holds(both, picture));
    EXPECT_EQ(both[1].distance, 10);
}

TEST_P(ModelSearch, NearestHidesGroupsAboveTheirMaxScale) {
    Fill();
    VARIANT scale;
    VariantInit(&scale);
    scale.vt = VT_R8;
    scale.dblVal = 2.5;
    std::vector<Found> found;
    // The limit itself already hides: at scale 2.5 the group "Far" with maximum 2.5 is gone,
    // although the search point lies right on the object, while 2.4 further down brings it back.
    ASSERT_EQ(Nearest({7000, 0}, 100, found, scale), S_OK);
    EXPECT_FALSE(Holds(found, far));
    EXPECT_TRUE(Holds(found, polygon)); // "Area" stands in both filters, and is read once
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [this](const Found& f) { return f.id == polygon; }),
              1);
    scale.dblVal = 2.4;
    ASSERT_EQ(Nearest({7000, 0}, 100, found, scale), S_OK);
    EXPECT_TRUE(Holds(found, far));
    ASSERT_EQ(Nearest({7000, 0}, 100, found), S_OK); // an empty vResult is scale 0
    EXPECT_TRUE(Holds(found, far));
}

TEST_P(ModelSearch, PopupModeBringsCandidatesWithinTheCaptureDistanceToAHit) {
    Fill();
    // The arguments are the capture distance, the view transform (none here) and the popup flag.
    ASSERT_EQ(m_model->SetSearchContext(1000, nullptr, 1), S_OK);
    // -1 asks for the nearest and every other at its distance.
    const auto found = Nearest({2050, 50}, -1);
    EXPECT_EQ(DistanceOf(found, rectangle), 0);
    EXPECT_EQ(DistanceOf(found, polyline), 0); // 950 away, within the capture distance
    EXPECT_FALSE(Holds(found, polygon));       // 1950 away
    ASSERT_EQ(m_model->SetSearchContext(0, nullptr, 0), S_OK);
    // Without popup mode the rectangle alone is at distance 0, and the polyline shows its true 950
    // again once the limit lets it in.
    const auto plain = Nearest({2050, 50}, -1);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].id, rectangle);
    EXPECT_EQ(DistanceOf(Nearest({2050, 50}, 100), polyline), 950);
}

TEST_P(ModelSearch, NearestThroughTheViewTransform) {
    Fill();
    // Ten map units per pixel: the text's reference point is a 20 x 10 pixel box.
    auto transform = MakeComObject<testing_fakes::LinearTransform>();
    transform->unitsPerPixel = 10;
    transform->originY = 100000;
    ASSERT_EQ(m_model->SetSearchContext(0, transform.Get(), 0), S_OK);
    // The search point is given in map units even with a transform set. It lies inside the
    // polygon, so its distance has to stay 0 whatever the scale and origin of the view.
    const auto found = Nearest({50, 50}, 100);
    EXPECT_EQ(DistanceOf(found, polygon), 0);
    // Takes the transform out of the model before the local pointer to it goes out of scope.
    ASSERT_EQ(m_model->SetSearchContext(0, nullptr, 0), S_OK);
}

TEST_P(ModelSearch, PolygonSearchOfARectangleAndOfAPolygon) {
    Fill();
    // The polygon's box overlaps the rectangle while its centre (50, 50) lies outside.
    const auto byBox = Polygon({{-50, -50}, {40, -50}, {40, 40}, {-50, 40}});
    // Four points forming an upright rectangle select by box overlap: the polygon's box 0 to 100
    // meets the search area, which ends at 40.
    EXPECT_NE(std::find(byBox.begin(), byBox.end(), polygon), byBox.end());
    EXPECT_NE(std::find(byBox.begin(), byBox.end(), bare), byBox.end());
    // The same outline closed by repeating its first point has five points and selects by centre
    // instead. (50, 50) is outside, so the polygon drops out, while the line's centre (2, 5) keeps
    // it in.
    const auto byCentre = Polygon({{-50, -50}, {40, -50}, {40, 40}, {-50, 40}, {-50, -50}});
    EXPECT_EQ(std::find(byCentre.begin(), byCentre.end(), polygon), byCentre.end());
    EXPECT_NE(std::find(byCentre.begin(), byCentre.end(), bare), byCentre.end());
}

TEST_P(ModelSearch, EllipseSearchTakesCentresInTheInscribedEllipse) {
    Fill();
    // Half axes 100 and 50 around (10100, 10050): (10160, 10090) lies on the ellipse.
    const LONG onEllipse = Insert(AtPoint(fsPOINT, {10160, 10090}));
    // One unit further right leaves the ellipse: 0.61² + 0.8² = 1.0121, against 0.6² + 0.8² = 1
    // for the point before. The edge itself therefore counts as inside.
    const LONG outside = Insert(AtPoint(fsPOINT, {10161, 10090}));
    const LONG centre = Insert(AtPoint(fsPOINT, {10100, 10050}));
    VARIANT result;
    VariantInit(&result);
    // The RECT is left, top, right, bottom with y growing upwards, so top (10100) is greater than
    // bottom (10000).
    ASSERT_EQ(m_model->EllipseSearch(RECT{10000, 10100, 10200, 10000}, &result), S_OK);
    auto ids = IdsOf(Results(result, 2));
    VariantClear(&result);
    std::sort(ids.begin(), ids.end()); // the server's rows come in no fixed order
    // The expected list is in ascending order because onEllipse was inserted before centre and so
    // has the lower ID.
    EXPECT_EQ(ids, (std::vector<int32_t>{onEllipse, centre}));
    (void)outside;
}

TEST_P(ModelSearch, DispatchPolygonSearchChecksItsPointArray) {
    Fill();
    // Builds a VARIANT array with the points in dimension 1 and the coordinates in dimension 2.
    // The modulo only keeps larger sizes inside the table: a third coordinate repeats x. The
    // caller owns the returned array and must clear it.
    auto pointArray = [](LONG count, LONG coordinates) {
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(count), 0},
                                    {static_cast<ULONG>(coordinates), 0}};
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_VARIANT;
        v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        const LONG xy[4][2] = {{-50, -50}, {40, -50}, {40, 40}, {-50, 40}};
        for (LONG i = 0; i < count; ++i) {
            for (LONG j = 0; j < coordinates; ++j) {
                LONG index[2] = {i, j};
                VARIANT value = ado::Long(xy[i % 4][j % 2]);
                SafeArrayPutElement(v.parray, index, &value);
            }
        }
        return v;
    };
    VARIANT result;
    VariantInit(&result);
    // Calls go through the dispatch interface, whose searches take the points as one VARIANT
    // instead of a pointer and a count.
    ILayerGeoSearchDispatch* dispatch = m_model.Get();
    VARIANT three = pointArray(3, 2);
    // Three points are too few and, below, three coordinates per point are too many. Both are
    // refused before any search.
    EXPECT_EQ(dispatch->PolygonSearch(three, &result), E_INVALIDARG);
    VARIANT wide = pointArray(4, 3);
    EXPECT_EQ(dispatch->PolygonSearch(wide, &result), E_INVALIDARG);
    EXPECT_EQ(dispatch->IntersectionSearch(three, &result), E_INVALIDARG);
    VARIANT four = pointArray(4, 2);
    // The argument check comes first: a bad array gives E_INVALIDARG, and only a well-formed one
    // gets as far as E_NOTIMPL.
    EXPECT_EQ(dispatch->IntersectionSearch(four, &result), E_NOTIMPL);
    ASSERT_EQ(dispatch->PolygonSearch(four, &result), S_OK);
    const auto ids = IdsOf(Results(result, 2));
    EXPECT_NE(std::find(ids.begin(), ids.end(), polygon), ids.end());
    VariantClear(&result);
    VariantClear(&three);
    VariantClear(&wide);
    VariantClear(&four);
}

TEST_P(ModelSearch, DescriptionsAndReferencePoints) {
    Fill();
    // An unknown ID is no error: S_OK and an empty text. Each object asked about below has at most
    // one text, so this test does not settle which of group, description and text wins when
    // several are set.
    EXPECT_EQ(Description(9999), "");
    EXPECT_EQ(Description(bare), "ID " + std::to_string(bare));
    EXPECT_EQ(Description(textBox), "Box");
    EXPECT_EQ(Description(label), "Label");
    EXPECT_EQ(Description(polygon), "Area");
    POINT p{-7, -7};
    ASSERT_EQ(m_model->GetReferencePoint(0, bare, &p), S_OK);
    // The reference point is the centre of the box, in whole numbers: (0 + 5) / 2 = 2 and (10 + 0)
    // / 2 = 5.
    EXPECT_EQ(p.x, 2); // box {0, 10, 5, 0}
    EXPECT_EQ(p.y, 5);
    POINT untouched{-7, -7};
    // An unknown ID answers S_OK here as well and leaves the caller's point alone, so the return
    // code does not tell whether the object exists.
    ASSERT_EQ(m_model->GetReferencePoint(0, 9999, &untouched), S_OK);
    EXPECT_EQ(untouched.x, -7);
    EXPECT_EQ(m_model->GetReferencePoint(0, bare, nullptr), E_POINTER);
    EXPECT_EQ(m_model->GetDescription(0, bare, 0, nullptr), E_POINTER);
}

TEST_P(ModelSearch, MinimalBoundingRects) {
    // Before Fill the layer has no objects. The call must then fail with its own message and not
    // touch the rectangle, which is why it starts with recognisable values.
    RECT rect{1, 2, 3, 4};
    EXPECT_EQ(m_model->GetMinimalBoundingRect(VARIANT{}, &rect), E_FAIL);
    const auto error = fixtures::TakeThreadError();
    EXPECT_EQ(com::ToUtf8(error.description), "GetMinimalBoundingRect: No Coordinates found!");
    EXPECT_EQ(rect.left, 1);

    Fill();
    // An empty VARIANT means all objects: x runs from the polygon at 0 to the point at 7000, and y
    // from 0 to 100.
    ASSERT_EQ(m_model->GetMinimalBoundingRect(VARIANT{}, &rect), S_OK);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.right, 7000);
    EXPECT_EQ(rect.bottom, 0);

    // Two columns and no rows, the shape of a search result without hits.
    SAFEARRAYBOUND none[2] = {{2, 0}, {0, 0}};
    VARIANT empty;
    VariantInit(&empty);
    empty.vt = VT_ARRAY | VT_VARIANT;
    empty.parray = SafeArrayCreate(VT_VARIANT, 2, none);
    ASSERT_EQ(m_model->GetMinimalBoundingRect(empty, &rect), S_OK);
    // An ID array that names no object succeeds, unlike the empty layer above, and gives a
    // rectangle turned inside out (left greater than right). Callers have to test for that before
    // using it.
    EXPECT_EQ(rect.left, INT32_MAX);
    EXPECT_EQ(rect.top, INT32_MIN);
    EXPECT_EQ(rect.right, INT32_MIN);
    EXPECT_EQ(rect.bottom, INT32_MAX);
    VariantClear(&empty);

    // A search result serves as the ID array.
    VARIANT result;
    VariantInit(&result);
    // Only the polyline (1000 to 1100) and the rectangle (2000 to 2100) lie in this area, so their
    // joint box is 1000 to 2100 by 0 to 100.
    std::vector<POINT> area{{900, -10}, {2200, -10}, {2200, 200}, {900, 200}};
    ASSERT_EQ(m_model->PolygonSearch(area.data(), 4, &result), S_OK);
    ASSERT_EQ(m_model->GetMinimalBoundingRect(result, &rect), S_OK);
    EXPECT_EQ(rect.left, 1000);
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.right, 2100);
    EXPECT_EQ(rect.bottom, 0);
    VariantClear(&result);

    EXPECT_EQ(m_model->GetMinimalBoundingRect(ado::Long(3), &rect), E_INVALIDARG);
    EXPECT_EQ(m_model->GetMinimalBoundingRect(VARIANT{}, nullptr), E_POINTER);

    // The aggregate query that the database refuses answers the database's own code.
    if (m_layer) {
        // This has to stay the last step, since the layer cannot be searched once its index table
        // is gone.
        m_layer->Execute(u"DROP TABLE %IndexTab%");
        EXPECT_EQ(m_model->GetMinimalBoundingRect(VARIANT{}, &rect), DB_E_ERRORSINCOMMAND);
    }
}

TEST_P(ModelSearch, NotImplementedSearchesAndNullResults) {
    VARIANT result;
    VariantInit(&result);
    // These calls need no objects: unsupported searches and null result pointers are answered the
    // same way on an empty layer.
    EXPECT_EQ(m_model->IntersectionSearch(static_cast<POINT*>(nullptr), 0, &result), E_NOTIMPL);
    EXPECT_EQ(m_model->TextSearch(0, nullptr, &result), E_NOTIMPL);
    EXPECT_EQ(m_model->NearestSearch({0, 0}, 1, nullptr), E_POINTER);
    EXPECT_EQ(m_model->EllipseSearch(RECT{0, 10, 10, 0}, nullptr), E_POINTER);
    POINT p{0, 0};
    EXPECT_EQ(m_model->PolygonSearch(&p, 1, nullptr), E_POINTER);
    ComPtr<IMESearchContext> context;
    EXPECT_EQ(m_model->QueryInterface(IID_IMESearchContext,
                                      reinterpret_cast<void**>(context.ReleaseAndGetAddressOf())),
              S_OK);
    ComPtr<ILayerGeoSearch> search;
    EXPECT_EQ(m_model->QueryInterface(IID_ILayerGeoSearch,
                                      reinterpret_cast<void**>(search.ReleaseAndGetAddressOf())),
              S_OK);
}

// A layer whose tables went away under an open model: the search and the read answer E_FAIL
// and leave the database's own text as the thread's error info.
TEST(DamagedLayer, AFailedDatabaseCallAnswersEFailWithTheDatabasesText) {
    Layer layer(Backend::kSqlite);
    auto model = MakeComObject<CMEModel>();
    const ado::OwnedBstr layerString(layer.LayerString());
    ASSERT_EQ(model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
    // The tables go only after Open has succeeded, so the errors come from the later reads and not
    // from opening.
    layer.Execute(u"DROP TABLE %AttrTab%");
    layer.Execute(u"DROP TABLE %IndexTab%");
    (void)fixtures::TakeThreadError();

    BSTR text = nullptr;
    EXPECT_EQ(model->GetDescription(0, 1, 0, &text), E_FAIL);
    EXPECT_EQ(text, nullptr);
    auto error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    // "no such table" is SQLite's own wording, which ties this test to that backend.
    EXPECT_NE(com::ToUtf8(error.description).find("no such table"), std::string::npos)
        << com::ToUtf8(error.description);

    IUnknown* rs = nullptr;
    EXPECT_EQ(model->GetRecordSetByID(1, &rs), E_FAIL);
    EXPECT_EQ(rs, nullptr);
    // Taking the error after each call matters: the second check must see what GetRecordSetByID
    // left and not the text of the call before.
    error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_NE(com::ToUtf8(error.description).find("no such table"), std::string::npos)
        << com::ToUtf8(error.description);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ModelSearch,
                         ::testing::Values(std::tuple{Backend::kSqlite, false}));
INSTANTIATE_TEST_SUITE_P(Postgres, ModelSearch,
                         ::testing::Values(std::tuple{Backend::kPostgres, false}));
// The backend is only a filler in this tuple, because SetUp makes no layer when the flag is true.
INSTANTIATE_TEST_SUITE_P(Temporary, ModelSearch,
                         ::testing::Values(std::tuple{Backend::kSqlite, true}));

} // namespace
} // namespace storetest
