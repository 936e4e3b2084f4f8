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

} // namespace
} // namespace geoquery
