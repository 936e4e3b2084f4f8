#include "routing/emissions/CenCalculator.h"

#include <cctype>
#include <filesystem>

#include "common/ini/IniDocument.h"
#include "common/log/LogClient.h"
#include "common/text/StringSplitter.h"
#include "routing/emissions/EmissionArchive.h"

namespace emissions {

namespace {
constexpr int32_t kLogLevel = 100;
constexpr int32_t kNoPartner = -1;
constexpr int32_t kMaxBioPercent = 100;

double Mix(double fossil, double bio, double percent) {
    return (1.0 - percent * 0.01) * fossil + percent * 0.01 * bio;
}

bool IsCenRecord(const EmissionValues& values) {
    return values.Type() == kResultCen2011 || values.Type() == kResultCen2012;
}

std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}
} // namespace

const std::array<const char*, CenCalculator::kFuelCount> CenCalculator::kFuelSections = {
    "BENZIN",    "DIESEL",   "COMPRESSED_NATURAL_GAS", "LIQUEFIED_PETROLEUM_GAS",
    "BIOBENZIN", "BIODIESEL"};

CenCalculator::CenCalculator(int32_t resultType) : m_resultType(resultType) {}
CenCalculator::~CenCalculator() = default;

bool CenCalculator::LoadArchive(const std::string& path, IniDocument& document) const {
    std::string text;
    const int32_t code = ReadEmissionArchive(path, text);
    if (code == archive_codes::kNoKey) {
        EmissionArchiveKeys keys;
        std::string missing;
        LoadEmissionArchiveKeys(keys, missing);
        const std::string line = "CEN factors: archive " + path + " not read, the setting " +
                                 missing + " is missing or invalid";
        LogText(kEmissionsLogChannel, kLogLevel, line.c_str());
        return false;
    }
    if (code != archive_codes::kOk) {
        const std::string line =
            "CEN factors: archive " + path + " not read (" + std::to_string(code) + ")";
        LogText(kEmissionsLogChannel, kLogLevel, line.c_str());
        return false;
    }
    document.LoadText(AnsiString(text.c_str()));
    return true;
}

