#pragma once
// The CEN calculators: energy and greenhouse-gas values from factors per litre of fuel
// (tank-to-wheel and well-to-wheel energy in MJ, greenhouse gas in kg) and the fuel's density
// (kg per litre), applied to a vehicle's declared consumption or to the fuel consumption of an
// HBEFA 3.1 result. The 2011 and 2012 editions differ in their file name, their key and how a
// bio-fuel share is mixed in.
//
// Load(path) reads the factor file: a path to an existing file is read as an archive when its
// extension is ".qor" (any case) and as the ini file otherwise; a folder is searched for the
// edition's ini file, then for the archive. Load returns false when nothing is found or the
// archive cannot be read (then a line on "kxEmissionsLib" gives the reason; without the key
// setting, its name). Every calculation returns false for an unknown fuel type, a bio share
// above 100 or with a fuel without bio partner, a fuel without factors and a density of 0.
// No locks: one thread at a time.

#include <array>
#include <memory>
#include <string>

#include "routing/emissions/EmissionCalculator.h"

class IniDocument;

namespace emissions {

enum EFuelType : int32_t {
    eftEUROSUPER = 0,
    eftDIESEL = 1,
    eftCOMPRESSED_NATURAL_GAS = 2,
    eftLIQUEFIED_PETROLEUM_GAS = 3,
    eftE85 = 4,
};

inline constexpr char kEmissionsLogChannel[] = "kxEmissionsLib";

class CenCalculator : public EmissionCalculator {
public:
    static constexpr size_t kFuelCount = 6;
    // Section names of the factor file, by fuel index.
    static const std::array<const char*, kFuelCount> kFuelSections;

    ~CenCalculator() override;

    bool CalculateRoute(const VehicleList& vehicles, const routing::RouteListResponse& route,
                        RouteEmissionResult& result) override;

    virtual const char* GetIniFileName() const = 0;
    virtual const char* GetArchiveFileName() const = 0;
    virtual const char* GetVersionKey() const = 0;
    virtual double BlendValue(double fossil, double bio, double percent) const = 0;
    virtual void BlendFactors(EmissionValues& out, const EmissionValues& fossil,
                              const EmissionValues& bio, double percent) const = 0;

    bool Load(const std::string& path);
    // The factor record of a fuel type and bio share (0..100) into out (a CEN record).
    bool GetFactors(int32_t fuelType, int32_t bioPercent, EmissionValues& out) const;
    // The blended density; 0 when the fuel type has no factors index.
    double GetDensity(int32_t fuelType, int32_t bioPercent) const;
    // MJ per km and g per km from the vehicle's declared consumption (litres per 100 km).
    bool ComputeVehicleValues(const Vehicle& vehicle, EmissionValues& out) const;
    // The values for the distance of an HBEFA 3.1 record, from its fuel consumption (grams).
    bool ComputeVehicleValuesFromHbefa31(const Vehicle& vehicle, const EmissionValues& hbefa,
                                         EmissionValues& out) const;
    // The route walk fed by a filled HBEFA 3.1 result of the same route.
    bool CalculateRouteFromHbefa31(const VehicleList& vehicles,
                                   const routing::RouteListResponse& route,
                                   RouteEmissionResult& hbefaResult, RouteEmissionResult& result);

    // The route lister's names.
    bool Init(const std::string& path) { return Load(path); }
    bool GetVehicleFactors(int32_t fuelType, int32_t bioPercent, EmissionValues& out) const {
        return GetFactors(fuelType, bioPercent, out);
    }
    bool CalcVehicleEmissions(const Vehicle& vehicle, EmissionValues& out) const {
        return ComputeVehicleValues(vehicle, out);
    }
    bool CalculateFromHbefa31(const VehicleList& vehicles, const routing::RouteListResponse& route,
                              RouteEmissionResult& hbefaResult, RouteEmissionResult& result) {
        return CalculateRouteFromHbefa31(vehicles, route, hbefaResult, result);
    }

    int32_t ResultType() const noexcept { return m_resultType; }

protected:
    explicit CenCalculator(int32_t resultType);

private:
    bool LoadDocument(const IniDocument& document);
    bool LoadArchive(const std::string& path, IniDocument& document) const;
    // Index and bio partner (-1 for none) of a fuel type; false for a type without factors.
    static bool FuelIndex(int32_t fuelType, int32_t& index, int32_t& partner);

    int32_t m_resultType;
    std::array<std::unique_ptr<EmissionValuesCEN>, kFuelCount> m_factors;
    std::array<double, kFuelCount> m_densities{0.74, 0.83, 0.815, 0.54, 0.74, 0.83};
};

class Cen2011Calculator : public CenCalculator {
public:
    Cen2011Calculator() : CenCalculator(kResultCen2011) {}
    const char* GetIniFileName() const override { return "ZAVAZ.ini"; }
    const char* GetArchiveFileName() const override { return "zavaz2012.qor"; }
    const char* GetVersionKey() const override { return "CEN2011"; }
    // The bio fuel's value alone.
    double BlendValue(double fossil, double bio, double percent) const override;
    // Mixes only the well-to-wheel values; tank-to-wheel stays fossil.
    void BlendFactors(EmissionValues& out, const EmissionValues& fossil, const EmissionValues& bio,
                      double percent) const override;
};

class Cen2012Calculator : public CenCalculator {
public:
    Cen2012Calculator() : CenCalculator(kResultCen2012) {}
    const char* GetIniFileName() const override { return "ZAVAZ2012.ini"; }
    const char* GetArchiveFileName() const override { return "zavaz2012.qor"; }
    const char* GetVersionKey() const override { return "CEN2012"; }
    double BlendValue(double fossil, double bio, double percent) const override;
    void BlendFactors(EmissionValues& out, const EmissionValues& fossil, const EmissionValues& bio,
                      double percent) const override;
};

} // namespace emissions
