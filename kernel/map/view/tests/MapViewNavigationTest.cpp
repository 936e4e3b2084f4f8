// The visible section: normalisation, zoom, scroll, history, rotation, scale and the total
// rectangle, on a view of an 800 x 600 window bound to a map of 100 km square.

#include "testing/doubles/PaintDoubles.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <numbers>
#include <thread>

namespace {

using namespace mapviewtest;

LONG Width(const RECT& r) {
    return r.right - r.left;
}

class MapViewNavigationTest : public MapViewFixture {
protected:
    void SetUp() override { Bind(); }

    RECT Section() {
        RECT r{};
        m_view->get_LogicalRect(&r);
        return r;
    }
    // The log also holds the events raised by binding and by earlier steps, so tests compare this
    // count with one taken just before the action.
    size_t RectEvents() const { return Count("listener OnLogicalRectChanged"); }
};

TEST_F(MapViewNavigationTest, SectionChangesTable) {
    const RECT start{0, 1000, 1000, 0};
    struct Case {
        const char* name;
        std::function<HRESULT(maps::CExtMapView&)> action;
        HRESULT result;
        RECT expected;
    };
    // Zoom 2 doubles the width of 1000 around the centre 500, which gives -500 to 1500; the extra
    // unit on each side makes it -501 to 1501. Cases that expect S_FALSE or an error also expect
    // the starting section, so they check that nothing was stored.
    const std::vector<Case> cases{
        {"zoom 0 shows the total rectangle", [](auto& v) { return v.Zoom(0.0, navCHANGE); }, S_OK,
         kMapTotal},
        {"zoom -1 shows the total rectangle", [](auto& v) { return v.Zoom(-1.0, navCHANGE); }, S_OK,
         kMapTotal},
        {"zoom 2 widens by one unit per side", [](auto& v) { return v.Zoom(2.0, navCHANGE); }, S_OK,
         RECT{-501, 1501, 1501, -501}},
        {"a section below the smallest is widened around its centre",
         [](auto& v) {
             // The centre is (50, 50). Half of 160 is 80, which gives -30 to 130. Half of 117 is
             // cut to 58, which gives 108 and -8, so the height ends up as 116.
             return v.put_LogicalRect(RECT{0, 100, 100, 0}, navCHANGE);
         },
         S_OK,
         // 800 pixels / 5 = 160 units; (600 - 12) pixels / 5 = 117 units.
         RECT{-30, 108, 130, -8}},
        {"a section larger than the total rectangle becomes it",
         [](auto& v) {
             // Both sides exceed the total rectangle's 100000 units, so there is no room to shift
             // the section and it is cut to the whole.
             return v.put_LogicalRect(RECT{-90000, 80000, 90000, -80000}, navCHANGE);
         },
         S_OK, kMapTotal},
        {"a section partly outside is shifted inside",
         [](auto& v) {
             // The right edge lies 10000 units past 50000, so the section moves left by 10000 and
             // keeps its width of 20000.
             return v.put_LogicalRect(RECT{40000, 10000, 60000, 0}, navCHANGE);
         },
         S_OK, RECT{30000, 10000, 50000, 0}},
        {"the current section is no change",
         [&](auto& v) { return v.put_LogicalRect(start, navCHANGE); }, S_FALSE, start},
        {"a swapped section is refused",
         [](auto& v) {
             // Map coordinates grow upwards: top has to be above bottom, and here it is 0 against
             // 1000.
             return v.put_LogicalRect(RECT{1000, 0, 0, 1000}, navCHANGE);
         },
         E_INVALIDARG, start},
        {"four pixels of 800 scroll nothing",
         [](auto& v) { return v.Scroll(4, 0, FALSE, navCHANGE); }, S_FALSE, start},
        // Values at the ends of the number range are moved into the total rectangle.
        {"a huge zoom factor shows the total rectangle",
         [](auto& v) { return v.Zoom(1e12, navCHANGE); }, S_OK, kMapTotal},
        {"a centre at the ends of the number range",
         [](auto& v) {
             // Half the width added to INT32_MAX no longer fits into 32 bits, so the edges must
             // not be formed in plain LONG arithmetic. The section keeps its size of 1000 and ends
             // in the lower right corner.
             return v.put_Center(POINT{INT32_MAX, INT32_MIN}, navCHANGE);
         },
         S_OK, RECT{49000, -49000, 50000, -50000}},
        {"a narrow section at the end of the number range is widened and shifted inside",
         [](auto& v) {
             // Widening comes first: 10 units become 160 across, and the height becomes 5 + 58 =
             // 63 down to 5 - 58 = -53. The shift then puts the right edge on 50000 and the left
             // one on 49840.
             return v.put_LogicalRect(RECT{INT32_MAX - 10, 10, INT32_MAX, 0}, navCHANGE);
         },
         S_OK, RECT{49840, 63, 50000, -53}},
    };
    for (const Case& c : cases) {
        // Success is enough here, since a case that left the section at `start` makes this call
        // answer S_FALSE. The flag keeps these resets out of the history.
        ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(start, navNOHISTORY))) << c.name;
        EXPECT_EQ(c.action(*m_view), c.result) << c.name;
        const RECT got = Section();
        EXPECT_EQ(got.left, c.expected.left) << c.name;
        EXPECT_EQ(got.top, c.expected.top) << c.name;
        EXPECT_EQ(got.right, c.expected.right) << c.name;
        EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
    }
}

