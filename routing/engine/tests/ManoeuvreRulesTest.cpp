// The manoeuvre classification rules: turn classes by angle, forks, keeps, left-hand traffic,
// borders, closed sequences and the comparison of names and numbers.

#include "routing/engine/lister/Manoeuvre.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rtg::lister::Manoeuvre;
using rtg::lister::ManoeuvreRules;

// The angles sit close to where the class changes: 15 stays neutral with level 255, 16 gains grade
// 1 and a side, and 26 becomes kind 2 with level 20. Positive angles expect side 1 and negative
// ones side 2, except at 179 and -179, where the side is 0.
TEST(ManoeuvreRules, TurnsByAngle) {
    struct Case {
        int32_t angle;
        int32_t kind;
        int32_t grade;
        int32_t side;
        int32_t level;
    };
    const std::vector<Case> cases{
        {179, 3, 0, 0, 20},  {-179, 3, 0, 0, 20}, {136, 2, 2, 1, 20},
        {-136, 2, 2, 2, 20}, {56, 2, 0, 1, 20},   {26, 2, 1, 1, 20},
        {16, 0, 1, 1, 255},  {-16, 0, 1, 2, 255}, {15, 0, 0, 0, 255},
    };
    const ManoeuvreRules rules;
    for (const Case& c : cases) {
        // A fresh record for each angle keeps the result of one case from influencing the next.
        Manoeuvre m;
        rules.classifyTurn(m, c.angle);
        EXPECT_EQ(m.kind, c.kind) << c.angle;
        EXPECT_EQ(m.grade, c.grade) << c.angle;
        EXPECT_EQ(m.side, c.side) << c.angle;
        EXPECT_EQ(m.detailLevel, c.level) << c.angle;
    }
    // Kinds from 4 on are not changed by a turn.
    Manoeuvre entered;
    entered.kind = rtg::lister::manoeuvrekind::EnterClass0;
    rules.classifyTurn(entered, 90);
    EXPECT_EQ(entered.kind, rtg::lister::manoeuvrekind::EnterClass0);
    // The result is the first heading minus the second, wrapped into a half circle: 10 - 350 =
    // -340, and adding 360 gives 20. A half turn comes out as 180, not -180.
    EXPECT_EQ(ManoeuvreRules::turnAngle(10, 350), 20);
    EXPECT_EQ(ManoeuvreRules::turnAngle(350, 10), -20);
    EXPECT_EQ(ManoeuvreRules::turnAngle(180, 0), 180);
}

TEST(ManoeuvreRules, ForksKeepAndStraight) {
    struct Case {
        int32_t angle;
        int32_t kind;
        int32_t grade;
        int32_t side;
    };
    const std::vector<Case> cases{{50, 0, 0, 1}, {-50, 0, 0, 2}, {35, 0, 0, 0}, {61, 2, 0, 1}};
    const ManoeuvreRules rules;
    for (const Case& c : cases) {
        Manoeuvre m;
        // The fork rule is applied to a manoeuvre already classed as a turn: 35 and 50 expect kind
        // 0, with a side only for 50, while 61 expects kind 2.
        m.kind = rtg::lister::manoeuvrekind::Turn;
        rules.classifyFork(m, c.angle);
        EXPECT_EQ(m.kind, c.kind) << c.angle;
        EXPECT_EQ(m.grade, c.grade) << c.angle;
        EXPECT_EQ(m.side, c.side) << c.angle;
    }
    Manoeuvre keep;
    ManoeuvreRules::setKeep(keep, 2);
    EXPECT_EQ(keep.kind, rtg::lister::manoeuvrekind::Keep);
    EXPECT_EQ(keep.side, 2);
    EXPECT_EQ(keep.detailLevel, 20);
}

