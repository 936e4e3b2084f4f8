/*
 * Builds predicate trees, by hand or from query text, and checks what they enumerate, what they
 * cost and what reduction leaves of them. The tree tests hang leaves with fixed costs and handle
 * lists under AND, OR and NOT nodes and read the results through one helper that resets the root
 * and fetches until it is exhausted. The leaf tests send conditions through a parser with a fake
 * layer behind it, or construct the real range and ID predicates directly. Nodes and leaves share
 * one record: the leaf that fetches fills it, and the others match against what it then holds.
 */
#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/geoquery/GeoQueryParser.h"
#include "kernel/geoquery/LeafPredicates.h"
#include "kernel/layers/GeoRecordBase.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace geoquery {
namespace {

// The tables below fill this by position, as in {1, 3, {10, 20, 20, 10}, {10, 10}}: handle 1,
// category 3, a rectangle given as left, top, right, bottom, and a point. Reordering the fields
// would change what those tables say.
struct FakeObject {
    int64_t handle;
    int32_t category;
    GeoRect mbr;
    POINT point;
};

// The layer's record: the object the predicates last loaded.
class FakeRecord : public layers::GeoRecordBase {
public:
    FakeObject object{};
    int64_t GetID() const override { return object.handle; }
    int32_t GetType() const override { return object.category; }
    void GetMBR(GeoRect& out) const override { out = object.mbr; }
    void GetReferencePoint(POINT& out) const override { out = object.point; }
    void GetDescription(ExtBSTR& /*out*/) const override {}
    int32_t GetSerializedSize(int32_t /*flag*/) const override { return 0; }
    int32_t Deserialize(const uint8_t* /*buffer*/, int32_t /*size*/, int32_t /*flag*/) override {
        return 0;
    }
    void Serialize(uint8_t* /*buffer*/, int32_t /*flag*/) const override {}
};

// A leaf that enumerates given handles and matches a given set, at a given cost.
class FakeLeaf : public GeoPredicate {
public:
    // The list serves both roles of a leaf: FetchNext walks it in the given order and Matches
    // searches it. An unsorted list therefore makes the enumeration order visible.
    FakeLeaf(double cost, std::vector<int64_t> handles, int32_t combine = ecbIndependent)
        : GeoPredicate(epkAttribute), m_cost(cost), m_handles(std::move(handles)),
          m_combine(combine) {}
    double Cost() override { return m_cost; }
    // Rewinds the cursor, without which a second enumeration would deliver nothing, and counts the
    // call.
    void Reset() override {
        GeoPredicate::Reset();
        m_cursor = 0;
        ++resets;
    }
    bool FetchNext(GeoRecord& record) override {
        if (m_cursor >= m_handles.size()) {
            return false;
        }
        // Overwrites the handle alone; category and geometry keep their earlier values. The cast
        // needs a FakeRecord, which Enumerate supplies.
        static_cast<FakeRecord&>(record).object.handle = m_handles[m_cursor++];
        return true;
    }
    bool Matches(GeoRecord& record) override {
        return std::find(m_handles.begin(), m_handles.end(), record.GetID()) != m_handles.end();
    }
    // Gives the answer fixed at construction whatever the other leaf is, so a test can force an
    // outcome of the reduction.
    int32_t CombineAnd(GeoPredicate& /*other*/) override { return m_combine; }
    int resets = 0;

private:
    double m_cost;
    std::vector<int64_t> m_handles;
    size_t m_cursor = 0;
    int32_t m_combine;
};

// Returns the handles in delivery order. Reset comes first, so one tree can be enumerated
// repeatedly.
std::vector<int64_t> Enumerate(GeoPredicate& root) {
    FakeRecord record;
    root.Reset();
    std::vector<int64_t> out;
    while (root.FetchNext(record)) {
        out.push_back(record.GetID());
    }
    return out;
}

// The leaf with cost 0.1 drives and offers 4, 2 and 9; the others filter. 9 falls out because the
// first leaf lacks it, which leaves 4, 2 in the driver's order, not sorted. The node's cost is the
// driver's 0.1 plus 0.001.
TEST(PredicateTree, AndEnumeratesThroughItsCheapestChild) {
    auto node = std::make_unique<AndPredicate>();
    auto expensive = std::make_unique<FakeLeaf>(3.0, std::vector<int64_t>{1, 2, 3, 4});
    auto cheap = std::make_unique<FakeLeaf>(0.1, std::vector<int64_t>{4, 2, 9});
    auto middle = std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{2, 3, 4, 9});
    FakeLeaf* cheapLeaf = cheap.get();
    node->AddChild(std::move(expensive));
    node->AddChild(std::move(cheap));
    node->AddChild(std::move(middle));
    EXPECT_DOUBLE_EQ(node->Cost(), 0.101);
    EXPECT_EQ(Enumerate(*node), (std::vector<int64_t>{4, 2}));
    // The driver has moved to the front although it was added second, so positions in Children()
    // may change with an enumeration.
    EXPECT_EQ(node->Children().front().get(), cheapLeaf);
    EXPECT_EQ(cheapLeaf->resets, 1);
}

