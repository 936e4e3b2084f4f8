/*
 * Keeps the routing options of each route section and derives from road class speeds the table of
 * speeds by network class and speed category. A list of option sets enters through SetTo, which
 * parses the sets one by one: the set for section 0 becomes the shared defaults, the others are
 * stored under their section number. Find then hands out a section's own set, the defaults, or a
 * new set copied from the defaults. Within a set, Reset fills the class speeds before
 * DeriveSpeedProfile turns them into table rows, and GetSpeed reads those rows under the limit
 * m_VMax.
 */
#include "routing/options/SectionOptions.h"

#include "common/variant/VariantArray.h"
#include "routing/base/RtgException.h"
#include "routing/options/CatchTemplate.h"

#include <algorithm>
#include <new>

namespace rtg {

namespace {

// Class speeds by road speed type: motorway, major road, country road and city road, each
// fast, medium and slow; the two ferries; the residents-only road. The rest has no meaning.
constexpr std::array<uint8_t, 15> kDefaultClassSpeeds = {110, 100, 90, 60, 55, 50, 45, 40,
                                                         35,  30,  20, 10, 1,  1,  10};
constexpr uint8_t kUnusedClassSpeed = 1;
constexpr uint8_t kDefaultCostFactor = 10;
constexpr uint8_t kDefaultDynamicSpeed = 255;
constexpr std::array<int16_t, kNetworkClasses> kDefaultNCFactors = {0, 0, 0, 10, 20, 50, 100, 100};
// The speed of roads not for cars.
constexpr uint8_t kNoCarSpeed = 5;

// A weighted sum of speeds, truncated toward zero and kept within a byte. The weights of
// network classes 0 and 3 add up to more than 1, so fast class speeds can sum to more than 255
// km/h; such a sum stays at 255 rather than keeping its low 8 bits, which would make the
// fastest roads the slowest (280 would read 24).
uint8_t SpeedByte(double value) noexcept {
    // The wide cast has to come before the clamp: converting a double beyond 255 straight to a
    // byte is undefined in C++.
    return static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(value), 0, 255));
}

} // namespace

