// Meetings among the seeds and during the search: different and same entering links, turn
// bans with and without exemptions, and ties.

#include "routing/engine/search/Meeting.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace rtg;

// Feeds hand-made calc fields to the two meeting functions, so that the expected costs can be
// added up from the numbers in each test. Reached makes a reached field of one side with its
// entering link and cost. EvaluateMeetingAtNode pairs the chains of both sides as seeds, while
// UpdateMeeting pairs one improved field with the other side's chain. Both write to a
// MeetingRecord that keeps the best pair so far, so a test clears it or takes a new one where an
// earlier result would hide the next.
CalcField Reached(int32_t cost, uint8_t side, uint16_t link,
                  EEntryKind kind = EEntryKind::eekLink) {
    CalcField field;
    field.SetLinkWord(
        static_cast<uint16_t>(CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0)));
    field.SetLinkReference(link, 0);
    field.SetEntryKind(kind);
    field.SetCost(cost);
    return field;
}

// Bans the turn from link `from` into link `to`; an exemption lifts it at a cost.
struct BanTurn final : MeetingTurnTest {
    uint16_t from = 0;
    uint16_t to = 0;
    bool exempted = false;
    int32_t exemptionCost = 0;
    bool Allowed(const CalcField& forward, const CalcField& backward,
                 int32_t& extraCost) const override {
        extraCost = 0;
        // Only the exact pair is banned, forward entered by `from` and backward by `to`; other
        // pairs pass at no extra cost.
        if (forward.LinkIndex() != from || backward.LinkIndex() != to) {
            return true;
        }
        extraCost = exempted ? exemptionCost : 0;
        return exempted;
    }
};

constexpr MeetingNode kNode{.countryIndex = 1, .tileNumber = 0x00050007, .nodeIndex = 2};

TEST(Meeting, SeedsOnTwoSegmentsSharingANodeMeetAtTheSumOfTheirCosts) {
    std::array<CalcField, 3> forward{};
    std::array<CalcField, 3> backward{};
    // The fields sit at index 2 so that the expected positions are 2, their distance from the
    // array start that is passed along with them.
    forward[2] = Reached(120, 0, 3);
    backward[2] = Reached(80, 1, 4);
    MeetingRecord meeting;
    EvaluateMeetingAtNode(kNode, &forward[2], forward.data(), &backward[2], backward.data(),
                          nullptr, meeting);
    ASSERT_TRUE(meeting.found);
    EXPECT_FALSE(meeting.direct);
    EXPECT_EQ(meeting.bestCost, 200);
    EXPECT_EQ(meeting.tileNumber, 0x00050007U);
    EXPECT_EQ(meeting.nodeIndex, 2);
    EXPECT_EQ(meeting.forwardPosition, 2);
    EXPECT_EQ(meeting.backwardPosition, 2);
    // Evaluating the seeds also settles the fields of both sides.
    EXPECT_TRUE(forward[2].IsSettled());
    EXPECT_TRUE(backward[2].IsSettled());
}

TEST(Meeting, SameEnteringLinkMeetsOnlyDuringTheSearchWithTheUTurnCost) {
    CalcField forward = Reached(120, 0, 3);
    CalcField backward = Reached(80, 1, 3);
    MeetingRecord meeting;
    // Both sides entered by link 3, so joining them would mean turning back on that link; among
    // the seeds this gives no meeting.
    EvaluateMeetingAtNode(kNode, &forward, &forward, &backward, &backward, nullptr, meeting);
    EXPECT_FALSE(meeting.found);

    UpdateMeeting(kNode, forward, 0, false, &backward, &backward, nullptr, 300, meeting);
    ASSERT_TRUE(meeting.found);
    EXPECT_EQ(meeting.bestCost, 120 + 80 + 300);

    // A seed without entering link meets among the seeds whatever its link reference.
    CalcField seed = Reached(80, 1, 3, EEntryKind::eekSeed);
    // A fresh record, because the first one already has found set and would hide a refusal.
    MeetingRecord seeds;
    EvaluateMeetingAtNode(kNode, &forward, &forward, &seed, &seed, nullptr, seeds);
    EXPECT_TRUE(seeds.found);
    EXPECT_EQ(seeds.bestCost, 200);
}

