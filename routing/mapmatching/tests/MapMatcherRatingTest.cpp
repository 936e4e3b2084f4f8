#include "routing/mapmatching/MapMatcherRating.h"

#include <gtest/gtest.h>

namespace {

using mapmatch::CandidateRating;

Candidate WithRating(double rating, uint16_t index, uint8_t formOfWay = 0) {
    Candidate candidate;
    candidate.edge.rating = rating;
    candidate.localRating = rating;
    candidate.edge.key.index = index;
    candidate.edge.formOfWay = formOfWay;
    return candidate;
}

TEST(MapMatcherRouteRating, WeightsCombineThePartialRatings) {
    MapMatcherConfig config = RoadMatchingConfig();
    CandidateRating rating(config);
    EXPECT_NEAR(rating.RouteRating(0.8, true, 0.5, 0.0, 1.0), 0.82, 1e-12);
    // Without the distance term the two other weights share the whole.
    EXPECT_NEAR(rating.RouteRating(0.8, false, 0.5, 0.0, 1.0), (0.52 + 0.25) / 0.9, 1e-12);
    // Wandering takes the small distance weight.
    rating.SetFlags({false, true, false});
    EXPECT_NEAR(rating.RouteRating(0.8, true, 0.5, 0.0, 1.0), (0.52 + 0.005 + 0.25) / 0.91, 1e-12);
    // A negative distance-difference rating is left out, weight and all.
    rating.SetFlags({false, false, false});
    EXPECT_NEAR(rating.RouteRating(0.8, true, -0.17, 0.0, 1.0), (0.52 + 0.25) / 0.9, 1e-12);
}

TEST(MapMatcherRouteRating, DistanceDifferenceRatingInAndOutsideTheWindow) {
    const struct {
        int32_t distCourse;
        mapmatch::CrawlWindow window;
        double movD;
        double expected;
    } cases[] = {
        {300, {300, 200, 400}, 300, 1.0},
        {350, {300, 200, 400}, 300, 0.5},
        {250, {300, 200, 400}, 300, 0.5},
        {200, {300, 200, 400}, 300, 0.0},
        {150, {300, 200, 400}, 300, 0.0}, // before the window
        {450, {300, 200, 400}, 300, 0.0}, // beyond it
        {20, {0, 0, 40}, 0, 0.5},
        // MovD beyond MaxCrD: 2.5 by the plain formula, kept at 0.
        {1500, {3000, 0, 2000}, 3000, 0.0},
        // The window's end at MovD (no margin) would divide by zero.
        {100, {100, 100, 100}, 100, 0.0},
        // MovD 10.4 with the window 5..15 built around 10: the window's start lies further from
        // MovD than its end, the rating goes negative and the route rating leaves it out.
        {5, {10, 5, 15}, 10.4, 1.0 - 5.4 / 4.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distCourse);
        EXPECT_NEAR(CandidateRating::DistanceDifferenceRating(c.distCourse, c.window, c.movD),
                    c.expected, 1e-12);
    }
}

TEST(MapMatcherRouteRating, EqualBestRatingsShareTheBonusAndTheEarlierWins) {
    MapMatcherConfig config = RoadMatchingConfig();
    config.m_fBonusBestRating = 0.2;
    config.m_nMinPropability = 0;
    CandidateRating rating(config);
    std::vector<Candidate> candidates{WithRating(0.8, 1), WithRating(0.5, 2), WithRating(0.8, 3)};
    Candidate best;
    rating.Probability(candidates, best, true);
    ASSERT_EQ(candidates.size(), 3U);
    // Sorted: 0.5, then the two 0.8 in their order; both get the bonus (1.0 squared).
    EXPECT_NEAR(candidates[0].edge.probability, 25.0 / 225.0 * 100.0, 1e-9);
    EXPECT_NEAR(candidates[1].edge.probability, 100.0 / 225.0 * 100.0, 1e-9);
    EXPECT_NEAR(candidates[2].edge.probability, 100.0 / 225.0 * 100.0, 1e-9);
    EXPECT_EQ(best.edge.key.index, 1);
    EXPECT_NEAR(candidates[0].edge.normProbability, 0.25, 1e-9);
    EXPECT_NEAR(candidates[2].edge.normProbability, 1.0, 1e-9);

    // With the road-matching minimum of 100 no candidate of three qualifies.
    config.m_nMinPropability = 100;
    rating.Probability(candidates, best, true);
    EXPECT_EQ(best.edge.probability, -1.0);
    std::vector<Candidate> single{WithRating(0.7, 4)};
    rating.Probability(single, best, true);
    EXPECT_NEAR(best.edge.probability, 100.0, 1e-12);
}

TEST(MapMatcherRouteRating, TunnelCorrectionScalesTunnelCandidatesOnly) {
    MapMatcherConfig config = RoadMatchingConfig();
    CandidateRating rating(config);
    const std::vector<Candidate> candidates{WithRating(0.9, 1, 8), WithRating(0.8, 2)};
    std::vector<Candidate> kept = rating.ReduceGlobal(candidates, true);
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[1].edge.rating, 0.9); // factors of 1.0 keep it
    config.m_fTunnelCorrectionIncreaseFactor = 0.5;
    config.m_fTunnelCorrectionDecreaseFactor = 2.0;
    kept = rating.ReduceGlobal(candidates, true);
    EXPECT_EQ(kept[0].edge.key.index, 1);
    EXPECT_NEAR(kept[0].edge.rating, 0.45, 1e-12);
    kept = rating.ReduceGlobal(candidates, false);
    EXPECT_EQ(kept[1].edge.key.index, 1);
    EXPECT_NEAR(kept[1].edge.rating, 1.8, 1e-12);
}

