/*
 * Turns a vehicle and a route into HBEFA 2.1 emission values by table lookup. Load finds and reads
 * the archive and hands its text to LoadText, which fills m_table with one factor record per key.
 * For a route, KeyBase packs vehicle kind, fuel, size and emission class into a number;
 * GetSegmentValues appends the road group as the last decimal digit, finds the factors and scales
 * them. The layout built here must match the key in field 0 of the table lines, so changing a size
 * code makes vehicles find other factors or none.
 */
#include "routing/emissions/Hbefa21Calculator.h"

#include <filesystem>
#include <limits>

#include "common/log/LogClient.h"
#include "common/text/StringSplitter.h"
#include "routing/emissions/CenCalculator.h"
#include "routing/emissions/EmissionArchive.h"

namespace emissions {

namespace {
constexpr int32_t kLogLevel = 100;

// Field of the table line → value index and scale.
struct FieldTarget {
    int32_t field;
    int32_t value;
    double scale;
};
// Field 0 is the key and fields 1 and 2 are not read; fields 3 to 17 fill all 15 values. Field
// order is not index order: field 6 goes to FC at index 13 and is scaled by 0.001, so 60 in the
// text is stored as 0.06.
constexpr FieldTarget kFields[] = {
    {3, EmissionValues2_1::HC, 1.0},       {4, EmissionValues2_1::CO, 1.0},
    {5, EmissionValues2_1::NOx, 1.0},      {6, EmissionValues2_1::FC, 0.001},
    {7, EmissionValues2_1::PM, 1.0},       {8, EmissionValues2_1::CO2, 0.001},
    {9, EmissionValues2_1::CH4, 1.0},      {10, EmissionValues2_1::NMHC, 1.0},
    {11, EmissionValues2_1::Pb, 1.0},      {12, EmissionValues2_1::SO2, 1.0},
    {13, EmissionValues2_1::N2O, 1.0},     {14, EmissionValues2_1::NH3, 1.0},
    {15, EmissionValues2_1::Benzene, 1.0}, {16, EmissionValues2_1::Toluene, 1.0},
    {17, EmissionValues2_1::Xylene, 1.0},
};

// KeyBase compares the vehicle type with these by equality, not as a mask, so a type with two of
// the bits set matches none of them.
constexpr int32_t kCar = 1;
constexpr int32_t kVan = 2;
constexpr int32_t kVan2 = 128;
constexpr int32_t kLorry = 4;
constexpr int32_t kLorry2 = 512;

// The middle class includes both its ends: 1399 gives 110, 1400 and 2000 give 120, 2001 gives 130.
int32_t CarSize(uint16_t capacity) {
    if (capacity < 1400) {
        return 110;
    }
    return capacity <= 2000 ? 120 : 130;
}

int32_t LorrySize(int32_t weight, bool trailer) {
    if (trailer) {
        if (weight < 7500) {
            return 500;
        }
        if (weight < 20000) {
            return 510;
        }
        return weight <= 34000 ? 520 : 530;
    }
    // The limits are exclusive and the first one above the weight decides, so they must stay
    // sorted: 7499 gives 310, 7500 and 12000 give 320, 12001 gives 330.
    const std::pair<int32_t, int32_t> below[] = {{7500, 310},  {12001, 320}, {14001, 330},
                                                 {20001, 340}, {26001, 350}, {28001, 360}};
    for (const auto& [limit, size] : below) {
        if (weight < limit) {
            return size;
        }
    }
    return weight <= 32000 ? 370 : 380;
}
} // namespace

// A petrol car with cylinder capacity 1600 and emission class 4 has base 11 and size 120, hence 11
// × 10000 + (4 + 120) × 10 = 111240. On road class 2 (group 1) the table key becomes 1112401.
int64_t Hbefa21Calculator::KeyBase(const Vehicle& vehicle) {
    int32_t base = 0;
    int32_t size = 0;
    const int32_t kind = vehicle.vehicleType;
    const bool petrol = vehicle.fuelType == eftEUROSUPER;
    const bool diesel = vehicle.fuelType == eftDIESEL;
    if (kind == kCar) {
        base = petrol ? 11 : 12;
        size = CarSize(vehicle.cylinderCapacity);
    } else if (kind == kVan || kind == kVan2) {
        base = petrol ? 21 : 22;
        size = vehicle.emissionClass > 2 ? 220 : 210;
    } else if (diesel) {
        base = 142;
        if (kind == kLorry || kind == kLorry2) {
            size = LorrySize(vehicle.totalWeight, vehicle.trailerFlag != 0);
        }
    }
    return int64_t{base} * 10000 + (int64_t{vehicle.emissionClass} + size) * 10;
}

int32_t Hbefa21Calculator::RoadGroup(uint8_t roadClass) {
    if (roadClass <= 1) {
        return 0;
    }
    if (roadClass <= 3) {
        return 1;
    }
    return roadClass <= 5 ? 2 : 3;
}

const EmissionValues2_1* Hbefa21Calculator::Find(int32_t key) const {
    const auto it = m_table.find(key);
    return it == m_table.end() ? nullptr : &it->second;
}

bool Hbefa21Calculator::LoadText(const std::string& text) {
    m_loaded = false;
    StringSplitter lines;
    lines.Split(AnsiString(text.c_str()), '\n');
    // An empty text has no lines, so it succeeds without adding an entry.
    const int32_t lineCount = text.empty() ? 0 : lines.GetCount();
    StringSplitter fields;
    for (int32_t n = 0; n < lineCount; ++n) {
        const AnsiString& line = lines.GetPart(n);
        const int32_t count = line.IsEmpty() ? 0 : fields.Split(line, ';');
        if (count != kFieldCount) {
            return false;
        }
        EmissionValues2_1 values;
        for (const FieldTarget& target : kFields) {
            values[target.value] = fields.GetPart(target.field).ToDouble(0.0) * target.scale;
        }
        // The table is not cleared between loads; a key met again takes the newer values.
        m_table.insert_or_assign(fields.GetPart(0).ToInt(0), values);
    }
    m_loaded = true;
    return true;
}

bool Hbefa21Calculator::Load(const std::string& path) {
    m_loaded = false;
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined is treated as a file
    // and left to the archive read to reject.
    const std::string archive = std::filesystem::is_directory(path, error)
                                    ? (std::filesystem::path(path) / kArchiveName).string()
                                    : path;
    std::string text;
    const int32_t code = ReadEmissionArchive(archive, text);
    if (code != archive_codes::kOk) {
        std::string line =
            "HBEFA 2.1: archive " + archive + " not read (" + std::to_string(code) + ")";
        if (code == archive_codes::kNoKey) {
            // The keys are loaded again here only to learn the name of the setting for the log
            // line.
            EmissionArchiveKeys keys;
            std::string missing;
            LoadEmissionArchiveKeys(keys, missing);
            line += ", the setting " + missing + " is missing or invalid";
        }
        LogText(kEmissionsLogChannel, kLogLevel, line.c_str());
        return false;
    }
    return LoadText(text);
}

bool Hbefa21Calculator::GetSegmentValues(int64_t keyBase, const routing::RouteListSegment& segment,
                                         int32_t previousDistance, EmissionValues& out) const {
    const int64_t key = keyBase * 10 + RoadGroup(segment.roadClass);
    // Checked before the cast, since a narrowed key could wrap round to that of another vehicle.
    if (key < std::numeric_limits<int32_t>::min() || key > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    const EmissionValues2_1* factors = Find(static_cast<int32_t>(key));
    if (factors == nullptr || !out.CopyFrom(*factors)) {
        return false;
    }
    // The factors are per kilometre and distances are in metres: from 2000 to 3500 the factor is
    // 1.5. The subtraction runs in double, so it cannot overflow an integer.
    out.Scale((static_cast<double>(segment.cumulativeDistance) - previousDistance) * 0.001);
    return true;
}

bool Hbefa21Calculator::CalculateRoute(const VehicleList& vehicles,
                                       const routing::RouteListResponse& route,
                                       RouteEmissionResult& result) {
    if (!Accepts(vehicles, route, result, kResultHbefa21, kResultHbefa21)) {
        return false;
    }
    // Carries the key base from the vehicle callback to the segment callback, which uses whatever
    // the last vehicle callback stored. Both hold it by reference, so it must outlive the walk.
    int64_t keyBase = 0;
    return WalkHbefa21(
        vehicles, route, result,
        [&keyBase](const Vehicle& vehicle, EmissionValues&) {
            keyBase = KeyBase(vehicle);
            return true;
        },
        [this, &keyBase, &route](const Vehicle&, const EmissionValues&, size_t index,
                                 const routing::RouteListSegment& segment, double,
                                 EmissionValues& out) {
            const int32_t previous = index == 0 ? 0 : route.segments[index - 1].cumulativeDistance;
            return GetSegmentValues(keyBase, segment, previous, out);
        });
}

} // namespace emissions