TEST_F(MapViewNavigationTest, AnUnchangedSectionRecordsNothingAndRaisesNothing) {
    const RECT first{0, 1000, 1000, 0};
    ASSERT_EQ(m_view->put_LogicalRect(first, navCHANGE), S_OK);
    const size_t events = RectEvents();
    EXPECT_EQ(m_view->put_LogicalRect(first, navCHANGE), S_FALSE);
    EXPECT_EQ(RectEvents(), events);
    // Binding and the first section are the two entries, so exactly one step back is possible. Had
    // the unchanged section been recorded as well, another step would remain after this one.
    ASSERT_EQ(m_view->History(-1, navCHECK), S_OK);
    ASSERT_EQ(m_view->History(-1, navCHANGE), S_OK);
    EXPECT_EQ(m_view->History(-1, navCHECK), S_FALSE);
}

TEST_F(MapViewNavigationTest, ACheckOnlyReportsAndAPixelRectangleNavigatesByItsMapCorners) {
    const RECT first{0, 1000, 1000, 0};
    ASSERT_EQ(m_view->put_LogicalRect(first, navCHANGE), S_OK);
    const size_t events = RectEvents();
    // A check answers whether the section would change and changes nothing.
    EXPECT_EQ(m_view->put_LogicalRect(RECT{2000, 3000, 3000, 2000}, navCHECK), S_OK);
    EXPECT_EQ(m_view->put_LogicalRect(first, navCHECK), S_FALSE);
    EXPECT_EQ(Section().left, first.left);
    EXPECT_EQ(RectEvents(), events);
    // Binding recorded the map's rectangle, then the first section: nothing more.
    EXPECT_EQ(m_view->History(-1, navCHECK), S_OK);
    EXPECT_EQ(m_view->History(-2, navCHECK), S_FALSE);
    // The window's own pixels give the section shown; pixels that map wholly outside the
    // total rectangle change nothing.
    RECT shown{};
    ASSERT_EQ(m_view->get_PixelRect(&shown), S_OK);
    EXPECT_EQ(m_view->put_LogicalRectByPixelRect(shown, navCHANGE), S_FALSE);
    EXPECT_EQ(Section().left, first.left);
    // 1000 units on at most 800 pixels are at least 1.25 units a pixel. Even the nearer edge, at
    // -90000 pixels, then lies more than 112000 units away, well past the total rectangle's edge
    // at -50000.
    const RECT far{-100000, -100000, -90000, -90000};
    EXPECT_EQ(m_view->put_LogicalRectByPixelRect(far, navCHANGE), S_FALSE);
    EXPECT_EQ(Section().right, first.right);
    EXPECT_EQ(RectEvents(), events);
}