// A group of one link with one section pointing east at 5 m from the position.
std::vector<mapmatch::GroupLink> OneLinkGroup(uint8_t networkClass, const CrawlingPath& route) {
    mapmatch::GroupLink link;
    link.edge.key = {49, 0x10001, 7, false};
    link.edge.networkClass = networkClass;
    link.edge.length = 300.0;
    mapmatch::LinkSection section;
    section.start = {0, 0};
    section.end = {10, 0};
    section.foot = {5, 0};
    section.distanceAlong = 120.4;
    section.distanceToPosition = 5.0;
    link.sections = {section};
    link.routes = {route};
    return {link};
}

TEST(MapMatcherRouteRating, GroupRatingOnTheStartLinkLeavesOutTheDistanceTerm) {
    const MapMatcherConfig config = RoadMatchingConfig();
    CandidateRating rating(config);
    rating.Rebuild();
    Candidate previous;
    previous.edge.key = {49, 0x10001, 7, false};
    previous.edge.normProbability = 1.0;
    previous.cumulativeDistance = 40;
    const std::vector<Candidate> current{previous};
    mapmatch::RouteContext context;
    context.heading = 90.0;
    context.speed = 10.0;
    context.window = {20, 0, 60};
    context.movD = 20;
    context.current = &current;
    // The route on the start link itself: crawl distance (remaining) and real distance (minus
    // the offset of 100 m) differ.
    CrawlingPath own;
    own.links = {{previous.edge.key, {}, {}, 3, 300}};
    own.crawlDistance = 200;
    own.realDistance = -100;
    Candidate candidate;
    bool made = false;
    ASSERT_EQ(rating.RateGroup(OneLinkGroup(3, own), context, candidate, made), 0);
    ASSERT_TRUE(made);
    const double local = rating.LocalRating(5.0, 0.0, 0.0, 0);
    EXPECT_NEAR(candidate.edge.rating, (local * 0.65 + 1.0 * 0.25) / 0.9, 1e-12);
    EXPECT_EQ(candidate.cumulativeDistance, 40 + 20); // 120 along minus the offset 100
    EXPECT_EQ(candidate.historyRating, 1.0);

    // The same link reached over the network keeps the distance term.
    CrawlingPath crawled = own;
    crawled.crawlDistance = -100;
    ASSERT_EQ(rating.RateGroup(OneLinkGroup(3, crawled), context, candidate, made), 0);
    EXPECT_NEAR(candidate.edge.rating, (local * 0.65 + 1.0 * 0.1 + 0.25) / 1.0, 1e-12);
}

TEST(MapMatcherRouteRating, ANetworkClassAboveSevenEndsTheRating) {
    const MapMatcherConfig config = RoadMatchingConfig();
    CandidateRating rating(config);
    rating.Rebuild();
    mapmatch::RouteContext context;
    context.heading = 90.0;
    context.window = {20, 0, 60};
    CrawlingPath route;
    route.links = {{{49, 0x10001, 7, false}, {}, {}, 8, 300}};
    Candidate candidate;
    bool made = false;
    EXPECT_EQ(rating.RateGroup(OneLinkGroup(8, route), context, candidate, made),
              mmerr::NetworkClass);
    EXPECT_FALSE(made);
}

} // namespace
