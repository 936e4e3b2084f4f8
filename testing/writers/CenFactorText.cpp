#include "testing/writers/CenFactorText.h"

#include <cstdio>

namespace fixtures {

std::string CenFactorIniText(const std::string& versionKey,
                             const std::vector<CenFuelFactors>& fuels) {
    std::string text;
    for (const CenFuelFactors& fuel : fuels) {
        text += "[" + fuel.section + "]\n" + versionKey + "=";
        for (size_t k = 0; k < fuel.list.size(); ++k) {
            char number[64];
            std::snprintf(number, sizeof number, "%.15g", fuel.list[k]);
            text += (k == 0 ? "" : ",") + std::string(number);
        }
        text += "\n";
    }
    return text;
}

std::vector<CenFuelFactors> SampleCenFactors() {
    return {
        {"BENZIN", {32.2, 41.9, 2.42, 2.91, 0.745}},
        {"DIESEL", {35.9, 42.7, 2.64, 3.07, 0.832}},
        {"COMPRESSED_NATURAL_GAS", {36.6, 42.4, 2.05, 2.53}},
        {"LIQUEFIED_PETROLEUM_GAS", {24.6, 27.9, 1.64, 1.90, 0.55}},
        {"BIOBENZIN", {21.3, 65.8, 0.0, 1.12, 0.79}},
        {"BIODIESEL", {32.8, 76.9, 0.0, 1.52, 0.89}},
    };
}

} // namespace fixtures