// Both leaves offer 2, and it comes out once, at its first place. The second pass gives the same
// list, so Reset must also forget which handles were delivered.
TEST(PredicateTree, OrDeliversAnObjectOnce) {
    auto node = std::make_unique<OrPredicate>();
    node->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{1, 2}));
    node->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{2, 3}));
    EXPECT_EQ(Enumerate(*node), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(Enumerate(*node), (std::vector<int64_t>{1, 2, 3}));
}

TEST(PredicateTree, ReductionAndFlattening) {
    // (a AND b) AND c: one node of three.
    auto inner = std::make_unique<AndPredicate>();
    inner->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}));
    inner->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}));
    AndPredicate outer;
    outer.AddChild(std::move(inner));
    outer.AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}));
    // Adding a conjunction to a conjunction takes over its children, so the count is 3, not 2,
    // even before Reduce is called.
    EXPECT_EQ(outer.Children().size(), 3U);
    EXPECT_EQ(outer.Reduce(), &outer);

    // A child that answers 0 empties the conjunction; one that absorbs leaves one leaf.
    auto exclusive = std::make_unique<AndPredicate>();
    exclusive->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}, ecbExclusive));
    exclusive->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}));
    EXPECT_EQ(ReduceNode(std::move(exclusive)), nullptr);

    auto absorbing = std::make_unique<AndPredicate>();
    auto keeper = std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}, ecbAbsorbOther);
    GeoPredicate* kept = keeper.get();
    absorbing->AddChild(std::move(keeper));
    absorbing->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}));
    absorbing->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}));
    // Two leaves are absorbed, and a node with one child left gives way to that child. The
    // addresses are compared while the returned pointer still lives; after this statement the leaf
    // is gone.
    EXPECT_EQ(ReduceNode(std::move(absorbing)).get(), kept);

    // NOT (NOT a) is a.
    auto outerNot = std::make_unique<NotPredicate>(std::make_unique<GeoPredicate>(epkRange));
    // The constructor argument is the predicate that walks the layer; the negated child comes
    // through AddChild. Nothing is enumerated here, so a bare GeoPredicate will do.
    auto innerNot = std::make_unique<NotPredicate>(std::make_unique<GeoPredicate>(epkRange));
    auto leaf = std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{});
    GeoPredicate* a = leaf.get();
    innerNot->AddChild(std::move(leaf));
    outerNot->AddChild(std::move(innerNot));
    EXPECT_EQ(ReduceNode(std::move(outerNot)).get(), a);
}

// A null child stands for a factor that yielded no predicate. AddChild has to accept it, and
// ReduceNode settles its meaning by the type of the node.
TEST(PredicateTree, AFactorWithoutPredicate) {
    // A AND nothing selects nothing; a OR nothing is a.
    auto conjunction = std::make_unique<AndPredicate>();
    conjunction->AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{1}));
    conjunction->AddChild(nullptr);
    EXPECT_EQ(ReduceNode(std::move(conjunction)), nullptr);

    auto disjunction = std::make_unique<OrPredicate>();
    auto leaf = std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{1});
    GeoPredicate* a = leaf.get();
    disjunction->AddChild(nullptr);
    disjunction->AddChild(std::move(leaf));
    EXPECT_EQ(ReduceNode(std::move(disjunction)).get(), a);
}