TEST_F(MapViewNavigationTest, HistoryStepsBackAndForthWithoutRecordingItself) {
    // Binding has recorded a single entry, so there is nothing to step back to yet.
    EXPECT_EQ(m_view->History(-1, navCHANGE), S_FALSE);
    const RECT first{0, 1000, 1000, 0};
    const RECT second{2000, 3000, 3000, 2000};
    ASSERT_EQ(m_view->put_LogicalRect(first, navCHANGE), S_OK);
    ASSERT_EQ(m_view->put_LogicalRect(second, navCHANGE), S_OK);
    EXPECT_EQ(m_view->History(-1, navCHANGE), S_OK);
    EXPECT_EQ(Section().left, first.left);
    // The way forward is still there after the step back. If steps recorded themselves, going back
    // would have made the first section the newest entry and this call would find nothing.
    EXPECT_EQ(m_view->History(1, navCHANGE), S_OK);
    EXPECT_EQ(Section().left, second.left);
    EXPECT_EQ(m_view->History(1, navCHANGE), S_FALSE);
}

TEST_F(MapViewNavigationTest, HistoryStepsAreClampedAndZeroRecordsNothing) {
    LONG steps = 0;
    // Values outside 0 to 1000 are not refused: 5000 is stored as 1000 and -3 as 0, both with
    // S_OK.
    EXPECT_EQ(m_view->put_HistorySteps(5000), S_OK);
    m_view->get_HistorySteps(&steps);
    EXPECT_EQ(steps, 1000);
    EXPECT_EQ(m_view->put_HistorySteps(-3), S_OK);
    m_view->get_HistorySteps(&steps);
    EXPECT_EQ(steps, 0);
    ASSERT_EQ(m_view->put_LogicalRect(RECT{0, 1000, 1000, 0}, navCHANGE), S_OK);
    ASSERT_EQ(m_view->put_LogicalRect(RECT{2000, 3000, 3000, 2000}, navCHANGE), S_OK);
    // With a limit of 0 neither of the two changes was kept, and the entry made by binding cannot
    // be reached any more either.
    EXPECT_EQ(m_view->History(-1, navCHANGE), S_FALSE);
}

TEST_F(MapViewNavigationTest, ScrollByPercentMovesByThatPartOfTheUnrotatedWidth) {
    ASSERT_EQ(m_view->put_LogicalRect(RECT{0, 1000, 1000, 0}, navCHANGE), S_OK);
    RECT unrotated{};
    ASSERT_EQ(m_view->get_TrueLogicalRect(&unrotated), S_OK);
    const RECT before = Section();
    EXPECT_EQ(m_view->Scroll(50, 0, TRUE, navCHANGE), S_OK);
    // The percentage is taken from the width that get_TrueLogicalRect reports, not from the 1000
    // units set above. A reported width of 1360, for example, makes 50 percent a move of 680
    // units.
    EXPECT_EQ(Section().left - before.left, Width(unrotated) / 2);
    EXPECT_EQ(Section().top, before.top);
}