TEST(Meeting, BannedTurnForbidsTheMeetingUnlessExempted) {
    // The backward side's chain at the node: entered by link 4 and by link 5.
    std::array<CalcField, 2> backward{Reached(50, 1, 4), Reached(500, 1, 5)};
    // Chains the field to the one at index 1; without this step the walk from backward[0] would
    // not get to link 5.
    backward[0].SetChainStep(1);
    const CalcField forward = Reached(100, 0, 3);
    BanTurn ban;
    ban.from = 3;
    ban.to = 4;

    MeetingRecord meeting;
    UpdateMeeting(kNode, forward, 0, true, backward.data(), backward.data(), &ban, 0, meeting);
    ASSERT_TRUE(meeting.found);
    EXPECT_EQ(meeting.bestCost, 600); // only through link 5
    EXPECT_EQ(meeting.backwardPosition, 1);

    ban.exempted = true;
    ban.exemptionCost = 300;
    meeting.Clear();
    UpdateMeeting(kNode, forward, 0, true, backward.data(), backward.data(), &ban, 0, meeting);
    // The exempted turn costs 100 + 50 + 300 = 450 and so beats the 600 through link 5.
    EXPECT_EQ(meeting.bestCost, 450);
    EXPECT_EQ(meeting.backwardPosition, 0);

    // Among the seeds the pairs of chain fields are tested the same way.
    std::array<CalcField, 1> forwardChain{forward};
    ban.exempted = false;
    // Needed here: the 450 left from the exempted turn would beat the 600 expected next.
    meeting.Clear();
    EvaluateMeetingAtNode(kNode, forwardChain.data(), forwardChain.data(), backward.data(),
                          backward.data(), &ban, meeting);
    EXPECT_EQ(meeting.bestCost, 600);
    // The field is settled even though its own pairing was banned.
    EXPECT_TRUE(backward[0].IsSettled());
}

TEST(Meeting, BackwardImprovementsFillThePositionsBySideAndTiesKeepTheFirst) {
    std::array<CalcField, 4> forward{};
    forward[3] = Reached(70, 0, 1);
    const CalcField backward = Reached(30, 1, 2);
    MeetingRecord meeting;
    // The improved field is a backward one, so its position 1 goes to backwardPosition and the
    // chain field's index 3 to forwardPosition.
    UpdateMeeting(kNode, backward, 1, false, &forward[3], forward.data(), nullptr, 0, meeting);
    ASSERT_TRUE(meeting.found);
    EXPECT_EQ(meeting.forwardPosition, 3);
    EXPECT_EQ(meeting.backwardPosition, 1);

    constexpr MeetingNode other{.countryIndex = 1, .tileNumber = 0x00050008, .nodeIndex = 0};
    // Again 70 + 30 = 100, at another node: an equal cost does not replace the record, so the tile
    // stays that of kNode.
    UpdateMeeting(other, backward, 0, false, &forward[3], forward.data(), nullptr, 0, meeting);
    EXPECT_EQ(meeting.tileNumber, 0x00050007U);
    const CalcField cheaper = Reached(29, 1, 2);
    // 70 + 29 = 99 is strictly cheaper and moves the meeting to the other node.
    UpdateMeeting(other, cheaper, 0, false, &forward[3], forward.data(), nullptr, 0, meeting);
    EXPECT_EQ(meeting.tileNumber, 0x00050008U);
    EXPECT_EQ(meeting.bestCost, 99);

    // An unreached field on the other side gives nothing.
    CalcField unreached;
    meeting.Clear();
    UpdateMeeting(kNode, backward, 0, false, &unreached, &unreached, nullptr, 0, meeting);
    EXPECT_FALSE(meeting.found);
}

} // namespace
