#pragma once
// The tour sequencing library, loaded at run time from the routing module's folder with the
// coordinate transformation library it imports ("tourvy13.dll" and "gridmar.dll", found as
// libtourvy13.so and libgridmar.so). Its eight exports are resolved by name with the plain C
// calling convention; every call is wrapped so that a missing library or export answers -1 and
// a C++ exception thrown by the library answers -2. A hardware fault inside the library (an
// invalid memory access, a division by zero) cannot be caught on Linux: it ends the process.
//
// Created, used and destroyed on the router's worker thread only. A binding whose library did
// not load stays so; it is not retried.

#include "interfaces/sequencing/TourRecords.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <cstdint>
#include <string>

namespace rtg {

class SequencerBinding {
public:
    // folder: the routing module's own folder.
    explicit SequencerBinding(const std::string& folder);
    // Frees the tour sequencing library, then the coordinate library.
    virtual ~SequencerBinding();
    SequencerBinding(const SequencerBinding&) = delete;
    SequencerBinding& operator=(const SequencerBinding&) = delete;

    bool IsLoaded() const noexcept { return m_tourvy.Loaded(); }
    bool CoordinatesLoaded() const noexcept { return m_gridmar.Loaded(); }

    int32_t Init();
    int32_t Exit();
    int32_t SetStops(int32_t count, const tourvy::StopRecord* stops, int32_t mode);
    int32_t SetMat(int32_t count, const tourvy::CoordinatePair* coordinates,
                   const tourvy::MatrixCell* cells, int32_t mode);
    int32_t SetCostValues(const tourvy::CostValues* values);
    int32_t DoSequencing(const tourvy::SequencingTour* tour, int32_t count,
                         tourvy::StopResult* results);

private:
    // -1 without library or export, -2 when the call throws, else its result.
    template <typename Fn, typename... Args> int32_t Call(Fn function, Args... args) noexcept;

    platform::dynlib::Library m_gridmar;
    platform::dynlib::Library m_tourvy;
    SOInitFn m_init = nullptr;
    SOExitFn m_exit = nullptr;
    SOSetStopsFn m_setStops = nullptr;
    SOCalcMatDistlibFn m_calcMatDistlib = nullptr;
    SOSetMatFn m_setMat = nullptr;
    SOSetCostValuesFn m_setCostValues = nullptr;
    SODoSequencingFn m_doSequencing = nullptr;
    SODoOrienteeringFn m_doOrienteering = nullptr;
};

} // namespace rtg