TEST(PredicateTree, NotWalksTheWholeLayer) {
    NotPredicate node(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{1, 2, 3, 4}));
    node.AddChild(std::make_unique<FakeLeaf>(0.1, std::vector<int64_t>{2, 4}));
    // A NOT node has room for one child. The refused leaf would match 1, so the 1 in the results
    // below shows that it takes no part: 1 to 4 without 2 and 4 leaves 1 and 3.
    EXPECT_FALSE(node.AddChild(std::make_unique<FakeLeaf>(0.1, std::vector<int64_t>{1})));
    EXPECT_EQ(Enumerate(node), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(Enumerate(node), (std::vector<int64_t>{1, 3}));
    // The cost follows the negated child (0.1 + 0.001), not the walker, whose cost is 1.0.
    EXPECT_DOUBLE_EQ(node.Cost(), 0.101);
}

TEST(PredicateTree, EmptyNode) {
    OrPredicate node;
    // With no child to ask, the cost is 99999 plus the node's 0.001.
    EXPECT_DOUBLE_EQ(node.Cost(), 99999.001);
    EXPECT_TRUE(node.HasNoLeaves());
    // The leaf has no handles and still counts: HasNoLeaves looks at the tree, not at what it
    // would select.
    node.AddChild(std::make_unique<FakeLeaf>(1.0, std::vector<int64_t>{}));
    EXPECT_FALSE(node.HasNoLeaves());
}

// A layer over a few fake objects whose factory makes the real leaf predicates.
class FakeLayerParser : public GeoQueryParser {
public:
    void GetExtent(GeoRect& out) override { out = GeoRect{0, 1000, 1000, 0}; }
    std::unique_ptr<GeoPredicate> CreateRangePredicate(const PointList& points, int32_t shape,
                                                       int32_t categoryMin, int32_t categoryMax,
                                                       bool wholeExtent,
                                                       int32_t mapLevel) override {
        return std::make_unique<RangePredicate>(points, shape, categoryMin, categoryMax,
                                                wholeExtent, mapLevel);
    }
    std::unique_ptr<GeoPredicate> CreateNearestPredicate(const POINT& point, int32_t minElements,
                                                         int32_t maxElements, int32_t mapLevel,
                                                         const GeoRect& limit) override {
        int32_t min = 0;
        int32_t max = 0;
        GetCategoryRange(min, max);
        return std::make_unique<NearestPredicate>(point, min, max, minElements, maxElements,
                                                  mapLevel, limit);
    }
    std::unique_ptr<GeoPredicate> CreateTextPredicate(const std::u16string& value,
                                                      const std::string& column, int32_t token,
                                                      uint16_t options) override {
        if (token == tokID) {
            return std::make_unique<IdListPredicate>(nullptr, nullptr, value, column, token);
        }
        return std::make_unique<TextPredicate>(TextCondition{value, column, token, options});
    }
};

// Parses the condition behind a fixed SELECT head and returns the tree, already reduced. The tree
// is used after the parser is destroyed, so it has to be taken out with TakeRoot.
std::unique_ptr<GeoPredicate> Reduced(const std::u16string& condition) {
    FakeLayerParser parser;
    const std::u16string query = u"SELECT * WHERE " + condition;
    parser.ParseQuery(query.c_str());
    return parser.TakeRoot();
}