TEST_F(MapViewNavigationTest, RotationScaleAndTotalRectangleEdges) {
    EXPECT_EQ(m_view->put_RotationAngle(-std::numbers::pi / 2, navCHANGE), S_OK);
    double angle = 0.0;
    m_view->get_RotationAngle(&angle);
    // Angles are stored in the range of one full turn from 0: -pi/2 plus 2 pi is 3 pi/2.
    EXPECT_DOUBLE_EQ(angle, 3 * std::numbers::pi / 2);
    m_view->put_RotationAngle(0.0, navCHANGE);

    double scale = 0.0;
    ASSERT_EQ(m_view->get_Scale(&scale), S_OK);
    // A change of 0.09 percent counts as none: a scale of 10000 set to 10009 answers S_FALSE and
    // stays as it is.
    EXPECT_EQ(m_view->put_Scale(scale * 1.0009, navCHANGE), S_FALSE);
    EXPECT_EQ(m_view->put_Scale(0.0, navCHANGE), E_INVALIDARG);
    EXPECT_EQ(m_view->put_Scale(scale / 2, navCHANGE), S_OK);

    // Out of range is brought into 0.00001 ... 5; a value that is no number is refused, not
    // stored and saved as the view's limit.
    EXPECT_TRUE(SUCCEEDED(m_view->put_MaxPixelsPerUnit(9.0)));
    double ppu = 0.0;
    m_view->get_MaxPixelsPerUnit(&ppu);
    EXPECT_EQ(ppu, 5.0);
    // Ordered comparisons with NaN are false, so limiting by comparison alone would let it
    // through; it needs a refusal of its own. The value stored before, 5.0, has to survive the
    // call.
    EXPECT_EQ(m_view->put_MaxPixelsPerUnit(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG);
    m_view->get_MaxPixelsPerUnit(&ppu);
    EXPECT_EQ(ppu, 5.0);

    // The edges arrive in the wrong order and partly too large. They are sorted, so left becomes
    // -1000 and bottom -10, and the larger ones are limited: 30000000 and 25000000 both become
    // 20015087.
    EXPECT_EQ(m_view->put_TotalRect(RECT{30000000, -10, -1000, 25000000}), S_OK);
    RECT total{};
    ASSERT_EQ(m_view->get_TotalRect(&total), S_OK);
    EXPECT_EQ(total.left, -1000);
    EXPECT_EQ(total.top, 20015087);
    EXPECT_EQ(total.right, 20015087);
    EXPECT_EQ(total.bottom, -10);
    // What was read back is already in order and within the limits, so setting it again is no
    // change.
    EXPECT_EQ(m_view->put_TotalRect(total), S_FALSE);
}

TEST_F(MapViewNavigationTest, NoRefreshChangesTheSectionWithoutAskingForAPaint) {
    struct Case {
        const char* name;
        std::function<HRESULT(maps::CExtMapView&, ENavigateFlags)> action;
    };
    const Case cases[] = {
        {"section",
         [](auto& v, auto f) {
             return v.put_LogicalRect(RECT{0, 1000, 1000, 0}, f);
         }},
        {"rotation", [](auto& v, auto f) { return v.put_RotationAngle(1.0, f); }},
    };
    for (const Case& c : cases) {
        for (const ENavigateFlags flags : {navNOREFRESH, navCHANGE}) {
            // Angle and section go back to values that differ from what the action sets. Otherwise
            // the second round would find its change already made and answer S_FALSE.
            m_view->put_RotationAngle(0.0, navCHANGE);
            ASSERT_TRUE(
                SUCCEEDED(m_view->put_LogicalRect(RECT{5000, 9000, 9000, 5000}, navCHANGE)));
            WaitForPaint();
            // The stage has to be 4 before the action, or the check after it could not tell a new
            // request from an old one.
            ASSERT_EQ(m_view->RestartStage(), 4) << c.name;
            EXPECT_EQ(c.action(*m_view, flags), S_OK) << c.name;
            // 4: no paint asked for; 0: a full repaint.
            EXPECT_EQ(m_view->RestartStage(), flags == navNOREFRESH ? 4 : 0) << c.name;
        }
    }
}

TEST_F(MapViewNavigationTest, ANewDeviceContextWindowRaisesNothingAndAsksForNoPaint) {
    ASSERT_EQ(m_view->put_LogicalRect(RECT{0, 1000, 1000, 0}, navCHANGE), S_OK);
    WaitForPaint();
    const RECT window = m_view->StoredPixelRect();
    // The same window again: the section stays, so only put_PixelRect itself may announce.
    for (const ENavigateFlags flags : {navNEWDC, navCHANGE}) {
        const size_t events = RectEvents();
        const RECT before = Section();
        // S_OK is expected in both rounds although the rectangle is the one already stored: for
        // put_PixelRect, unlike put_LogicalRect, the same value is not S_FALSE.
        ASSERT_EQ(m_view->put_PixelRect(window, flags), S_OK);
        EXPECT_EQ(RectEvents() - events, flags == navNEWDC ? 0u : 1u) << flags;
        EXPECT_EQ(m_view->RestartStage(), flags == navNEWDC ? 4 : 0) << flags;
        EXPECT_EQ(Section().left, before.left) << flags;
        WaitForPaint();
    }
}

TEST_F(MapViewNavigationTest, ASectionTheTransformRefusesIsNeitherRecordedNorAnnounced) {
    auto transform = MakeComObject<RefusingTransform>();
    ASSERT_EQ(m_view->put_Transform(transform.Get()), S_OK);
    const RECT before = Section();
    const size_t events = RectEvents();
    // Refusal starts only now, because taking over the transform has to succeed first.
    transform->refuse = true;
    EXPECT_EQ(m_view->put_LogicalRect(RECT{0, 1000, 1000, 0}, navCHANGE), E_FAIL);
    EXPECT_EQ(Section().left, before.left);
    EXPECT_EQ(RectEvents(), events);
    // The entry from binding is still the only one. A refused section that had been recorded would
    // make this step possible.
    EXPECT_EQ(m_view->History(-1, navCHECK), S_FALSE);
    m_view->put_Transform(nullptr);
}

TEST_F(MapViewNavigationTest, ReadingTheUnrotatedSectionLeavesThePaintsTransformAlone) {
    // The paint thread converts with the current transform while the host reads the scale or
    // the section: the readings must not turn that transform's angle, even for a moment.
    auto transform = MakeComObject<RefusingTransform>();
    ASSERT_EQ(m_view->put_Transform(transform.Get()), S_OK);
    // Without a refresh no paint is asked for that could use the transform while its angle changes
    // are counted.
    ASSERT_EQ(m_view->put_LogicalRect(RECT{10000, 30000, 30000, 10000}, navNOREFRESH), S_OK);
    RECT unrotated{};
    ASSERT_EQ(m_view->get_TrueLogicalRect(&unrotated), S_OK);
    double scale = 0.0;
    ASSERT_EQ(m_view->get_Scale(&scale), S_OK);
    ASSERT_EQ(m_view->put_RotationAngle(1.0, navNOREFRESH), S_OK);
    // The counter is cleared after the rotation, which turns the transform rightly. From here on a
    // single turn would be a failure, even one that is turned back at once.
    transform->angleChanges = 0;
    RECT rotated{};
    EXPECT_EQ(m_view->get_TrueLogicalRect(&rotated), S_OK);
    double rotatedScale = 0.0;
    EXPECT_EQ(m_view->get_Scale(&rotatedScale), S_OK);
    EXPECT_EQ(transform->angleChanges.load(), 0);
    // The reading is the section at angle 0 all the same.
    EXPECT_EQ(rotated.left, unrotated.left);
    EXPECT_EQ(rotated.top, unrotated.top);
    EXPECT_EQ(rotated.right, unrotated.right);
    EXPECT_EQ(rotated.bottom, unrotated.bottom);
    EXPECT_DOUBLE_EQ(rotatedScale, scale);
    // A scroll and a new scale change the section only; the angle stays the view's.
    EXPECT_EQ(m_view->Scroll(10, 0, TRUE, navNOREFRESH), S_OK);
    // Both changes are made on the turned view: they need the section at angle 0 for their sums
    // and have to get it without turning the shared transform.
    EXPECT_EQ(m_view->put_Scale(scale * 2.0, navNOREFRESH), S_OK);
    EXPECT_EQ(transform->angleChanges.load(), 0);
    double angle = 0.0;
    transform->get_RotationAngle(&angle);
    EXPECT_DOUBLE_EQ(angle, 1.0);
    m_view->put_RotationAngle(0.0, navNOREFRESH);
    m_view->put_Transform(nullptr);
}

// A change from the host's thread while the paint thread draws: the change waits for that
// paint, which it interrupts only when it asks for a repaint.
class NavigationDuringPaintTest : public PaintFixture {
protected:
    void SetUp() override {
        Bind();
        WaitForPaint();
    }
    // Runs the change on a host thread while `slow` is held in its Paint; `whileWaiting` runs
    // on the test's thread before the paint is released. The change's answer.
    HRESULT ChangeDuringPaint(PaintLayerView& slow, const std::function<HRESULT()>& change,
                              const std::function<void(std::atomic<HRESULT>&)>& whileWaiting) {
        // An earlier paint has to be over before the log is cleared and the events are reset; its
        // entries and signals would otherwise be taken for those of the paint started here.
        WaitForPaint();
        ClearLog();
        slow.hold = true;
        ResetEvent(slow.release);
        // Both events may still be set from an earlier run. A set `release` would let the paint
        // pass at once, and a set `entered` would end the wait below too early.
        ResetEvent(slow.entered);
        m_view->Refresh(FALSE);
        Repaint();
        // From here the paint thread stands inside the layer's Paint until `release` is set, so
        // the change is sure to meet a running paint.
        WaitEntered(slow);
        // E_PENDING stands for "not answered yet", so a change passed in here must not return it
        // itself.
        std::atomic<HRESULT> answer{E_PENDING};
        // The change blocks until the paint ends, and the paint ends only when this thread
        // releases it. Run on this thread, the change would wait for itself.
        std::thread host([&] { answer = change(); });
        whileWaiting(answer);
        // The hold is lifted before the signal, so that a repaint the change has asked for is not
        // held again.
        slow.hold = false;
        SetEvent(slow.release);
        // The paint may need the window's thread to end.
        for (int round = 0; round < 5000 && answer.load() == E_PENDING; ++round) {
            m_host.PumpUntilIdle(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Joining pumps no messages, which is why it comes after the loop. It also has to come
        // before the return, since the thread works on `answer` and `change` by reference.
        host.join();
        return answer.load();
    }
};

TEST_F(NavigationDuringPaintTest, OnlyAChangeThatRepaintsInterruptsTheRunningPaint) {
    struct Case {
        const char* name;
        std::function<HRESULT(maps::CExtMapView&, ENavigateFlags)> action;
        // A second section to step back from (before the paint starts).
        bool stepBack = false;
    };
    const Case cases[] = {
        {"section",
         [](auto& v, auto f) {
             return v.put_LogicalRect(RECT{0, 1000, 1000, 0}, f);
         }},
        {"zoom", [](auto& v, auto f) { return v.Zoom(0.5, f); }},
        {"scroll", [](auto& v, auto f) { return v.Scroll(50, 0, TRUE, f); }},
        {"rotation", [](auto& v, auto f) { return v.put_RotationAngle(1.0, f); }},
        {"history", [](auto& v, auto f) { return v.History(-1, f); }, true},
    };
    auto slow = AddLayer("slow", {0x20004000});
    // This layer is painted after `slow`, so its log entry shows whether the paint went on past
    // the held layer.
    auto later = AddLayer("later", {0x20004001});
    for (const Case& c : cases) {
        for (const ENavigateFlags flags : {navNOREFRESH, navCHANGE}) {
            // The start is set up without a refresh, so that it does not ask for a paint of its
            // own.
            m_view->put_RotationAngle(0.0, navNOREFRESH);
            ASSERT_TRUE(
                SUCCEEDED(m_view->put_LogicalRect(RECT{5000, 9000, 9000, 5000}, navNOREFRESH)));
            if (c.stepBack) {
                // The step back then has the section 5000 to 9000 to return to. An entry is
                // recorded although no refresh is asked for.
                ASSERT_EQ(m_view->put_LogicalRect(RECT{0, 1000, 1000, 0}, navNOREFRESH), S_OK);
            }
            const auto waiting = [&](std::atomic<HRESULT>& answer) {
                if (flags == navNOREFRESH) {
                    // Nothing the change does can end the paint: it is still waiting, and the
                    // paint goes on to its last layer.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    EXPECT_EQ(answer.load(), E_PENDING) << c.name;
                    EXPECT_EQ(m_view->get_MessageBreak(), S_OK) << c.name;
                    return;
                }
                // The host thread needs time to get as far as its request, so the flag is polled,
                // for about five seconds at least. The layer is still held, so the paint cannot
                // have ended by itself meanwhile.
                for (int round = 0; round < 5000 && m_view->get_MessageBreak() == S_OK; ++round) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                EXPECT_EQ(m_view->get_MessageBreak(), S_FALSE) << c.name;
            };
            EXPECT_EQ(ChangeDuringPaint(
                          *slow, [&] { return c.action(*m_view, flags); }, waiting),
                      S_OK)
                << c.name << " " << flags;
            if (flags == navNOREFRESH) {
                // The picture was finished, and no further paint is asked for.
                EXPECT_EQ(Entries("later Paint"), 1U) << c.name;
                EXPECT_EQ(m_view->RestartStage(), 4) << c.name;
            } else {
                // The request outlives the interrupted paint: a full repaint is still due after
                // the change has returned.
                EXPECT_EQ(m_view->RestartStage(), 0) << c.name;
            }
            WaitForPaint();
        }
    }
}

TEST_F(NavigationDuringPaintTest, ANewWindowWaitsForTheRunningPaint) {
    // The window's resize and the copyright band change the transform's pixel rectangle,
    // which the paint thread converts with through the whole paint.
    struct Case {
        const char* name;
        std::function<HRESULT(maps::CExtMapView&)> action;
    };
    const Case cases[] = {
        {"window",
         [](auto& v) {
             return v.put_PixelRect(RECT{0, 0, 700, 500}, navCHANGE);
         }},
        {"band", [](auto& v) { return v.put_StripeTransparent(TRUE); }},
    };
    auto slow = AddLayer("slow", {0x20004000});
    for (const Case& c : cases) {
        // Each case gets a transform of its own, so its counter and rectangle owe nothing to the
        // case before.
        auto transform = MakeComObject<RefusingTransform>();
        ASSERT_EQ(m_view->put_Transform(transform.Get()), S_OK);
        m_view->put_StripeTransparent(FALSE);
        ASSERT_TRUE(SUCCEEDED(m_view->put_PixelRect(RECT{0, 0, 800, 600}, navCHANGE)));
        RECT before{};
        transform->get_PixelRect(&before);
        // Setting up has changed the pixel rectangle, so the count starts after it.
        transform->pixelChanges = 0;
        const auto waiting = [&](std::atomic<HRESULT>& answer) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // After 100 milliseconds the change is still unanswered and the transform has not been
            // touched. Checking the transform as well matters: a change that altered it first and
            // waited afterwards would also be pending.
            EXPECT_EQ(answer.load(), E_PENDING) << c.name;
            EXPECT_EQ(transform->pixelChanges.load(), 0) << c.name;
            RECT during{};
            transform->get_PixelRect(&during);
            EXPECT_EQ(during.bottom, before.bottom) << c.name;
            EXPECT_EQ(during.right, before.right) << c.name;
            // A repaint follows: the running paint ends at its next layer.
            EXPECT_EQ(m_view->get_MessageBreak(), S_FALSE) << c.name;
        };
        EXPECT_EQ(ChangeDuringPaint(
                      *slow, [&] { return c.action(*m_view); }, waiting),
                  S_OK)
            << c.name;
        RECT after{};
        transform->get_PixelRect(&after);
        // The lower edge is compared because both changes move it, the window's by its new height
        // and the band's by the strip it gives up.
        EXPECT_NE(after.bottom, before.bottom) << c.name;
        WaitForPaint();
    }
    m_view->put_StripeTransparent(FALSE);
    m_view->put_Transform(nullptr);
}

TEST_F(NavigationDuringPaintTest, APaintOfATurnedMapLeavesTheTransformsAngleAlone) {
    // The host's and the window's threads convert through the current transform while the
    // paint runs: the paint must not turn it to take the window's bounds.
    auto slow = AddLayer("slow", {0x20004000});
    auto transform = MakeComObject<RefusingTransform>();
    ASSERT_EQ(m_view->put_Transform(transform.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(RECT{5000, 9000, 9000, 5000}, navNOREFRESH)));
    ASSERT_EQ(m_view->put_RotationAngle(1.0, navNOREFRESH), S_OK);
    WaitForPaint();
    // The count starts after the rotation and the paint before, so only the paint under test can
    // add to it.
    transform->angleChanges = 0;
    std::atomic<double> seen{0.0};
    const auto reading = [&](std::atomic<HRESULT>&) {
        double angle = 0.0;
        transform->get_RotationAngle(&angle);
        seen = angle;
    };
    EXPECT_EQ(ChangeDuringPaint(
                  *slow, [] { return S_OK; }, reading),
              S_OK);
    WaitForPaint();
    EXPECT_EQ(transform->angleChanges.load(), 0);
    EXPECT_DOUBLE_EQ(seen.load(), 1.0);
    // The layer is given the window's bounds under the opposite turn all the same.
    RECT p{};
    transform->get_PixelRect(&p);
    // The test turns the transform itself to work out the expected bounds. This has to follow the
    // check of the counter, which it would raise, and the angle is put back right after the
    // conversion.
    transform->put_RotationAngle(-1.0, navCHANGE);
    // Under a turn any corner may be the outermost one, so all four are converted and the bounds
    // taken from their smallest and largest values. Top is the largest y, as map coordinates grow
    // upwards.
    POINT corners[4] = {{p.right, p.top}, {p.left, p.top}, {p.left, p.bottom}, {p.right, p.bottom}};
    ASSERT_EQ(transform->Trans(cfPIXEL, cfMERCATOR, corners, 4), S_OK);
    transform->put_RotationAngle(1.0, navCHANGE);
    const RECT update = slow->LastUpdate();
    EXPECT_EQ(update.left, std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x}));
    EXPECT_EQ(update.right, std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x}));
    EXPECT_EQ(update.top, std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y}));
    EXPECT_EQ(update.bottom, std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y}));
    // The section is 4000 units wide, and the bounds of the turned window have to reach beyond
    // that. This also rules out that two empty rectangles were found equal.
    EXPECT_GT(update.right - update.left, 4000);
    m_view->put_RotationAngle(0.0, navNOREFRESH);
    m_view->put_Transform(nullptr);
}

