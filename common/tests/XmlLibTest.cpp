#include <gtest/gtest.h>

#include <stdexcept>

#include "common/xml/XmlLib.h"
#include "common/xml/XmlParser.h"
#include "testing/doubles/XmlLibSeam.h"

namespace {

// The platform runs from the first reference to the last release, and the parser refuses to
// work while it does not run.
TEST(XmlLib, RunsWhileReferencesAreHeld) {
    ASSERT_FALSE(XmlLib::IsStarted());
    XmlParser parser;
    EXPECT_FALSE(parser.ParseText("<r/>"));
    ASSERT_EQ(parser.GetErrors().size(), 1u);

    ASSERT_TRUE(XmlLib::Initialize());
    ASSERT_TRUE(XmlLib::Initialize());
    EXPECT_TRUE(XmlLib::Terminate());
    EXPECT_TRUE(XmlLib::IsStarted());
    {
        XmlParser running;
        EXPECT_TRUE(running.ParseText("<r/>"));
    }
    EXPECT_TRUE(XmlLib::Terminate());
    EXPECT_FALSE(XmlLib::IsStarted());
    // An unpaired release does not drive the count below zero.
    EXPECT_TRUE(XmlLib::Terminate());
    ASSERT_TRUE(XmlLib::Initialize());
    EXPECT_TRUE(XmlLib::IsStarted());
    XmlLib::Terminate();
    EXPECT_FALSE(XmlLib::IsStarted());
}

int g_startCalls = 0;
void FailingStart() {
    ++g_startCalls;
    throw std::runtime_error("no platform");
}
void WorkingStart() {
    ++g_startCalls;
}

// A failed start is reported to every caller until a start succeeds; it is tried again by
// each Initialize rather than counted as running.
TEST(XmlLib, FailedStartIsReportedAndTriedAgain) {
    ASSERT_FALSE(XmlLib::IsStarted());
    g_startCalls = 0;
    XmlLib::SetStartFunction(FailingStart);
    EXPECT_FALSE(XmlLib::Initialize());
    EXPECT_FALSE(XmlLib::Initialize());
    EXPECT_FALSE(XmlLib::IsStarted());
    EXPECT_EQ(g_startCalls, 2);

    XmlLib::SetStartFunction(WorkingStart);
    EXPECT_TRUE(XmlLib::Initialize());
    EXPECT_TRUE(XmlLib::Initialize());
    EXPECT_EQ(g_startCalls, 3);
    // Four references were taken, the failed ones included; the fourth release stops it.
    for (int i = 0; i < 3; ++i) {
        XmlLib::Terminate();
        EXPECT_TRUE(XmlLib::IsStarted());
    }
    XmlLib::Terminate();
    EXPECT_FALSE(XmlLib::IsStarted());
    XmlLib::SetStartFunction(nullptr);
}

} // namespace
