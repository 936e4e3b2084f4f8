/*
 * Gathers the facts of one road segment from its tile record and decides from them whether a
 * location may attach to it. ReadSegmentFacts runs first; it does not fill the two blocked flags
 * of the link iterator, so a caller sets them afterwards and before IsSegmentAllowed. That
 * function takes the direction, permission and green-zone decisions from the rules in
 * LinkerSegmentRules and makes the toll, network class, road kind and name tests here.
 * ReadSegmentLineNames supplies the name facts separately, so they can be fetched just for
 * requests that test names.
 */
#include "kernel/network/LinkerSegmentFilter.h"

#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/network/LinkerSegmentRules.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/PlausibleSteetNames.h"

namespace {

constexpr int32_t kClosedBoth = 3;
constexpr uint16_t kNoZoneEntryLink = 4095;
constexpr uint8_t kZoneMask = 0x0F;
constexpr uint8_t kTollForAll = 0x08;
constexpr uint8_t kVignetteTruck = 0x20;

// Every type other than car gets the truck bit, so IsRoadVehicle has to be checked first; a
// pedestrian would otherwise be tested as a truck.
uint8_t VehicleTollBit(int32_t vehicleType) {
    return vehicleType == linkrule::kCar ? LinkTollFlags::bitTollCar : LinkTollFlags::bitTollTruck;
}

uint8_t VehicleVignetteBit(int32_t vehicleType) {
    return vehicleType == linkrule::kCar ? LinkTollFlags::bitVignetteCar : kVignetteTruck;
}

bool IsRoadVehicle(int32_t vehicleType) {
    return vehicleType == linkrule::kCar || vehicleType == linkrule::kTruck;
}

bool KindAllows(const LinkerParameter& parameters, const SegmentFacts& segment) {
    const NetLink& link = segment.link;
    if (link.Refused()) {
        return false;
    }
    if (link.Urban() && !parameters.AllowUrbanSegments) {
        return false;
    }
    if (link.Ramp() && !parameters.AllowRampSegments) {
        return false;
    }
    if (!parameters.AllowResidentialSegments) {
        // Trucks take the residents rule from the road mark, cars from the link itself. Other
        // vehicle types pass here even with residential segments switched off.
        if (parameters.VehicleType == linkrule::kTruck &&
            (segment.roadMarks & linkrule::kResidentsTrucks) != 0) {
            return false;
        }
        if (parameters.VehicleType == linkrule::kCar && link.ResidentsOnly()) {
            return false;
        }
    }
    const struct {
        uint8_t mark;
        bool allowed;
    } blockMarks[] = {
        {linkrule::kBlockedInWinter, parameters.AllowBlockedInWinterSegments},
        {linkrule::kBlockedTimeDependent, parameters.AllowBlockedTimeDependentSegments},
        {linkrule::kBlockedForProject, parameters.AllowBlockedForProjectSegments},
    };
    // Each mark present needs its own permission: with marks 0x18 and only winter blocks allowed,
    // 0x08 passes and 0x10 rejects.
    for (const auto& entry : blockMarks) {
        if ((segment.roadMarks & entry.mark) != 0 && !entry.allowed) {
            return false;
        }
    }
    return true;
}

bool NamesAllow(const SegmentFilterRequest& request, const SegmentNameFacts* names) {
    // Null facts and a line that was not found both count as nameless, so they fail a request that
    // needs a name and pass one without name tests.
    const bool hasName = names != nullptr && names->lineFound && !names->name.IsEmpty();
    const bool hasSecond = names != nullptr && names->lineFound && !names->secondPoolText.IsEmpty();
    if (request.needAnyName && !hasName && !hasSecond) {
        return false;
    }
    if (request.needStreetName && !hasName) {
        return false;
    }
    if (request.streetName != nullptr && request.streetName->HasTokens()) {
        if (names == nullptr || !names->lineFound) {
            return false;
        }
        bool plausible = false;
        // A comparison that fails with a code rejects the segment like a mismatch; the code itself
        // is not passed on.
        if (request.streetName->IsPlausibleForNames(names->secondPoolText, names->name,
                                                    plausible) != 0) {
            return false;
        }
        return plausible;
    }
    return true;
}

} // namespace

