#pragma once
// tStation: one station of a route (start, intermediate station or destination) with its
// multi-points, and CStationVector, the ordered stations of a route (index 0 the start, the
// last the destination).
//
// Forms:
// - The station form: a VARIANT holding a two-dimensional array of VARIANTs, one row per
//   value, column 1 the key (EStationFields), column 2 the value. Rows come in any order; the
//   first esMultiPoint row ends the station's own coordinate and opens a multi-point group,
//   each later one opens the next group.
// - The station list form: a one-dimensional array of VARIANTs, one station form each, in the
//   order of travel.
// - The stream form inside a route file (RtgStream): fields that a file's version predates
//   read as their defaults.
//
// Failures are RtgExceptions with the name of the failing operation on their location path:
// "Bad bounds." and "Coordinate not complete." (E_INVALIDARG, "tStation::op="), "First station
// can not be a destination port" (E_INVALIDARG, "CStationVector::AddListVar"), "Wrong variant
// layout" (E_INVALIDARG) for a station list that is not one-dimensional, -2005 for a stream
// whose counts exceed its bytes, E_FAIL for a stream that ends early. A failing read keeps
// what was read before the failure (stations appended so far, fields set so far).
//
// Records are values; one thread at a time per record.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/routing/StationInterfaces.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {
class RtgStream;
} // namespace rtg

// One alternative coordinate of a station (map units).
struct tMultiPoint {
    int32_t X = 0;
    int32_t Y = 0;
    int16_t LinkType = eltStandard;

    bool operator==(const tMultiPoint&) const = default;
};

// An object that a station owns and releases with it. Copies of a station start without one,
// so two stations never share it.
class StationOwnedSlot {
public:
    StationOwnedSlot() = default;
    StationOwnedSlot(const StationOwnedSlot& /*other*/) noexcept {}
    StationOwnedSlot(StationOwnedSlot&&) noexcept = default;
    StationOwnedSlot& operator=(const StationOwnedSlot& other) noexcept {
        if (this != &other) {
            m_Object.Reset();
        }
        return *this;
    }
    StationOwnedSlot& operator=(StationOwnedSlot&&) noexcept = default;
    ~StationOwnedSlot() = default;

    ComPtr<IUnknown>& Object() noexcept { return m_Object; }
    const ComPtr<IUnknown>& Object() const noexcept { return m_Object; }

private:
    ComPtr<IUnknown> m_Object;
};

// The engine's hint where a station links: a node to use and whether the station ends a ferry.
#pragma pack(push, 1)
struct StationLinkHint {
    uint8_t useNode = 0;
    UniqueGeoID node;
    uint8_t endOfFerry = 0;
};
#pragma pack(pop)
static_assert(sizeof(StationLinkHint) <= 16);

struct tStation {
    static constexpr int32_t kNoNode = 999999999;
    // The separator of the parts of a description: description, buffer, comment.
    static constexpr const char16_t* kDescriptionSeparator = u"@@";

    int32_t NodeID = kNoNode;
    ExtBSTR Description;
    int32_t XCoord = 0;
    int32_t YCoord = 0;
    uint64_t SegmentID = 0; // 0: none
    int32_t Buffer = 0;
    ExtBSTR Comment;
    int32_t ViaRadius = 0;
    int16_t LinkType = eltStandard;
    std::vector<tMultiPoint> MultiPoints;
    bool AllowDeviantFerryCoordinates = false;
    int32_t Index = 0; // position in its vector, renumbered before each calculation
    StationOwnedSlot Owned;
    // Set by the engine where a station links; owned and not copied: a copy starts without
    // one, an assignment leaves the target's as it was.
    std::unique_ptr<StationLinkHint> LinkHint;

    // Every field to its default.
    void Clear();

    // Fills the station from the station form. The caller clears the record first.
    tStation& operator=(const VARIANT& stationForm);
    tStation() = default;
    tStation(const tStation& other) { *this = other; }
    tStation(tStation&&) noexcept = default;
    tStation& operator=(const tStation& other);
    tStation& operator=(tStation&&) noexcept = default;
    ~tStation() = default;

    // Writes the station form into out (overwritten, not cleared): 11 + 4 rows per
    // multi-point, two columns, both from 1.
    void MakeVariant(VARIANT& out) const;

    // Cuts description at "@@": a non-empty second part sets Buffer, a non-empty third part
    // Comment, a non-empty first part Description. A text without the separator changes
    // nothing.
    void SplitDescription(const ExtBSTR& description);

    void Write(rtg::RtgStream& stream) const;
    // Clears the record and reads one station.
    void Read(rtg::RtgStream& stream);
};

class CStationVector : public std::vector<tStation> {
public:
    // Appends one station per element of the station list form. Any VARIANT but an array of
    // VARIANTs, and an array without elements, adds nothing.
    void AddListVar(const VARIANT& list);
    // Empties the vector, then AddListVar.
    CStationVector& operator=(const VARIANT& list);

    // Writes the station list form into out (overwritten, not cleared): lower bound 1. A null
    // out fails "StationsVariant==NULL" (E_POINTER).
    void MakeVariant(VARIANT* out) const;
    void MakeVariant(VARIANT& out) const { MakeVariant(&out); }

    void Write(rtg::RtgStream& stream) const;
    // Appends the stored stations to those present.
    void Read(rtg::RtgStream& stream);

    void NumberStations() noexcept;
    bool HasBuffer() const noexcept;
};
