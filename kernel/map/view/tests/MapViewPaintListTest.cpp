// The map view's paint list (order by category or by layer, top-kind priorities, shared
// polyline priorities) and its paint loop (ends, results, missing clip).

#include "testing/doubles/PaintDoubles.h"

namespace {

using namespace mapviewtest;

constexpr ULONG kArea = 0x20004000;
constexpr ULONG kText = 0x60000000;
// The top is greater than the bottom, as map coordinates grow upwards while pixel rows grow
// downwards.
constexpr RECT kSection{-1000, 1000, 1000, -1000};
// Stands for both device contexts in the calls. It only has to differ from 0, which PaintLayers
// refuses.
constexpr LONG kDc = 1;

class MapViewPaintListTest : public PaintFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(m_view->put_TotalRect(kMapTotal), S_OK);
        // Any success code will do here, whereas the total rectangle must be answered with exactly
        // S_OK.
        ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(kSection, navCHANGE)));
    }
    void Build() { m_view->BuildPaintList(kDc, kDc, kSection); }
    void ByCategory(bool on) { m_view->put_State(msDRAWBYCATEGORY, on ? TRUE : FALSE); }
};

TEST_F(MapViewPaintListTest, AreaBeforeTextWithAndWithoutDrawByCategory) {
    auto first = AddLayer("first", {kArea});
    auto second = AddLayer("second", {kArea, kText});
    // Both orders give this list. By category, the two areas (0x20004000) come before the text
    // (0x60000000). By layer, the first layer's area comes first, then the second layer's area and
    // text.
    const std::vector<std::pair<ILayerView*, ULONG>> expected{
        {first.Get(), kArea}, {second.Get(), kArea}, {second.Get(), kText}};
    for (const bool byCategory : {true, false}) {
        ByCategory(byCategory);
        Build();
        EXPECT_EQ(List(), expected) << "by category " << byCategory;
    }
}

TEST_F(MapViewPaintListTest, TopKindComesAfterEveryOtherViewWithoutDrawByCategory) {
    ByCategory(false);
    auto top = AddLayer("top", {0x70000000, kArea});
    auto later = AddLayer("later", {kText, 0x10000000});
    Build();
    // The layer order outranks the value: 0x20004000 of the first layer precedes 0x10000000 of the
    // second. Within a layer the values ascend, so the second's 0x60000000 and 0x10000000 change
    // places. Only 0x70000000 leaves its layer and goes to the very end.
    const std::vector<std::pair<ILayerView*, ULONG>> expected{{top.Get(), kArea},
                                                              {later.Get(), 0x10000000},
                                                              {later.Get(), kText},
                                                              {top.Get(), 0x70000000}};
    EXPECT_EQ(List(), expected);
}

TEST_F(MapViewPaintListTest, PolylineViewsShareTwoPriorities) {
    constexpr ULONG kA = 0x20010000;
    constexpr ULONG kB = 0x20020000;
    constexpr ULONG kC = 0x20030000;
    auto first = AddLayer("first", {kA, kB});
    auto second = AddLayer("second", {kA, kB});
    auto third = AddLayer("third", {kC});
    for (const auto& view : {first, second, third}) {
        view->polyline = true;
    }
    Build();
    // The first view takes both places. The second's equal priorities and the third's new one,
    // 0x20030000, are dropped alike.
    const std::vector<std::pair<ILayerView*, ULONG>> expected{{first.Get(), kA}, {first.Get(), kB}};
    EXPECT_EQ(List(), expected);
}

TEST_F(MapViewPaintListTest, HiddenAndSilentViewsStayOut) {
    auto hidden = AddLayer("hidden", {kArea});
    // A state of 0 hides this view although it has a priority. The silent view is the opposite
    // case: visible, but with nothing to list.
    hidden->state = 0;
    auto silent = AddLayer("silent", {});
    auto shown = AddLayer("shown", {kText});
    Build();
    const std::vector<std::pair<ILayerView*, ULONG>> expected{{shown.Get(), kText}};
    EXPECT_EQ(List(), expected);
    // The hidden view was still asked to prepare; the one without priorities was not.
    EXPECT_EQ(Entries("hidden InitPaint"), 1U);
    EXPECT_EQ(Entries("silent InitPaint"), 0U);
}

TEST_F(MapViewPaintListTest, LoopResults) {
    struct Case {
        const char* name;
        HRESULT firstAnswer;
        HRESULT lastAnswer;
        HRESULT result;
        // How often the last entry is painted: 0 shows that the loop ended before it, 1 that it
        // went on.
        size_t lastPainted;
    };
    const Case cases[] = {
        {"all succeed", S_OK, S_OK, S_OK, 1},
        {"S_FALSE ends the loop", S_FALSE, S_OK, S_FALSE, 0},
        {"an earlier failure is overwritten", E_FAIL, S_OK, S_OK, 1},
        {"the last entry's failure is the result", S_OK, E_FAIL, E_FAIL, 1},
    };
    auto first = AddLayer("first", {kArea});
    auto last = AddLayer("last", {kText});
    // Built once for all cases, since painting does not use up the list. The area sorts before the
    // text, which makes "first" the earlier entry.
    Build();
    for (const auto& c : cases) {
        ClearLog();
        first->paintAnswer = c.firstAnswer;
        last->paintAnswer = c.lastAnswer;
        EXPECT_EQ(m_view->PaintLayers(kDc, kDc, true, true), c.result) << c.name;
        EXPECT_EQ(Entries("last Paint"), c.lastPainted) << c.name;
    }
}

