/*
 * Front door to the toll calculation: it checks and stores the options and the route, creates the
 * currency, name table and calculation objects when they are first needed, and passes queries on
 * to the calculation's reader. A caller sets the data access manager first, because that step
 * discards the calculation object and the route in it, then options and route in either order,
 * then calculates and fetches the countries. All steps share one status record, which the
 * calculation object also writes to through a reference. A failing step leaves its code there,
 * Fail adds the place, and the code becomes the return value.
 */
#include "routing/toll/CountryInfo.h"

#include <algorithm>
#include <exception>

namespace toll {

namespace {

// Where("SetOptions") gives "At CCountryInfo::SetOptions. "; the trailing space separates it from
// text that follows.
std::string Where(const char* method) {
    return std::string("At CCountryInfo::") + method + ". ";
}

} // namespace

std::unique_ptr<CCountryInfo> CreateCountryInfo() {
    return std::make_unique<CCountryInfo>();
}

CCountryInfo::CCountryInfo() = default;

CCountryInfo::~CCountryInfo() {
    // During destruction the virtual calls resolve to this class, so overrides in a derived class
    // do not run. The members are then destroyed in reverse order of declaration, m_toll before
    // the m_types and m_currency it borrows.
    Release();
}

// Sets no code itself: the caller or the object it called must have put one into m_status before.
// When one operation calls another and both fail, each adds its own location.
int16_t CCountryInfo::Fail(const char* method) {
    m_status.AppendLocation(Where(method));
    return Result();
}

// The tables start with whatever options are stored, possibly still the defaults; SetOptions later
// updates the existing object.
bool CCountryInfo::EnsureTypes() {
    if (!m_types) {
        m_types = std::make_unique<CTypes>();
        m_types->SetOptions(m_options);
    }
    return true;
}

// Creates the calculation object on first need and fails without a data access manager. It does
// not reset the status, so callers do that first.
bool CCountryInfo::EnsureToll() {
    if (m_toll) {
        return true;
    }
    if (m_manager == nullptr) {
        m_status.Set(codes::kNoObject, "", "CDataAccessManager is NULL. ");
        return false;
    }
    // Called only for its side effect: m_currency must exist before its raw pointer goes to CiToll
    // below. The same holds for EnsureTypes and m_types.
    CCurrency* currency = nullptr;
    GetCurrency(currency);
    EnsureTypes();
    m_toll = std::make_unique<CiToll>(m_status, m_currency.get(), m_types.get(), m_manager);
    // Options accepted before the calculation object existed have not reached its reader yet, so
    // they are handed over here. Without accepted options there is nothing to pass.
    if (m_optionsSet && !m_toll->Reader().SetOptions(m_options, m_status)) {
        return false;
    }
    return true;
}

int16_t CCountryInfo::SetOptions(const SCIOptions& options) {
    m_status.Reset();
    const struct {
        bool failed;
        const char* text;
    } checks[] = {
        {options.m_Language == SCIOptions::kNoLanguage,
         "SCIOptions::m_Language is not specified. "},
        {options.m_MapRootPath.empty(), "SCIOptions::m_MapRootPath is empty. "},
        {options.m_CommonPath.empty(), "SCIOptions::m_CommonPath is empty. "},
        {options.m_CurrenciesFile.empty(), "SCIOptions::m_CurrenciesFile is empty. "},
        {options.m_TypesFile.empty(), "SCIOptions::m_TypesFile is empty. "},
        {options.m_CostFactorsFile.empty(), "SCIOptions::m_CostFactorsFile is empty. "},
        {options.m_LogPath.empty(), "SCIOptions::m_LogPath is empty. "},
    };
    // Does not stop at the first failure, so the message names every missing setting: no language
    // and an empty log path give two texts under one code.
    for (const auto& check : checks) {
        if (check.failed) {
            m_status.code = codes::kWrongParameter;
            m_status.AppendMessage(check.text);
        }
    }
    if (!m_status.Ok()) {
        return Fail("SetOptions");
    }
    // The reader comes first because it can refuse the options. On refusal the name tables, the
    // currencies and m_options still hold the previous ones.
    if (m_toll && !m_toll->Reader().SetOptions(options, m_status)) {
        return Fail("SetOptions");
    }
    if (m_types) {
        m_types->SetOptions(options);
    }
    if (m_currency) {
        m_currency->SetOptions(options);
    }
    m_options = options;
    m_optionsSet = true;
    // Lets go of files held under the previous options. CloseTables does not reset the status, so
    // a failure there shows in the result although the new options are already stored.
    CloseTables();
    return Result();
}

// Switches to another data source. Route, vehicle and results go with the old calculation object
// and must be set again, while the options stay and reach the next reader through EnsureToll.
// Pointers handed out earlier by GetIToll and GetCurrency become invalid here.
int16_t CCountryInfo::SetDataAccessMgr(CDataAccessManager_Impl* manager) {
    m_status.Reset();
    // Both calls work through the objects released below, so they have to come first.
    ClearCountryList(true);
    CloseTables();
    // CiToll goes before the currency and name tables because it holds raw pointers to them.
    m_toll.reset();
    m_currency.reset();
    m_types.reset();
    m_manager = manager;
    // Drops errors from closing the old tables; they do not concern the new manager.
    m_status.Reset();
    return 0;
}

int16_t CCountryInfo::GetOptions(SCIOptions& options) {
    m_status.Reset();
    options = m_options;
    return 0;
}

// Leaves the status as it is, so it can be read repeatedly. Ask right after a failure, since the
// next operation usually resets the record.
int16_t CCountryInfo::GetLastError(TollError& error) {
    error = m_status;
    return 0;
}

// With false the route input survives, so the same route can be calculated again, for example with
// another vehicle. The release error goes to a local record, which keeps the caller's m_status
// unchanged.
int16_t CCountryInfo::ClearCountryList(bool resetRouteList) {
    if (m_toll) {
        if (resetRouteList) {
            m_toll->ClearRouteInput();
        }
        m_toll->ClearSections();
        TollError ignored;
        m_toll->Reader().ReleaseFileAccess(ignored);
    }
    m_countries.clear();
    m_countryCount = 0;
    return 0;
}

int16_t CCountryInfo::CloseTables() {
    bool ok = true;
    if (m_currency) {
        // The release stands left of && so that it runs even when an earlier one failed; with ok
        // first, one failure would leave the remaining files open.
        ok = m_currency->ReleaseFileAccess() && ok;
    }
    if (m_types) {
        ok = m_types->ReleaseFileAccess(m_status) && ok;
    }
    if (m_toll) {
        ok = m_toll->Reader().ReleaseFileAccess(m_status) && ok;
        ok = m_toll->Reader().ReleaseModifiedCostFactorFileAccess(m_status) && ok;
    }
    if (!ok) {
        return Fail("CloseTables");
    }
    return Result();
}

// The helper objects, options and manager stay in place, so the object can be used again
// afterwards.
int16_t CCountryInfo::Release() {
    m_status.Reset();
    ClearCountryList(true);
    CloseTables();
    return Result();
}

int16_t CCountryInfo::SetVehicleParameters(const TollVehicleParameter& vehicle) {
    m_status.Reset();
    if (!EnsureToll()) {
        return Fail("SetVehicleParameters");
    }
    // The stored sections and countries were priced for the previous vehicle, so they go; the
    // route stays for a new calculation.
    ClearCountryList(false);
    m_toll->Vehicle().parameter = vehicle;
    return Result();
}

int16_t CCountryInfo::GetVehicleParameters(TollVehicleParameter& vehicle) {
    m_status.Reset();
    // Reading also creates the calculation object if needed, and so fails without a manager.
    // Before any SetVehicleParameters the caller gets the initial values.
    if (!EnsureToll()) {
        return Fail("GetVehicleParameters");
    }
    vehicle = m_toll->Vehicle().parameter;
    return Result();
}

int16_t CCountryInfo::SetRouteList(int64_t startTime, const TollNodePosition* nodes,
                                   const TollRouteListEntry* entries, uint32_t entryCount,
                                   const int32_t* waypoints, uint32_t waypointCount,
                                   const TollManoeuvre* manoeuvres, uint32_t manoeuvreCount,
                                   const std::vector<TollVehicleParameter>& vehicles,
                                   const TollBreak* breaks, uint32_t breakCount) {
    m_status.Reset();
    if (!EnsureToll()) {
        return Fail("SetRouteList");
    }
    // Clears before the checks, so a rejected list leaves no route at all and a following
    // calculation reports a missing route instead of pricing the old one.
    ClearCountryList(true);
    // Manoeuvres are optional and not checked. Vehicles may be absent or one per waypoint: two
    // vehicles for three waypoints are refused. Break array and count must agree: null with 0
    // passes, null with 2 fails, and so does an array with count 0.
    const struct {
        bool failed;
        const char* text;
    } checks[] = {
        {startTime == 0, "Starting time is 0. "},
        {nodes == nullptr, "Node is NULL. "},
        {entries == nullptr, "Routelist is NULL. "},
        {entryCount == 0, "Routelistsize is 0. "},
        {waypoints == nullptr, "WaypointList is NULL. "},
        {waypointCount == 0, "Number of waypoints is 0. "},
        {!vehicles.empty() && vehicles.size() != waypointCount,
         "Number of vehicle parameters must match number of waypoints. "},
        {(breaks == nullptr) != (breakCount == 0),
         "Breaklistsize does not fit to breaklist array. "},
    };
    for (const auto& check : checks) {
        if (check.failed) {
            m_status.code = codes::kWrongParameter;
            m_status.AppendMessage(check.text);
        }
    }
    if (!m_status.Ok()) {
        return Fail("SetRouteList");
    }
    TollRouteInput& input = m_toll->Input();
    input.startTime = startTime;
    input.nodes = nodes;
    input.entries = entries;
    input.entryCount = entryCount;
    input.waypoints = waypoints;
    input.waypointCount = waypointCount;
    input.manoeuvres = manoeuvres;
    // A null array counts as no manoeuvres whatever count came with it, so the count never
    // promises entries that are not there.
    input.manoeuvreCount = manoeuvres != nullptr ? manoeuvreCount : 0;
    // Copied, unlike the arrays around it, so the caller's vector may go away after this call.
    input.vehicles = vehicles;
    input.breaks = breaks;
    input.breakCount = breakCount;
    return Result();
}

int16_t CCountryInfo::SetRouteList(int64_t startTime, const TollNodePosition* nodes,
                                   const TollRouteListEntry* entries, uint32_t entryCount,
                                   const int32_t* waypoints, uint32_t waypointCount,
                                   const TollManoeuvre* manoeuvres, uint32_t manoeuvreCount,
                                   const TollBreak* breaks, uint32_t breakCount) {
    return SetRouteList(startTime, nodes, entries, entryCount, waypoints, waypointCount, manoeuvres,
                        manoeuvreCount, {}, breaks, breakCount);
}

// Prices the stored route and reports the number of countries, which is 0 on every failure. The
// route is kept, so the call can be repeated.
int16_t CCountryInfo::CalculateCountryInfo(uint16_t& countryCount, bool selectScenarios) {
    m_status.Reset();
    countryCount = 0;
    try {
        ClearCountryList(false);
        // A non-null nodes pointer marks an accepted route, because SetRouteList refuses null and
        // clearing the input resets it. An empty map root path likewise means that SetOptions has
        // not succeeded yet.
        if (!m_toll || m_toll->Input().nodes == nullptr) {
            m_status.Set(codes::kNoObject, "",
                         "The routelist is not set, call CountryInfo::SetRouteList first. ");
        } else if (m_options.m_MapRootPath.empty()) {
            m_status.Set(codes::kNoObject, "",
                         "The options are not set, call CountryInfo::SetOptions first. ");
        }
        if (m_status.Ok()) {
            if (selectScenarios) {
                SelectScenariosByTime(static_cast<int32_t>(m_toll->Input().startTime));
                // Scenario selection is a help, not a condition: its errors are dropped and the
                // calculation starts with an empty status.
                m_status.Reset();
            }
            std::vector<SCountry> countries;
            // The return value is not used, since errors arrive in m_status, which CiToll shares.
            // Collecting into a local vector keeps m_countries empty if the calculation throws.
            m_toll->calculateToll(m_countryCount, countries);
            m_countries = std::move(countries);
            countryCount = m_countryCount;
        }
    } catch (const std::exception& e) {
        m_status.Set(codes::kStdException, "", std::string("STL exception occured: ") + e.what());
    } catch (...) {
        m_status.Set(codes::kUnknownException, "", "unknown exception occured ");
    }
    // One exit for all three kinds of failure: an unmet precondition, an error set by the
    // calculation and a caught exception.
    if (!m_status.Ok()) {
        countryCount = 0;
        return Fail("CalculateCountryInfo");
    }
    return 0;
}

int16_t CCountryInfo::GetCountryList(SCountry* rows) {
    m_status.Reset();
    if (rows == nullptr) {
        m_status.Set(codes::kNoArray, "", "The array of SCountry is not created by the client. ");
        return Fail("GetCountryList");
    }
    // Without results nothing is written and the call still succeeds.
    std::copy(m_countries.begin(), m_countries.end(), rows);
    return 0;
}

// Type 1 is a toll provider and needs the reader; types 2 to 5 come from the name tables, which
// work without a data access manager. Other types end as not found.
int16_t CCountryInfo::GetName(int32_t id, int32_t nameType, std::string& name) {
    m_status.Reset();
    name.clear();
    bool ok = false;
    if (nameType == 1) {
        if (!m_toll) {
            m_status.Set(codes::kNoObject, "", "CDataAccessManager is NULL. ");
            return Fail("GetName");
        }
        ok = m_toll->Reader().GetTollProvider(id, name, m_status);
    } else if (nameType >= 2 && nameType <= 5) {
        EnsureTypes();
        ok = m_types->GetStringByID(nameType, static_cast<uint16_t>(id), name, m_status);
    }
    if (!ok) {
        // Replaces only the code, so callers see one value for each failed lookup while text added
        // by the lookup stays.
        m_status.code = codes::kNotFound;
        return Fail("GetName");
    }
    return 0;
}

// The object stays owned here; the pointer is valid until SetDataAccessMgr or destruction.
int16_t CCountryInfo::GetIToll(CiToll*& toll) {
    m_status.Reset();
    toll = nullptr;
    if (!EnsureToll()) {
        return Fail("GetIToll");
    }
    toll = m_toll.get();
    return Result();
}

// Does not reset the status, because EnsureToll calls it in the middle of other operations.
int16_t CCountryInfo::GetCurrency(CCurrency*& currency) {
    if (!m_currency) {
        m_currency = std::make_unique<CCurrency>(m_status);
        m_currency->SetOptions(m_options);
    }
    currency = m_currency.get();
    return Result();
}

int32_t CCountryInfo::GetCountryTollLocations(int16_t countryCode, int32_t left, int32_t top,
                                              int32_t right, int32_t bottom,
                                              std::vector<TollLocation>& locations) {
    std::vector<TollNode> nodes;
    const int16_t result = GetTollLocations(
        static_cast<uint16_t>(countryCode), static_cast<uint16_t>(left), static_cast<uint16_t>(top),
        static_cast<uint16_t>(right), static_cast<uint16_t>(bottom), nodes);
    // Appends to what the caller's vector already holds.
    for (const TollNode& node : nodes) {
        locations.push_back({node.node, node.locationId});
    }
    return result;
}

int32_t CCountryInfo::GetTollLocations(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       std::vector<TollLocation>& locations) {
    // The TollNode element type selects the 16-bit overload; a TollLocation vector would make the
    // call below return to this method.
    std::vector<TollNode> nodes;
    const int16_t result =
        GetTollLocations(static_cast<uint16_t>(left), static_cast<uint16_t>(top),
                         static_cast<uint16_t>(right), static_cast<uint16_t>(bottom), nodes);
    for (const TollNode& node : nodes) {
        locations.push_back({node.node, node.locationId});
    }
    return result;
}

// Guards the reader queries and never creates the reader: that takes SetRouteList,
// SetVehicleParameters, GetVehicleParameters or GetIToll, so the error can also appear with a
// manager set. The location is already added, so callers return Result() and not Fail, which would
// add it twice.
bool CCountryInfo::ReaderMissing(const char* method) {
    m_status.Reset();
    if (m_toll) {
        return false;
    }
    m_status.Set(codes::kNoObject, "", "CDataAccessManager is NULL. ");
    Fail(method);
    return true;
}

int16_t CCountryInfo::GetTollLocations(uint16_t country, uint16_t left, uint16_t top,
                                       uint16_t right, uint16_t bottom,
                                       std::vector<TollNode>& list) {
    if (ReaderMissing("GetTollLocations")) {
        return Result();
    }
    if (!m_toll->Reader().GetTollLocations(country, left, top, right, bottom, list, m_status)) {
        return Fail("GetTollLocations");
    }
    return 0;
}

int16_t CCountryInfo::GetTollLocations(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                       std::vector<TollNode>& list) {
    if (ReaderMissing("GetTollLocations")) {
        return Result();
    }
    if (!m_toll->Reader().GetTollLocations(left, top, right, bottom, list, m_status)) {
        return Fail("GetTollLocations");
    }
    return 0;
}

int16_t CCountryInfo::GetOpenedTollNodes(uint16_t country, std::vector<TollNode>& list) {
    if (ReaderMissing("GetOpenedTollNodes")) {
        return Result();
    }
    m_toll->Reader().GetOpenedTollNodes(country, list, m_status);
    if (!m_status.Ok()) {
        return Fail("GetOpenedTollNodes");
    }
    return 0;
}

int16_t CCountryInfo::IsTollLocation(const UniqueGeoID& node, TollLocationRecord& location,
                                     bool& found) {
    // Set before the guard so that the answer is defined on every return.
    found = false;
    if (ReaderMissing("IsTollLocation")) {
        return Result();
    }
    // False is also a regular answer, so failure is read from the status and not from the return
    // value.
    found = m_toll->Reader().IsTollLocation(node, m_status, location);
    if (!m_status.Ok()) {
        return Fail("IsTollLocation");
    }
    return 0;
}

int16_t CCountryInfo::GetScenarioCountries(std::vector<uint16_t>& countries) {
    if (ReaderMissing("GetScenarioCountries")) {
        return Result();
    }
    countries = m_toll->Reader().GetScenarioCountries();
    return 0;
}

int16_t CCountryInfo::GetMatchingVehicleTariffs(std::vector<std::pair<uint16_t, int32_t>>& list) {
    if (ReaderMissing("GetMatchingVehicleTariffs")) {
        return Result();
    }
    // Matches against the vehicle last stored by SetVehicleParameters.
    if (!m_toll->Reader().GetMatchingVehicleTariffs(m_toll->Vehicle(), list, m_status)) {
        return Fail("GetMatchingVehicleTariffs");
    }
    return 0;
}

int16_t CCountryInfo::GetScenarioList(uint16_t country, std::vector<int32_t>& ids) {
    if (ReaderMissing("GetScenarioList")) {
        return Result();
    }
    // This reader call signals success with 0, unlike the bool calls above.
    if (m_toll->Reader().GetScenarioList(country, ids, m_status) != 0) {
        return Fail("GetScenarioList");
    }
    return 0;
}

// Looks in the reader's scenario table first, which gives the full record, and otherwise falls
// back to the texts of the scenario block.
int16_t CCountryInfo::GetScenarioInfo(uint16_t country, int32_t scenario,
                                      TollScenarioRecord& record) {
    m_status.Reset();
    record = TollScenarioRecord();
    if (scenario == kNoScenario) {
        m_status.Set(codes::kNoCountryScenario, "", "The scenario is not defined. ");
        return Fail("GetScenarioInfo");
    }
    if (!m_toll) {
        m_status.Set(codes::kSectionIndex, "", "The country reader does not exist. ");
        return Fail("GetScenarioInfo");
    }
    TollScenario stored;
    if (m_toll->Reader().Scenarios().Scenario(country, scenario, stored) == 0) {
        // Errors while fetching single texts go here and do not fail the lookup.
        TollError ignored;
        record.id = stored.Id();
        record.name = stored.Name(m_options.m_Language, ignored);
        record.source = stored.Source(m_options.m_Language, ignored);
        record.description = stored.Description(m_options.m_Language, ignored);
        record.validFrom = stored.ValidFrom();
        record.creationDate = stored.CreationDate();
        record.relevance = stored.Relevance();
        record.lastModificationDate = stored.LastModificationDate();
        record.mandatoryTollName = stored.MandatoryTollName(m_options.m_Language, ignored);
        return 0;
    }
    // On this path only the id and three texts are filled; dates, relevance and mandatory toll
    // name keep their defaults.
    record.id = scenario;
    if (GetScenarioTexts(country, scenario, record.name, record.source, record.description) != 0) {
        return Fail("GetScenarioInfo");
    }
    return 0;
}

int16_t CCountryInfo::GetScenarioTexts(uint16_t country, int32_t scenario, std::string& name,
                                       std::string& source, std::string& description) {
    if (ReaderMissing("GetScenarioTexts")) {
        return Result();
    }
    // Filled locally, so the caller's strings change only on success.
    TollScenarioRecord record;
    // The undefined scenario is sorted out before the reader is asked.
    if (scenario == kNoScenario ||
        !m_toll->Reader().GetScenarioBlock(country, scenario, record, m_status)) {
        m_status.code = codes::kNoCountryScenario;
        return Fail("GetScenarioTexts");
    }
    name = record.name;
    source = record.source;
    description = record.description;
    return 0;
}

// Returns 0 whenever a reader exists, even if no country accepted its scenario.
int16_t CCountryInfo::SelectScenariosByTime(int32_t time) {
    if (ReaderMissing("SelectScenariosByTime")) {
        return Result();
    }
    CCountryReader& reader = m_toll->Reader();
    for (int32_t country : reader.Scenarios().Countries()) {
        TollError ignored; // countries of the table without toll files are skipped
        reader.SetCurrentScenario(country, reader.Scenarios().Choose(time, country), ignored);
    }
    return 0;
}

int16_t CCountryInfo::SetCurrentScenario(uint16_t country, int32_t scenario) {
    if (ReaderMissing("SetCurrentScenario")) {
        return Result();
    }
    if (m_toll->Reader().SetCurrentScenario(country, scenario, m_status) != 0) {
        return Fail("SetCurrentScenario");
    }
    return 0;
}

// Returns a scenario id, not a status code, so a missing reader shows as kNoScenario and the
// reason is only in GetLastError.
int32_t CCountryInfo::GetCurrentScenario(uint16_t country) {
    m_status.Reset();
    if (!m_toll) {
        m_status.Set(codes::kNoObject, Where("GetCurrentScenario"), "CDataAccessManager is NULL. ");
        return kNoScenario;
    }
    return m_toll->Reader().GetCurrentScenario(country);
}

int16_t CCountryInfo::GetCurrentScenarioName(uint16_t country, std::string& name) {
    if (ReaderMissing("GetCurrentScenarioName")) {
        return Result();
    }
    TollScenarioRecord record;
    const int16_t result =
        GetScenarioInfo(country, m_toll->Reader().GetCurrentScenario(country), record);
    // GetScenarioInfo empties the record first and fills no name on failure, so a failed lookup
    // gives an empty name; only the missing reader above leaves the caller's string unchanged.
    name = record.name;
    return result;
}

} // namespace toll
