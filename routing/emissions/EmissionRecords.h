#pragma once
// The emission value records and the route emission result.
//
// A value record carries its type (1: HBEFA 2.1, 2: HBEFA 3.1, 3 and 4: CEN 2011 and 2012), a
// declared value count and the values; it copies, adds, subtracts and scales. Arithmetic
// between two records runs over the values both hold: all of them for one type or two CEN
// types, the ten common values (HC to NH3) for the two HBEFA versions, none between HBEFA and
// CEN. A CEN copy takes the source's type. A result owns all its records; its
// setters copy into the record already held.
//
// Failures: CopyFrom and the result's setters return false (and leave the record unchanged)
// for a record of another kind, a missing record or an index outside the counts given to
// Init. Only the allocator throws. No locks: one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace emissions {

// Versions chosen by the route lister (a bit mask; 0 alone means HBEFA 2.1).
enum EEmissionVersion : int32_t {
    eve21 = 0,
    eve31 = 1,
    eveCEN2011 = 2,
    eveCEN2011fc31 = 4,
    eveCEN2012 = 8,
    eveCEN2012fc31 = 16,
};

constexpr int32_t kResultEmpty = 0;
constexpr int32_t kResultHbefa21 = 1;
constexpr int32_t kResultHbefa31 = 2;
constexpr int32_t kResultCen2011 = 3;
constexpr int32_t kResultCen2012 = 4;

// Which calculators a version mask needs.
bool NeedsHbefa21(int32_t mask) noexcept;
bool NeedsHbefa31(int32_t mask) noexcept;
bool NeedsCen2011(int32_t mask) noexcept;
bool NeedsCen2012(int32_t mask) noexcept;
// The result type of one version (a single bit or 0); 0 for anything else.
int32_t ResultTypeOf(int32_t version) noexcept;

class EmissionValues {
public:
    EmissionValues(int32_t type, int32_t declaredCount, int32_t valueCount);
    virtual ~EmissionValues() = default;

    int32_t Type() const noexcept { return m_type; }
    int32_t DeclaredCount() const noexcept { return m_declaredCount; }
    int32_t Count() const noexcept { return static_cast<int32_t>(m_values.size()); }
    double& operator[](int32_t index) { return m_values.at(static_cast<size_t>(index)); }
    double operator[](int32_t index) const { return m_values.at(static_cast<size_t>(index)); }
    const std::vector<double>& Values() const noexcept { return m_values; }

    // Takes the values of a record of the same kind (the two CEN types count as one kind).
    bool CopyFrom(const EmissionValues& other);
    void Add(const EmissionValues& other);
    void Subtract(const EmissionValues& other);
    void Scale(double factor);
    void Zero();
    bool SameKind(const EmissionValues& other) const noexcept;
    // The number of leading values that mean the same in both records.
    size_t SharedCount(const EmissionValues& other) const noexcept;

    // The values the two HBEFA versions share, in the same places.
    static constexpr size_t kHbefaCommonCount = 10;

    // A zeroed record of the type; null for an unknown type.
    static std::unique_ptr<EmissionValues> Create(int32_t type);

private:
    int32_t m_type;
    int32_t m_declaredCount;
    std::vector<double> m_values;
};

// HC, CO, NOx, particulate mass, CH4, NMHC, Pb, SO2, N2O, NH3, benzene, toluene, xylene, fuel
// consumption, CO2.
class EmissionValues2_1 : public EmissionValues {
public:
    static constexpr int32_t kCount = 15;
    enum Index { HC, CO, NOx, PM, CH4, NMHC, Pb, SO2, N2O, NH3, Benzene, Toluene, Xylene, FC, CO2 };
    EmissionValues2_1() : EmissionValues(kResultHbefa21, kCount, kCount) {}
};

// HC, CO, NOx, particulate mass, CH4, NMHC, Pb, SO2, N2O, NH3, fuel consumption, CO2 total,
// NO2, CO2 fossil (reported), particle number, benzene.
class EmissionValues3_1 : public EmissionValues {
public:
    static constexpr int32_t kCount = 16;
    enum Index { HC, CO, NOx, PM, CH4, NMHC, Pb, SO2, N2O, NH3, FC, CO2, NO2, CO2rep, PN, Benzene };
    EmissionValues3_1() : EmissionValues(kResultHbefa31, kCount, kCount) {}
};

// Energy tank-to-wheel, energy well-to-wheel, greenhouse gas tank-to-wheel, greenhouse gas
// well-to-wheel, fuel consumption (declared count 8).
class EmissionValuesCEN : public EmissionValues {
public:
    static constexpr int32_t kCount = 5;
    static constexpr int32_t kDeclaredCount = 8;
    enum Index { EnergyTTW, EnergyWTW, GasTTW, GasWTW, FC };
    explicit EmissionValuesCEN(int32_t type) : EmissionValues(type, kDeclaredCount, kCount) {}
};

// The emission values of one route: per kilometre of the start vehicle (absent for HBEFA
// 2.1), in total, per segment and cumulated at each station.
class RouteEmissionResult {
public:
    RouteEmissionResult() = default;
    virtual ~RouteEmissionResult();
    RouteEmissionResult(const RouteEmissionResult&) = delete;
    RouteEmissionResult& operator=(const RouteEmissionResult&) = delete;

    virtual EmissionValues* GetVehicleValues();
    virtual EmissionValues* GetTotalValues();
    virtual EmissionValues* GetSegmentValues(int32_t index);
    virtual EmissionValues* GetStationValues(int32_t index);

    // Type 0 only stores the type after nothing; types 1 to 4 drop what is held and create
    // zeroed records; false (and an empty result) for an unknown type or a negative count.
    bool Init(int32_t type, int32_t segmentCount, int32_t stationCount);
    bool Prepare(int32_t type, int32_t segmentCount, int32_t stationCount) {
        return Init(type, segmentCount, stationCount);
    }
    void Reset();

    int32_t Type() const noexcept { return m_type; }
    int32_t SegmentCount() const noexcept { return static_cast<int32_t>(m_segments.size()); }
    int32_t StationCount() const noexcept { return static_cast<int32_t>(m_stations.size()); }

    bool SetVehicleValues(const EmissionValues& values);
    bool SetTotalValues(const EmissionValues& values);
    bool SetSegmentValues(int32_t index, const EmissionValues& values);
    bool SetStationValues(int32_t index, const EmissionValues& values);

private:
    int32_t m_type = kResultEmpty;
    std::unique_ptr<EmissionValues> m_vehicle;
    std::unique_ptr<EmissionValues> m_total;
    std::vector<std::unique_ptr<EmissionValues>> m_segments;
    std::vector<std::unique_ptr<EmissionValues>> m_stations;
};

// The route lister's name of the result.
using EmissionResultSet = RouteEmissionResult;

} // namespace emissions