bool SameRect(const GeoRect& a, const GeoRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Ranges joined by AND shrink to their intersection: categories 1 to 10 and 5 to 20 give 5 to 10,
// while 1 to 4 and 5 to 20 share nothing and leave no predicate.
TEST(LeafPredicates, RangesNarrowEachOther) {
    auto both = Reduced(u"CATEGORY IN (1, 10) AND CATEGORY IN (5, 20)");
    auto* range = dynamic_cast<RangePredicate*>(both.get());
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->WholeExtent());
    EXPECT_EQ(range->CategoryMin(), 5);
    EXPECT_EQ(range->CategoryMax(), 10);

    EXPECT_EQ(Reduced(u"CATEGORY IN (1, 4) AND CATEGORY IN (5, 20)"), nullptr);

    auto rects = Reduced(u"RECTANGLE IS (0, 100, 100, 0) AND RECTANGLE IS (50, 150, 150, 50)");
    range = dynamic_cast<RangePredicate*>(rects.get());
    ASSERT_NE(range, nullptr);
    // Left and bottom take the larger value, top and right the smaller: max(0, 50) = 50 and
    // min(100, 150) = 100.
    EXPECT_TRUE(SameRect(range->BoundingRect(), GeoRect{50, 100, 100, 50}));

    // A rectangle and an ellipse don't become one shape, so both leaves stay, but both bounding
    // boxes shrink to the common 50 to 100.
    auto ellipse = Reduced(u"RECTANGLE IS (0, 100, 100, 0) AND ELLIPSE IS (50, 150, 150, 50)");
    auto* node = dynamic_cast<AndPredicate*>(ellipse.get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Children().size(), 2U);
    for (const auto& child : node->Children()) {
        EXPECT_TRUE(SameRect(static_cast<RangePredicate&>(*child).BoundingRect(),
                             GeoRect{50, 100, 100, 50}));
    }

    // Unlike disjoint categories, disjoint rectangles stay as two leaves under the conjunction.
    auto disjoint = Reduced(u"RECTANGLE IS (0, 10, 10, 0) AND RECTANGLE IS (20, 30, 30, 20)");
    node = dynamic_cast<AndPredicate*>(disjoint.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Children().size(), 2U);

    for (const std::u16string condition :
         {u"MAPLEVEL IS 3 AND CATEGORY IN (2, 4)", u"CATEGORY IN (2, 4) AND MAPLEVEL IS 3"}) {
        auto level = Reduced(condition);
        range = dynamic_cast<RangePredicate*>(level.get());
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->MapLevel(), 3);
        EXPECT_EQ(range->CategoryMin(), 2);
        EXPECT_EQ(range->CategoryMax(), 4);
    }
    auto levelRect = Reduced(u"MAPLEVEL IS 3 AND RECTANGLE IS (0, 10, 10, 0)");
    range = dynamic_cast<RangePredicate*>(levelRect.get());
    ASSERT_NE(range, nullptr);
    EXPECT_FALSE(range->WholeExtent());
    EXPECT_EQ(range->MapLevel(), 3);
}

// The search limit spans 0 to 100 and the rectangle 200 to 300, so they share no point. Both
// orders are tried because the result must not depend on which operand comes first.
TEST(LeafPredicates, NearestOutsideItsLimitSelectsNothing) {
    const std::u16string nearest =
        u"POINT IS (5, 5) NUMELEMENTS IN (1, 5) SEARCHLIMIT IS (0, 100, 100, 0)";
    const std::u16string rect = u"RECTANGLE IS (200, 300, 300, 200)";
    EXPECT_EQ(Reduced(nearest + u" AND " + rect), nullptr);
    EXPECT_EQ(Reduced(rect + u" AND " + nearest), nullptr);
}

