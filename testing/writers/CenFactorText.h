#pragma once
// Writes the text of a CEN factor file for tests: one section per fuel, the edition's key
// holding the factors (energy tank-to-wheel, energy well-to-wheel, greenhouse gas
// tank-to-wheel, greenhouse gas well-to-wheel, optionally the density) as a list split at ','.

#include <string>
#include <vector>

namespace fixtures {

struct CenFuelFactors {
    std::string section;      // "BENZIN", "DIESEL", ...
    std::vector<double> list; // as many items as the list should hold
};

std::string CenFactorIniText(const std::string& versionKey,
                             const std::vector<CenFuelFactors>& fuels);

// Factors of the six fuels with plausible values (MJ and kg per litre, density last).
std::vector<CenFuelFactors> SampleCenFactors();

} // namespace fixtures
