/*
 * Keeps a lister's emission settings, prepares the calculators they ask for and fills a route's
 * result sets with them. EmissionStep is the way in after a route calculation: it opens an
 * EmissionSession, has InitEmissionCalc create the missing calculators, runs CalcEmissions and
 * stores the error text with the alternative, where the queries look for it. InitEmissionCalc must
 * have succeeded before CalcEmissions, and both work under the locks that the session holds.
 * Calculators come from a replaceable factory shared by the module. Settings are only stored when
 * put; they take effect at the next preparation.
 */
#include "routing/lister/emission/EmissionSetup.h"

#include "common/log/LogClient.h"
#include "common/os/PlatformWrappers.h"
#include "routing/base/RtgException.h"
#include "routing/emissions/CenCalculator.h"
#include "routing/emissions/Hbefa21Calculator.h"
#include "routing/emissions/Hbefa31Calculator.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/results/Route.h"

#include <algorithm>
#include <string>

namespace rtg {

namespace {

// The configuration of the most recent successful preparation of any lister of the module.
struct LastConfig {
    // Guards the fields below. A session holds it for its whole life, so the sessions of all
    // listers in the module run one after another.
    std::mutex lock;
    ExtBSTR emissionFolder;
    ExtBSTR heightFolder;
    ExtBSTR mapFolder;
    // Stands until a first preparation succeeds, so a first request for any other version is seen
    // as a change.
    int32_t version = -99;
};

LastConfig& Last() {
    static LastConfig config;
    return config;
}

// Creates the library's calculators. One whose Init fails is dropped and answered as null, so a
// calculator that Create hands out has its data loaded.
class LibraryFactory final : public EmissionCalculatorFactory {
public:
    explicit LibraryFactory(std::function<FileCache*()> cache) : m_cache(std::move(cache)) {}