// The rectangle takes categories 2 to 4, the triangle 0 to 255 with its long side on x + y = 100.
// Object 2 fails the rectangle by its category 5 alone. Object 3 has category -1 and still passes
// the 2 to 4 filter; for the triangle its point is outside, since 90 + 90 exceeds 100, although
// the bounding boxes overlap.
TEST(LeafPredicates, RangeMatchesCategoryAndShape) {
    RangePredicate rect(PointList{{0, 100}, {100, 0}}, tokRECTANGLE, 2, 4, false, 0);
    RangePredicate polygon(PointList{{0, 0}, {100, 0}, {0, 100}}, tokPOLYGON, 0, 255, false, 0);
    FakeRecord record;
    struct Case {
        FakeObject object;
        bool inRect;
        bool inPolygon;
    } const cases[] = {
        {{1, 3, {10, 20, 20, 10}, {10, 10}}, true, true},
        {{2, 5, {10, 20, 20, 10}, {10, 10}}, false, true},
        {{3, -1, {90, 120, 120, 90}, {90, 90}}, true, false},
        {{4, 2, {200, 300, 300, 200}, {250, 250}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object.handle);
        record.object = c.object;
        EXPECT_EQ(rect.Matches(record), c.inRect);
        EXPECT_EQ(polygon.Matches(record), c.inPolygon);
    }
}

// Text conditions on different columns join in one predicate, in query order. The value written as
// y comes back as Y.
TEST(LeafPredicates, TextConditionsMerge) {
    auto merged = Reduced(u"TOWN NEAR \"x\" AND STREET IS \"y\"");
    auto* text = dynamic_cast<TextPredicate*>(merged.get());
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->Conditions().size(), 2U);
    EXPECT_EQ(text->Conditions()[0].columnName, "TOWN");
    EXPECT_EQ(text->Conditions()[0].options, 0x058F);
    EXPECT_EQ(text->Conditions()[1].columnName, "STREET");
    EXPECT_EQ(text->Conditions()[1].value, u"Y");

    // An ID list never merges.
    auto idAndText = Reduced(u"ID IS \"1\" AND TOWN IS \"x\"");
    EXPECT_NE(dynamic_cast<AndPredicate*>(idAndText.get()), nullptr);
}

// A number counts when a comma, a blank or the end of the text follows it, so 12a and 1%P give
// nothing. In 7 x 8 reading stops at x, and the 8 is lost too. 4294967297 is 2^32 + 1 and would
// shrink to 1 in 32 bits.
TEST(LeafPredicates, HandleTexts) {
    struct Case {
        std::u16string text;
        std::vector<int64_t> handles;
    } const cases[] = {
        {u"1,2", {1, 2}},
        {u"1 2", {1, 2}},
        {u"1,2,", {1, 2}},
        {u"-5", {-5}},
        {u"7 x 8", {7}},
        {u"", {}},
        {u"4294967297", {4294967297}},
        {u"1%P", {}},
        {u"12a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        IdListPredicate ids(nullptr, nullptr, c.text, "ID", tokID);
        EXPECT_EQ(ids.Handles(), c.handles);
    }
}

// Loads the fake objects by handle.
class FakeIdList : public IdListPredicate {
public:
    // Keeps a reference to the objects, so the vector must outlive the predicate.
    FakeIdList(const std::vector<FakeObject>& objects, const std::u16string& text)
        : IdListPredicate(nullptr, nullptr, text, "ID", tokID), m_objects(objects) {}
    bool LoadRecord(int64_t handle, GeoRecord& record) override {
        for (const FakeObject& o : m_objects) {
            if (o.handle == handle) {
                // Copies the whole object, not just the handle, because a sibling range predicate
                // goes on to test category and geometry.
                static_cast<FakeRecord&>(record).object = o;
                return true;
            }
        }
        return false;
    }

private:
    const std::vector<FakeObject>& m_objects;
};

// The range is added first, but the ID list is cheaper and drives. Of 3, 2, 99 and 1, object 2
// lies at 500, outside the rectangle, and 99 can't be loaded and is passed over, which leaves 3
// and 1 in the order of the text.
TEST(LeafPredicates, IdListDrivesAConjunction) {
    const std::vector<FakeObject> objects = {
        {1, 3, {10, 20, 20, 10}, {10, 10}},
        {2, 3, {500, 600, 600, 500}, {550, 550}},
        {3, 3, {30, 40, 40, 30}, {35, 35}},
    };
    AndPredicate node;
    node.AddChild(std::make_unique<RangePredicate>(PointList{{0, 100}, {100, 0}}, tokRECTANGLE, 0,
                                                   255, false, 0));
    node.AddChild(std::make_unique<FakeIdList>(objects, u"3 2 99 1"));
    EXPECT_DOUBLE_EQ(node.Cost(), 0.101);
    EXPECT_EQ(Enumerate(node), (std::vector<int64_t>{3, 1}));
}

} // namespace
} // namespace geoquery
