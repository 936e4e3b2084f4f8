#pragma once
// GeneralOptions: the route-wide options of one route calculation. Its outside forms are the
// general options list (MakeVariant, SetFromVariant; OptionVariants.h states the layout) and
// the general options record of route files (WriteToStream, ReadFromStream).
//
// Failures are RtgException: SetFromVariant throws the error of a failing entry (E_INVALIDARG
// with the reader's text and the entry's option id) after applying the entries before it;
// ReadFromStream fails with E_FAIL on a damaged record, keeping the values read so far;
// GetAlternativeRange E_FAIL when no options exist for the alternative asked for. No locks:
// the owner serialises calls.

#include "common/bstr/ExtBSTR.h"
#include "common/thread/GlobalInterfacePtr.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <vector>

namespace rtg {

class RtgStream;

// One blocked (or, with the positive-list flag, allowed) country.
struct BlockedCountryEntry {
    uint8_t m_Set = 0;
    int32_t m_Country = 0;

    bool operator==(const BlockedCountryEntry& other) const noexcept {
        return m_Set == other.m_Set && (m_Set == 0 || m_Country == other.m_Country);
    }
};

// Groups of entries of the general options list (the mask of GeneralOptions::MakeVariant).
namespace generalgroup {
inline constexpr int32_t Map = 1;
inline constexpr int32_t DateTime = 2;
inline constexpr int32_t Pause = 4;
inline constexpr int32_t General = 8;
} // namespace generalgroup

// The local time and the UTC time now as OLE dates (days since 1899-12-30).
double OleDateNowLocal() noexcept;
double OleDateNowUtc() noexcept;

struct GeneralOptions {
    GeneralOptions() { Reset(); }

    // Stores the reset value of every field; MapName and RouteId keep theirs, StartDateTime
    // becomes the local time now, the break calculator is released.
    void Reset();

    // The alternative routes to calculate now: from AltRouteToContinue up to
    // AltRouteToContinue + AmountRoutesToCalcImmediately - 1, at most MaxAltRoutes.
    void GetAlternativeRange(int32_t& first, int32_t& last) const;

    // The general options list of the groups in mask (generalgroup) into list, cleared first.
    void MakeVariant(VARIANT& list, int32_t mask) const;
    // Applies a general options list (see above for a failing entry).
    void SetFromVariant(const VARIANT& list);

    void WriteToStream(RtgStream& stream) const;
    void ReadFromStream(RtgStream& stream);
    // The positive-list flag, the count and the codes of the blocked countries.
    void WriteCountries(RtgStream& stream) const;
    void ReadCountries(RtgStream& stream);

    bool Lkw = false;
    bool Lkw28t = false;
    bool GefGut = false;
    bool H2OGef = false;
    bool Fahrweg = false;
    int32_t MaxLinkRad = 65;
    uint16_t UTurnMalus = 5000;
    int32_t IncludeTIUpToXMeter = 200000;
    int16_t OptimizeSequenceMode = 0;
    int32_t AltRouteToContinue = 0;
    int32_t DynamicLinkRadius = 1000;
    bool IgnoreLinkFlags = false;
    int32_t EvaluationFlag = 1;
    bool AddCountryInfo = false;
    bool WithoutVignette = false;
    bool UseTrafficInformation = false;
    bool DetailedTrafficInformation = false;
    ExtBSTR MapName;
    uint8_t AmountRoutesToCalcImmediately = 1;
    ExtBSTR RouteId;
    bool RouteIsSimple = false;
    double StartDateTime = 0.0;
    bool IsTimeStartTime = true;
    bool UsePause = false;
    int32_t PauseTime = 0;
    int32_t DriveTime = 0;
    int32_t StayTime = 0;
    bool BufferResetsPrescribed = true;
    bool UseRespite = false;
    int32_t RespiteTime = 0;
    int32_t RespiteDriveTime = 0;
    bool UseMetricSystem = true;
    int32_t MapVersionMajor = 0;
    int32_t MapVersionMinor = 0;
    ExtBSTR QuickInfoText;
    bool LowDetailNet = false;
    bool UseTollCostExtension = false;
    bool UseEmissionCalculation = false;
    int16_t ForceShortestTimeFactorTreshold = 20;
    int16_t SpeedForLinkDistance = 36;
    int32_t VehicleLEZClass = 1;
    std::vector<BlockedCountryEntry> BlockedCountries;
    bool BlockedCountriesPL = false;
    bool AllowAutomaticConfiguration = true;
    uint16_t LanguageId = 0;
    double AStarAggressiveness = 1.3;
    int32_t TravelIntervalCount = 1;
    int32_t TravelInterval = 0;
    bool EnableTravelTimeCalculation = false;
    bool StartTravelIntervalAtMidnight = false;
    int16_t TIShortJamFactor = 50;
    int16_t TILongJamFactor = 100;
    int16_t TIBlockingFactor = 2501;
    // Handing the calculator out (GlobalInterfacePtr::Get) locks the holder, also when the
    // options are only read.
    mutable GlobalInterfacePtr BreakCalculator;
    // The largest AltRoutes of all section sets (filled by CSOMap::SetTo on the engine side).
    uint8_t MaxAltRoutes = 0;

private:
    // One entry of a general options list, inside SetFromVariant's guard.
    void ReadEntry(int32_t id, const VARIANT& value);
};

} // namespace rtg
