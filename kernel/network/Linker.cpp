#include "kernel/network/Linker.h"

#include "common/log/LogClient.h"
#include "kernel/network/LinkerChecks.h"
#include "kernel/network/LinkerError.h"
#include "kernel/network/RtgMapData.h"

namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kHighestVehicleType = 3;

} // namespace

int32_t CLinkerImpl::Init(RtgMapData* mapData) {
    Exit();
    m_pMapData = mapData;
    m_streetNames.SetMapData(mapData);
    RtgMapData::SetCurrent(mapData);
    if (!m_tollFlags) {
        m_tollFlags = std::make_unique<TollFlagHandler>(mapData);
    }
    return 0;
}

int32_t CLinkerImpl::Exit() {
    m_countryUses.clear();
    m_pMapData = nullptr;
    m_tollFlags.reset();
    return 0;
}

int32_t CLinkerImpl::SetCountryInfo(CCountryInfo* info) {
    m_pCountryInfo = info;
    return info == nullptr ? kNoCountryInfo : 0;
}

int32_t CLinkerImpl::SetParams(const LinkerParameter& parameters) {
    LogText(kChannel, loglevel::Trace, "--> CLinkerImpl::SetParams()");
    LogText(kChannel, loglevel::Debug, parameters.Dump().CStr());
    if (!m_tollFlags) {
        LogText(kChannel, loglevel::Warning, "The TollFlagHandler is not initialized");
    }
    const int32_t result = CheckLinkerParameter(parameters);
    if (result != 0) {
        return result;
    }
    // Toll reading follows the set only once it is taken: a refused set must not switch off
    // the toll and vignette tests that the kept set still asks for.
    if (m_tollFlags) {
        m_tollFlags->SetEnabled(
            !(parameters.AllowTollSegments && parameters.AllowVignetteSegments));
    }
    m_vehicleProfile =
        (parameters.VehicleType >= 0 && parameters.VehicleType <= kHighestVehicleType)
            ? parameters.VehicleType
            : 0;
    m_parameters = parameters;
    LogText(kChannel, loglevel::Trace, "<-- CLinkerImpl::SetParams()");
    return 0;
}

int32_t CLinkerImpl::GetParams(LinkerParameter* parameters) const {
    if (parameters == nullptr) {
        LogText(kChannel, loglevel::Error, "pLinkParams is NULL");
        return linkerr::NullArgument;
    }
    *parameters = m_parameters;
    return 0;
}

// The caller owns the linker until it hands it to DestroyLinker.
CLinkerImpl* CreateLinker() {
    return new CLinkerImpl(); // NOLINT(cppcoreguidelines-owning-memory): plain factory pair
}

void DestroyLinker(CLinkerImpl** linker) {
    if (linker != nullptr) {
        delete *linker; // NOLINT(cppcoreguidelines-owning-memory): frees what CreateLinker made
        *linker = nullptr;
    }
}
