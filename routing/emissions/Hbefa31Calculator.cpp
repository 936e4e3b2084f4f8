/*
 * Computes HBEFA 3.1 emissions by turning vehicle and road attributes into numeric ids and asking
 * the data files for per-kilometre values. CalculateRoute first builds the gradients, then walks
 * the route with one callback for the vehicle values and one for each segment.
 * ComputeSegmentValues combines up to two load steps, and Weighted averages four traffic
 * situations for each step. The id helpers report an unsupported input as 0, -1 or null, and the
 * computing methods turn that into false before any lookup. Load must have succeeded first,
 * because both the data manager and the heights are read on the way.
 */
#include "routing/emissions/Hbefa31Calculator.h"

#include <algorithm>
#include <cmath>

#include "routing/emissions/CenCalculator.h"

namespace emissions {

namespace {
constexpr int32_t kCarBit = 1;
constexpr int32_t kVanBits[] = {2, 128};
constexpr int32_t kLorryBit = 4;
constexpr int32_t kLorryBit2 = 512;
constexpr uint16_t kNoSituationCountry = 99;
// Below this load fraction a vehicle counts as empty, which saves the second load step and its
// four lookups.
constexpr double kNoLoad = 0.000001;

// Natural gas and E85 share code 9; for cars the size class keeps them apart (26 and 24). 0 means
// that no subsegment exists for the fuel.
int32_t FuelCode(int32_t fuel) noexcept {
    switch (fuel) {
    case eftEUROSUPER:
        return 1;
    case eftDIESEL:
        return 2;
    case eftCOMPRESSED_NATURAL_GAS:
        return 9;
    case eftLIQUEFIED_PETROLEUM_GAS:
        return 6;
    case eftE85:
        return 9;
    default:
        return 0;
    }
}

int32_t SizeClass(const Vehicle& v, EVehicleCategory category) noexcept {
    switch (category) {
    case evcCar:
        if (v.fuelType == eftEUROSUPER || v.fuelType == eftDIESEL) {
            if (v.cylinderCapacity < 1400) {
                return 11;
            }
            return v.cylinderCapacity <= 2000 ? 12 : 13;
        }
        if (v.fuelType == eftCOMPRESSED_NATURAL_GAS) {
            return 26;
        }
        if (v.fuelType == eftLIQUEFIED_PETROLEUM_GAS) {
            return 19;
        }
        return v.fuelType == eftE85 ? 24 : 0;
    case evcVan: {
        if (v.emissionClass < 1 || v.emissionClass > 8) {
            return 0;
        }
        // The upper limit of the middle van class depends on the emission class: an empty weight
        // of 1730 gives 23 for class 2 but 22 for class 3.
        const uint32_t middle = v.emissionClass <= 2 ? 1700 : 1760;
        if (v.emptyWeight <= 1250) {
            return 21;
        }
        return v.emptyWeight <= middle ? 22 : 23;
    }
    case evcLorry: {
        // These limits are inclusive, unlike those of the 2.1 calculator: 7500 still gives 31 and
        // 7501 gives 32. Above 32000 the size is 38.
        const std::pair<int32_t, int32_t> upTo[] = {{7500, 31},  {12000, 32}, {14000, 33},
                                                    {20000, 34}, {26000, 35}, {28000, 36},
                                                    {32000, 37}};
        for (const auto& [limit, size] : upTo) {
            if (v.totalWeight <= limit) {
                return size;
            }
        }
        return 38;
    }
    case evcLorryWithTrailer: {
        // The first limit not below the weight wins, so the order of limits matters although the
        // codes do not ascend: 14000 gives 59, 20000 gives 58, 40000 gives 53 and 40001 gives 54.
        const std::pair<int32_t, int32_t> upTo[] = {{7500, 50},  {14000, 59}, {20000, 58},
                                                    {28000, 51}, {34000, 52}, {40000, 53},
                                                    {50000, 54}};
        for (const auto& [limit, size] : upTo) {
            if (v.totalWeight <= limit) {
                return size;
            }
        }
        return 55;
    }
    default:
        return 0;
    }
}

// Gives the last two digits of the subsegment id, or 0 for an unsupported combination. E85 has its
// own short numbering, and classes 5 and 6 share a code. A diesel lorry of kind 4 with class 5
// gets 51 for technology 0, 52 for technology 1 and 50 otherwise.
int32_t ClassCode(const Vehicle& v) noexcept {
    const bool e85 = v.fuelType == eftE85;
    // Only kind bits 4 (not 512) distinguish the exhaust technology.
    const bool technology = v.vehicleType == kLorryBit;
    auto withTechnology = [&](int32_t plain) {
        if (technology && v.emissionTechnology == 0) {
            return plain + 1;
        }
        if (technology && v.emissionTechnology == 1) {
            return plain + 2;
        }
        return plain;
    };
    switch (v.emissionClass) {
    case 1:
        return e85 ? 0 : 10;
    case 2:
        return e85 ? 0 : 20;
    case 3:
        return e85 ? 0 : 30;
    case 4:
        return e85 ? 2 : withTechnology(40);
    case 5:
    case 6:
        return e85 ? 3 : withTechnology(50);
    case 7:
        return e85 ? 4 : 60;
    case 8:
        return e85 ? 0 : 70;
    default:
        return 0;
    }
}

// Rows are road classes and columns speed categories, both 0 to 7; TrafficSituation checks both
// before indexing.
constexpr int32_t kSpeedLimitClass[8][8] = {
    {13, 12, 11, 10, 10, 9, 8, 7}, {12, 11, 10, 9, 8, 7, 7, 7}, {8, 7, 6, 6, 5, 5, 5, 5},
    {6, 5, 5, 5, 5, 5, 5, 5},      {5, 5, 5, 5, 5, 5, 5, 5},    {4, 3, 3, 3, 3, 3, 3, 3},
    {3, 3, 3, 3, 3, 3, 3, 3},      {3, 3, 3, 3, 3, 3, 3, 3}};

// Indexed by category row (car, van, lorry), then share group, then level of service minus 1. Each
// set of four adds up to 1 apart from rounding, which makes the weighted sum in Weighted an
// average; keep that when changing a share.
const std::array<double, 4> kShares[3][3] = {
    {{0.88103694, 0, 0.102307196, 0.016655863},
     {0.877612892, 0.122387108, 0, 0},
     {0.082516072, 0.564152863, 0.33794714, 0.015383925}},
    {{0.881042669, 0, 0.102711085, 0.016246246},
     {0.862221114, 0.137778886, 0, 0},
     {0.088281864, 0.570303452, 0.325004578, 0.016410106}},
    {{0.95368925, 0, 0.030298844, 0.016011906},
     {0.885725262, 0.114274738, 0, 0},
     {0.101645422, 0.596609336, 0.286094024, 0.015651218}}};
} // namespace

Hbefa31Calculator::Hbefa31Calculator(FileCache* cache) : m_manager(cache) {}
Hbefa31Calculator::~Hbefa31Calculator() = default;

// The trailer flag matters only for lorries; a car or van with a trailer keeps its category.
EVehicleCategory Hbefa31Calculator::CategoryOf(const Vehicle& v) noexcept {
    if (v.vehicleType == kCarBit) {
        return evcCar;
    }
    if (v.vehicleType == kVanBits[0] || v.vehicleType == kVanBits[1]) {
        return evcVan;
    }
    if (v.vehicleType == kLorryBit || v.vehicleType == kLorryBit2) {
        return v.trailerFlag != 0 ? evcLorryWithTrailer : evcLorry;
    }
    return evcNone;
}

// The parts sit in separate decimal places: a diesel car with capacity 1600 and emission class 5
// gives 100000 + 20000 + 1200 + 50 = 121250. For both lorry categories the leading part is 14, so
// a 40000 lorry with trailer, kind 4, class 5 and technology 1 gives 1425352.
uint32_t Hbefa31Calculator::SubsegmentId(const Vehicle& v) noexcept {
    const EVehicleCategory category = CategoryOf(v);
    const int32_t digit = category == evcCar ? 1 : category == evcVan ? 2 : 14;
    const int32_t fuel = FuelCode(v.fuelType);
    const int32_t size = SizeClass(v, category);
    const int32_t cls = ClassCode(v);
    if (category == evcNone || fuel == 0 || size == 0 || cls == 0) {
        return 0;
    }
    return static_cast<uint32_t>(digit * 100000 + fuel * 10000 + size * 100 + cls);
}

bool Hbefa31Calculator::RoadTypeOf(uint8_t roadClass, uint8_t speedCategory, int32_t& roadType,
                                   int32_t& area) noexcept {
    static constexpr int32_t kTypes[6][2] = {{10, 11}, {10, 20}, {20, 21},
                                             {30, 30}, {40, 40}, {50, 50}};
    static constexpr int32_t kAreas[6][2] = {{1, 2}, {2, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}};
    if (speedCategory > 7) {
        return false;
    }
    // Road classes from 5 upwards share the last row, so only a speed category above 7 makes this
    // method fail.
    const size_t row = roadClass >= 5 ? 5 : roadClass;
    const size_t column = speedCategory <= 3 ? 0 : 1;
    roadType = kTypes[row][column];
    area = kAreas[row][column];
    return true;
}

uint32_t Hbefa31Calculator::TrafficSituation(uint8_t roadClass, uint8_t speedCategory,
                                             int32_t levelOfService) noexcept {
    int32_t roadType = 0;
    int32_t area = 0;
    // The road class needs its own check here, because RoadTypeOf accepts larger ones while
    // kSpeedLimitClass has only eight rows.
    if (roadClass > 7 || !RoadTypeOf(roadClass, speedCategory, roadType, area)) {
        return 0;
    }
    // Road class 1, speed category 4 and level of service 2 give area 2, road type 20 and speed
    // limit class 8, hence 200000 + 20000 + 80 + 2 = 220082.
    return static_cast<uint32_t>(area * 100000 + roadType * 1000 +
                                 kSpeedLimitClass[roadClass][speedCategory] * 10 + levelOfService);
}

int32_t Hbefa31Calculator::ShareGroup(uint8_t roadClass, uint8_t speedCategory) noexcept {
    int32_t roadType = 0;
    int32_t area = 0;
    if (!RoadTypeOf(roadClass, speedCategory, roadType, area)) {
        return -1;
    }
    // Road types up to 20 form group 0; the others use their area as the group, 1 up to speed
    // category 3 and 2 above it. Road class 3 with speed category 5 has type 30 and area 2, so
    // group 2.
    return roadType <= 20 ? 0 : area;
}

const std::array<double, 4>* Hbefa31Calculator::Shares(EVehicleCategory category,
                                                       int32_t group) noexcept {
    // Also catches the -1 that ShareGroup returns for a bad speed category, so callers may pass
    // its result on unchecked.
    if (group < 0 || group > 2 || category == evcNone) {
        return nullptr;
    }
    const size_t row = category == evcCar ? 0 : category == evcVan ? 1 : 2;
    return &kShares[row][group];
}

double Hbefa31Calculator::LoadFraction(const Vehicle& v) noexcept {
    const EVehicleCategory category = CategoryOf(v);
    if (category != evcLorry && category != evcLorryWithTrailer) {
        return 0.0;
    }
    const uint32_t capacity =
        static_cast<uint32_t>(v.totalWeight) - static_cast<uint32_t>(v.emptyWeight);
    if (capacity == 0) {
        // No capacity: unloaded at load 0 (0/0 has no value), full with any load.
        return v.loadWeight == 0 ? 0.0 : 1.0;
    }
    // Total weight 40000, empty weight 15000 and load 12500 give 0.5. An overloaded lorry is
    // capped at 1, which keeps the interpolation from running past the 100 % step.
    return std::min(static_cast<double>(v.loadWeight) / static_cast<double>(capacity), 1.0);
}

// The rules are tried in order and the first that applies supplies the message; when none applies,
// message keeps its old content.
bool Hbefa31Calculator::CheckVehicle(const Vehicle& v, std::string& message) {
    const EVehicleCategory category = CategoryOf(v);
    const bool dieselOrPetrol = v.fuelType == eftEUROSUPER || v.fuelType == eftDIESEL;
    if (v.emissionClass == 0) {
        message = "Emission class EURO_0 not supported";
    } else if (category == evcCar && dieselOrPetrol && v.cylinderCapacity == 0) {
        message = "CAR: cylinder capacity must be set for DIESEL and EUROSUPER";
    } else if (category == evcCar && v.emissionClass == 1 && !dieselOrPetrol) {
        message = "CAR: EURO_1 supports only DIESEL and EUROSUPER";
    } else if (category == evcCar && (v.emissionClass == 2 || v.emissionClass == 3) &&
               (v.fuelType < 0 || v.fuelType > 3)) {
        message = "CAR: EURO_2 and EURO_3 support only DIESEL, EUROSUPER, "
                  "COMPRESSED_NATURAL_GAS, and LIQUEFIED_PETROLEUM_GAS";
    } else if (category == evcVan && !dieselOrPetrol) {
        message = "VAN: only fuel type DIESEL and EUROSUPER is supported";
    } else if ((category == evcLorry || category == evcLorryWithTrailer) &&
               v.fuelType != eftDIESEL) {
        message = "TRUCK: only fuel type DIESEL is supported";
    } else if ((category == evcLorry || category == evcLorryWithTrailer) && v.emissionClass >= 4 &&
               v.emissionClass <= 6 && v.emissionTechnology == -1) {
        // With technology -1, ClassCode would give a lorry of kind 4 the plain 40 or 50 instead of
        // a code that names the technology.
        message = "TRUCK: EURO_4, EURO_5, and EURO_EEV need emission technology != NONE";
    } else {
        return true;
    }
    return false;
}

bool Hbefa31Calculator::Load(const std::string& dataPath, const std::string& heightsFolder) {
    m_loaded = false;
    const std::string heights =
        (heightsFolder.empty() ? dataPath : heightsFolder) + "/" + kHeightsFileName;
    // The heights file is opened only after the data files are ready; m_loaded stays false unless
    // both steps succeed.
    if (m_manager.initialize(dataPath, kHbefaVersion) != hbefa_codes::kOk ||
        !m_heights.Open(heights)) {
        return false;
    }
    m_loaded = true;
    return true;
}

bool Hbefa31Calculator::ComputeVehicleValues(const Vehicle& vehicle, EmissionValues& out) {
    const uint32_t subsegment = SubsegmentId(vehicle);
    return subsegment != 0 &&
           m_manager.getEmissions(subsegment, 0, 0, 0, 0, kNoSituationCountry, out) == 0;
}

// Looks up every level of service, even one whose share is 0, so a single failing lookup fails the
// whole call. On false, out may hold a partial sum and must be discarded.
bool Hbefa31Calculator::Weighted(uint32_t subsegment, const routing::RouteListSegment& segment,
                                 uint32_t load, int8_t gradientClass,
                                 const std::array<double, 4>& shares, EmissionValues3_1& out) {
    out.Zero();
    EmissionValues3_1 one;
    for (int32_t los = 1; los <= 4; ++los) {
        const uint32_t situation = TrafficSituation(segment.roadClass, segment.speedCategory, los);
        if (situation == 0 ||
            m_manager.getEmissions(subsegment, situation, segment.speed, load, gradientClass,
                                   segment.countryCode, one) != 0) {
            return false;
        }
        one.Scale(shares[static_cast<size_t>(los - 1)]);
        out.Add(one);
    }
    return true;
}

bool Hbefa31Calculator::ComputeSegmentValues(const Vehicle& vehicle,
                                             const routing::RouteListSegment& segment,
                                             int8_t gradientClass, double lengthMetres,
                                             EmissionValues& out) {
    const uint32_t subsegment = SubsegmentId(vehicle);
    const std::array<double, 4>* shares =
        Shares(CategoryOf(vehicle), ShareGroup(segment.roadClass, segment.speedCategory));
    // The type is checked before the lookups start, and out is written only by the final copy, so
    // a failure leaves it unchanged.
    if (subsegment == 0 || shares == nullptr || out.Type() != kResultHbefa31) {
        return false;
    }
    const double x = LoadFraction(vehicle);
    EmissionValues3_1 a;
    // Cars and vans always take this branch, because their load fraction is 0.
    if (std::fabs(x) < kNoLoad) {
        if (!Weighted(subsegment, segment, 0, gradientClass, *shares, a)) {
            return false;
        }
    } else {
        EmissionValues3_1 b;
        const bool low = x < 0.5;
        // Position between the two load steps, 0 to 1. A fraction of 0.25 lies halfway between 0
        // and 50 %; 0.7 gives 0.4 between 50 and 100 %. Exactly 0.5 takes the upper pair with
        // weight 0, which yields the 50 % values.
        const double w = low ? 2 * x : 2 * (x - 0.5);
        if (!Weighted(subsegment, segment, low ? 0 : 50, gradientClass, *shares, a) ||
            !Weighted(subsegment, segment, low ? 50 : 100, gradientClass, *shares, b)) {
            return false;
        }
        // Linear interpolation a + w × (b - a), done in place: b becomes the difference, is
        // scaled, and is added to a. The order matters, since a must still be unchanged when it is
        // subtracted.
        b.Subtract(a);
        b.Scale(w);
        a.Add(b);
    }
    a.Scale(lengthMetres * 0.001);
    return out.CopyFrom(a);
}

bool Hbefa31Calculator::CalculateRoute(const VehicleList& vehicles,
                                       const routing::RouteListResponse& route,
                                       RouteEmissionResult& result) {
    // The gradients must be built for this route before the walk, because the segment callback
    // reads its gradient class from them by segment index. A rejected input returns before that
    // work is done.
    if (!Accepts(vehicles, route, result, kResultHbefa31, kResultHbefa31) ||
        !m_gradients.Build(m_heights, route)) {
        return false;
    }
    return WalkPerKilometre(
        vehicles, route, result,
        [this](const Vehicle& vehicle, EmissionValues& perKm) {
            return ComputeVehicleValues(vehicle, perKm);
        },
        [this](const Vehicle& vehicle, const EmissionValues&, size_t index,
               const routing::RouteListSegment& segment, double length, EmissionValues& out) {
            return ComputeSegmentValues(vehicle, segment, m_gradients.ClassOf(index), length, out);
        });
}

} // namespace emissions