// A view bound to no map has no total rectangle to keep its section in.
class UnboundNavigationTest : public MapViewFixture {
protected:
    RECT Section() {
        RECT r{};
        m_view->get_LogicalRect(&r);
        return r;
    }
};

TEST_F(UnboundNavigationTest, ScrollingStopsAtTheEndOfTheNumberRange) {
    // A step is shortened to the room that is left, and the section keeps its size. In the first
    // case 100 percent would be 1000 units or more, but only 400 remain, so both vertical edges
    // move by 400. With no room left the answer is S_FALSE and nothing moves.
    const struct {
        const char* name;
        RECT start;
        LONG horz;
        LONG vert;
        HRESULT result;
        RECT expected;
    } cases[] = {
        {"east, 400 units short of the end", RECT{INT32_MAX - 1400, 1000, INT32_MAX - 400, 0}, 100,
         0, S_OK, RECT{INT32_MAX - 1000, 1000, INT32_MAX, 0}},
        {"east, at the end", RECT{INT32_MAX - 1000, 1000, INT32_MAX, 0}, 50, 0, S_FALSE,
         RECT{INT32_MAX - 1000, 1000, INT32_MAX, 0}},
        {"west, at the end", RECT{INT32_MIN, 1000, INT32_MIN + 1000, 0}, -50, 0, S_FALSE,
         RECT{INT32_MIN, 1000, INT32_MIN + 1000, 0}},
        {"north, 300 units short of the end", RECT{0, INT32_MAX - 300, 1000, INT32_MAX - 1300}, 0,
         100, S_OK, RECT{0, INT32_MAX, 1000, INT32_MAX - 1000}},
    };
    for (const auto& c : cases) {
        // The second case starts exactly where the first one ended, so S_FALSE has to pass here as
        // well as S_OK.
        ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(c.start, navNOHISTORY))) << c.name;
        EXPECT_EQ(m_view->Scroll(c.horz, c.vert, TRUE, navCHANGE), c.result) << c.name;
        const RECT got = Section();
        EXPECT_EQ(got.left, c.expected.left) << c.name;
        EXPECT_EQ(got.top, c.expected.top) << c.name;
        EXPECT_EQ(got.right, c.expected.right) << c.name;
        EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
    }
}

} // namespace
