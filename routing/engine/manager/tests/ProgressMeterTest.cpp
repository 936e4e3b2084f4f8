/*
 * Drives a progress meter through tasks, steps, sub-steps and ranges, and compares the percents
 * that arrive at a mock client with hand-computed ones. The meter reaches that client through the
 * context, whose registry has client 1 activated. A percent is the range's base plus its share for
 * the finished steps, the finished sub-steps and the scaled value, cut down to a whole number. The
 * fixture's meter and the table's own meters share one context and one recording list.
 */
#include "routing/engine/manager/ProgressMeter.h"
#include "routing/engine/manager/ClientRegistry.h"
#include "testing/doubles/FakeRouterClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace rtg {
namespace {

using ::testing::_;
using ::testing::Invoke;
using testing::MockRouterClient;
using ::testing::NiceMock;

// The percents the active client received, in order.
class ProgressMeterTest : public ::testing::Test {
protected:
    ProgressMeterTest() {
        context.registry = &registry;
        registry.SetContext(&context);
        meter.SetContext(&context);
        registry.Add(1, &client);
        registry.Activate(1);
        // Being only a default action, this recording gives way when a test sets its own
        // EXPECT_CALL on the client, and reports then stays empty.
        ON_CALL(client, OnNotifyProgress(_, _, _, _))
            .WillByDefault(Invoke(
                [this](const char16_t*, int32_t p, bool&, IUnknown*) { reports.push_back(p); }));
    }

    WorkerContext context;
    ClientRegistry registry;
    ProgressMeter meter;
    NiceMock<MockRouterClient> client;
    std::vector<int32_t> reports;
};

TEST_F(ProgressMeterTest, ArithmeticOfTasksStepsAndScales) {
    struct Case {
        const char* name;
        std::function<void(ProgressMeter&)> drive;
        std::vector<int32_t> expected;
        // LastPercent is checked apart from the reports because the two can differ: a forced
        // report may send a percent lower than the last one, or come from an idle meter, and
        // neither changes the remembered value.
        int32_t last;
    };
    const Case cases[] = {
        {"begin reports its start",
         [](ProgressMeter& m) { m.BeginTask("t", nullptr, 4, 2, 1.0, 0); },
         {0},
         0},
        {"begin refuses zero steps",
         [](ProgressMeter& m) { EXPECT_FALSE(m.BeginTask("t", nullptr, 0, 2, 1.0, 0)); },
         {},
         -1},
        {"a value inside the first sub-step",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 4, 2, 1.0, 0);
             m.Report(50.0, true, false); // half of 1/8
         },
         {0, 6},
         6},
        {"unforced reports only when the percent grows",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 4, 2, 1.0, 0);
             m.Report(50.0, true, false);
             m.Report(50.0, true, false);
             m.Report(10.0, true, false);
             m.Report(10.0, true, true); // forced: sent with the computed percent
         },
         {0, 6, 1},
         6},
        {"step and sub-step",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 4, 2, 1.0, 0);
             // Two of four steps give 50; one of two sub-steps adds half a step, 12.5, and 62.5 is
             // cut to 62.
             m.SetStep(2);    // 50
             m.SetSubStep(1); // 62
         },
         {0, 50, 62},
         62},
        {"sub-step count",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 2, 1, 1.0, 0);
             m.SetSubStepCount(4);
             m.SetSubStep(3); // 3/8
         },
         {0, 37},
         37},
        {"scale",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 1, 1, 1.0, 0);
             m.SetScale(1000.0);
             m.Report(500.0, true, false);
         },
         {0, 50},
         50},
        {"relative next range starts after the previous",
         [](ProgressMeter& m) {
             // The fifth argument is the share of the whole bar that the task covers, so this task
             // would end at 50 and the next range starts there.
             m.BeginTask("t", nullptr, 1, 1, 0.5, 0);
             EXPECT_TRUE(m.NextRange("u", nullptr, 1, 1, 0.25, true)); // base 0.5, range .25
             m.Report(100.0, true, false);
         },
         {0, 50, 75},
         75},
        {"absolute next range ends at end",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 1, 1, 0.5, 0);
             EXPECT_TRUE(m.NextRange("u", nullptr, 1, 1, 0.9, false)); // base .5, range .4
             m.Report(50.0, true, false);
         },
         {0, 50, 70},
         70},
        {"absolute next range not beyond the base is refused",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 1, 1, 0.5, 0);
             m.NextRange("u", nullptr, 1, 1, 0.6, false); // base .5
             // The previous range ran from 0.5 to 0.6, so an end of 0.5 lies before the new base;
             // the refusal sends no report.
             EXPECT_FALSE(m.NextRange("v", nullptr, 1, 1, 0.5, false));
         },
         {0, 50},
         50},
        {"next range while idle begins a task",
         [](ProgressMeter& m) { EXPECT_TRUE(m.NextRange("u", nullptr, 2, 1, 1.0, false)); },
         {0},
         0},
        {"end reports -1 and goes idle",
         [](ProgressMeter& m) {
             m.BeginTask("t", nullptr, 1, 1, 1.0, 0);
             m.EndTask();
             m.EndTask(); // idle: nothing
         },
         {0, -1},
         -1},
        {"idle meter reports the value when forced only",
         [](ProgressMeter& m) {
             m.Report(42.9, true, false);
             // An idle meter has no range to scale by: 42.9 goes out as 42, and LastPercent stays
             // at -1.
             m.Report(42.9, true, true);
         },
         {42},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        ProgressMeter m(&context);
        c.drive(m);
        EXPECT_EQ(reports, c.expected);
        EXPECT_EQ(m.LastPercent(), c.last);
    }
}

TEST_F(ProgressMeterTest, TheTextIsSentOnceThenCleared) {
    std::vector<std::u16string> texts;
    EXPECT_CALL(client, OnNotifyProgress(_, _, _, _))
        .WillRepeatedly(
            Invoke([&](const char16_t* t, int32_t, bool&, IUnknown*) { texts.emplace_back(t); }));
    meter.BeginTask("Route", nullptr, 1, 1, 1.0, 0);
    // The rise from 0 to 50 causes a second notification. Its text must be an empty string and not
    // null, since the action builds a std::u16string from the pointer.
    meter.Report(50.0);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Route", u""}));
}

} // namespace
} // namespace rtg