// Fills one row by linear interpolation from fast in category 0 towards slow in the last one; the
// two weights always add up to kSpeedCategories - 1, the divisor. A network class out of range
// leaves the table untouched.
void SpeedProfileTable::FillRow(int networkClass, uint8_t fast, uint8_t slow) noexcept {
    if (networkClass < 0 || networkClass >= kNetworkClasses) {
        return;
    }
    auto& row = m_Speeds[static_cast<size_t>(networkClass)];
    for (int i = 0; i < kSpeedCategories; ++i) {
        const int value =
            (fast * (kSpeedCategories - 1 - i) + slow * i + 3) / (kSpeedCategories - 1);
        row[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
    }
}

CSectionOptions::CSectionOptions() {
    Reset();
}

// A copy isn't always bit for bit the same: its table speeds are cut to m_VMax. With a limit of
// 100, a stored 130 becomes 100 in the copy, and raising the limit there later won't bring 130
// back. GetSpeed returns the same for both, since it applies the limit anyway.
CSectionOptions::CSectionOptions(const CSectionOptions& other) : SectionOptionFields(other) {
    LimitSpeedsToVMax();
}

CSectionOptions& CSectionOptions::operator=(const CSectionOptions& other) {
    if (this != &other) {
        SectionOptionFields::operator=(other);
        LimitSpeedsToVMax();
    }
    return *this;
}

void CSectionOptions::LimitSpeedsToVMax() noexcept {
    for (auto& row : SpeedProfile.m_Speeds) {
        for (uint8_t& speed : row) {
            speed = std::min(speed, SpeedProfile.m_VMax);
        }
    }
}

void CSectionOptions::Reset() {
    // Assigns only the base part. Assigning a fresh CSectionOptions here would recurse without
    // end, because its constructor calls Reset.
    static_cast<SectionOptionFields&>(*this) = SectionOptionFields();
    Speed.fill(kUnusedClassSpeed);
    std::copy(kDefaultClassSpeeds.begin(), kDefaultClassSpeeds.end(), Speed.begin());
    SpeedFactor.fill(kDefaultCostFactor);
    // Must follow the fill, which would otherwise overwrite this entry with 10.
    SpeedFactor[kCostFactorsActiveIndex] = 1;
    for (size_t i = 0; i < NCFactors.size(); ++i) {
        NCFactors[i].Set(kDefaultNCFactors[i]);
    }
    DynamicSpeedProfile.fill(kDefaultDynamicSpeed);
    Vehicle = TollVehicleParameter();
    Vehicle.m_VehicleType = 0;
    // Comes after the class speeds are set, as the table is computed from them.
    DeriveSpeedProfile();
}

bool CSectionOptions::DeriveSpeedProfile() noexcept {
    std::array<double, kSpeedTableSize> s{};
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = Speed[i];
    }
    // The weights are those the speed model was tuned with; they do not add up to 1.
    const std::array<std::array<uint8_t, 2>, kNetworkClasses> pairs = {{
        {SpeedByte(0.7 * s[0] + 0.4 * s[1]), SpeedByte(0.5 * s[2] + 0.2 * s[3] + 0.3 * s[4])},
        {SpeedByte(0.7 * s[0] + 0.3 * s[2]),
         SpeedByte(0.1 * s[5] + 0.2 * s[7] + 0.5 * s[9] + 0.2 * s[10])},
        {SpeedByte(0.4 * s[0] + 0.3 * s[3] + 0.3 * s[4]),
         SpeedByte(0.1 * s[8] + 0.1 * s[9] + 0.8 * s[10])},
        {SpeedByte(0.1 * s[3] + 0.3 * s[4] + 0.1 * s[5] + 0.5 * s[6] + 0.2 * s[7]),
         SpeedByte(0.1 * s[9] + 0.8 * s[10] + 0.1 * s[11])},
        {SpeedByte(0.5 * s[4] + 0.4 * s[5] + 0.1 * s[6]), SpeedByte(0.5 * s[10] + 0.5 * s[11])},
        {SpeedByte(0.6 * s[6] + 0.4 * s[10]), SpeedByte(0.1 * s[10] + 0.9 * s[11])},
        {Speed[14], Speed[14]},
        {kNoCarSpeed, kNoCarSpeed},
    }};
    // 255 is the largest byte, so it limits nothing. An earlier limit is lost here and has to be
    // set again after this call.
    SpeedProfile.m_VMax = 255;
    for (int nc = 0; nc < kNetworkClasses; ++nc) {
        SpeedProfile.FillRow(nc, pairs[static_cast<size_t>(nc)][0],
                             pairs[static_cast<size_t>(nc)][1]);
    }
    return true;
}

// Indexes out of range give 0. The limit is applied on reading, so lowering m_VMax takes effect
// without refilling the table.
uint8_t CSectionOptions::GetSpeed(int networkClass, int speedCategory) const noexcept {
    if (networkClass < 0 || networkClass >= kNetworkClasses || speedCategory < 0 ||
        speedCategory >= kSpeedCategories) {
        return 0;
    }
    return std::min(SpeedProfile.m_Speeds[static_cast<size_t>(networkClass)]
                                         [static_cast<size_t>(speedCategory)],
                    SpeedProfile.m_VMax);
}

CSOMap::CSOMap(bool* modifiedFlag) : m_Modified(modifiedFlag) {}

// Section 0 and negative numbers always mean the defaults, whatever the flags say. For a section
// without its own set, create takes precedence over quiet. The quiet fallback returns the defaults
// themselves, so writing through that reference changes them for every section relying on them.
CSectionOptions& CSOMap::Find(int16_t section, bool create, bool quiet) {
    if (section <= 0) {
        return m_Defaults;
    }
    if (const auto found = m_Sections.find(section); found != m_Sections.end()) {
        return found->second;
    }
    if (create) {
        SectionMap::iterator created;
        try {
            created = m_Sections.emplace(section, m_Defaults).first;
        } catch (const std::bad_alloc&) {
            throw RtgException(ExtBSTR(u"Find"), E_FAIL,
                               ExtBSTR(u"Creation of SectionOptions failed."));
        }
        MarkModified();
        // The copy still carries the section number of the defaults.
        created->second.Section = section;
        return created->second;
    }
    if (quiet) {
        return m_Defaults;
    }
    throw RtgException(ExtBSTR(u"Find"), 1, ExtBSTR(u"No Options set for this section."));
}

