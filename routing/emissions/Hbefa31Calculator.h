#pragma once
// The HBEFA 3.1 calculator: a vehicle becomes an HBEFA subsegment id, each route segment four
// traffic situations (one per level of service) weighted by fixed shares, lorries are
// interpolated between the load steps 0, 50 and 100 %, and the emission data files answer per
// kilometre at the segment's speed, gradient class and country.
//
// Load(dataPath, heightsFolder) opens the ".hb31" files below dataPath and the heights file
// ("heights.bin" in heightsFolder, or in dataPath when that is empty); false unless both are
// ready. Every calculation returns false for a vehicle whose subsegment id cannot be built, a
// segment without road type, or a failed lookup (the lookup's code is not passed on). The
// file cache is borrowed and must outlive the calculator. No locks: one thread at a time.

#include <array>
#include <cstdint>
#include <string>

#include "routing/emissions/EmissionCalculator.h"
#include "routing/emissions/HbefaDataFile.h"
#include "routing/emissions/HeightsFile.h"

class FileCache;

namespace emissions {

enum EVehicleCategory : int32_t {
    evcNone = 0,
    evcCar = 1,
    evcVan = 2,
    evcLorry = 3,
    evcLorryWithTrailer = 4,
};

class Hbefa31Calculator : public EmissionCalculator {
public:
    explicit Hbefa31Calculator(FileCache* cache);
    ~Hbefa31Calculator() override;

    bool CalculateRoute(const VehicleList& vehicles, const routing::RouteListResponse& route,
                        RouteEmissionResult& result) override;

    bool Load(const std::string& dataPath, const std::string& heightsFolder);
    bool Init(const std::string& dataPath, const std::string& heightsFolder) {
        return Load(dataPath, heightsFolder);
    }
    // True when the vehicle can be calculated; else false with the reason in message.
    static bool CheckVehicle(const Vehicle& vehicle, std::string& message);
    // Per-kilometre values without traffic situation (country 99) into out (EmissionValues3_1).
    bool ComputeVehicleValues(const Vehicle& vehicle, EmissionValues& out);
    bool CalcVehicleEmissions(const Vehicle& vehicle, EmissionValues& out) {
        return ComputeVehicleValues(vehicle, out);
    }
    // The values of one segment for a vehicle, scaled by the length in metres.
    bool ComputeSegmentValues(const Vehicle& vehicle, const routing::RouteListSegment& segment,
                              int8_t gradientClass, double lengthMetres, EmissionValues& out);

    static EVehicleCategory CategoryOf(const Vehicle& vehicle) noexcept;
    // The subsegment id; 0 when it cannot be built.
    static uint32_t SubsegmentId(const Vehicle& vehicle) noexcept;
    // Road type and area of a road class and speed category; false for an unknown class.
    static bool RoadTypeOf(uint8_t roadClass, uint8_t speedCategory, int32_t& roadType,
                           int32_t& area) noexcept;
    // Traffic situation id of a level of service 1..4; 0 when there is none.
    static uint32_t TrafficSituation(uint8_t roadClass, uint8_t speedCategory,
                                     int32_t levelOfService) noexcept;
    static int32_t ShareGroup(uint8_t roadClass, uint8_t speedCategory) noexcept;
    // The four level-of-service shares of a category and share group; null for none.
    static const std::array<double, 4>* Shares(EVehicleCategory category, int32_t group) noexcept;
    // A lorry's load fraction 0..1 (0 for other categories).
    static double LoadFraction(const Vehicle& vehicle) noexcept;

    HBEFAAccessManager& Manager() noexcept { return m_manager; }
    const GradientBuilder& Gradients() const noexcept { return m_gradients; }

private:
    // E(load): the shares of the four levels of service.
    bool Weighted(uint32_t subsegment, const routing::RouteListSegment& segment, uint32_t load,
                  int8_t gradientClass, const std::array<double, 4>& shares,
                  EmissionValues3_1& out);

    HBEFAAccessManager m_manager;
    HeightsFile m_heights;
    GradientBuilder m_gradients;
};

} // namespace emissions
