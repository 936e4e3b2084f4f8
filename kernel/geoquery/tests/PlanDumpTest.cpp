#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/geoquery/LeafPredicates.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace geoquery {
namespace {

// The program logs into the recording stand-in from its first log call on.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// The text of the stand-in's last write, whether it came as the format or as its argument.
std::string LastText(const FakeLogRecord& record) {
    return record.hadArguments ? record.firstArgument : record.format;
}

TEST(PlanDump, OneLinePerPredicateOnTheKernelChannel) {
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    record->gate = 1;

    TextPredicate text(TextCondition{u"X", "TOWN", tokIdentifier, textoption::Default});
    TextPredicate street(TextCondition{u"Y", "STREET", tokIdentifier, textoption::Default});
    ASSERT_EQ(text.CombineAnd(street), ecbAbsorbOther);
    text.Print(0);
    EXPECT_EQ(record->writes, 3);
    EXPECT_EQ(record->channel, "CVN.KE");
    EXPECT_EQ(record->level, 300);
    EXPECT_EQ(LastText(*record), "  STREET = 'Y'");

    record->Reset();
    record->gate = 1;
    AndPredicate node;
    node.AddChild(std::make_unique<RangePredicate>(PointList{{0, 10}, {10, 0}}, tokRECTANGLE, 2, 4,
                                                   false, 3));
    node.AddChild(std::make_unique<TypePredicate>(1, 2, nullptr));
    node.Print(0);
    EXPECT_EQ(record->writes, 4);
    EXPECT_EQ(LastText(*record), "   Kein g\xC3\xBCltiges AllRecord-Pr\xC3\xA4"
                                 "dikat");
}

// Each leaf predicate's line (and an empty logic node's), as a reader of the plan dump sees it: the
// indent (at least one blank), the kind, the predicate's own values and the cost.
TEST(PlanDump, TheLinesOfTheLeafPredicates) {
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr);
    const PointList rect{{0, 10}, {10, 0}};
    const PointList triangle{{0, 0}, {10, 0}, {0, 10}};
    RangePredicate whole(rect, tokRECTANGLE, 2, 4, true, 3);
    RangePredicate ellipse(rect, tokELLIPSE, 0, 255, false, 0);
    RangePredicate polygon(triangle, tokPOLYGON, 1, 9, false, 2);
    RangePredicate rectangle(rect, tokRECTANGLE, 5, 7, false, 1);
    RangePredicate other(rect, tokCUT, 0, 255, false, 0);
    NearestPredicate nearest(POINT{5, 6}, 0, 255, 1, 5, 4, GeoRect{});
    AttributePredicate attribute(epkAttribute, 3, 8, 2);
    AndPredicate noAnd;
    OrPredicate noOr;
    const struct {
        GeoPredicate* predicate;
        int32_t indent;
        const char* line;
    } cases[] = {
        {&whole, 0, "  (3)Range, TotalRect, (2,4), MapLevel(3) $1.00"},
        {&ellipse, 2, "   (3)Range, Ellipse, (0,255), MapLevel(0) $1.00"},
        {&polygon, 1, "  (3)Range, Polygon, (1,9) 3Pkt, MapLevel(2) $1.00"},
        {&rectangle, 0, "  (3)Range, Rect, (5,7), MapLevel(1) $1.00"},
        {&other, 0, "  (3)Range, Shape = 9, (0,255), MapLevel(0) $1.00"},
        {&nearest, 0, "  (4)Nearest, Point(5,6), Elements(1,5), MapLevel(4) $1.00"},
        {&attribute, 0, "  (2)Attribute, (3,8), MapLevel(2) $1.00"},
        {&noAnd, 0, "  (9)AND $99999.00"},
        {&noOr, 3, "    (10)OR $99999.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        record->Reset();
        record->gate = 1;
        c.predicate->Print(c.indent);
        EXPECT_EQ(record->writes, 1);
        EXPECT_EQ(LastText(*record), c.line);
    }
}

} // namespace
} // namespace geoquery