TEST(ManoeuvreRules, BordersSequencesAndTraffic) {
    EXPECT_FALSE(ManoeuvreRules::drivesOnRight(44));
    EXPECT_TRUE(ManoeuvreRules::drivesOnRight(49));

    std::vector<Manoeuvre> manoeuvres(5);
    // This entry already has a location type, which the border must not overwrite; only its level
    // drops to 0.
    manoeuvres[2].locationType = rtg::lister::location::TransportBit0;
    // One country per manoeuvre, each compared with the following one: 49 to 43 at index 0 and 43
    // to 41 at index 2 are borders, 43 to 43 at index 1 is not. Index 4 has no successor and stays
    // unmarked.
    const std::vector<uint16_t> countries{49, 43, 43, 41, 41};
    ManoeuvreRules::markBorder(manoeuvres, 0, countries);
    ManoeuvreRules::markBorder(manoeuvres, 1, countries);
    ManoeuvreRules::markBorder(manoeuvres, 2, countries);
    ManoeuvreRules::markBorder(manoeuvres, 4, countries);
    EXPECT_EQ(manoeuvres[0].locationType, rtg::lister::location::Border);
    EXPECT_EQ(manoeuvres[0].detailLevel, 0);
    EXPECT_EQ(manoeuvres[0].attributes.a, 1U << 3);
    EXPECT_EQ(manoeuvres[1].detailLevel, 255);
    EXPECT_EQ(manoeuvres[2].locationType, rtg::lister::location::TransportBit0);
    EXPECT_EQ(manoeuvres[2].detailLevel, 0);
    EXPECT_EQ(manoeuvres[4].detailLevel, 255);

    std::vector<Manoeuvre> sequence(5);
    // A level set beforehand must survive closing, whereas the untouched entry 1 goes to 224.
    // Entry 4, the end of the sequence, does not get the attribute bit.
    sequence[2].detailLevel = 20;
    ManoeuvreRules::closeSequence(sequence, 0, 4, 4);
    EXPECT_EQ(sequence[0].nextSegment, 4);
    EXPECT_EQ(sequence[1].attributes.b, 1U << 4);
    EXPECT_EQ(sequence[1].detailLevel, 224);
    EXPECT_EQ(sequence[2].detailLevel, 20);
    EXPECT_EQ(sequence[3].nextSegment, 4);
    EXPECT_EQ(sequence[4].attributes.b, 0);
}

TEST(ManoeuvreRules, NamesAndNumbers) {
    const Utf8String empty;
    // One shared number between the slashes is enough for a match, and an empty name matches too.
    EXPECT_TRUE(ManoeuvreRules::sameName(Utf8String("A 9/E 51"), Utf8String("A 9")));
    EXPECT_TRUE(ManoeuvreRules::sameName(empty, Utf8String("A 9")));
    EXPECT_FALSE(ManoeuvreRules::sameName(Utf8String("A 9"), Utf8String("A 10")));

    EXPECT_TRUE(
        ManoeuvreRules::namesDiffer(empty, Utf8String("B 1"), empty, Utf8String("B 2"), true));
    // With nothing on the first side, the last argument decides whether a newly appearing name
    // counts as a difference: true ignores it, false reports it.
    EXPECT_FALSE(ManoeuvreRules::namesDiffer(empty, empty, Utf8String::FromUtf8("Hauptstraße"),
                                             empty, true));
    EXPECT_TRUE(ManoeuvreRules::namesDiffer(empty, empty, Utf8String::FromUtf8("Hauptstraße"),
                                            empty, false));
    EXPECT_TRUE(ManoeuvreRules::namesDiffer(Utf8String::FromUtf8("Hauptstraße"), Utf8String("B 1"),
                                            empty, empty, false));
    // An equal name outweighs the number that disappears.
    EXPECT_FALSE(ManoeuvreRules::namesDiffer(Utf8String::FromUtf8("Hauptstraße"), Utf8String("B 1"),
                                             Utf8String::FromUtf8("Hauptstraße"), empty, false));
}

} // namespace
