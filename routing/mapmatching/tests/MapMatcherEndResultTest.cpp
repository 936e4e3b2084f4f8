// The end result: noisy GPS traces driven along the sample map's streets, through a town and
// along the motorway, matched back to exactly the streets that were driven. The map-matched
// drawing of the town run is left in the artefact folder.

#include "platform/base/Environment.h"
#include "routing/mapmatching/MapMatcherImpl.h"
#include "testing/MapMatchTestSupport.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Where test artefacts are left: CARTAVION_TEST_ARTEFACTS, else
// <temporary folder>/cartavion-artefacts.
std::string ArtefactFolder() {
    const std::optional<std::string> setting =
        platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
    const std::filesystem::path folder =
        setting ? std::filesystem::path(*setting)
                : std::filesystem::temp_directory_path() / "cartavion-artefacts";
    std::filesystem::create_directories(folder);
    return folder.string();
}

bool SameLink(const gpstrace::DrivenLink& link, const UniqueGeoID& from, const UniqueGeoID& to) {
    return link.from == from && link.to == to;
}

struct MatchRun {
    std::vector<MatchedRecord> records;
    size_t failures = 0;
};

MatchRun MatchTrace(mmtest::TestMap& map, const gpstrace::Trace& trace, MapMatcherConfig config) {
    MatchRun run;
    mapmatch::MapMatcherImpl matcher;
    EXPECT_EQ(matcher.Init(map.Set(), &config), 0);
    MapMatcherOutput output;
    for (const gpstrace::Fix& fix : trace.fixes) {
        if (matcher.MatchPosition(mmtest::InputOf(fix), output) != 0) {
            ++run.failures;
        }
        run.records.insert(run.records.end(), output.records.begin(), output.records.end());
    }
    return run;
}

// Every matched link is a driven one, and the traversed and matched links of the records in
// order give the driven links from the first without a gap, up to at least the one before last.
void ExpectDrivenLinks(const gpstrace::Trace& trace, const MatchRun& run) {
    ASSERT_FALSE(run.records.empty());
    std::vector<std::pair<UniqueGeoID, UniqueGeoID>> sequence;
    const auto add = [&](const UniqueGeoID& from, const UniqueGeoID& to) {
        if (sequence.empty() || !(sequence.back().first == from && sequence.back().second == to)) {
            sequence.emplace_back(from, to);
        }
    };
    for (const MatchedRecord& record : run.records) {
        const bool driven =
            std::any_of(trace.links.begin(), trace.links.end(), [&](const auto& link) {
                return SameLink(link, record.segment.from, record.segment.to);
            });
        EXPECT_TRUE(driven) << "record at " << record.time
                            << " matched a link not driven: " << record.segment.from.ToString()
                            << " -> " << record.segment.to.ToString();
        for (const TraversedSegment& traversed : record.traversed) {
            add(traversed.from, traversed.to);
        }
        add(record.segment.from, record.segment.to);
    }
    ASSERT_LE(sequence.size(), trace.links.size());
    ASSERT_GE(sequence.size() + 1, trace.links.size());
    for (size_t i = 0; i < sequence.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameLink(trace.links[i], sequence[i].first, sequence[i].second));
    }
}

class EndResult : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_map.Opened(), 0); }
    mmtest::TestMap m_map{mapfixture::SampleMapSketch()};
};

TEST_F(EndResult, NoisyTownTraceIsMatchedBackToTheDrivenStreets) {
    // Berliner Allee from c over g to h, south into Potsdamer Weg and east along Lindenweg:
    // about 2.3 km with three junctions and two turns.
    const std::vector<UniqueGeoID> path = m_map.Path("cghjk");
    gpstrace::Options options;
    options.speed = 10.0;
    options.positionNoise = 5.0;
    options.headingNoise = 3.0;
    options.seed = 94;
    options.startTime = 8 * 3600;
    const gpstrace::Trace trace = gpstrace::Generate(path, options);
    ASSERT_GT(trace.fixes.size(), 200U);
    MapMatcherConfig config = RoadMatchingConfig();
    config.m_bMapMatchedPositionsLogging = true;
    config.m_sMapMatchedPositionsLoggingpath = ArtefactFolder() + "/mapmatch-town.txt";
    const MatchRun run = MatchTrace(m_map, trace, config);
    EXPECT_EQ(run.failures, 0U);
    EXPECT_GE(run.records.size() + 5, trace.fixes.size());
    ExpectDrivenLinks(trace, run);
}

TEST_F(EndResult, NoisyMotorwayTraceStaysOnTheMotorway) {
    const std::vector<UniqueGeoID> path = m_map.Path("ABC");
    gpstrace::Options options;
    options.speed = 30.0;
    options.positionNoise = 5.0;
    options.headingNoise = 3.0;
    options.seed = 10;
    const gpstrace::Trace trace = gpstrace::Generate(path, options);
    ASSERT_GT(trace.fixes.size(), 100U);
    const MatchRun run = MatchTrace(m_map, trace, RoadMatchingConfig());
    EXPECT_EQ(run.failures, 0U);
    ExpectDrivenLinks(trace, run);
}

} // namespace
