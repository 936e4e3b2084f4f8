#pragma once
// ListerTollState: what a route lister keeps for its toll work. The toll object is the
// process-wide one of the router (borrowed, never freed by the lister); the toll binding sets
// it before every use. The switch tells whether the toll scenarios are chosen by the route's
// date before each calculation. The log folder of the toll library comes from the lister's
// routing settings ("CountryInfoLog"); empty means no toll log. The progress base is where
// the route evaluation's progress stands, in percent.
//
// Any thread may read and write the fields; the log folder is guarded by its own lock.

#include "common/bstr/ExtBSTR.h"

#include <atomic>
#include <mutex>

namespace toll {
class CCountryInfo;
}

namespace rtg {

class ListerTollState {
public:
    std::atomic<toll::CCountryInfo*> countryInfo{nullptr};
    std::atomic<bool> autoSelectScenarioOnRouting{true};
    std::atomic<double> progressBase{0.0};
    // Serialises the distribution of the toll amounts over an alternative's countries.
    std::mutex countryInfoLock;

    ExtBSTR LogFolder() const {
        const std::lock_guard lock(m_lock);
        return m_logFolder;
    }
    void SetLogFolder(const ExtBSTR& folder) {
        const std::lock_guard lock(m_lock);
        m_logFolder = folder;
    }

private:
    mutable std::mutex m_lock;
    ExtBSTR m_logFolder;
};

} // namespace rtg
