#pragma once
// CSectionOptions: one complete set of the options that may differ from route section to
// route section (speeds and speed profile, factors and maluses, restrictions, road-editor
// attribute options, the vehicle). CSOMap: the default set together with the sets of the
// sections that have options of their own, and which set applies to a section.
//
// Option lists (MakeVariant, SetFromVariant, SetTo) and route-file records (WriteToStream,
// ReadFromStream) are the two outside forms of the sets; their layouts are stated with the
// functions in OptionVariants.h and here.
//
// Failures are RtgException (location path, code, text): Find of a missing section without
// create and without quiet throws code 1 "No Options set for this section."; Remove of section
// 0 or below E_INVALIDARG "Bad section"; SetTo E_INVALIDARG "Options of the Section <i>
// couldn't be set." for a failing element and "No default-options" without a set for section
// 0; a damaged route-file record E_FAIL. No locks: the owner serialises calls (the route
// options under their object lock, the engine bridge on its one worker). A reference that Find
// returns stays valid until that section is removed or the map is cleared or rebuilt.

#include "platform/com/Variant.h"
#include "routing/base/MalusValue.h"
#include "routing/base/NetworkClasses.h"
#include "routing/base/TollVehicleParameter.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace rtg {

class RtgStream;

inline constexpr int kSpeedTableSize = 32;
// Entries of a road-editor attribute option list that holds any.
inline constexpr int kAttributeOptionCount = 14;
// Element of SpeedFactor that selects how the engine side uses the section's cost factors.
inline constexpr int kCostFactorsActiveIndex = 16;
// Bytes of the smallest section record any route file holds (the fields of every version).
inline constexpr size_t kMinSectionRecordBytes = 132;

// One road-editor attribute option: whether it is given, and its value (0 when not given).
struct REAttributeOption {
    uint8_t m_Set = 0;
    int32_t m_Value = 0;

    bool operator==(const REAttributeOption& other) const noexcept {
        return m_Set == other.m_Set && m_Value == other.m_Value;
    }
};

// The maximum speed and the speed of each network class (0 motorway .. 7 roads not for cars)
// and speed category (0 fast .. 7 slow).
struct SpeedProfileTable {
    uint8_t m_VMax = 255;
    std::array<std::array<uint8_t, kSpeedCategories>, kNetworkClasses> m_Speeds{};

    // Fills a row from its fast and its slow speed: category i is
    // (fast * (7 - i) + slow * i + 3) / 7, so category 0 is fast and 7 is slow.
    void FillRow(int networkClass, uint8_t fast, uint8_t slow) noexcept;
};

// The fields of a set, in their order; copied as a whole by CSectionOptions.
struct SectionOptionFields {
    int16_t Section = 0;
    uint16_t AltRoutes = 0;
    int16_t AltRouteMalus = 130;
    int32_t HighwaySelrad = 30;
    int16_t TimeFactor = 74;
    std::array<uint8_t, kSpeedTableSize> Speed{};
    SpeedProfileTable SpeedProfile;
    bool UseNCFactors = false;
    std::array<uint8_t, kSpeedTableSize> SpeedFactor{};
    std::array<MalusValue, kNetworkClasses> NCFactors{};
    // The maluses below are kept as given by option lists and route files; the setters check
    // the malus scale before they store.
    int16_t UrbanFactor = 0;
    int16_t MinUrbanNC = 2;
    int16_t FerryFactor = 0;
    int16_t PiggyBackFactor = 0;
    int16_t RampFactor = 0;
    int16_t ResidentsOnlyFactor = 0;
    int16_t LEZFactor = 2500;
    int16_t StandardTollFactor = 0;
    int16_t ExtraTollFactor = 0;
    bool RespectBannedTurns = true;
    bool RespectBlockings = true;
    bool WithoutAutoRoute = false;
    int16_t EmergencyFactor = MalusValue::kBlocked;
    int16_t WinterFactor = 0;
    int16_t TimeBlockingFactor = 0;
    int16_t DeliveryFactor = MalusValue::kBlocked;
    bool IgnoreAuthorizedVehiclesBannedTurn = false;
    bool IgnoreFreeForProjectBannedTurns = false;
    int16_t FreeForProjectSegmentsMalus = MalusValue::kBlocked;
    int16_t BlockedForProjectSegmentsMalus = 0;
    int16_t FreeForProjectBannedTurnCosts = 0;
    std::array<uint8_t, kSpeedTableSize> DynamicSpeedProfile{};
    bool DynamicCutSpeeds = false;
    std::vector<REAttributeOption> REAttributeOptions; // empty or kAttributeOptionCount
    TollVehicleParameter Vehicle;
};

