/*
 * Works out a display name for a ferry connection and for the ports at its ends, using map data
 * read tile by tile. A connection's name comes from the combined transports first, then from a
 * named ferry line ending at the start node, and last from the two port names joined. A port's
 * name comes from the "left-right" names of the ferry lines that end at its node, with a search
 * for the best-scoring town nearby as fallback. Map data are held through a scoped object that
 * pairs each successful access with its release and keeps at most one tile locked.
 */
#include "routing/engine/facade/FerryNames.h"

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cursors/CombinedTransports.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"
#include "kernel/network/RtgMapData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace rtg {
namespace {

// Grid units along one side of a tile. Point positions count from the tile's origin, so offset 10
// in column 3 is 3 * 254 + 10 = 772 on the whole grid.
constexpr int32_t kTileUnits = 254;
// Engine (grid) units to map units.
constexpr double kMapUnitsPerGridUnit = 4.809543;
constexpr uint8_t kFerryLineKind = 7;
// Point records of this kind are link points and junctions, not places.
constexpr uint8_t kExtendedPointKind = CPointReader::kExtendedKind;
constexpr int32_t kAnyLanguage = 48;

std::u16string Wide(const Utf8String& text) {
    // The result copies the characters, as the converted string dies on return.
    const WideString wide = WideString::FromUtf8(text);
    return {wide.CStr(), static_cast<size_t>(wide.Length())};
}

// Strips spaces and tabs only. Cutting the end first turns an all-blank text into an empty one,
// and the start index never passes the size, so substr cannot throw.
std::u16string Trimmed(std::u16string text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.back())) {
        text.pop_back();
    }
    size_t first = 0;
    while (first < text.size() && blank(text[first])) {
        ++first;
    }
    return text.substr(first);
}

// The map data of a country in use, with one of its tiles locked.
class MapDataTile {
public:
    MapDataTile(const RtgMapData& data, uint16_t countryIndex) {
        CDataAccess* access = data.GetMapData(countryIndex);
        // The pointer is kept only when Access() succeeds, so the destructor releases exactly what
        // was acquired.
        if (access != nullptr && access->Access() == 0) {
            m_pAccess = access;
        }
    }
    ~MapDataTile() {
        // The tile has to be let go before the access to the map data it belongs to ends.
        Unlock();
        if (m_pAccess != nullptr) {
            m_pAccess->Unaccess();
        }
    }
    MapDataTile(const MapDataTile&) = delete;
    MapDataTile& operator=(const MapDataTile&) = delete;

    CDataAccess* Access() const { return m_pAccess; }

    // The record ranges of the tile; false when the map data lack it.
    bool Lock(uint32_t tile, Lv1TileRanges& ranges) {
        // Drops the previous tile, so ranges from an earlier call must not be used after this one.
        Unlock();
        if (m_pAccess == nullptr) {
            return false;
        }
        m_handle = std::make_unique<TileHandle>(&m_pAccess->GetTileSet(), tile);
        m_lock = std::make_unique<TileDataLock>(*m_handle);
        // Short-circuiting matters: Begin() and End() are read only after the entry exists and the
        // lock has succeeded.
        return m_handle->HasEntry() && m_lock->Lock() == 0 &&
               SplitLv1TileBlock(m_lock->Begin(), m_lock->End(), ranges) == 0;
    }

private:
    void Unlock() {
        // The lock goes first because it refers to the handle.
        m_lock.reset();
        m_handle.reset();
    }

    CDataAccess* m_pAccess = nullptr; // in use while held; owned by the map data set
    std::unique_ptr<TileHandle> m_handle;
    std::unique_ptr<TileDataLock> m_lock; // refers to m_handle
};

