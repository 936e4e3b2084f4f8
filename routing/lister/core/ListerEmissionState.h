#pragma once
// ListerEmissionState: a route lister's emission configuration (data folder, version bits)
// and its calculator slots. The slots are guarded by lock, which the emission preparation
// holds across the preparation and the use of the calculators; the configuration fields are
// read and written under the same lock.

#include "common/bstr/ExtBSTR.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace emissions {
class EmissionCalculator;
}

namespace rtg {

class ListerEmissionState {
public:
    ListerEmissionState() = default;
    ~ListerEmissionState() = default;
    ListerEmissionState(const ListerEmissionState&) = delete;
    ListerEmissionState& operator=(const ListerEmissionState&) = delete;

    std::recursive_mutex lock;
    ExtBSTR dataPath;    // the emission data folder, backslashes, no trailing one
    int32_t version = 1; // EEmissionVersion bits; 1 (HBEFA 3.1) by default
    // Each slot owns its calculator alone (the holder carries how it is deleted).
    std::shared_ptr<emissions::EmissionCalculator> hbefa; // HBEFA 2.1 or 3.1
    std::shared_ptr<emissions::EmissionCalculator> cen2011;
    std::shared_ptr<emissions::EmissionCalculator> cen2012;
    // The configuration the calculators in the slots were made for. The module remembers
    // only the last preparation of any lister, so a lister whose slots were made for another
    // version or folders would pass that check once another lister prepared its own ones.
    ExtBSTR slotsDataPath;
    ExtBSTR slotsHeightPath;
    ExtBSTR slotsMapPath;
    int32_t slotsVersion = -99;

    void ClearCalculators() {
        hbefa.reset();
        cen2011.reset();
        cen2012.reset();
    }
};

} // namespace rtg
