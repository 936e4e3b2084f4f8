// Link flags: the reset and standard values, the writer of a tile's link-flag array, the
// random tile pick and the generation's country loop with its random phase and fall-back,
// run over scripted countries that record every step.

#include "routing/engine/search/linkflags/LinkFlags.h"

#include "kernel/network/RouteDescriptionRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

namespace {

using rtg::CLinkFlagProgress;
using rtg::CLinkFlagRequest;
using rtg::CLinkFlagStatistic;
using rtg::LinkFlagSeed;

// The value is the byte that BeginCountry gets in the generation tests: carForward alone gives 2,
// as in the step "begin 0 2", and all four switches give 15, as in "begin 0 15". The four switches
// together must fill exactly the low four bits.
TEST(LinkFlagValues, ResetValueTakesTheFourSwitchesAsBits) {
    CLinkFlagRequest request;
    request.carForward = true;
    EXPECT_EQ(rtg::LinkFlagResetValue(request), 0x2);
    request.truckBackward = true;
    request.carBackward = true;
    request.truckForward = true;
    EXPECT_EQ(rtg::LinkFlagResetValue(request), 0xF);
}

TEST(LinkFlagValues, StandardFlagsNeedBothAccessBitsOfAVehicle) {
    // Bits 12 and 13 form one pair, giving 0x3, and bits 14 and 15 the other, giving 0xC. Half a
    // pair gives nothing: 0x7000 has bits 12, 13 and 14, so only the first pair counts and the
    // result is 0x3. 0x1FFF and 0xF123 show that the lower twelve bits have no say.
    const struct {
        uint16_t word;
        uint8_t flags;
    } cases[] = {{0x0000, 0x0}, {0x1FFF, 0x0}, {0x2000, 0x0}, {0x3000, 0x3},
                 {0x4000, 0x0}, {0xC000, 0xC}, {0xF123, 0xF}, {0x7000, 0x3}};
    for (const auto& c : cases) {
        EXPECT_EQ(rtg::StandardLinkFlags(c.word), c.flags) << std::hex << c.word;
    }
}

TEST(LinkFlagValues, RandomGeneratorIsFifteenBitsAndRepeatable) {
    rtg::LinkFlagRandom a(0);
    rtg::LinkFlagRandom b(0);
    // The first values of the generator seeded with 0 are fixed on every machine.
    EXPECT_EQ(a.Next(), 38);
    EXPECT_EQ(a.Next(), 7719);
    EXPECT_EQ(a.Next(), 21238);
    // Both generators start from seed 0, but a has already given three values. b must skip as
    // many, or the loop would compare values three places apart.
    b.Next();
    b.Next();
    b.Next();
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = a.Next();
        EXPECT_EQ(v, b.Next());
        // The range is asserted rather than expected, so the first value outside 0 to 32767 ends
        // the test instead of filling the log with up to a thousand failures.
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(LinkFlagValues, CountryTilesAndTheRandomPick) {
    RECT rect{};
    // The edges are written as multiples of 254, the width of a tile here: left 508 is column 2,
    // right 1270 is column 5 and bottom 2540 is row 10. The top, 2640, lies 100 units inside row
    // 10, so it tests an edge that is not on a tile border.
    rect.left = 254 * 2;
    rect.right = 254 * 5;
    rect.bottom = 254 * 10;
    rect.top = 254 * 10 + 100;
    const rtg::CountryTileRange range = rtg::TilesOfCountry(rect);
    EXPECT_EQ(range.firstColumn, 2);
    EXPECT_EQ(range.lastColumn, 5);
    EXPECT_EQ(range.firstRow, 10);
    // 2640 / 254 is about 10.4, and the range takes the upper edge rounded up, hence 11.
    EXPECT_EQ(range.lastRow, 11);
    // A tile is packed with its column in the upper 16 bits and its row in the lower 16.
    EXPECT_EQ(rtg::RandomTileOfCountry(rect, 0, 0), (2U << 16) | 10U);
    // The greatest random values reach the right edge's column, 5, but row 10 rather than the
    // range's last row 11, since the top edge itself still lies in row 10.
    EXPECT_EQ(rtg::RandomTileOfCountry(rect, 32767, 32767), (5U << 16) | 10U);
    // 16384 is about half of 32767. Halfway between 508 and 1270 is 889, and 889 / 254 is 3.5, so
    // column 3 is picked.
    EXPECT_EQ(rtg::RandomTileOfCountry(rect, 16384, 0), (3U << 16) | 10U);
    EXPECT_EQ(rtg::RandomNodeOf(0, 7), 0);
    // The greatest random value must give the last index, 6 of 7 nodes, and not the count itself,
    // which would be one past the end.
    EXPECT_EQ(rtg::RandomNodeOf(32767, 7), 6);
    EXPECT_EQ(rtg::RandomNodeOf(32767, 1), 0);
}

// A description record of two nodes and three links: header, node table, three route
// descriptions, link values "ab" "0c".
std::vector<uint8_t> DescriptionRecord() {
    // The fourth byte, 23, is where the link values begin, which is why the record is filled with
    // zeros up to 23 before they are appended. Changing the size of the part before them means
    // changing that byte too. The whole record is 25 bytes long.
    std::vector<uint8_t> r = {7, 11, 0, 23, 0, 0, 0, 1, 1, 2, 2};
    r.resize(23, 0);
    r.push_back(0xAB);
    r.push_back(0x0C);
    return r;
}

TEST(LinkFlagArray, WritesTheLinksNibbleAndKeepsItsNeighbour) {
    std::vector<uint8_t> r = DescriptionRecord();
    // These pointers stay valid through the test because r is only changed in place after this.
    // Appending to it could move its bytes and leave both dangling.
    uint8_t* b = r.data();
    uint8_t* e = b + r.size();
    ASSERT_EQ(rtg::WriteLinkFlags(b, e, 0, 0x5), 0);
    // Two links share a byte, the even one in the low half. Writing 5 for link 0 turns 0xAB into
    // 0xA5, and writing 3 for link 1 then turns that into 0x35.
    EXPECT_EQ(r[23], 0xA5);
    ASSERT_EQ(rtg::WriteLinkFlags(b, e, 1, 0x3), 0);
    EXPECT_EQ(r[23], 0x35);
    // Only the low four bits are written.
    ASSERT_EQ(rtg::WriteLinkFlags(b, e, 2, 0xF7), 0);
    EXPECT_EQ(r[24], 0x07);
    RouteDescriptionRecord read;
    // Reading link 1 back through the record class checks that writer and reader agree on which
    // half of a byte belongs to which link.
    ASSERT_EQ(read.Attach(b, e), 0);
    uint8_t v = 0;
    ASSERT_EQ(read.LinkValueOf(1, v), 0);
    EXPECT_EQ(v, 3);
    // A link past the record, and a record whose header does not fit, are refused unchanged.
    const std::vector<uint8_t> before = r;
    // Bytes 23 and 24 have room for links 0 to 3. Link 4 would need byte 25, which is past e.
    EXPECT_NE(rtg::WriteLinkFlags(b, e, 4, 0x1), 0);
    // Link values said to begin at 200 lie outside the 25 bytes. The byte is put back before the
    // comparison, so that a difference could only come from a refused call.
    r[3] = 200;
    EXPECT_NE(rtg::WriteLinkFlags(b, e, 0, 0x1), 0);
    r[3] = 23;
    EXPECT_EQ(r, before);
}

TEST(LinkFlagArray, CountAddsEverySetBit) {
    CLinkFlagStatistic statistic;
    rtg::CountLinkFlags(0x5, statistic);
    rtg::CountLinkFlags(0xF, statistic);
    rtg::CountLinkFlags(0x0, statistic);
    // 0x5 sets bits 0 and 2, 0xF sets all four and 0x0 none, so bits 0 and 2 are counted twice and
    // bits 1 and 3 once.
    EXPECT_EQ(statistic.withBit[0], 2U);
    EXPECT_EQ(statistic.withBit[1], 1U);
    EXPECT_EQ(statistic.withBit[2], 2U);
    EXPECT_EQ(statistic.withBit[3], 1U);
}

// Formats each progress text at once and keeps it in the order printed, so that tests can compare
// whole texts by position or search for them.
class Sink : public CLinkFlagProgress {
public:
    virtual ~Sink() = default;
    void Print(const wchar_t* format, ...) override {
        wchar_t text[512];
        va_list args;
        va_start(args, format);
        // The size given is in wide characters, not bytes, and includes the ending null, so a text
        // may have up to 511 characters.
        std::vswprintf(text, 512, format, args);
        va_end(args);
        texts.emplace_back(text);
    }
    std::vector<std::wstring> texts;
};

// Countries whose crawls reach scripted counts; every step is written down.
class ScriptedCountries : public rtg::LinkFlagCountries {
public:
    virtual ~ScriptedCountries() = default;
    int32_t CountryCount() override { return countries; }
    int32_t BeginCountry(int32_t country, uint8_t value, uint32_t& teleporters,
                         uint32_t& netSize) override {
        steps.push_back("begin " + std::to_string(country) + " " + std::to_string(value));
        teleporters = 3;
        // With a net of 100, a scripted reached count reads directly as a percentage: 10 is 10.00%
        // or a share of 0.1. Both outputs are set even when beginResult is an error.
        netSize = 100;
        return beginResult;
    }
    void EndCountry() override { steps.emplace_back("end"); }
    int32_t SelectVehicle(uint8_t vehicle) override {
        // The choice is not a step of its own. It shows as "car" or "truck" in the crawls that
        // follow, so the tests fix which vehicle is active at each crawl, not how often it is
        // selected.
        m_nVehicle = vehicle;
        return 0;
    }
    void SetLinkFlagMode(bool on) override { steps.emplace_back(on ? "mode on" : "mode off"); }
    void NewReachedMap() override {}
    int32_t Crawl(uint8_t side, LinkFlagSeed seed, uint32_t index, uint32_t& reached) override {
        const char* seedName = seed == LinkFlagSeed::Teleporters ? "tele"
                               : seed == LinkFlagSeed::Special   ? "special"
                                                                 : "random";
        steps.push_back(std::string(m_nVehicle == 0 ? "car " : "truck ") +
                        (side == 0 ? "fwd " : "bwd ") + seedName + std::to_string(index));
        // Each crawl takes the next scripted count. Once the script is used up, a crawl reaches
        // the whole net, so a test only has to script the crawls up to the last one that matters.
        reached = 100;
        if (!reachedScript.empty()) {
            reached = reachedScript.front();
            reachedScript.pop_front();
        }
        // The crawl's own step is already counted here, and steps of every kind count. With failAt
        // 2, a crawl that is the second step still succeeds, and any crawl written as the third
        // step or later fails.
        if (failAt >= 0 && static_cast<int>(steps.size()) > failAt) {
            return -3232;
        }
        return 0;
    }
    int32_t PickRandomLink(rtg::LinkFlagRandom& random) override {
        random.Next();
        steps.emplace_back("pick");
        return 0;
    }
    void SetStandardLinkFlags(int32_t country) override {
        steps.push_back("standard " + std::to_string(country));
    }

    int32_t countries = 1;
    int32_t beginResult = 0;
    int failAt = -1;
    std::deque<uint32_t> reachedScript;
    std::vector<std::string> steps;

private:
    uint8_t m_nVehicle = 0;
};

TEST(LinkFlagGeneration, OnlyTheRequestedKindsCrawlAndEnoughTeleportersNeedNoRandomLinks) {
    ScriptedCountries countries;
    countries.countries = 2;
    CLinkFlagRequest request;
    request.carForward = true;
    request.useTeleporters = true;
    request.necessaryShare = 0.5;
    Sink sink;
    EXPECT_EQ(rtg::RunLinkFlagGeneration(countries, request, &sink), 0);
    // Each crawl reaches 100 of 100, above the necessary share of 0.5, so no "pick" appears. The
    // six texts are three for each country: reset, teleporter count and share reached.
    const std::vector<std::string> expected = {"begin 0 2", "car fwd tele0", "end",
                                               "begin 1 2", "car fwd tele0", "end"};
    EXPECT_EQ(countries.steps, expected);
    ASSERT_EQ(sink.texts.size(), 6U);
    EXPECT_EQ(sink.texts[0], L"Link flags reseted");
    EXPECT_EQ(sink.texts[1], L"The net contains 3 Teleporter.");
    EXPECT_EQ(sink.texts[2],
              L"100.00% of the net reached by calculating the forward pkw isochrone from all "
              L"teleporters.");
}

TEST(LinkFlagGeneration, SpecialLinksCrawlInOrderForEveryKind) {
    ScriptedCountries countries;
    CLinkFlagRequest request;
    request.carBackward = request.carForward = request.truckBackward = request.truckForward = true;
    // The scripted crawl only records a link's index, so null entries do: the list's length alone
    // decides how many crawls each kind gets.
    request.specialLinks = {nullptr, nullptr};
    countries.reachedScript = {10, 25};
    Sink sink;
    EXPECT_EQ(rtg::RunLinkFlagGeneration(countries, request, &sink), 0);
    // The vehicle changes slowest, then the side with backward first, and the special links run
    // innermost. Indexes count from 0 in the steps but from 1 in the texts.
    const std::vector<std::string> expected = {"begin 0 15",         "car bwd special0",
                                               "car bwd special1",   "car fwd special0",
                                               "car fwd special1",   "truck bwd special0",
                                               "truck bwd special1", "truck fwd special0",
                                               "truck fwd special1", "end"};
    EXPECT_EQ(countries.steps, expected);
    // No teleporter text without teleporters; the reached count carries over special links.
    ASSERT_GE(sink.texts.size(), 3U);
    EXPECT_EQ(sink.texts[1], L"10.00% of the net reached by calculating the backward pkw "
                             L"isochrone from the 1. special link.");
    EXPECT_EQ(sink.texts[2], L"25.00% of the net reached by calculating the backward pkw "
                             L"isochrone from the 2. special link.");
}

TEST(LinkFlagGeneration, NoRandomLinksBelowTheShareGiveStandardFlagsForEveryCountry) {
    ScriptedCountries countries;
    countries.countries = 2;
    // 10 of 100 is a share of 0.1, below 0.5. Country 0 is still ended, country 1 is not begun at
    // all, and then both get the standard flags, so no country keeps crawled flags beside standard
    // ones.
    countries.reachedScript = {10};
    CLinkFlagRequest request;
    request.carForward = true;
    request.useTeleporters = true;
    request.necessaryShare = 0.5;
    request.attempts = 3;
    Sink sink;
    EXPECT_EQ(rtg::RunLinkFlagGeneration(countries, request, &sink), 0);
    const std::vector<std::string> expected = {"begin 0 2", "car fwd tele0", "end", "standard 0",
                                               "standard 1"};
    EXPECT_EQ(countries.steps, expected);
    EXPECT_EQ(sink.texts[3], L"The necessary for the teleporter isochrone of 50.00% wasn't "
                             L"reached!");
    EXPECT_EQ(sink.texts.back(), L"\nNot enough segments reached by crawling; therefore "
                                 L"setting the link flags to the standard values");
}

TEST(LinkFlagGeneration, RandomLinksRetryUntilOneReachesTheSuccessShare) {
    ScriptedCountries countries;
    // Teleporter crawl 10; first attempt fails its forward car test; second passes all four.
    countries.reachedScript = {10, 90, 20, 90, 90, 90, 90};
    CLinkFlagRequest request;
    request.carForward = true;
    request.useTeleporters = true;
    request.necessaryShare = 0.5;
    request.successShare = 0.8;
    request.randomLinkCount = 1;
    request.attempts = 2;
    Sink sink;
    EXPECT_EQ(rtg::RunLinkFlagGeneration(countries, request, &sink), 0);
    // An attempt tests with the mode off and stops at the first share below 0.8, here 20 of 100,
    // so its truck crawls do not run. Only after an attempt passes all four tests do the crawls
    // run again with the mode on. Both rounds cover all four kinds, although the request names
    // only carForward.
    const std::vector<std::string> expected = {"begin 0 2",
                                               "car fwd tele0",
                                               "pick",
                                               "mode off",
                                               "car bwd random0",
                                               "car fwd random0",
                                               "mode on",
                                               "pick",
                                               "mode off",
                                               "car bwd random0",
                                               "car fwd random0",
                                               "truck bwd random0",
                                               "truck fwd random0",
                                               "mode on",
                                               "car bwd random0",
                                               "car fwd random0",
                                               "truck bwd random0",
                                               "truck fwd random0",
                                               "end"};
    EXPECT_EQ(countries.steps, expected);
    // Searches by whole text, so the checks below do not depend on where a text stands among the
    // others.
    const auto has = [&](const std::wstring& text) {
        for (const auto& t : sink.texts) {
            if (t == text) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has(L"1. random isochrone (attempt 1)"));
    EXPECT_TRUE(has(L"1. random isochrone (attempt 2)"));
    EXPECT_TRUE(has(L"1. attempt was stopped successful because less than 80.00% of the net was "
                    L"reached."));
    EXPECT_TRUE(has(L"lkw destination flags for the 1. random link set."));
    EXPECT_TRUE(has(L"pkw start flags for the 1. random link set."));
}

TEST(LinkFlagGeneration, EveryAttemptFailingFallsBackToStandardFlags) {
    ScriptedCountries countries;
    // After the teleporter crawl's 10, one 5 for each attempt is enough, since an attempt ends at
    // its first test below the success share.
    countries.reachedScript = {10, 5, 5};
    CLinkFlagRequest request;
    request.carForward = true;
    request.useTeleporters = true;
    request.necessaryShare = 0.5;
    request.successShare = 0.8;
    request.randomLinkCount = 4;
    request.attempts = 2;
    Sink sink;
    EXPECT_EQ(rtg::RunLinkFlagGeneration(countries, request, &sink), 0);
    EXPECT_EQ(countries.steps.back(), "standard 0");
    bool told = false;
    for (const auto& t : sink.texts) {
        told = told || t == L"for the 1. random link the flags couldn't calced because 2 "
                            L"attempts were failed.";
    }
    EXPECT_TRUE(told);
}

TEST(LinkFlagGeneration, CrawlAndBeginFailuresEndTheLoopWithTheirCode) {
    ScriptedCountries countries;
    countries.countries = 3;
    // Country 0 writes three steps, so its crawl, the second, passes. Country 1's crawl is the
    // fifth step and fails. Its "end" must still follow, and country 2 is not begun.
    countries.failAt = 2; // the second country's crawl
    CLinkFlagRequest request;
    request.carForward = true;
    request.useTeleporters = true;
    Sink sink;
    EXPECT_EQ(rtg::RunLinkFlagGeneration(countries, request, &sink), -3232);
    const std::vector<std::string> expected = {"begin 0 2", "car fwd tele0", "end",
                                               "begin 1 2", "car fwd tele0", "end"};
    EXPECT_EQ(countries.steps, expected);
    EXPECT_EQ(sink.texts.back(), L"Error -3232 occured; the linklag generation was canceled");

    // An error of a random link's test crawl is the result even on its last attempt: the
    // fall-back to the standard flags would report success.
    ScriptedCountries random;
    random.reachedScript = {10};
    random.failAt = 4; // "begin", the teleporter crawl, "pick", "mode off", the test crawl
    CLinkFlagRequest below;
    below.carForward = true;
    below.useTeleporters = true;
    below.necessaryShare = 0.5;
    below.randomLinkCount = 1;
    below.attempts = 1;
    EXPECT_EQ(rtg::RunLinkFlagGeneration(random, below, nullptr), -3232);
    // The failing test crawl still leads to "mode on" and "end", so the mode and the country are
    // put back before the error is returned. No "standard 0" may follow.
    EXPECT_EQ(random.steps,
              (std::vector<std::string>{"begin 0 2", "car fwd tele0", "pick", "mode off",
                                        "car bwd random0", "mode on", "end"}));

    ScriptedCountries failing;
    failing.beginResult = -3201;
    // A country whose begin fails is still ended, without a crawl. The null progress shows that a
    // run needs no receiver for its texts.
    EXPECT_EQ(rtg::RunLinkFlagGeneration(failing, request, nullptr), -3201);
    EXPECT_EQ(failing.steps, (std::vector<std::string>{"begin 0 2", "end"}));
}

} // namespace