// The names of the ferry lines of the node's tile that end at the node.
std::vector<FerryLineName> FerryLinesAt(const RtgMapData& data, const UniqueGeoID& node) {
    std::vector<FerryLineName> names;
    const uint16_t country = data.FindCountryIndex(static_cast<uint16_t>(node.level));
    MapDataTile map(data, country);
    Lv1TileRanges ranges;
    if (!map.Lock(node.tileNumber, ranges)) {
        return names;
    }
    const std::unique_ptr<CLineReader> reader = map.Access()->CreateLineReader();
    if (!reader) {
        return names;
    }
    reader->SetTileData(ranges.lines, ranges.linesEnd);
    for (int32_t step = reader->MoveFirst(); step == 0; step = reader->MoveNext(nullptr, nullptr)) {
        const int32_t count = reader->GetPointCount();
        const int32_t* points = reader->GetPoints();
        if (reader->GetValueK() != kFerryLineKind || count < 1 || points == nullptr) {
            continue;
        }
        // Points are x, y pairs in one flat array, compared with the node's offset inside the same
        // tile. Index i therefore reads elements 2i and 2i + 1.
        const auto at = [&](int32_t i) {
            return points[ptrdiff_t{2} * i] == node.offset.x &&
                   points[ptrdiff_t{2} * i + 1] == node.offset.y;
        };
        if (!at(0) && !at(count - 1)) {
            continue;
        }
        Utf8String text;
        int32_t language = 0;
        reader->GetName(kAnyLanguage, text, language);
        const std::u16string name = Wide(text);
        // Only the first hyphen splits: "A-B-C" gives "A" and "B-C". Without a hyphen the whole
        // name becomes the left part and the right part stays empty. Unnamed lines are added too,
        // with all parts empty.
        const size_t dash = name.find(u'-');
        names.push_back(
            {name, Trimmed(name.substr(0, dash)),
             dash == std::u16string::npos ? std::u16string() : Trimmed(name.substr(dash + 1))});
    }
    return names;
}

} // namespace

// Lines that meet at a port share its name, so the side of the first line that recurs is taken.
// "A-B" and "A-C" count A twice and B once, giving A. A single line "A-B" counts one each and
// gives an empty result.
std::u16string PortNameFromFerryLines(const std::vector<FerryLineName>& lines,
                                      const std::u16string& otherPort) {
    if (lines.empty()) {
        return {};
    }
    const FerryLineName& first = lines.front();
    // Counts lines, not sides: a line with the name on both sides adds one, and an empty name
    // scores zero.
    const auto occurrences = [&](const std::u16string& name) {
        return static_cast<int32_t>(
            std::count_if(lines.begin(), lines.end(), [&](const FerryLineName& line) {
                return !name.empty() && (line.left == name || line.right == name);
            }));
    };
    const int32_t left = occurrences(first.left);
    const int32_t right = occurrences(first.right);
    if (left == 1 && right > 1) {
        return first.right;
    }
    if (right == 1 && left > 1) {
        return first.left;
    }
    // Two lines with the same pair of names leave a tie, which the other port breaks: "A-B" twice
    // with other port "B" gives A. If the other port matches neither side, the left one is
    // returned.
    if (left == 2 && right == 2 && !otherPort.empty()) {
        return first.left != otherPort ? first.left : first.right;
    }
    return {};
}

