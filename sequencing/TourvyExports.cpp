/*
 * Forwards C calls to a single TourSequencer kept in a function-local static. SOInit must come
 * first: the other functions test the holder, then the tour pointer if they take one, and pass on
 * the sequencer's status. Stops, matrix and weights stay in the sequencer between calls until
 * SOExit.
 */
#include "sequencing/TourvyExports.h"

#include "sequencing/TourSequencer.h"

#include "platform/fs/FileSystem.h"

#include <memory>
#include <new>
#include <string>

namespace {

// The one sequencer of the process, between SOInit and SOExit.
std::unique_ptr<tourvy::TourSequencer>& Sequencer() {
    static std::unique_ptr<tourvy::TourSequencer> sequencer;
    return sequencer;
}

// This library's file with ".ini" in place of its extension.
std::string SettingsFilePath() {
    // The address of a function in this library makes the lookup find this library's file, not the
    // host program's.
    std::string path = platform::fs::ModuleFileNameOf(reinterpret_cast<const void*>(&SOInit));
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot counts only behind the last slash: lib.so becomes lib.ini, while a.b/lib becomes
    // a.b/lib.ini and not a.ini.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        path.resize(dot);
    }
    return path + ".ini";
}

} // namespace

using namespace tourvy;

int32_t SOInit() noexcept {
    if (Sequencer()) {
        return status::kAlreadyInitialised;
    }
    try {
        std::string path = SettingsFilePath();
        // The test comes before the path is moved into the sequencer, because a moved-from string
        // has no dependable content.
        const bool exists = SettingsFileExists(path);
        Sequencer() = std::make_unique<TourSequencer>(std::move(path));
        return exists ? status::kOk : status::kSettingsFileMissing;
    } catch (...) {
        // The holder is assigned only after construction succeeds, so it is still empty here and
        // SOInit can be called again.
        return status::kStorage;
    }
}

int32_t SOExit() noexcept {
    if (!Sequencer()) {
        return status::kNotInitialisedAtExit;
    }
    Sequencer().reset();
    return status::kOk;
}

int32_t SOSetStops(int32_t n, const StopRecord* stops, int32_t mode) noexcept {
    if (!Sequencer()) {
        return status::kNotInitialised;
    }
    return Sequencer()->SetStops(n, stops, mode);
}

int32_t SOCalcMatDistlib(HINSTANCE__* module, int32_t parameter) noexcept {
    if (!Sequencer()) {
        return status::kNotInitialised;
    }
    return Sequencer()->CalcMatDistlib(module, parameter);
}

int32_t SOSetMat(int32_t n, const CoordinatePair* pairs, const MatrixCell* cells,
                 int32_t mode) noexcept {
    if (!Sequencer()) {
        return status::kNotInitialised;
    }
    return Sequencer()->SetMat(n, pairs, cells, mode);
}

int32_t SOSetCostValues(const CostValues* values) noexcept {
    if (!Sequencer()) {
        return status::kNotInitialised;
    }
    if (values != nullptr) {
        Sequencer()->SetCostValues(*values);
    }
    return status::kOk;
}

int32_t SODoSequencing(const SequencingTour* tour, int32_t count, StopResult* results) noexcept {
    if (!Sequencer()) {
        return status::kNotInitialised;
    }
    if (tour == nullptr) {
        // A null tour shares the status of an unknown construction mode.
        return status::kConstructionMode;
    }
    return Sequencer()->DoSequencing(*tour, count, results);
}

int32_t SODoOrienteering(const OrienteeringTour* tour, int32_t* visited, int32_t count,
                         StopResult* results) noexcept {
    if (!Sequencer()) {
        return status::kNotInitialised;
    }
    if (tour == nullptr) {
        return status::kOrienteeringMode;
    }
    return Sequencer()->DoOrienteering(*tour, visited, count, results);
}
