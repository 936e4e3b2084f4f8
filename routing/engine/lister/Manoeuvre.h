#pragma once
// The manoeuvres of a route list and the classification rules of the manoeuvre calculator:
// turn angles, turn classes and how they set a manoeuvre's kind, grade, side and detail level,
// forks and keeps, left-hand traffic, borders, closed sequences and the comparison of road
// names and numbers. Pure rules on plain records; any thread.

#include "common/text/Utf8String.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rtg::lister {

inline constexpr int32_t kNone = -1; // 0xFFFFFFFF in the records

namespace manoeuvrekind {
inline constexpr int32_t Continue = 0;
inline constexpr int32_t Keep = 1;
inline constexpr int32_t Turn = 2;
inline constexpr int32_t UTurn = 3;
inline constexpr int32_t EnterClass0 = 4;
inline constexpr int32_t LeaveClass0 = 5;
inline constexpr int32_t EnterRoundabout = 6;
inline constexpr int32_t PassRoundaboutExit = 7;
inline constexpr int32_t LeaveRoundabout = 8;
inline constexpr int32_t Class0NumberChange = 9;
inline constexpr int32_t BeforeTransport = 10;
inline constexpr int32_t Transport = 11;
inline constexpr int32_t RoundaboutToClass0 = 12;
inline constexpr int32_t RoundaboutToTransport = 13;
} // namespace manoeuvrekind

namespace location {
inline constexpr int32_t Border = 5;
inline constexpr int32_t TransportBit0 = 32;
inline constexpr int32_t TransportBit21 = 36;
inline constexpr int32_t BuiltUpArea = 64;
inline constexpr int32_t Waypoint = 66;
} // namespace location

struct ManoeuvreAttributes {
    uint16_t a = 0;
    uint16_t b = 0;
};

struct Manoeuvre {
    int32_t segment = kNone;
    int16_t angle = 0;
    int16_t heading = 0;
    int32_t grade = 0; // 0 normal, 1 half, 2 sharp
    int32_t side = 0;  // 0 none, 1 left, 2 right
    int32_t kind = manoeuvrekind::Continue;
    int32_t detailLevel = 255;
    int32_t reserved1 = kNone;
    int32_t reserved2 = kNone;
    int32_t group = kNone;
    ManoeuvreAttributes attributes;
    int32_t signCode = 0;
    int32_t signText = kNone;
    int32_t locationType = 0;
    int32_t directionText = kNone;
    int32_t previousArea = kNone;
    int32_t areaSegment = kNone;
    int32_t reserved3 = kNone;
    int32_t referenceManoeuvre = kNone;
    uint16_t referenceDistance = 0;
    uint8_t reservedByte = 0;
    uint8_t roundaboutExits = 0;
    int32_t firstSegment = kNone;
    int32_t nextSegment = kNone;

    void LevelAtMost(int32_t level) {
        if (detailLevel > level) {
            detailLevel = level;
        }
    }
};

// The ten angle limits A0 .. A9 in degrees; the rules read A0 (fork turn), A2 (slight), A3
// (half), A4 (normal), A5 (sharp), A7 (junction), A8 (name change) and A9 (fork straight).
struct AngleParam {
    std::array<uint16_t, 10> values{60, 30, 15, 25, 55, 135, 145, 45, 55, 40};

    int32_t forkTurn() const { return values[0]; }
    int32_t slight() const { return values[2]; }
    int32_t half() const { return values[3]; }
    int32_t normal() const { return values[4]; }
    int32_t sharp() const { return values[5]; }
    int32_t junction() const { return values[7]; }
    int32_t nameChange() const { return values[8]; }
    int32_t forkStraight() const { return values[9]; }
    bool operator==(const AngleParam&) const = default;
};

class ManoeuvreRules {
public:
    explicit ManoeuvreRules(const AngleParam& angles = {}) : m_Angles(angles) {}

    // (a - b + 360) mod 360, minus 360 above 180.
    static int32_t turnAngle(int32_t a, int32_t b);
    // The class of a turn of magnitude m (5 U-turn .. 0 straight, -1 a slight bend the other
    // way); none below; raises the running maximum.
    std::optional<int32_t> turnClass(int32_t m, int32_t& maximum) const;
    // Gives m the kind, grade, side and level of a turn class. A manoeuvre that already
    // enters or leaves class 0, or is a roundabout, transport or border manoeuvre (kind 4 and
    // above) keeps all of them: its grade and side describe that manoeuvre, not a turn.
    static void applyTurnClass(Manoeuvre& m, int32_t turnClassValue, bool right);
    void classifyTurn(Manoeuvre& m, int32_t angle) const;
    void classifyFork(Manoeuvre& m, int32_t angle) const;
    static void setKeep(Manoeuvre& m, int32_t side);
    static bool drivesOnRight(uint16_t country);
    // Manoeuvre i at a country change to segment i + 1 becomes a border manoeuvre.
    static void markBorder(std::vector<Manoeuvre>& manoeuvres, size_t i,
                           const std::vector<uint16_t>& segmentCountries);
    // Closes the sequence o..e: the inner manoeuvres are marked (word B bit 4, level 224
    // above 20) and o leads to n.
    static void closeSequence(std::vector<Manoeuvre>& manoeuvres, size_t o, size_t e, int32_t n);
    // Equal up to their first "/", or either empty.
    static bool sameName(const Utf8String& a, const Utf8String& b);
    static bool namesDiffer(const Utf8String& name1, const Utf8String& number1,
                            const Utf8String& name2, const Utf8String& number2, bool strict);

    const AngleParam& Angles() const { return m_Angles; }

private:
    AngleParam m_Angles;
};

} // namespace rtg::lister
