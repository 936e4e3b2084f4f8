/*
 * Loads the two libraries, looks up the exports by name and sends the calls through one guarded
 * wrapper. The constructor fills the function pointers once, and the public methods pass their
 * arguments on unchanged. Failures come back as negative numbers, so callers must check each
 * result.
 */
#include "routing/engine/router/SequencerBinding.h"

namespace rtg {

SequencerBinding::SequencerBinding(const std::string& folder)
    : m_gridmar(platform::dynlib::LoadLibraryFrom(u"gridmar.dll", folder)),
      m_tourvy(platform::dynlib::LoadLibraryFrom(u"tourvy13.dll", folder)) {
    // The function pointers stay null here, and later calls answer -1.
    if (!m_tourvy.Loaded()) {
        return;
    }
    m_init = m_tourvy.Proc<SOInitFn>("SOInit");
    m_exit = m_tourvy.Proc<SOExitFn>("SOExit");
    m_setStops = m_tourvy.Proc<SOSetStopsFn>("SOSetStops");
    m_calcMatDistlib = m_tourvy.Proc<SOCalcMatDistlibFn>("SOCalcMatDistlib");
    m_setMat = m_tourvy.Proc<SOSetMatFn>("SOSetMat");
    m_setCostValues = m_tourvy.Proc<SOSetCostValuesFn>("SOSetCostValues");
    m_doSequencing = m_tourvy.Proc<SODoSequencingFn>("SODoSequencing");
    m_doOrienteering = m_tourvy.Proc<SODoOrienteeringFn>("SODoOrienteering");
}

SequencerBinding::~SequencerBinding() {
    // The sequencing library imports the coordinate library: it goes first.
    m_tourvy.Reset();
    m_gridmar.Reset();
}

// Checking the pointer as well as the library means that a missing export disables only its own
// method.
template <typename Fn, typename... Args>
int32_t SequencerBinding::Call(Fn function, Args... args) noexcept {
    if (!m_tourvy.Loaded() || function == nullptr) {
        return -1;
    }
    try {
        return function(args...);
    } catch (...) {
        // The wrapper is noexcept: an exception that got past this handler would end the process.
        return -2;
    }
}

int32_t SequencerBinding::Init() {
    return Call(m_init);
}

int32_t SequencerBinding::Exit() {
    return Call(m_exit);
}

int32_t SequencerBinding::SetStops(int32_t count, const tourvy::StopRecord* stops, int32_t mode) {
    return Call(m_setStops, count, stops, mode);
}

int32_t SequencerBinding::SetMat(int32_t count, const tourvy::CoordinatePair* coordinates,
                                 const tourvy::MatrixCell* cells, int32_t mode) {
    return Call(m_setMat, count, coordinates, cells, mode);
}

int32_t SequencerBinding::SetCostValues(const tourvy::CostValues* values) {
    return Call(m_setCostValues, values);
}

int32_t SequencerBinding::DoSequencing(const tourvy::SequencingTour* tour, int32_t count,
                                       tourvy::StopResult* results) {
    return Call(m_doSequencing, tour, count, results);
}

} // namespace rtg