int32_t ReadSegmentFacts(const NetworkTileRecord& record, uint16_t link, bool readToll,
                         SegmentFacts& out) {
    // The reset also clears blocked flags set earlier. After a failure the fields read before it
    // stay filled, so out is complete only when 0 is returned.
    out = SegmentFacts();
    if (link >= record.LinkCount()) {
        return geoerr::NoSuchElement;
    }
    int32_t result = record.Link(link, out.link);
    if (result != 0) {
        return result;
    }
    LinkRoutingFlags flags;
    result = record.ReadLinkRoutingFlags(link, flags);
    if (result != 0) {
        return result;
    }
    out.roadMarks = flags.flags;
    uint16_t zoneLink = kNoZoneEntryLink;
    // The preset splits into 15 and 15, the no-zone value on both sides; a value of 0x0042 would
    // give zoneA 2 and zoneB 4.
    uint16_t zoneValue = 0x00FF;
    result = record.GreenZoneOf(link, zoneLink, zoneValue);
    if (result != 0) {
        return result;
    }
    out.zoneA = static_cast<uint8_t>(zoneValue & kZoneMask);
    out.zoneB = static_cast<uint8_t>((zoneValue >> 4) & kZoneMask);
    if (readToll) {
        const uint8_t* entry = nullptr;
        result = record.TollFlagsOf(link, entry);
        if (result != 0) {
            return result;
        }
        out.tollRead = true;
        // A segment without a toll entry counts as read with no flags, so both toll tests let it
        // pass.
        out.tollFlags = entry != nullptr ? LinkTollFlags::Decode(entry).flags : 0;
    }
    return 0;
}

bool IsSegmentAllowed(const LinkerParameter& parameters, const SegmentFilterRequest& request,
                      const SegmentFacts& segment, const SegmentNameFacts* names,
                      int32_t& directionMode) {
    directionMode = 0;
    if (!request.considerRestrictions) {
        return true;
    }
    bool openedByMark = false;
    directionMode = SegmentDirectionMode(
        parameters, VehicleOneWayCode(parameters.VehicleType, segment.link.w1), segment.roadMarks,
        segment.blockedDirection1, segment.blockedDirection0, openedByMark);
    // Mode 3 can also arise from the iterator's flags: code 1 with direction 0 blocked gives 1 | 2
    // = 3. With AllowBlockedSegments on, such a segment goes on to the next tests and its mode
    // stays 3.
    if (directionMode == kClosedBoth && !parameters.AllowBlockedSegments) {
        return false;
    }
    // A mark that opened the segment also overrides its link permissions, which are not looked at
    // then.
    if (!openedByMark && parameters.ConsiderLinkFlags &&
        !LinkPermissionAllows(parameters.VehicleType, request.linkPermissions,
                              request.waypointType)) {
        return false;
    }
    if (segment.tollRead && IsRoadVehicle(parameters.VehicleType)) {
        const uint8_t tollBits = VehicleTollBit(parameters.VehicleType) | kTollForAll;
        if (!parameters.AllowTollSegments && (segment.tollFlags & tollBits) != 0) {
            return false;
        }
        if (!parameters.AllowVignetteSegments &&
            (segment.tollFlags & VehicleVignetteBit(parameters.VehicleType)) != 0) {
            return false;
        }
    }
    const uint8_t networkClass = segment.link.NetworkClass();
    // Both bounds are inclusive: limits 2 and 4 keep classes 2, 3 and 4, and a minimum above the
    // maximum rejects every segment.
    if (networkClass < parameters.GetMinimumNetworkClass() ||
        networkClass > parameters.GetMaximumNetworkClass()) {
        return false;
    }
    if (!KindAllows(parameters, segment)) {
        return false;
    }
    if (!GreenZoneAllows(parameters, request.countryHasGreenZones, segment.zoneA, segment.zoneB)) {
        return false;
    }
    return NamesAllow(request, names);
}

int32_t ReadSegmentLineNames(CLineReader& reader, const SegmentEndPosition& start,
                             const SegmentEndPosition& end, SegmentNameFacts& out) {
    out = SegmentNameFacts();
    if (reader.FindLine(start.x, start.y, start.n, end.x, end.y, end.n, false) != 0) {
        return 0;
    }
    out.lineFound = true;
    out.secondPoolText = WideString::FromUtf8(reader.GetSecondPoolText());
    Utf8String name;
    int32_t language = 0;
    const int32_t result = reader.GetNameForEntry(name, 0, 0, language);
    if (result != 0) {
        return result;
    }
    out.name = WideString::FromUtf8(name);
    return 0;
}
