/*
 * Turns angles, country codes and road names into the kind, grade, side and detail level of
 * manoeuvre records. classifyFork hands wide angles to classifyTurn, which picks a class with
 * turnClass and writes it with applyTurnClass. Positive angles mean left, negative ones right.
 * Detail levels are only lowered, except in closeSequence, which can lift 40 to 224.
 */
#include "routing/engine/lister/Manoeuvre.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace rtg::lister {

int32_t ManoeuvreRules::turnAngle(int32_t a, int32_t b) {
    // The second + 360 makes a negative remainder positive before the fold: headings 10 and 350
    // give 20, 350 and 10 give -20, and opposite headings give 180, not -180.
    int32_t angle = ((a - b + 360) % 360 + 360) % 360;
    return angle > 180 ? angle - 360 : angle;
}

// With the default limits 15, 25, 55 and 135, a magnitude of 90 exceeds 55 and gets class 3. A
// limit itself belongs to the class below, so 55 is class 2.
std::optional<int32_t> ManoeuvreRules::turnClass(int32_t m, int32_t& maximum) const {
    std::optional<int32_t> value;
    if (m >= 179) {
        value = 5;
    } else if (m > m_Angles.sharp()) {
        value = 4;
    } else if (m > m_Angles.normal()) {
        value = 3;
    } else if (m > m_Angles.half()) {
        value = 2;
    } else if (m > m_Angles.slight()) {
        value = 1;
    } else if (m > -m_Angles.slight()) {
        value = 0;
    }
    if (value) {
        maximum = std::max(maximum, *value);
    }
    return value;
}

void ManoeuvreRules::applyTurnClass(Manoeuvre& m, int32_t turnClassValue, bool right) {
    if (m.kind >= manoeuvrekind::EnterClass0) {
        return;
    }
    const int32_t towards = right ? 2 : 1;
    switch (turnClassValue) {
    case -1:
        m.kind = manoeuvrekind::Continue;
        m.grade = 1;
        m.side = right ? 1 : 2;
        break;
    case 0:
        m.kind = manoeuvrekind::Continue;
        m.grade = 0;
        m.side = 0;
        break;
    case 1:
        m.kind = manoeuvrekind::Continue;
        m.grade = 1;
        m.side = towards;
        break;
    case 2:
    case 3:
    case 4:
        m.kind = manoeuvrekind::Turn;
        m.grade = turnClassValue == 2 ? 1 : (turnClassValue == 3 ? 0 : 2);
        m.side = towards;
        m.LevelAtMost(20);
        break;
    case 5:
        m.kind = manoeuvrekind::UTurn;
        m.grade = 0;
        m.side = 0;
        m.LevelAtMost(20);
        break;
    default:
        break;
    }
}

void ManoeuvreRules::classifyTurn(Manoeuvre& m, int32_t angle) const {
    int32_t maximum = -1;
    const std::optional<int32_t> value = turnClass(std::abs(angle), maximum);
    if (value) {
        applyTurnClass(m, *value, angle < 0);
    }
}

// At the default limits 60 and 40, a plain manoeuvre with angle -50 becomes Continue with side 2,
// and with 30 Continue without a side.
void ManoeuvreRules::classifyFork(Manoeuvre& m, int32_t angle) const {
    if (std::abs(angle) > m_Angles.forkTurn()) {
        classifyTurn(m, angle);
        return;
    }
    if (m.kind <= manoeuvrekind::Turn) {
        m.kind = manoeuvrekind::Continue;
    }
    if (std::abs(angle) > m_Angles.forkStraight()) {
        m.grade = m.kind != manoeuvrekind::Continue ? 1 : 0;
        m.side = (angle < 0 ? 1 : 0) + 1;
    } else {
        m.grade = 0;
        m.side = 0;
    }
}

void ManoeuvreRules::setKeep(Manoeuvre& m, int32_t side) {
    if (m.kind <= manoeuvrekind::Turn) {
        m.kind = manoeuvrekind::Keep;
        m.grade = 0;
    }
    m.side = side;
    m.LevelAtMost(20);
}

bool ManoeuvreRules::drivesOnRight(uint16_t country) {
    switch (country) {
    case 44:
    case 53:
    case 56:
    case 57:
    case 60:
    case 65:
    case 673:
    case 762:
    case 766:
        return false;
    default:
        return true;
    }
}

void ManoeuvreRules::markBorder(std::vector<Manoeuvre>& manoeuvres, size_t i,
                                const std::vector<uint16_t>& segmentCountries) {
    if (i + 1 >= segmentCountries.size() || i >= manoeuvres.size() ||
        segmentCountries[i + 1] == segmentCountries[i]) {
        return;
    }
    Manoeuvre& m = manoeuvres[i];
    // A transport location type stays, while the level still drops to 0.
    if (m.locationType != location::TransportBit0 && m.locationType != location::TransportBit21) {
        m.locationType = location::Border;
    }
    m.LevelAtMost(0);
    m.attributes.a |= 1U << 3;
}

// Example: o = 2, e = 5, n = 5 makes manoeuvre 2 lead to segment 5 and marks 3 and 4. With nothing
// between o and e the call changes nothing.
void ManoeuvreRules::closeSequence(std::vector<Manoeuvre>& manoeuvres, size_t o, size_t e,
                                   int32_t n) {
    if (o + 1 >= e || e > manoeuvres.size()) {
        return;
    }
    manoeuvres[o].nextSegment = n;
    for (size_t k = o + 1; k < e; ++k) {
        Manoeuvre& m = manoeuvres[k];
        m.attributes.b |= 1U << 4;
        if (m.detailLevel > 20) {
            m.detailLevel = 224;
        }
        m.firstSegment = static_cast<int32_t>(k);
        m.nextSegment = static_cast<int32_t>(k + 1);
    }
}

// Without a slash find gives npos and the whole text is compared; "A1/E40" equals "A1".
bool ManoeuvreRules::sameName(const Utf8String& a, const Utf8String& b) {
    if (a.IsEmpty() || b.IsEmpty()) {
        return true;
    }
    const std::string first(a.CStr());
    const std::string second(b.CStr());
    return first.substr(0, first.find('/')) == second.substr(0, second.find('/'));
}

// Two numbers decide alone. With one number missing the names decide, and an empty name counts as
// a difference; with both missing, strict lets an empty name pass as no difference.
bool ManoeuvreRules::namesDiffer(const Utf8String& name1, const Utf8String& number1,
                                 const Utf8String& name2, const Utf8String& number2, bool strict) {
    const bool hasNumber1 = !number1.IsEmpty();
    const bool hasNumber2 = !number2.IsEmpty();
    if (hasNumber1 && hasNumber2) {
        return !(number1 == number2);
    }
    const bool nameEmpty = name1.IsEmpty() || name2.IsEmpty();
    if (!hasNumber1 && !hasNumber2) {
        if (strict && nameEmpty) {
            return false;
        }
        return !(name1 == name2);
    }
    return nameEmpty || !(name1 == name2);
}

} // namespace rtg::lister