    std::unique_ptr<emissions::EmissionCalculator>
    Create(Kind kind, const std::string& emissionFolder, const std::string& heightFolder) override {
        switch (kind) {
        case Kind::Hbefa21: {
            auto calculator = std::make_unique<emissions::Hbefa21Calculator>();
            return calculator->Init(emissionFolder) ? std::move(calculator) : nullptr;
        }
        case Kind::Hbefa31: {
            auto calculator =
                std::make_unique<emissions::Hbefa31Calculator>(m_cache ? m_cache() : nullptr);
            return calculator->Init(emissionFolder, heightFolder) ? std::move(calculator) : nullptr;
        }
        case Kind::Cen2011: {
            auto calculator = std::make_unique<emissions::Cen2011Calculator>();
            return calculator->Init(emissionFolder) ? std::move(calculator) : nullptr;
        }
        case Kind::Cen2012: {
            auto calculator = std::make_unique<emissions::Cen2012Calculator>();
            return calculator->Init(emissionFolder) ? std::move(calculator) : nullptr;
        }
        }
        // Reached only by a value outside the enumeration.
        return nullptr;
    }
    bool CalculateFromHbefa31(emissions::EmissionCalculator& cen,
                              const emissions::VehicleList& vehicles,
                              const routing::RouteListResponse& route,
                              emissions::EmissionResultSet& hbefa,
                              emissions::EmissionResultSet& result) override {
        // The interface passes the base type; a calculator that is not a CEN one makes the call
        // answer false.
        auto* calculator = dynamic_cast<emissions::CenCalculator*>(&cen);
        return calculator != nullptr &&
               calculator->CalculateFromHbefa31(vehicles, route, hbefa, result);
    }

private:
    std::function<FileCache*()> m_cache;
};

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold FactoryLock while they use the returned reference. The library factory is made on
// first use, so a module that never asks for emissions does not create it.
std::shared_ptr<EmissionCalculatorFactory>& FactorySlot() {
    static std::shared_ptr<EmissionCalculatorFactory> factory = MakeLibraryEmissionFactory();
    return factory;
}

std::string Narrow(ExtBSTR text) {
    return text.ToNarrow();
}

// A stored folder as the emission library opens it. The lister keeps its folders in the
// host's form with backslashes (get_EmissionDataPath answers them so); the library joins file
// names with "/" and opens them as they stand, so it gets the platform's separators.
std::string LibraryFolder(const ExtBSTR& folder) {
    std::string path = Narrow(folder);
    // Turns a stored folder such as data\em into data/em.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A null string equals an empty one. Case counts: a folder written differently is taken for a
// change, which costs a reload but cannot keep the wrong data in use.
bool SameText(const ExtBSTR& a, const ExtBSTR& b) {
    const std::u16string left = a.Get() == nullptr ? std::u16string() : std::u16string(a.Get());
    const std::u16string right = b.Get() == nullptr ? std::u16string() : std::u16string(b.Get());
    return left == right;
}

void LogLine(const char* text) noexcept {
    try {
        LogText(kRoutingLogChannel, 300, text);
    } catch (...) {
        // Logging never stops the lister.
    }
}

} // namespace

// Needs no calculator, so vehicle options can be checked without one at hand.
bool EmissionCalculatorFactory::CheckVehicle(const emissions::Vehicle& vehicle,
                                             std::string& message) {
    return emissions::Hbefa31Calculator::CheckVehicle(vehicle, message);
}

bool EmissionCalculatorFactory::VehicleEmissions(emissions::EmissionCalculator& hbefa31,
                                                 const emissions::Vehicle& vehicle,
                                                 emissions::EmissionValues& out) {
    // The hbefa slot can hold either HBEFA calculator; one that is not for 3.1 fails the cast and
    // the answer is false.
    auto* calculator = dynamic_cast<emissions::Hbefa31Calculator*>(&hbefa31);
    return calculator != nullptr && calculator->CalcVehicleEmissions(vehicle, out);
}

bool EmissionCalculatorFactory::Factors(emissions::EmissionCalculator& cen, int32_t fuelType,
                                        int32_t bioRatio, emissions::EmissionValues& out) {
    auto* calculator = dynamic_cast<emissions::CenCalculator*>(&cen);
    return calculator != nullptr && calculator->GetFactors(fuelType, bioRatio, out);
}

// The number names the kind of record a set holds, and the fc31 variants hold the same kind as
// their plain versions. Only single versions are known here: a combination gives 0, which callers
// treat as not available.
int32_t EmissionVersionToValuesType(int32_t version) {
    switch (version) {
    case eve21:
        return 1;
    case eve31:
        return 2;
    case eveCEN2011:
    case eveCEN2011fc31:
        return 3;
    case eveCEN2012:
    case eveCEN2012fc31:
        return 4;
    default:
        return 0;
    }
}

// The numbers have to agree with the set indexes in CalcEmissions. eveCEN2011fc31, for example,
// has type 3 and set 2, while eveCEN2011 has type 3 and set 1. The default serves eve21 and eve31
// but unknown versions too, so callers compare the set's type as well.
size_t EmissionResultSetForVersion(int32_t version) {
    switch (version) {
    case eveCEN2011:
        return 1;
    case eveCEN2011fc31:
        return 2;
    case eveCEN2012:
        return 3;
    case eveCEN2012fc31:
        return 4;
    default:
        return 0;
    }
}

std::shared_ptr<EmissionCalculatorFactory>
MakeLibraryEmissionFactory(std::function<FileCache*()> cache) {
    return std::make_shared<LibraryFactory>(std::move(cache));
}

void SetEmissionCalculatorFactory(std::shared_ptr<EmissionCalculatorFactory> factory) {
    const std::lock_guard lock(FactoryLock());
    // A null factory brings the library's own back, made without a file cache.
    FactorySlot() = factory ? std::move(factory) : MakeLibraryEmissionFactory();
}

std::shared_ptr<EmissionCalculatorFactory> CurrentEmissionCalculatorFactory() {
    const std::lock_guard lock(FactoryLock());
    return FactorySlot();
}

HRESULT PutEmissionDataPath(CRouteLister& lister, BSTR dataPath) {
    LogLine("CRouteLister::put_EmissionDataPath");
    std::u16string path = dataPath == nullptr ? std::u16string() : std::u16string(dataPath);
    // Stores the folder with backslashes and without one closing separator: /data/em/ becomes
    // \data\em. The folder check below therefore gets the backslash form.
    for (char16_t& c : path) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    if (!path.empty() && path.back() == u'\\') {
        path.pop_back();
    }
    // An empty path is accepted and means not set; the next preparation then falls back to the map
    // folder. A folder that does not exist is refused and the earlier path stays.
    if (!path.empty() && !DirectoryExists(WideString(path.c_str()))) {
        return E_INVALIDARG;
    }
    ListerEmissionState& state = lister.EmissionState();
    // A session holds the same lock, so a new path waits until a running calculation of this
    // lister is through.
    const std::lock_guard lock(state.lock);
    state.dataPath = ExtBSTR(path.c_str());
    return S_OK;
}

HRESULT GetEmissionDataPath(CRouteLister& lister, BSTR* dataPath) {
    if (dataPath == nullptr) {
        return E_POINTER;
    }
    // After a preparation that had to fall back, the answer is the map folder. The caller owns the
    // returned string and frees it.
    ListerEmissionState& state = lister.EmissionState();
    const std::lock_guard lock(state.lock);
    *dataPath = SysAllocStringLen(state.dataPath.Get(), static_cast<UINT>(state.dataPath.Length()));
    return S_OK;
}

HRESULT PutEmissionVersion(CRouteLister& lister, int32_t version) {
    LogLine("CRouteLister::put_Version");
    ListerEmissionState& state = lister.EmissionState();
    const std::lock_guard lock(state.lock);
    // The number is stored unchecked. The next preparation finds that it differs from the one the
    // calculators were made for and drops them.
    state.version = version;
    return S_OK;
}

HRESULT GetEmissionVersion(CRouteLister& lister, int32_t* version) {
    if (version == nullptr) {
        return E_POINTER;
    }
    ListerEmissionState& state = lister.EmissionState();
    const std::lock_guard lock(state.lock);
    *version = state.version;
    return S_OK;
}

// Takes the module's lock and the lister's for the life of the object. The module's is a plain
// std::mutex, so a thread that already has a session open must not open a second one, not even for
// another lister.
EmissionSession::EmissionSession(CRouteLister& lister)
    : m_lister(lister), m_module(Last().lock), m_own(lister.EmissionState().lock) {}

// Brings the lister's calculators in line with its version and folders. It drops those made for
// another configuration, creates the ones that are missing and answers false as soon as one cannot
// be made. The height folder matters only to versions that need HBEFA 3.1.
bool EmissionSession::InitEmissionCalc() {
    RTG_LISTER_LOG("InitEmissionCalc BEGIN");
    ListerEmissionState& state = m_lister.EmissionState();
    const int32_t version = state.version;
    const bool needsHbefa31 = (version & kHbefa31Bits) != 0;
    const ExtBSTR mapFolder = m_lister.MapPath();
    ExtBSTR heightFolder = m_lister.HeightDataPath();
    // If either needed folder is missing, both are set to the map folder: a lister with a data
    // path but no height folder gets its data path replaced too. The change stays in the lister's
    // settings.
    if (state.dataPath.Length() == 0 || (needsHbefa31 && heightFolder.Length() == 0)) {
        m_lister.put_HeightDataPath(mapFolder.Get());
        // Read back from the lister, so that the comparisons below use the folder in the form it
        // is kept.
        heightFolder = m_lister.HeightDataPath();
        state.dataPath = mapFolder;
    }
    LastConfig& last = Last();
    if (!SameText(state.dataPath, last.emissionFolder) ||
        (needsHbefa31 && !SameText(heightFolder, last.heightFolder)) ||
        !SameText(mapFolder, last.mapFolder) || version != last.version) {
        state.ClearCalculators();
    }
    // The same check against what this lister's own calculators were made for: the module's
    // record may describe another lister (an HBEFA 2.1 calculator must not serve HBEFA 3.1,
    // nor one loaded from another folder the new one).
    if (!SameText(state.dataPath, state.slotsDataPath) ||
        (needsHbefa31 && !SameText(heightFolder, state.slotsHeightPath)) ||
        !SameText(mapFolder, state.slotsMapPath) || version != state.slotsVersion) {
        state.ClearCalculators();
    }
    // Noted before anything is made, so that a calculator created by an attempt that fails later
    // is still described correctly.
    state.slotsDataPath = state.dataPath;
    state.slotsHeightPath = heightFolder;
    state.slotsMapPath = mapFolder;
    state.slotsVersion = version;
    EmissionCalculatorFactory& factory = *CurrentEmissionCalculatorFactory();
    const std::string emissionFolder = LibraryFolder(state.dataPath);
    const std::string heights = LibraryFolder(heightFolder);
    using Kind = EmissionCalculatorFactory::Kind;
    // Leaves a filled slot alone, which is what makes a repeated preparation cheap. That is right
    // only because slots of another configuration were cleared above. A failed creation leaves the
    // slot empty.
    const auto make = [&](std::shared_ptr<emissions::EmissionCalculator>& slot, Kind kind) {
        if (slot) {
            return true;
        }
        std::unique_ptr<emissions::EmissionCalculator> made =
            factory.Create(kind, emissionFolder, heights);
        if (!made) {
            return false;
        }
        slot = std::move(made);
        return true;
    };
    // HBEFA 2.1 and 3.1 share one slot, so only one of them can be made. eve21 is matched as a
    // whole, while the other versions are read as bits and may be combined.
    if (version == eve21) {
        if (!make(state.hbefa, Kind::Hbefa21)) {
            return false;
        }
    } else if (needsHbefa31 && !make(state.hbefa, Kind::Hbefa31)) {
        return false;
    }
    // One CEN calculator serves the plain and the fc31 version of its year. A version with none of
    // the tested bits creates nothing and still succeeds, so success does not mean that a
    // particular slot is filled.
    if ((version & kCen2011Bits) != 0 && !make(state.cen2011, Kind::Cen2011)) {
        return false;
    }
    if ((version & kCen2012Bits) != 0 && !make(state.cen2012, Kind::Cen2012)) {
        return false;
    }
    // Reached only when all needed calculators exist. After a failed attempt with a new
    // configuration the record still describes the old one, so the next attempt clears the slots
    // and starts afresh.
    last.emissionFolder = state.dataPath;
    last.heightFolder = heightFolder;
    last.mapFolder = mapFolder;
    last.version = version;
    RTG_LISTER_LOG("InitEmissionCalc END");
    return true;
}

namespace {

emissions::VehicleList VehiclesOf(CRoute& route) {
    emissions::VehicleList vehicles;
    for (const TollVehicleParameter& vehicle : route.SectionVehicleData()) {
        vehicles.push_back(ToTollVehicle(vehicle));
    }
    return vehicles;
}

} // namespace

void EmissionSession::CalcEmissions(CRoute& route, int32_t alternative,
                                    const routing::RouteListResponse& response) {
    // Checked here as well as in the other overload to save collecting the vehicles for nothing.
    if (response.segments.empty()) {
        return;
    }
    CalcEmissions(route, alternative, response, VehiclesOf(route));
}

void EmissionSession::CalcEmissions(CRoute& route, int32_t alternative,
                                    const routing::RouteListResponse& response,
                                    const emissions::VehicleList& vehicles) {
    // Without segments no set is prepared; their types stay as they were, and the queries report
    // that nothing was calculated if they were unused.
    if (response.segments.empty()) {
        return;
    }
    ListerEmissionState& state = m_lister.EmissionState();
    const int32_t version = state.version;
    const auto segments = static_cast<int32_t>(response.segments.size());
    const auto stations = static_cast<int32_t>(response.stationSegments.size());
    auto& sets = route.Alternative(alternative).Emissions;
    // EmissionStep catches this exception and stores its message as the alternative's error text.
    const auto fail = [](const char16_t* message) {
        throw RtgException(ExtBSTR(u"CalcEmissions"), E_FAIL, ExtBSTR(message));
    };
    const auto run = [&](emissions::EmissionCalculator* calculator, size_t set, int32_t type,
                         const char16_t* message) {
        // Prepare gives the set its type and size before the calculation, so a failed run leaves
        // it looking filled. The error text that follows is what marks it as unusable.
        sets[set].Prepare(type, segments, stations);
        if (calculator == nullptr || !calculator->Calculate(vehicles, response, sets[set])) {
            fail(message);
        }
    };
    EmissionCalculatorFactory& factory = *CurrentEmissionCalculatorFactory();
    // Derives CEN values from the HBEFA 3.1 results in set 0, so it may run only after that set
    // was filled in the same call.
    const auto fromHbefa = [&](emissions::EmissionCalculator* calculator, size_t set, int32_t type,
                               const char16_t* message) {
        sets[set].Prepare(type, segments, stations);
        if (calculator == nullptr ||
            !factory.CalculateFromHbefa31(*calculator, vehicles, response, sets[0], sets[set])) {
            fail(message);
        }
    };
    if (version == eve21) {
        run(state.hbefa.get(), 0, 1, u"Failed to calc emissions HBEFA 2.1");
        return;
    }
    // Comes before the CEN steps because both fc31 steps read set 0.
    if ((version & kHbefa31Bits) != 0) {
        run(state.hbefa.get(), 0, 2, u"Failed to calc emissions HBEFA 3.1");
    }
    // Single version bits are tested from here on, not the masks, so each requested version gets
    // its own set: eveCEN2011 together with eveCEN2012 fills sets 1 and 3.
    if ((version & eveCEN2011) != 0) {
        run(state.cen2011.get(), 1, 3, u"Failed to calc emissions CEN 2011");
    }
    if ((version & eveCEN2011fc31) != 0) {
        fromHbefa(state.cen2011.get(), 2, 3, u"Failed to calc emissions CEN 2011 using HBEFA 3.1");
    }
    if ((version & eveCEN2012) != 0) {
        run(state.cen2012.get(), 3, 4, u"Failed to calc emissions CEN 2012");
    }
    if ((version & eveCEN2012fc31) != 0) {
        fromHbefa(state.cen2012.get(), 4, 4, u"Failed to calc emissions CEN 2012 using HBEFA 3.1");
    }
}

ExtBSTR EmissionStep(CRouteLister& lister, CRoute& route, int32_t alternative,
                     const routing::RouteListResponse& response) {
    bool wanted = false;
    {
        // The option is read under the route's lock, which is released at the end of this block,
        // before the session's locks are taken and the long calculation starts.
        CSyncLock options(route.m_Lock);
        options.Lock(INFINITE);
        wanted = route.m_General.UseEmissionCalculation;
    }
    return EmissionStep(lister, route, alternative, response, wanted,
                        wanted ? VehiclesOf(route) : emissions::VehicleList());
}

// Works from an option and vehicles that the caller has already read, so it does not look at the
// route's options itself.
ExtBSTR EmissionStep(CRouteLister& lister, CRoute& route, int32_t alternative,
                     const routing::RouteListResponse& response, bool wanted,
                     const emissions::VehicleList& vehicles) {
    if (!wanted) {
        return ExtBSTR();
    }
    // Filled sets: the step ran for this calculation already. A list built again (after an
    // edit or a clear) answers that run's text, not an empty one: a set that a failed run left
    // prepared would otherwise be answered as a result by the queries.
    const AlternativeRouteData& results = route.Alternative(alternative);
    for (const emissions::EmissionResultSet& set : results.Emissions) {
        if (set.Type() >= 1) {
            return results.EmissionError;
        }
    }
    EmissionSession session(lister);
    ExtBSTR error;
    if (!session.InitEmissionCalc()) {
        // No set was prepared in this case, so the step does not count as done and the next call
        // for this alternative tries again.
        error = ExtBSTR(u"Failed to prepare emission calculation");
    } else {
        // Failures become a text instead of leaving the step, so they do not break off the route
        // calculation that called it.
        try {
            session.CalcEmissions(route, alternative, response, vehicles);
        } catch (const RtgException& e) {
            error = e.Message();
        } catch (...) {
            error = ExtBSTR(u"Unknown Error");
        }
    }
    // The session is still open here, so the slots are emptied under its lock. The loaded data is
    // thus held for one step only, and the next preparation creates the calculators again.
    lister.EmissionState().ClearCalculators();
    // Also stored when it is empty, so a successful run removes the text of an earlier failure.
    route.Alternative(alternative).EmissionError = error;
    return error;
}

} // namespace rtg
