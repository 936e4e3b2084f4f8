#pragma once
// The route lister's emission calculation: the emission data folder and version of a lister
// (IEmissionCalculation), the preparation of the calculators the version asks for, and their
// run over one alternative of a route while its route list is built.
//
// Versions (EEmissionVersion) are bits: 0 HBEFA 2.1 alone; 1 HBEFA 3.1, 2 CEN 2011, 4 CEN 2011
// from the HBEFA 3.1 results, 8 CEN 2012, 16 CEN 2012 from the HBEFA 3.1 results; higher bits
// are ignored. The calculators come from a factory (EmissionCalculatorFactory), which tests
// replace. The data and height folders are kept in the host's form with backslashes, as
// get_EmissionDataPath answers them, and handed to the calculators with "/" separators: the
// emission library opens its files by the platform's paths, and a backslashed folder would
// leave every calculator unloaded. The step runs once per calculation of an alternative; a list
// built again keeps the text of that run (an empty text would let the queries answer a set that
// a failed run left prepared).
//
// Locks: a lister's calculator slots and configuration are guarded by the lock of its
// emission state, the module-wide last configuration by a module lock; both are held from the
// preparation to the end of the use of the calculators. Failures of a calculation throw
// RtgException.

#include "common/bstr/ExtBSTR.h"
#include "routing/emissions/EmissionCalculator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class FileCache;

namespace rtg {

class CRoute;
class CRouteLister;

enum EEmissionVersion : int32_t {
    eve21 = 0,
    eve31 = 1,
    eveCEN2011 = 2,
    eveCEN2011fc31 = 4,
    eveCEN2012 = 8,
    eveCEN2012fc31 = 16,
};

// Bits that need the HBEFA 3.1, the CEN 2011 and the CEN 2012 calculator.
inline constexpr int32_t kHbefa31Bits = 0x15;
inline constexpr int32_t kCen2011Bits = 0x6;
inline constexpr int32_t kCen2012Bits = 0x18;

// The values type of a single version (0 for none) and the index of its result set in an
// alternative's emission block (0 HBEFA, 1 CEN 2011, 2 CEN 2011 from HBEFA 3.1, 3 CEN 2012,
// 4 CEN 2012 from HBEFA 3.1).
int32_t EmissionVersionToValuesType(int32_t version);
size_t EmissionResultSetForVersion(int32_t version);

// Creates and initialises the four kinds of calculator.
class EmissionCalculatorFactory {
public:
    enum class Kind { Hbefa21, Hbefa31, Cen2011, Cen2012 };

    virtual ~EmissionCalculatorFactory() = default;
    // A calculator of kind initialised with the folders (UTF-8; the height folder only for
    // HBEFA 3.1); null when its initialisation fails.
    virtual std::unique_ptr<emissions::EmissionCalculator>
    Create(Kind kind, const std::string& emissionFolder, const std::string& heightFolder) = 0;
    // The CEN calculation from the HBEFA 3.1 results of the same route.
    virtual bool CalculateFromHbefa31(emissions::EmissionCalculator& cen,
                                      const emissions::VehicleList& vehicles,
                                      const routing::RouteListResponse& route,
                                      emissions::EmissionResultSet& hbefa,
                                      emissions::EmissionResultSet& result) = 0;
    // Whether HBEFA 3.1 can calculate the vehicle; else false with the reason in message.
    virtual bool CheckVehicle(const emissions::Vehicle& vehicle, std::string& message);
    // The per-kilometre values of the vehicle by the HBEFA 3.1 calculator.
    virtual bool VehicleEmissions(emissions::EmissionCalculator& hbefa31,
                                  const emissions::Vehicle& vehicle,
                                  emissions::EmissionValues& out);
    // The factors of a fuel and bio-fuel ratio by a CEN calculator.
    virtual bool Factors(emissions::EmissionCalculator& cen, int32_t fuelType, int32_t bioRatio,
                         emissions::EmissionValues& out);
};

// The emission library's calculators; HBEFA 3.1 reads its heights through the file cache
// that cache gives (null without one).
std::shared_ptr<EmissionCalculatorFactory>
MakeLibraryEmissionFactory(std::function<FileCache*()> cache = {});
// The factory the listers use (never null); null restores the library's.
void SetEmissionCalculatorFactory(std::shared_ptr<EmissionCalculatorFactory> factory);
std::shared_ptr<EmissionCalculatorFactory> CurrentEmissionCalculatorFactory();

// IEmissionCalculation configuration: "/" becomes "\", one trailing "\" is dropped; an empty
// text is kept, a folder that does not exist gives E_INVALIDARG and leaves the old one.
HRESULT PutEmissionDataPath(CRouteLister& lister, BSTR dataPath);
HRESULT GetEmissionDataPath(CRouteLister& lister, BSTR* dataPath);
HRESULT PutEmissionVersion(CRouteLister& lister, int32_t version);
HRESULT GetEmissionVersion(CRouteLister& lister, int32_t* version);

// Holds the lister's emission lock and the module's configuration lock for one preparation
// and the use of its calculators.
class EmissionSession {
public:
    explicit EmissionSession(CRouteLister& lister);
    // Makes sure the calculators of the lister's version exist and are initialised; false
    // when one cannot be initialised.
    bool InitEmissionCalc();
    // Runs the calculators for the alternative of the route into its result sets (route is
    // the engine's route list of the alternative); RtgException on failure.
    void CalcEmissions(CRoute& route, int32_t alternative,
                       const routing::RouteListResponse& response);
    // The same with the vehicle of each section given (the route's options are not read).
    void CalcEmissions(CRoute& route, int32_t alternative,
                       const routing::RouteListResponse& response,
                       const emissions::VehicleList& vehicles);

private:
    CRouteLister& m_lister;
    std::unique_lock<std::mutex> m_module;
    std::unique_lock<std::recursive_mutex> m_own;
};

// The emission step of the route list: when the route wants emissions and the alternative
// has none yet, prepares and runs the calculators, then clears them. The alternative's
// emission error text becomes the result: empty on success, "Failed to prepare emission
// calculation", the calculation's message or "Unknown Error". When the alternative has its
// sets already, the result is the text it keeps from that run.
//
// The first form reads the route's emission switch and section vehicles under its options
// lock: call it without the engine lock, or holding the options lock already (the options
// lock comes before the engine lock). The second form takes them from the caller.
ExtBSTR EmissionStep(CRouteLister& lister, CRoute& route, int32_t alternative,
                     const routing::RouteListResponse& response);
ExtBSTR EmissionStep(CRouteLister& lister, CRoute& route, int32_t alternative,
                     const routing::RouteListResponse& response, bool wanted,
                     const emissions::VehicleList& vehicles);

} // namespace rtg
