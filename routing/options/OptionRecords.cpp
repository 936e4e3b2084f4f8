// The route-file records of the options: the general options record, the section options
// record and the section map record. Every field is written; a field is read only when the
// file's version is at least the version from which the field exists (the second argument of
// each Add and Read call), otherwise it keeps its value. Counts read from a file are checked
// against the bytes left before anything is sized by them.

#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"
#include "routing/options/GeneralOptions.h"
#include "routing/options/SectionOptions.h"

#include <array>

namespace rtg {

namespace {

constexpr int32_t kAlways = RtgStream::kAlways;
// The last version that stores MaxLinkRad in two bytes.
constexpr int32_t kLastShortMaxLinkRad = 514;
// Reserved bytes of the general options record.
constexpr size_t kGeneralReserved1 = 1 + 4 + 2 + 2 + 2 + 2 + 4 + 2;
// 6 bytes, written between the blocked countries and AllowAutomaticConfiguration.
constexpr size_t kGeneralReserved2 = 2 + 4;
// 8 bytes, present from version 526 on, directly after UseEmissionCalculation.
constexpr size_t kGeneralReserved3 = 4 * sizeof(int16_t);
// The size of the buffers in WriteZeros and SkipBytes: 1 + 4 + 2 + 2 + 2 + 2 + 4 + 2 = 19 bytes.
// It has to stay the largest of the reserved sizes. If another block grows beyond 19 bytes, this
// constant must follow, or both helpers run past their buffer.
constexpr size_t kLargestReserved = kGeneralReserved1;
// Road-editor attribute options stored in one byte.
constexpr size_t kFirstByteAttribute = 5;
// Positions 5 to 8, both ends included. The writer and the reader of the section options both use
// this range. A change on one side alone would shift every byte that follows the first option
// concerned.
constexpr size_t kLastByteAttribute = 8;

// Shared by the readers whose count check fails. It does not return, so the code after a failed
// check may rely on the count being plausible.
[[noreturn]] void ThrowDamaged(const char16_t* location) {
    throw RtgException(ExtBSTR(location), E_FAIL,
                       ExtBSTR(u"the route file is damaged: a count exceeds the data present"));
}

// Write takes no version, so the version test that the Add calls receive as an argument is made
// here. The count must not exceed kLargestReserved, because the zeros come from a buffer of that
// size.
void WriteZeros(RtgStream& stream, size_t count, int32_t minVersion) {
    const std::array<uint8_t, kLargestReserved> zeros{};
    if (stream.Version() >= minVersion) {
        stream.Write(zeros.data(), count);
    }
}

// Moves past reserved bytes by reading them into a buffer that is thrown away. The count and
// version must be those of the matching WriteZeros call, and the count must not exceed
// kLargestReserved.
void SkipBytes(RtgStream& stream, size_t count, int32_t minVersion) {
    std::array<uint8_t, kLargestReserved> scratch{};
    stream.Read(scratch.data(), count, minVersion);
}

void AddBool(RtgStream& stream, bool value, int32_t minVersion) {
    stream.AddChar(value ? 1 : 0, minVersion);
}

// The byte starts from the current value, so a field that the file's version lacks comes back
// unchanged. Any nonzero byte reads as true, not just the 1 that AddBool writes.
void ReadBool(RtgStream& stream, bool& target, int32_t minVersion) {
    uint8_t value = target ? 1 : 0;
    stream.ReadChar(value, minVersion);
    target = value != 0;
}

// A 16-bit field read into a wider target: widened with or without its sign.
template <class Target>
void ReadShortSigned(RtgStream& stream, Target& target, int32_t minVersion) {
    // The target may be wider than 16 bits, so it is assigned only when the file has the field.
    // Without the version test a held value of 70000 would come back as 4464, its low 16 bits,
    // although nothing was read.
    auto value = static_cast<int16_t>(target);
    if (stream.Version() >= minVersion) {
        stream.ReadShort(value, minVersion);
        target = static_cast<Target>(value);
    }
}

template <class Target>
void ReadShortUnsigned(RtgStream& stream, Target& target, int32_t minVersion) {
    // The bytes pass through uint16_t on their way to the target, so the upper half of the range
    // stays positive: the stored bits FFFF become 65535 here and -1 in ReadShortSigned. The
    // version test keeps the 0 in value from replacing a field that the file lacks.
    int16_t value = 0;
    if (stream.Version() >= minVersion) {
        stream.ReadShort(value, minVersion);
        target = static_cast<Target>(static_cast<uint16_t>(value));
    }
}

// For fields whose own type is not int32_t. The value starts from the target, so for a 32-bit
// field the two casts cancel out when the version has nothing to read.
template <class Target> void ReadLongInto(RtgStream& stream, Target& target, int32_t minVersion) {
    auto value = static_cast<int32_t>(target);
    stream.ReadLong(value, minVersion);
    target = static_cast<Target>(value);
}

} // namespace

// --- general options ------------------------------------------------------------------------

void GeneralOptions::WriteCountries(RtgStream& stream) const {
    // The layout is one flag byte, a four-byte count and two bytes per country. Only the code of
    // an entry is stored; ReadCountries sets the other member to 1.
    AddBool(stream, BlockedCountriesPL, 0);
    stream.AddLong(static_cast<int32_t>(BlockedCountries.size()), 0);
    for (const BlockedCountryEntry& entry : BlockedCountries) {
        stream.AddShort(static_cast<int16_t>(entry.m_Country), 0);
    }
}

// Builds the new list aside and moves it in at the end, so a failure while reading leaves the held
// list as it was. A count of zero or less also leaves it alone.
void GeneralOptions::ReadCountries(RtgStream& stream) {
    ReadBool(stream, BlockedCountriesPL, 0);
    int32_t count = 0;
    stream.ReadLong(count, 0);
    if (count <= 0) {
        return;
    }
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 10 bytes
    // left a count of 5 passes and 6 is refused, before the vector is sized.
    if (static_cast<size_t>(count) > stream.Remaining() / sizeof(int16_t)) {
        ThrowDamaged(u"ReadCountries");
    }
    std::vector<BlockedCountryEntry> countries(static_cast<size_t>(count));
    for (BlockedCountryEntry& entry : countries) {
        int16_t code = 0;
        stream.ReadShort(code, 0);
        entry = BlockedCountryEntry{1, code};
    }
    BlockedCountries = std::move(countries);
}

// The order of the calls is the file layout, and ReadFromStream has to repeat it step by step. The
// versions do not rise steadily: VehicleLEZClass (0) follows WithoutVignette (505), so a field's
// place is fixed by the call order and not by its version. Fields such as RouteId, LanguageId and
// AStarAggressiveness are not part of this record.
void GeneralOptions::WriteToStream(RtgStream& stream) const {
    stream.AddString(MapName, 0);
    stream.AddLong(AltRouteToContinue, 0);
    stream.AddChar(AmountRoutesToCalcImmediately, 0);
    // Ten flags, one byte each, in exactly this order. The list in ReadFromStream must keep the
    // same sequence, since a swap would exchange two options without any error.
    for (const bool flag : {AddCountryInfo, IgnoreLinkFlags, Lkw, Lkw28t, Fahrweg, GefGut, H2OGef,
                            DetailedTrafficInformation, UsePause, UseTrafficInformation}) {
        AddBool(stream, flag, 0);
    }
    stream.AddDouble(StartDateTime, kAlways);
    AddBool(stream, IsTimeStartTime, 0);
    stream.AddLong(DriveTime, 0);
    stream.AddLong(PauseTime, 0);
    stream.AddLong(StayTime, 0);
    AddBool(stream, BufferResetsPrescribed, 0);
    AddBool(stream, UseRespite, 0);
    stream.AddLong(RespiteTime, 0);
    stream.AddLong(RespiteDriveTime, 0);
    stream.AddLong(DynamicLinkRadius, 0);
    stream.AddLong(EvaluationFlag, kAlways);
    stream.AddLong(MaxLinkRad, 0);
    stream.AddShort(OptimizeSequenceMode, 0);
    // The cast keeps the 16 bits as they are. A malus of 40000 is stored as -25536, and
    // ReadShortUnsigned turns it back into 40000.
    stream.AddShort(static_cast<int16_t>(UTurnMalus), 0);
    stream.AddLong(IncludeTIUpToXMeter, 0);
    WriteZeros(stream, kGeneralReserved1, kAlways);
    AddBool(stream, UseTollCostExtension, 0);
    WriteCountries(stream);
    WriteZeros(stream, kGeneralReserved2, kAlways);
    AddBool(stream, AllowAutomaticConfiguration, 0);
    stream.AddString(QuickInfoText, 501);
    AddBool(stream, WithoutVignette, 505);
    stream.AddShort(static_cast<int16_t>(VehicleLEZClass), 0);
    stream.AddLong(TravelIntervalCount, 524);
    stream.AddLong(TravelInterval, 524);
    AddBool(stream, EnableTravelTimeCalculation, 524);
    AddBool(stream, StartTravelIntervalAtMidnight, 524);
    stream.AddShort(TIShortJamFactor, 524);
    stream.AddShort(TILongJamFactor, 524);
    stream.AddShort(TIBlockingFactor, 524);
    AddBool(stream, UseEmissionCalculation, 526);
    WriteZeros(stream, kGeneralReserved3, 526);
    stream.AddShort(ForceShortestTimeFactorTreshold, 533);
    stream.AddShort(SpeedForLinkDistance, 537);
}

// Reads straight into the fields, so an exception on the way leaves those already read with their
// new values.
void GeneralOptions::ReadFromStream(RtgStream& stream) {
    stream.ReadString(MapName, 0);
    stream.ReadLong(AltRouteToContinue, 0);
    stream.ReadChar(AmountRoutesToCalcImmediately, 0);
    // The list holds pointers because the elements of an initializer list are constant copies;
    // reading into those would not reach the fields.
    for (bool* flag : {&AddCountryInfo, &IgnoreLinkFlags, &Lkw, &Lkw28t, &Fahrweg, &GefGut, &H2OGef,
                       &DetailedTrafficInformation, &UsePause, &UseTrafficInformation}) {
        ReadBool(stream, *flag, 0);
    }
    stream.ReadDouble(StartDateTime, kAlways);
    ReadBool(stream, IsTimeStartTime, 0);
    stream.ReadLong(DriveTime, 0);
    stream.ReadLong(PauseTime, 0);
    stream.ReadLong(StayTime, 0);
    ReadBool(stream, BufferResetsPrescribed, 0);
    ReadBool(stream, UseRespite, 0);
    stream.ReadLong(RespiteTime, 0);
    stream.ReadLong(RespiteDriveTime, 0);
    stream.ReadLong(DynamicLinkRadius, 0);
    stream.ReadLong(EvaluationFlag, kAlways);
    // Versions up to 514 hold two bytes here, later ones four. Taking the wrong width would move
    // all following fields by two bytes. The short is widened with its sign.
    if (stream.Version() <= kLastShortMaxLinkRad) {
        ReadShortSigned(stream, MaxLinkRad, 0);
    } else {
        stream.ReadLong(MaxLinkRad, 0);
    }
    stream.ReadShort(OptimizeSequenceMode, 0);
    ReadShortUnsigned(stream, UTurnMalus, 0);
    stream.ReadLong(IncludeTIUpToXMeter, 0);
    SkipBytes(stream, kGeneralReserved1, kAlways);
    ReadBool(stream, UseTollCostExtension, 0);
    ReadCountries(stream);
    SkipBytes(stream, kGeneralReserved2, kAlways);
    ReadBool(stream, AllowAutomaticConfiguration, 0);
    stream.ReadString(QuickInfoText, 501);
    ReadBool(stream, WithoutVignette, 505);
    ReadShortSigned(stream, VehicleLEZClass, 0);
    stream.ReadLong(TravelIntervalCount, 524);
    stream.ReadLong(TravelInterval, 524);
    ReadBool(stream, EnableTravelTimeCalculation, 524);
    ReadBool(stream, StartTravelIntervalAtMidnight, 524);
    stream.ReadShort(TIShortJamFactor, 524);
    stream.ReadShort(TILongJamFactor, 524);
    stream.ReadShort(TIBlockingFactor, 524);
    ReadBool(stream, UseEmissionCalculation, 526);
    SkipBytes(stream, kGeneralReserved3, 526);
    stream.ReadShort(ForceShortestTimeFactorTreshold, 533);
    stream.ReadShort(SpeedForLinkDistance, 537);
}

// --- section options ------------------------------------------------------------------------

void CSectionOptions::WriteToStream(RtgStream& stream) const {
    const TollVehicleParameter& v = Vehicle;
    stream.AddShort(Section, 0);
    stream.AddShort(static_cast<int16_t>(AltRoutes), 0);
    stream.AddShort(AltRouteMalus, 0);
    WriteZeros(stream, 2, kAlways);
    stream.AddLong(HighwaySelrad, 0);
    stream.AddShort(TimeFactor, 0);
    WriteZeros(stream, 2, kAlways);
    AddBool(stream, WithoutAutoRoute, 0);
    WriteZeros(stream, 1, kAlways);
    for (const uint8_t speed : Speed) {
        stream.AddChar(speed, 0);
    }
    for (const uint8_t factor : SpeedFactor) {
        stream.AddChar(factor, 0);
    }
    stream.AddChar(1, kAlways); // the speed profile follows
    AddBool(stream, UseNCFactors, 0);
    stream.AddShort(SpeedProfile.m_VMax, 0);
    // Each network class takes four bytes: the speed of the first category, that of the last, and
    // the factor as a short. The categories between are not stored; the reader has FillRow set the
    // row from the two ends.
    for (int nc = 0; nc < kNetworkClasses; ++nc) {
        stream.AddChar(GetSpeed(nc, 0), 0);
        stream.AddChar(GetSpeed(nc, kSpeedCategories - 1), 0);
        stream.AddShort(NCFactors[static_cast<size_t>(nc)].Get(), 0);
    }
    for (const int16_t factor :
         {UrbanFactor, FerryFactor, RampFactor, ResidentsOnlyFactor, LEZFactor}) {
        stream.AddShort(factor, 0);
    }
    AddBool(stream, RespectBannedTurns, 0);
    AddBool(stream, RespectBlockings, 0);
    stream.AddShort(MinUrbanNC, 0);
    stream.AddShort(StandardTollFactor, 523);
    stream.AddShort(ExtraTollFactor, 523);
    for (const int16_t factor :
         {EmergencyFactor, WinterFactor, TimeBlockingFactor, DeliveryFactor}) {
        stream.AddShort(factor, 524);
    }
    AddBool(stream, IgnoreAuthorizedVehiclesBannedTurn, 524);
    AddBool(stream, IgnoreFreeForProjectBannedTurns, 524);
    for (const int16_t malus : {FreeForProjectSegmentsMalus, BlockedForProjectSegmentsMalus,
                                FreeForProjectBannedTurnCosts}) {
        stream.AddShort(malus, 524);
    }
    for (const uint8_t speed : DynamicSpeedProfile) {
        stream.AddChar(speed, 524);
    }
    AddBool(stream, DynamicCutSpeeds, 524);
    // The count precedes the options, so the reader need not know how many positions there are.
    stream.AddLong(static_cast<int32_t>(REAttributeOptions.size()), 525);
    for (size_t i = 0; i < REAttributeOptions.size(); ++i) {
        const REAttributeOption& option = REAttributeOptions[i];
        stream.AddChar(option.m_Set, 525);
        // An option that is not set ends after its flag byte. An unset option thus takes 1 byte, a
        // set one at position 5 takes 2, and a set one at position 4 takes 5.
        if (option.m_Set == 0) {
            continue;
        }
        if (i >= kFirstByteAttribute && i <= kLastByteAttribute) {
            stream.AddChar(static_cast<uint8_t>(option.m_Value), 525);
        } else {
            stream.AddLong(option.m_Value, 525);
        }
    }
    stream.AddLong(v.m_LoadWeight, 526);
    stream.AddChar(v.m_NumberOfAxles, 527);
    stream.AddLong(v.m_TotalWeight, 527);
    stream.AddShort(static_cast<int16_t>(v.m_EmissionClass), 527);
    stream.AddShort(static_cast<int16_t>(v.m_VehicleType), 527);
    stream.AddShort(v.m_Length, 527);
    stream.AddShort(v.m_Height, 527);
    stream.AddLong(v.m_TrailerWeight, 527);
    stream.AddShort(v.m_Width, 527);
    stream.AddShort(v.m_CylinderCapacity, 527);
    stream.AddShort(static_cast<int16_t>(v.m_EmissionTechnology), 527);
    stream.AddShort(static_cast<int16_t>(v.m_EmptyWeight), 527);
    stream.AddShort(static_cast<int16_t>(v.m_FuelType), 527);
    stream.AddShort(static_cast<int16_t>(v.m_ParticleFilterType), 530);
    stream.AddShort(v.m_ParticleReductionClass, 534);
    stream.AddShort(v.m_HeightAboveFrontAxle, 534);
    stream.AddShort(PiggyBackFactor, 536);
}

// Mirrors WriteToStream call by call. Fields missing from an older file keep what this object held
// before, which CSOMap::ReadFromStream uses on purpose by passing the same object for each record.
void CSectionOptions::ReadFromStream(RtgStream& stream) {
    TollVehicleParameter& v = Vehicle;
    stream.ReadShort(Section, 0);
    ReadShortUnsigned(stream, AltRoutes, 0);
    stream.ReadShort(AltRouteMalus, 0);
    SkipBytes(stream, 2, kAlways);
    stream.ReadLong(HighwaySelrad, 0);
    stream.ReadShort(TimeFactor, 0);
    SkipBytes(stream, 2, kAlways);
    ReadBool(stream, WithoutAutoRoute, 0);
    SkipBytes(stream, 1, kAlways);
    for (uint8_t& speed : Speed) {
        stream.ReadChar(speed, 0);
    }
    for (uint8_t& factor : SpeedFactor) {
        stream.ReadChar(factor, 0);
    }
    // Starts at 1, so the profile is derived further down only when the file states a 0.
    uint8_t profilePresent = 1;
    stream.ReadChar(profilePresent, kAlways);
    ReadBool(stream, UseNCFactors, 0);
    int16_t vmax = SpeedProfile.m_VMax;
    stream.ReadShort(vmax, 0);
    // Only the low byte of the short counts, and 0 becomes 255. A stored 130 stays 130, while 256
    // has a low byte of 0 and gives 255. The eoVMax entry of the options list is treated the same
    // way.
    const auto vmaxByte = static_cast<uint8_t>(vmax & 0xFF);
    SpeedProfile.m_VMax = vmaxByte == 0 ? 255 : vmaxByte;
    for (int nc = 0; nc < kNetworkClasses; ++nc) {
        // Both ends start from the current profile, so FillRow gets usable speeds even if a read
        // leaves them untouched.
        uint8_t fast = GetSpeed(nc, 0);
        uint8_t slow = GetSpeed(nc, kSpeedCategories - 1);
        stream.ReadChar(fast, 0);
        stream.ReadChar(slow, 0);
        SpeedProfile.FillRow(nc, fast, slow);
        int16_t factor = NCFactors[static_cast<size_t>(nc)].Get();
        stream.ReadShort(factor, 0);
        NCFactors[static_cast<size_t>(nc)].Set(factor);
    }
    for (int16_t* factor :
         {&UrbanFactor, &FerryFactor, &RampFactor, &ResidentsOnlyFactor, &LEZFactor}) {
        stream.ReadShort(*factor, 0);
    }
    ReadBool(stream, RespectBannedTurns, 0);
    ReadBool(stream, RespectBlockings, 0);
    stream.ReadShort(MinUrbanNC, 0);
    stream.ReadShort(StandardTollFactor, 523);
    stream.ReadShort(ExtraTollFactor, 523);
    for (int16_t* factor :
         {&EmergencyFactor, &WinterFactor, &TimeBlockingFactor, &DeliveryFactor}) {
        stream.ReadShort(*factor, 524);
    }
    ReadBool(stream, IgnoreAuthorizedVehiclesBannedTurn, 524);
    ReadBool(stream, IgnoreFreeForProjectBannedTurns, 524);
    for (int16_t* malus : {&FreeForProjectSegmentsMalus, &BlockedForProjectSegmentsMalus,
                           &FreeForProjectBannedTurnCosts}) {
        stream.ReadShort(*malus, 524);
    }
    // The speeds and factors of the profile were read above even when the flag is 0, because their
    // bytes are in the file either way and skipping them would misplace what follows. The derived
    // profile then takes their place.
    if (profilePresent == 0) {
        DeriveSpeedProfile();
    }
    for (uint8_t& speed : DynamicSpeedProfile) {
        stream.ReadChar(speed, 524);
    }
    ReadBool(stream, DynamicCutSpeeds, 524);
    // The test covers the whole block, not just the reads. In an older file the count would stay 0
    // and the held options would be replaced by an empty list.
    if (stream.Version() >= 525) {
        int32_t count = 0;
        stream.ReadLong(count, 525);
        // Every option takes at least its flag byte.
        if (count < 0 || static_cast<size_t>(count) > stream.Remaining()) {
            ThrowDamaged(u"CSectionOptions::ReadFromStream");
        }
        std::vector<REAttributeOption> options(static_cast<size_t>(count));
        for (size_t i = 0; i < options.size(); ++i) {
            REAttributeOption& option = options[i];
            stream.ReadChar(option.m_Set, 525);
            // No value bytes follow here; reading some would take the flag of the next option for
            // a value.
            if (option.m_Set == 0) {
                continue;
            }
            if (i >= kFirstByteAttribute && i <= kLastByteAttribute) {
                uint8_t value = 0;
                stream.ReadChar(value, 525);
                option.m_Value = value;
            } else {
                stream.ReadLong(option.m_Value, 525);
            }
        }
        // Moved in after the last option has been read, so damaged data does not leave a
        // half-filled list. Fields read earlier have already changed by then.
        REAttributeOptions = std::move(options);
    }
    ReadLongInto(stream, v.m_LoadWeight, 526);
    stream.ReadChar(v.m_NumberOfAxles, 527);
    ReadLongInto(stream, v.m_TotalWeight, 527);
    ReadShortUnsigned(stream, v.m_EmissionClass, 527);
    ReadShortUnsigned(stream, v.m_VehicleType, 527);
    stream.ReadShort(v.m_Length, 527);
    stream.ReadShort(v.m_Height, 527);
    ReadLongInto(stream, v.m_TrailerWeight, 527);
    stream.ReadShort(v.m_Width, 527);
    stream.ReadShort(v.m_CylinderCapacity, 527);
    ReadShortSigned(stream, v.m_EmissionTechnology, 527);
    ReadShortUnsigned(stream, v.m_EmptyWeight, 527);
    ReadShortUnsigned(stream, v.m_FuelType, 527);
    ReadShortUnsigned(stream, v.m_ParticleFilterType, 530);
    stream.ReadShort(v.m_ParticleReductionClass, 534);
    stream.ReadShort(v.m_HeightAboveFrontAxle, 534);
    stream.ReadShort(PiggyBackFactor, 536);
}

// --- section map ----------------------------------------------------------------------------

void CSOMap::WriteToStream(RtgStream& stream) const {
    // The count includes the defaults, which are written as the first record. Three sections give
    // a count of 4.
    stream.AddLong(static_cast<int32_t>(m_Sections.size() + 1), 0);
    m_Defaults.WriteToStream(stream);
    for (const auto& entry : m_Sections) {
        entry.second.WriteToStream(stream);
    }
}

void CSOMap::ReadFromStream(RtgStream& stream) {
    int32_t count = 0;
    stream.ReadLong(count, 0);
    // Checked by division against the smallest size of a record, so a damaged count fails before
    // the loop starts.
    if (count < 0 || static_cast<size_t>(count) > stream.Remaining() / kMinSectionRecordBytes) {
        ThrowDamaged(u"CSOMap::ReadFromStream");
    }
    // One scratch set for all records: a field an older file lacks keeps the value of the
    // record before.
    CSectionOptions scratch;
    for (int32_t i = 0; i < count; ++i) {
        scratch.ReadFromStream(stream);
        // The Section number inside the record, not its place in the file, selects the set to
        // assign. The record is copied and not moved, because scratch has to keep its values for
        // the next one.
        Find(scratch.Section, true) = scratch;
    }
}

} // namespace rtg