bool CenCalculator::Load(const std::string& path) {
    m_loaded = false;
    namespace fs = std::filesystem;
    std::error_code error;
    IniDocument document;
    if (!path.empty() && fs::is_regular_file(path, error)) {
        if (LowerExtension(path) == ".qor") {
            if (!LoadArchive(path, document)) {
                return false;
            }
        } else if (!document.Load(WideString::FromUtf8(path.c_str()))) {
            return false;
        }
    } else {
        std::string folder = path;
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
        const std::string ini = folder + GetIniFileName();
        const std::string archive = folder + GetArchiveFileName();
        if (fs::is_regular_file(ini, error)) {
            if (!document.Load(WideString::FromUtf8(ini.c_str()))) {
                return false;
            }
        } else if (fs::is_regular_file(archive, error)) {
            if (!LoadArchive(archive, document)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return LoadDocument(document);
}

bool CenCalculator::LoadDocument(const IniDocument& document) {
    for (size_t index = 0; index < kFuelCount; ++index) {
        const IniDocument::KeyRecord* key = document.FindKey(GetVersionKey(), kFuelSections[index]);
        if (key == nullptr) {
            continue;
        }
        StringSplitter parts;
        const int32_t count = parts.Split(key->m_value, ',');
        if (count < 1) {
            continue;
        }
        auto record = std::make_unique<EmissionValuesCEN>(m_resultType);
        for (int32_t k = 0; k < count && k < 4; ++k) {
            (*record)[k] = parts.GetPart(k).ToDouble(0.0);
        }
        if (count >= 5) {
            m_densities[index] = parts.GetPart(4).ToDouble(0.0);
        }
        m_factors[index] = std::move(record);
    }
    m_loaded = true;
    return true;
}

bool CenCalculator::FuelIndex(int32_t fuelType, int32_t& index, int32_t& partner) {
    switch (fuelType) {
    case eftEUROSUPER:
        index = 0;
        partner = 4;
        return true;
    case eftDIESEL:
        index = 1;
        partner = 5;
        return true;
    case eftCOMPRESSED_NATURAL_GAS:
        index = 2;
        partner = kNoPartner;
        return true;
    case eftLIQUEFIED_PETROLEUM_GAS:
        index = 3;
        partner = kNoPartner;
        return true;
    default:
        return false;
    }
}

bool CenCalculator::GetFactors(int32_t fuelType, int32_t bioPercent, EmissionValues& out) const {
    // A negative share (a host's I2) is as much outside 0 to 100 as one above it.
    if (bioPercent < 0 || bioPercent > kMaxBioPercent || !IsCenRecord(out)) {
        return false;
    }
    if (bioPercent > 0 && fuelType != eftEUROSUPER && fuelType != eftDIESEL) {
        return false;
    }
    int32_t index = 0;
    int32_t partner = kNoPartner;
    if (!FuelIndex(fuelType, index, partner) || !m_factors[static_cast<size_t>(index)]) {
        return false;
    }
    const EmissionValuesCEN& record = *m_factors[static_cast<size_t>(index)];
    for (int32_t k = 0; k < EmissionValuesCEN::kCount; ++k) {
        out[k] = record[k];
    }
    if (bioPercent > 0 && partner != kNoPartner) {
        const auto& bio = m_factors[static_cast<size_t>(partner)];
        if (!bio) {
            return false;
        }
        BlendFactors(out, record, *bio, bioPercent);
    }
    return true;
}

double CenCalculator::GetDensity(int32_t fuelType, int32_t bioPercent) const {
    int32_t index = 0;
    int32_t partner = kNoPartner;
    if (!FuelIndex(fuelType, index, partner)) {
        return 0.0;
    }
    // Every fuel index has a density from the start, so a partner's is never missing.
    const double own = m_densities[static_cast<size_t>(index)];
    if (bioPercent > 0 && partner != kNoPartner) {
        return BlendValue(own, m_densities[static_cast<size_t>(partner)], bioPercent);
    }
    return own;
}

bool CenCalculator::ComputeVehicleValues(const Vehicle& vehicle, EmissionValues& out) const {
    if (!GetFactors(vehicle.fuelType, vehicle.bioFuelRatio, out)) {
        return false;
    }
    const double density = GetDensity(vehicle.fuelType, vehicle.bioFuelRatio);
    if (density == 0.0) {
        return false;
    }
    const double c = vehicle.fuelConsumption;
    out.Scale(c);
    out[EmissionValuesCEN::EnergyTTW] *= 0.01;
    out[EmissionValuesCEN::EnergyWTW] *= 0.01;
    out[EmissionValuesCEN::GasTTW] *= 10.0;
    out[EmissionValuesCEN::GasWTW] *= 10.0;
    out[EmissionValuesCEN::FC] = density * c * 10.0;
    return true;
}

bool CenCalculator::ComputeVehicleValuesFromHbefa31(const Vehicle& vehicle,
                                                    const EmissionValues& hbefa,
                                                    EmissionValues& out) const {
    if (hbefa.Type() != kResultHbefa31 ||
        !GetFactors(vehicle.fuelType, vehicle.bioFuelRatio, out)) {
        return false;
    }
    const double density = GetDensity(vehicle.fuelType, vehicle.bioFuelRatio);
    if (density == 0.0) {
        return false;
    }
    const double fc = hbefa[EmissionValues3_1::FC];
    out.Scale(fc / density);
    out[EmissionValuesCEN::EnergyTTW] *= 0.001;
    out[EmissionValuesCEN::EnergyWTW] *= 0.001;
    out[EmissionValuesCEN::FC] = fc;
    return true;
}

bool CenCalculator::CalculateRoute(const VehicleList& vehicles,
                                   const routing::RouteListResponse& route,
                                   RouteEmissionResult& result) {
    // Only a result of this calculator's own edition is filled: values of one edition in a
    // result of the other would be reported under the wrong edition.
    if (!Accepts(vehicles, route, result, m_resultType, m_resultType)) {
        return false;
    }
    return WalkPerKilometre(
        vehicles, route, result,
        [this](const Vehicle& vehicle, EmissionValues& perKm) {
            return ComputeVehicleValues(vehicle, perKm);
        },
        [](const Vehicle&, const EmissionValues& perKm, size_t, const routing::RouteListSegment&,
           double length, EmissionValues& out) {
            out.CopyFrom(perKm);
            out.Scale(length * 0.001);
            return true;
        });
}

bool CenCalculator::CalculateRouteFromHbefa31(const VehicleList& vehicles,
                                              const routing::RouteListResponse& route,
                                              RouteEmissionResult& hbefaResult,
                                              RouteEmissionResult& result) {
    if (!Accepts(vehicles, route, result, m_resultType, m_resultType) ||
        !Accepts(vehicles, route, hbefaResult, kResultHbefa31, kResultHbefa31)) {
        return false;
    }
    const EmissionValues* hbefaVehicle = hbefaResult.GetVehicleValues();
    if (hbefaVehicle == nullptr) {
        return false;
    }
    return WalkPerKilometre(
        vehicles, route, result,
        [this, hbefaVehicle](const Vehicle& vehicle, EmissionValues& perKm) {
            return ComputeVehicleValuesFromHbefa31(vehicle, *hbefaVehicle, perKm);
        },
        [this, &hbefaResult](const Vehicle& vehicle, const EmissionValues&, size_t index,
                             const routing::RouteListSegment&, double, EmissionValues& out) {
            const EmissionValues* segment =
                hbefaResult.GetSegmentValues(static_cast<int32_t>(index));
            return segment != nullptr && ComputeVehicleValuesFromHbefa31(vehicle, *segment, out);
        });
}

double Cen2011Calculator::BlendValue(double, double bio, double) const {
    return bio;
}

void Cen2011Calculator::BlendFactors(EmissionValues& out, const EmissionValues& fossil,
                                     const EmissionValues& bio, double percent) const {
    out[EmissionValuesCEN::EnergyTTW] = fossil[EmissionValuesCEN::EnergyTTW];
    out[EmissionValuesCEN::GasTTW] = fossil[EmissionValuesCEN::GasTTW];
    out[EmissionValuesCEN::EnergyWTW] =
        Mix(fossil[EmissionValuesCEN::EnergyWTW], bio[EmissionValuesCEN::EnergyWTW], percent);
    out[EmissionValuesCEN::GasWTW] =
        Mix(fossil[EmissionValuesCEN::GasWTW], bio[EmissionValuesCEN::GasWTW], percent);
}

double Cen2012Calculator::BlendValue(double fossil, double bio, double percent) const {
    return Mix(fossil, bio, percent);
}

void Cen2012Calculator::BlendFactors(EmissionValues& out, const EmissionValues& fossil,
                                     const EmissionValues& bio, double percent) const {
    for (int32_t k = 0; k < 4; ++k) {
        out[k] = Mix(fossil[k], bio[k], percent);
    }
}

} // namespace emissions