class CSectionOptions : public SectionOptionFields {
public:
    // Every default, the speed profile derived from the default class speeds.
    CSectionOptions();
    // Every field is copied; the speed profile as GetSpeed reports it (limited to VMax).
    CSectionOptions(const CSectionOptions& other);
    CSectionOptions& operator=(const CSectionOptions& other);
    CSectionOptions(CSectionOptions&&) noexcept = default;
    CSectionOptions& operator=(CSectionOptions&&) noexcept = default;
    ~CSectionOptions() = default;

    // Stores every default, derives the speed profile again and resets the vehicle (the car
    // of TollVehicleParameter without a vehicle kind).
    void Reset();
    // Derives SpeedProfile from Speed (VMax 255, a fast and a slow speed per network class);
    // always answers true.
    bool DeriveSpeedProfile() noexcept;
    // min(matrix value, VMax); classes and categories outside 0..7 give 0.
    uint8_t GetSpeed(int networkClass, int speedCategory) const noexcept;
    uint8_t CostFactorsActive() const noexcept { return SpeedFactor[kCostFactorsActiveIndex]; }

    // The section options list (56 entries) into list, which is cleared first.
    void MakeVariant(VARIANT& list) const;
    // Applies the entries of a section options list; anything but a two-dimensional array of
    // variants counts as a list without entries. Throws the attribute options' argument errors.
    void SetFromVariant(const VARIANT& list);

    void WriteToStream(RtgStream& stream) const;
    void ReadFromStream(RtgStream& stream);

private:
    void LimitSpeedsToVMax() noexcept;
    // One entry of a section options list; deriveProfile is set by the entry that asks for
    // the speed profile to be derived after the list.
    void ReadEntry(int32_t id, const VARIANT& value, bool& deriveProfile);
};

class CSOMap {
public:
    using SectionMap = std::map<int16_t, CSectionOptions>;

    // modifiedFlag (the owner's, may be null, must outlive the map) is set whenever the map
    // creates or removes a section or is cleared.
    explicit CSOMap(bool* modifiedFlag = nullptr);

    void SetModifiedFlag(bool* modifiedFlag) noexcept { m_Modified = modifiedFlag; }

    // The set that applies to the section: the defaults for 0 or below; the section's own set;
    // with create a new copy of the defaults (sets the modified flag); with quiet the
    // defaults; otherwise RtgException code 1 "No Options set for this section." at "Find".
    CSectionOptions& Find(int16_t section, bool create = false, bool quiet = false);
    // Whether the section has a set of its own (never for 0 or below).
    bool HasOwnOptions(int16_t section) const;
    // Removes the section's own set; E_INVALIDARG "Bad section" for 0 or below.
    void Remove(int16_t section);
    // Removes every section's set; resetDefaults also resets the default set.
    void Clear(bool resetDefaults);

    // Replaces the sets by the section map list in options (elements from the lower to the
    // upper bound); maxAltRoutes receives the largest AltRoutes. Sets entered before a
    // failure stay.
    void SetTo(const VARIANT& options, uint8_t& maxAltRoutes);
    // Adds the set of one section options list (section 0 replaces the defaults and sets
    // defaultsSeen; a section already present keeps its set).
    void GetSingleOptionsForSection(const VARIANT& options, bool& defaultsSeen,
                                    uint8_t& maxAltRoutes);
    // The section map list: the default set first, then the sections in ascending order.
    void MakeVariant(VARIANT& list) const;

    // The record count (sections + 1), then the sets, the defaults first.
    void WriteToStream(RtgStream& stream) const;
    // Reads the sets into the map without emptying it first; a count that the bytes left
    // cannot hold fails as a damaged file before anything is read.
    void ReadFromStream(RtgStream& stream);

    const CSectionOptions& Defaults() const noexcept { return m_Defaults; }
    const SectionMap& Sections() const noexcept { return m_Sections; }

    // Set when a parsed set has CostFactorsActive 0; read by the engine side.
    bool HasSpeedProfileSections = false;

private:
    void MarkModified() noexcept {
        if (m_Modified != nullptr) {
            *m_Modified = true;
        }
    }

    CSectionOptions m_Defaults;
    SectionMap m_Sections;
    bool* m_Modified; // the owner's flag, borrowed
};

} // namespace rtg