namespace {

// The town of smallest score around the node, passing over one named as the other port.
std::u16string NearestTown(const RtgMapData& data, const UniqueGeoID& node,
                           const std::u16string& otherPort) {
    int32_t x = 0;
    int32_t y = 0;
    node.GetXY(x, y);
    const auto reach = static_cast<int32_t>(kFerryPortTownReach / kMapUnitsPerGridUnit);
    // The search window is a square around the node, clamped at zero so that no tile index turns
    // negative.
    const int32_t firstColumn = std::max(x - reach, 0) / kTileUnits;
    const int32_t lastColumn = (x + reach) / kTileUnits;
    const int32_t firstRow = std::max(y - reach, 0) / kTileUnits;
    const int32_t lastRow = (y + reach) / kTileUnits;
    // Kept across tiles and countries, so the winner is the smallest score overall.
    std::optional<int64_t> best;
    std::u16string town;
    for (uint16_t c = 0; c < data.CountryCount(); ++c) {
        MapDataTile map(data, c);
        if (map.Access() == nullptr) {
            continue;
        }
        const std::unique_ptr<CPointReader> reader = map.Access()->CreatePointReader();
        if (!reader) {
            continue;
        }
        // Column and row each fill 16 bits of the tile number, hence the limit of 0xFFFF.
        for (int32_t column = firstColumn; column <= lastColumn && column <= 0xFFFF; ++column) {
            for (int32_t row = firstRow; row <= lastRow && row <= 0xFFFF; ++row) {
                Lv1TileRanges ranges;
                const auto tile = static_cast<uint32_t>(column) << 16U | static_cast<uint32_t>(row);
                if (!map.Lock(tile, ranges)) {
                    continue;
                }
                reader->SetTileData(ranges.points, ranges.pointsEnd);
                for (int32_t step = reader->MoveFirst(); step == 0;
                     step = reader->MoveNext(nullptr)) {
                    if (reader->GetKind() == kExtendedPointKind) {
                        continue;
                    }
                    int32_t px = 0;
                    int32_t py = 0;
                    reader->GetPosition(px, py);
                    px += column * kTileUnits;
                    py += row * kTileUnits;
                    if (std::abs(px - x) > reach || std::abs(py - y) > reach) {
                        continue;
                    }
                    Utf8String text;
                    int32_t language = 0;
                    reader->GetName(kAnyLanguage, text, language);
                    std::u16string name = Wide(text);
                    if (name.empty() || name == otherPort) {
                        continue;
                    }
                    // Straight-line distance in map units, fraction dropped: offsets of 3 and 4
                    // grid units give 5 * 4.809543, stored as 24.
                    const auto distance =
                        static_cast<int64_t>(std::hypot(px - x, py - y) * kMapUnitsPerGridUnit);
                    // The level adds a weighted penalty, so a farther town of lower level can beat
                    // a nearer one. On equal scores the first one found stays.
                    const int64_t score =
                        distance + int64_t{kFerryPortTownClassWeight} * reader->GetLevel();
                    if (!best || score < *best) {
                        best = score;
                        town = std::move(name);
                    }
                }
            }
        }
    }
    return town;
}

// Compares grid positions only; differing levels or tile numbers are not themselves checked.
bool SamePlace(const UniqueGeoID& a, const UniqueGeoID& b) {
    int32_t ax = 0;
    int32_t ay = 0;
    int32_t bx = 0;
    int32_t by = 0;
    a.GetXY(ax, ay);
    b.GetXY(bx, by);
    return ax == bx && ay == by;
}

} // namespace

std::u16string FerryPortName(const RtgMapData& data, const UniqueGeoID& node,
                             const std::u16string& otherPort) {
    std::u16string name = PortNameFromFerryLines(FerryLinesAt(data, node), otherPort);
    if (name.empty()) {
        name = NearestTown(data, node, otherPort);
    }
    return name;
}

// The port arguments are both input and output: a non-empty one is kept, an empty one is filled
// in, but only if no ready-made name is found first. The language applies to the combined
// transports alone.
std::u16string FerryName(const RtgMapData& data, const UniqueGeoID& from, const UniqueGeoID& to,
                         int32_t language, std::u16string& portFrom, std::u16string& portTo) {
    const CombinedTransports& transports = data.GetCombinedTransports();
    for (size_t i = 0; i < transports.GetCount(); ++i) {
        const CombinedTransport& transport = transports.GetAt(i);
        // An entry serves both directions of travel. One with an empty name does not end the
        // search, so a later match can still supply it.
        const bool along = SamePlace(transport.nodeA, from) && SamePlace(transport.nodeB, to);
        const bool against = SamePlace(transport.nodeA, to) && SamePlace(transport.nodeB, from);
        if (!along && !against) {
            continue;
        }
        bool found = false;
        int32_t used = 0;
        std::u16string name = Wide(transport.name.GetText(language, found, used));
        if (!name.empty()) {
            return name;
        }
    }
    for (const FerryLineName& line : FerryLinesAt(data, from)) {
        if (!line.whole.empty()) {
            return line.whole;
        }
    }
    // Every line at the start node is unnamed by now, so this port's name can come only from the
    // town search. It is settled first and then passed as the other port for the destination.
    if (portFrom.empty()) {
        portFrom = FerryPortName(data, from, portTo);
    }
    if (portTo.empty()) {
        portTo = FerryPortName(data, to, portFrom);
    }
    if (portFrom.empty() || portTo.empty()) {
        return portFrom.empty() ? portTo : portFrom;
    }
    return portFrom + u" - " + portTo;
}

} // namespace rtg