TEST_F(MapViewPaintListTest, LoopTakesOnlyTheAskedHalf) {
    // The two priorities fall into different halves: the third argument of PaintLayers selects
    // 0x20004000, the fourth 0x90000000. The single InitPaint in the log comes from Build, as
    // painting does not prepare the view again.
    auto view = AddLayer("view", {kArea, 0x90000000});
    Build();
    m_view->PaintLayers(kDc, kDc, true, false);
    m_view->PaintLayers(kDc, kDc, false, true);
    EXPECT_EQ(Log(), (CallLog{"view InitPaint", "view Paint 20004000", "view Paint 90000000"}));
}

TEST_F(MapViewPaintListTest, WithoutDeviceContextNothingIsPainted) {
    AddLayer("view", {kArea});
    Build();
    // The list has an entry, so E_ABORT comes from the missing device contexts and not from there
    // being nothing to paint.
    EXPECT_EQ(m_view->PaintLayers(0, 0, true, true), E_ABORT);
    EXPECT_EQ(Entries("view Paint"), 0U);
}

TEST_F(MapViewPaintListTest, AFailedSectionConversionIsAnsweredWithItsOwnCode) {
    // A code no path of the view makes up itself, so only the transform's can come back.
    constexpr HRESULT kRefused = static_cast<HRESULT>(0x800402A7);
    auto view = AddLayer("view", {kArea});
    Build();
    // Another module's transform, which the view converts through itself (the kernel's own
    // is copied, and the copy converts as the kernel's transforms do).
    auto transform = MakeComObject<RefusingTransform>();
    transform->foreign = true;
    ASSERT_EQ(m_view->put_Transform(transform.Get()), S_OK);
    // Switched on only after put_Transform has succeeded, so that the painting is what meets the
    // failure.
    transform->pixelToMapFailure = kRefused;
    EXPECT_EQ(m_view->PaintLayers(kDc, kDc, true, true), kRefused);
    EXPECT_EQ(Entries("view Paint"), 0U);
}

TEST_F(MapViewPaintListTest, SectionAdjustingViewWithoutPrioritiesLeavesTheSection) {
    auto adjusting = AddLayer("adjusting", {});
    adjusting->adjustsSection = true;
    RECT section = kSection;
    // The section is passed in and may be changed in place. A view without priorities takes no
    // part in the settling, so it is not even asked to prepare.
    m_view->ConvergeSection(kDc, kDc, section);
    EXPECT_EQ(section.left, kSection.left);
    EXPECT_EQ(section.top, kSection.top);
    EXPECT_FALSE(m_view->SectionConverged());
    EXPECT_EQ(Entries("adjusting InitPaint"), 0U);
}

TEST_F(MapViewPaintListTest, SectionAdjustingViewSettlesOnTheViewsSection) {
    auto adjusting = AddLayer("adjusting", {kArea});
    adjusting->adjustsSection = true;
    RECT section = kSection;
    m_view->ConvergeSection(kDc, kDc, section);
    // Starts from the empty section, so the comparison below depends on GetRotatedWindowBounds
    // filling it in.
    RECT bounds = maps::kNoSection;
    ASSERT_EQ(m_view->GetRotatedWindowBounds(bounds), S_OK);
    EXPECT_EQ(section.left, bounds.left);
    EXPECT_EQ(section.bottom, bounds.bottom);
    EXPECT_TRUE(m_view->SectionConverged());
    // One round moved the section to the view's, the second found it unchanged.
    EXPECT_EQ(Entries("adjusting InitPaint"), 2U);
}

TEST_F(MapViewPaintListTest, AViewMayWriteTenPrioritiesMoreThanItAnnouncedWhileSettling) {
    // It announces one priority and writes eleven: as much room as the paint list gives it.
    std::vector<ULONG> written;
    for (ULONG k = 0; k < 11; ++k) {
        // Each step adds 0x10000, from 0x20004000 up to 0x200A4000 for k = 10, so all eleven
        // values differ and none can be merged with another.
        written.push_back(kArea + (k << 16));
    }
    auto adjusting = AddLayer("adjusting", written);
    // One announced plus ten spare places makes room for exactly the eleven values written.
    adjusting->announced = 1;
    adjusting->adjustsSection = true;
    RECT section = kSection;
    m_view->ConvergeSection(kDc, kDc, section);
    EXPECT_TRUE(m_view->SectionConverged());
    Build();
    // The ordinary build keeps all eleven too, so nothing beyond the announced count is cut off.
    EXPECT_EQ(List().size(), 11U);
}

} // namespace