bool CSOMap::HasOwnOptions(int16_t section) const {
    return section > 0 && m_Sections.count(section) != 0;
}

void CSOMap::Remove(int16_t section) {
    if (section <= 0) {
        throw RtgException(ExtBSTR(u"Remove"), E_INVALIDARG, ExtBSTR(u"Bad section"));
    }
    // Removing a section that has no set is no error and doesn't count as a change.
    if (m_Sections.erase(section) != 0) {
        MarkModified();
    }
}

void CSOMap::Clear(bool resetDefaults) {
    m_Sections.clear();
    if (resetDefaults) {
        m_Defaults.Reset();
    }
    MarkModified();
    HasSpeedProfileSections = false;
}

void CSOMap::GetSingleOptionsForSection(const VARIANT& options, bool& defaultsSeen,
                                        uint8_t& maxAltRoutes) {
    try {
        CSectionOptions set;
        set.SetFromVariant(options);
        if (set.AltRoutes > maxAltRoutes) {
            maxAltRoutes = static_cast<uint8_t>(set.AltRoutes & 0xFF);
        }
        if (set.CostFactorsActive() == 0) {
            HasSpeedProfileSections = true;
        }
        if (set.Section == 0) {
            m_Defaults = set;
            defaultsSeen = true;
        } else {
            // emplace doesn't overwrite: of two sets for the same section the first stays, while
            // for the defaults above the last one wins.
            m_Sections.emplace(set.Section, set);
        }
    } catch (...) {
        throw CurrentFailure(ExtBSTR(u"GetSingleOptionsForSection"));
    }
}

void CSOMap::SetTo(const VARIANT& options, uint8_t& maxAltRoutes) {
    try {
        // The old sections go before the new list is read, so a failure midway leaves just the
        // sets stored up to then.
        m_Sections.clear();
        maxAltRoutes = 0;
        HasSpeedProfileSections = false;
        bool defaultsSeen = false;
        VARIANT view = options; // read through a borrowed view: the caller keeps the array
        const VariantArray sets(view);
        if (sets.HasData() && sets.Columns() == -1) {
            // With lower bound 1 and 3 rows, this reads 1 to 3; with no rows, last lies below the
            // lower bound and the loop doesn't run.
            const int32_t last = sets.RowLowerBound() + sets.Rows() - 1;
            for (int32_t index = sets.RowLowerBound(); index <= last; ++index) {
                try {
                    GetSingleOptionsForSection(sets.GetAt(index), defaultsSeen, maxAltRoutes);
                } catch (const RtgException& failure) {
                    ExtBSTR text(u"Options of the Section ");
                    // This is the position in the list, not the section number.
                    text.Append(ExtBSTR(index));
                    text.Append(ExtBSTR(u" couldn't be set."));
                    throw RtgException(failure.Location(), E_INVALIDARG, text, failure.Section(),
                                       failure.AltRoute());
                }
            }
        }
        // A list of another shape or without rows also ends here, since no set was read.
        if (!defaultsSeen) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"No default-options"));
        }
    } catch (...) {
        throw CurrentFailure(ExtBSTR(u"SetTo"));
    }
}

void CSOMap::MakeVariant(VARIANT& list) const {
    try {
        // The caller's value is replaced by the list, which becomes the caller's.
        VariantClear(&list);
        // One element more than there are sections, for the defaults. Three sections give four
        // elements: the defaults at 1, the sections at 2 to 4.
        const auto count = static_cast<int32_t>(m_Sections.size() + 1);
        const VariantArray sets(list, count, 1, -1, 0);
        if (!sets.HasData()) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR(u"No memory for OptionMapVariant!"));
        }
        m_Defaults.MakeVariant(*sets.Element(1));
        int32_t index = 2;
        for (const auto& entry : m_Sections) {
            entry.second.MakeVariant(*sets.Element(index));
            ++index;
        }
    } catch (...) {
        throw CurrentFailure(ExtBSTR(u"CSOMap::MakeVariant()"));
    }
}

} // namespace rtg
