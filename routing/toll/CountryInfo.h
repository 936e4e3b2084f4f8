#pragma once
// The toll library's entry object CCountryInfo and its calculation CiToll.
//
// After a route is calculated, the route lister hands the route list (nodes, entries,
// waypoints, manoeuvres, breaks and optionally one vehicle per waypoint) to SetRouteList,
// calls CalculateCountryInfo and reads the results per country (GetCountryList) and the toll
// sections of each country (CiToll::GetTollPerCountry). CCountryInfo also serves the waypoint
// linker and the map views with the toll locations of a rectangle (the kernel's CCountryInfo).
//
// Results: every operation resets the status record and returns the low 16 bits of its code as
// int16 (0 success). Codes: -7001 a country index beyond the last calculation, -7006 no data
// access manager / no route list / no options / no CiToll, -7007 invalid options or route list
// (each failed check's text appended), -7008 no output array, -7009 no default currency of a
// result country, -7013 a name lookup, -7016 the route loop threw, -7020 scenario info without
// reader, -7021/-7022 exceptions inside the calculation, -7023 to -7025 scenarios; codes of the
// reader, the currencies and the name tables pass through with their locations in front.
//
// Times of route items: an entry's time is the start time plus its cumulative time plus every
// break taken at or before its last node; its duration is that time minus the previous
// entry's. Each break is counted once.
//
// Amounts and distances are taken from the toll files as they stand: a distance price beyond an
// int32 amount is the largest amount (none for a factor that is no number), so is the size of
// a section priced at the lowest amount, and the sums per country, toll type and leg stop at
// the ends of their 32 bits instead of wrapping round.
//
// Ownership: the data access manager and the route list arrays are borrowed; the arrays must
// stay valid until CalculateCountryInfo returns. One object serves one thread at a time.

#include "kernel/network/CountryInfo.h"
#include "routing/toll/CountryReader.h"
#include "routing/toll/Currency.h"
#include "routing/toll/TollCalc.h"
#include "routing/toll/TollTypes.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDataAccessManager_Impl;

namespace toll {

// A node of the route: country, tile row and column (tile id = column << 16 | row) and its
// offsets; n 0xFF marks an invalid node.
struct TollNodePosition {
    uint16_t country = 0;
    uint16_t row = 0;
    uint16_t column = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;

    uint32_t TileId() const noexcept { return (uint32_t{column} << 16) | row; }
    UniqueGeoID GeoId() const {
        return UniqueGeoID(static_cast<int16_t>(country), TileId(), x, y, n);
    }
};

// One entry of the engine's route list as the toll calculation reads it.
struct TollRouteListEntry {
    int32_t firstNode = 0;
    uint16_t nodeCount = 0;
    uint16_t country = 0;
    int32_t cumulativeTime = 0;     // s
    int32_t cumulativeDistance = 0; // m
    uint8_t networkClass = 0;
    uint32_t attributes = 0;
    int32_t streetNameIndex = 0;
};

// Bits of an entry's attribute word.
namespace routeattribute {
constexpr uint32_t kCarToll = 1u << 3;
constexpr uint32_t kTruckToll = 1u << 4;
constexpr uint32_t kRegionalToll = 1u << 5;
constexpr uint32_t kCarVignette = 1u << 16;
constexpr uint32_t kTruckVignette = 1u << 17;
constexpr uint32_t kTollGap = 1u << 18;
constexpr uint32_t kExtraToll = 1u << 19;
} // namespace routeattribute

struct TollManoeuvre {
    int32_t position = 0; // route list position at which it happens
    int32_t value = 0;
};

struct TollBreak {
    int32_t duration = 0;  // s
    int32_t nodeIndex = 0; // node after which the break is taken
};

// The route list input, borrowed from the caller.
struct TollRouteInput {
    int64_t startTime = 0;
    const TollNodePosition* nodes = nullptr;
    const TollRouteListEntry* entries = nullptr;
    uint32_t entryCount = 0;
    const int32_t* waypoints = nullptr; // node index of each waypoint
    uint32_t waypointCount = 0;
    const TollManoeuvre* manoeuvres = nullptr;
    uint32_t manoeuvreCount = 0;
    std::vector<TollVehicleParameter> vehicles; // empty or one per waypoint
    const TollBreak* breaks = nullptr;
    uint32_t breakCount = 0;
};

// Where the calculation trace goes besides the files: the logging client's channel
// "CountryInfoLib" at level 300.
class ITollTraceSink {
public:
    ITollTraceSink() = default;
    ITollTraceSink(const ITollTraceSink&) = delete;
    ITollTraceSink& operator=(const ITollTraceSink&) = delete;
    virtual ~ITollTraceSink() = default;
    // Whether the channel takes the trace (trace enabled).
    virtual bool Enabled() = 0;
    virtual void Write(const std::string& text) = 0;
};

// The logging client.
class LogClientTraceSink : public ITollTraceSink {
public:
    bool Enabled() override;
    void Write(const std::string& text) override;
};

class CTypes;

class CiToll {
public:
    using Clock = std::function<std::time_t()>;

    // The status, currency and types are borrowed from the owning CCountryInfo.
    CiToll(TollError& status, CCurrency* currency, CTypes* types, CDataAccessManager_Impl* manager);
    virtual ~CiToll();
    CiToll(const CiToll&) = delete;
    CiToll& operator=(const CiToll&) = delete;

    virtual int16_t GetTollFactorTableSize(int16_t& size);
    virtual int16_t GetTollFactorTable(TollFactorRecord* rows);
    virtual int16_t GetTariffFactor(uint16_t country, int32_t tariffId, double& factor);
    virtual int16_t GetRawTariffFactor(uint16_t country, uint16_t classId, float& factor);
    virtual int16_t SetTollFactor(uint16_t country, uint16_t classId, float factor);
    virtual int16_t ResetTollFactors();
    // Copies the sections of the country; rows must hold the country's section count.
    virtual int16_t GetTollPerCountry(uint16_t countryIndex, TollSectionResult* rows);
    virtual const std::vector<RouteLegToll>& GetLegList() const { return m_legs; }

    int32_t calculateToll(uint16_t& countryCount, std::vector<SCountry>& countries);
    // The factor for the current vehicle in float precision; 0 and the out values unchanged
    // when no tariff applies.
    double GetTollFactor(uint16_t country, int32_t& currency, int32_t& tariffId, uint16_t& mask);

    CCountryReader& Reader() { return *m_reader; }
    TollCalc& Calc() { return *m_calc; }
    TollVehicle& Vehicle() { return m_vehicle; }
    TollRouteInput& Input() { return m_input; }
    void ClearRouteInput() { m_input = TollRouteInput(); }
    void ClearSections() { m_sections.clear(); }
    const std::vector<std::vector<TollSectionResult>>& Sections() const { return m_sections; }
    // The four trace file names of the last calculation with log activated: trace, segment
    // list, cost factors, layer.
    const std::vector<std::string>& TraceFileNames() const { return m_fileNames; }

    // For tests only: the clock of the trace files' times and the trace sink (borrowed; null
    // restores the logging client).
    void SetClockForTesting(Clock clock) { m_clock = std::move(clock); }
    void SetTraceSinkForTesting(ITollTraceSink* sink) {
        m_sink = sink != nullptr ? sink : &m_logSink;
    }

private:
    void BuildFileNames();
    std::string OptionsBlock() const;
    std::string VehicleBlock() const;
    std::string ResultReport(const std::vector<SCountry>& countries) const;
    std::string ErrorBlock() const;
    std::string SegmentLine(int32_t position, const TollSegment& item) const;
    std::string LayerLine(const TollSegment& item, int32_t manoeuvre);
    bool RouteLoop();
    void PriceCountry(size_t k, SCountry& country, std::vector<TollSectionResult>& sections);

    TollError& m_status;   // borrowed
    CCurrency* m_currency; // borrowed
    CTypes* m_types;       // borrowed
    std::unique_ptr<CCountryReader> m_reader;
    TollVehicle m_vehicle;
    std::unique_ptr<TollCalc> m_calc;
    TollRouteInput m_input;
    std::vector<std::vector<TollSectionResult>> m_sections;
    std::vector<RouteLegToll> m_legs;
    std::vector<std::string> m_fileNames;
    std::string m_segmentText;
    std::string m_layerText;
    bool m_layerOpen = false;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    Clock m_clock;
    LogClientTraceSink m_logSink;
    ITollTraceSink* m_sink = &m_logSink; // borrowed
};

class CCountryInfo : public ::CCountryInfo {
public:
    CCountryInfo();
    ~CCountryInfo() override;

    // The kernel's view: toll locations in a rectangle of tile columns and rows.
    int32_t GetCountryTollLocations(int16_t countryCode, int32_t left, int32_t top, int32_t right,
                                    int32_t bottom, std::vector<TollLocation>& locations) override;
    int32_t GetTollLocations(int32_t left, int32_t top, int32_t right, int32_t bottom,
                             std::vector<TollLocation>& locations) override;

    virtual int16_t SetOptions(const SCIOptions& options);
    virtual int16_t SetDataAccessMgr(CDataAccessManager_Impl* manager);
    virtual int16_t GetOptions(SCIOptions& options);
    virtual int16_t GetLastError(TollError& error);
    virtual int16_t ClearCountryList(bool resetRouteList);
    virtual int16_t CloseTables();
    // Clears the results and closes the tables; the owner deletes the object.
    virtual int16_t Release();
    virtual int16_t SetVehicleParameters(const TollVehicleParameter& vehicle);
    virtual int16_t GetVehicleParameters(TollVehicleParameter& vehicle);
    // The start time is one 64-bit value (low and high words of the two halves).
    virtual int16_t SetRouteList(int64_t startTime, const TollNodePosition* nodes,
                                 const TollRouteListEntry* entries, uint32_t entryCount,
                                 const int32_t* waypoints, uint32_t waypointCount,
                                 const TollManoeuvre* manoeuvres, uint32_t manoeuvreCount,
                                 const std::vector<TollVehicleParameter>& vehicles,
                                 const TollBreak* breaks, uint32_t breakCount);
    virtual int16_t SetRouteList(int64_t startTime, const TollNodePosition* nodes,
                                 const TollRouteListEntry* entries, uint32_t entryCount,
                                 const int32_t* waypoints, uint32_t waypointCount,
                                 const TollManoeuvre* manoeuvres, uint32_t manoeuvreCount,
                                 const TollBreak* breaks, uint32_t breakCount);
    virtual int16_t CalculateCountryInfo(uint16_t& countryCount, bool selectScenarios);
    // rows must hold the count CalculateCountryInfo gave; null gives -7008.
    virtual int16_t GetCountryList(SCountry* rows);
    virtual int16_t GetName(int32_t id, int32_t nameType, std::string& name);
    virtual int16_t GetIToll(CiToll*& toll);
    virtual int16_t GetCurrency(CCurrency*& currency);
    virtual int16_t GetTollLocations(uint16_t country, uint16_t left, uint16_t top, uint16_t right,
                                     uint16_t bottom, std::vector<TollNode>& list);
    virtual int16_t GetTollLocations(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                     std::vector<TollNode>& list);
    virtual int16_t GetOpenedTollNodes(uint16_t country, std::vector<TollNode>& list);
    virtual int16_t IsTollLocation(const UniqueGeoID& node, TollLocationRecord& location,
                                   bool& found);
    virtual int16_t GetScenarioCountries(std::vector<uint16_t>& countries);
    virtual int16_t GetMatchingVehicleTariffs(std::vector<std::pair<uint16_t, int32_t>>& list);
    virtual int16_t GetScenarioList(uint16_t country, std::vector<int32_t>& ids);
    virtual int16_t GetScenarioInfo(uint16_t country, int32_t scenario, TollScenarioRecord& record);
    virtual int16_t GetScenarioTexts(uint16_t country, int32_t scenario, std::string& name,
                                     std::string& source, std::string& description);
    virtual int16_t SelectScenariosByTime(int32_t time);
    virtual int16_t SetCurrentScenario(uint16_t country, int32_t scenario);
    virtual int32_t GetCurrentScenario(uint16_t country);
    virtual int16_t GetCurrentScenarioName(uint16_t country, std::string& name);

    // The route lister's names of the same operations.
    int16_t GetItemText(int32_t id, int32_t nameType, std::string& name) {
        return GetName(id, nameType, name);
    }
    int16_t AutoSelectScenarios(int32_t time) { return SelectScenariosByTime(time); }
    int16_t GetScenarioIDs(uint16_t country, std::vector<int32_t>& ids) {
        return GetScenarioList(country, ids);
    }
    int16_t GetScenario(uint16_t country, int32_t scenario, TollScenarioRecord& record) {
        return GetScenarioInfo(country, scenario, record);
    }
    int16_t GetVehicleClassList(std::vector<std::pair<uint16_t, int32_t>>& list) {
        return GetMatchingVehicleTariffs(list);
    }

    // Tests set the clock of the trace file names and the trace sink through the CiToll.
    CiToll* Toll() { return m_toll.get(); }

private:
    int16_t Result() const { return static_cast<int16_t>(m_status.code & 0xFFFF); }
    int16_t Fail(const char* method);
    bool EnsureToll();
    // Resets the status; without a CiToll sets -7006 with the method's location: true.
    bool ReaderMissing(const char* method);
    bool EnsureTypes();

    SCIOptions m_options;
    bool m_optionsSet = false;
    TollError m_status;
    std::vector<SCountry> m_countries;
    uint16_t m_countryCount = 0;
    std::unique_ptr<CCurrency> m_currency;
    std::unique_ptr<CTypes> m_types;
    std::unique_ptr<CiToll> m_toll;
    CDataAccessManager_Impl* m_manager = nullptr; // borrowed
};

// The toll library's factory that the engine facade calls.
std::unique_ptr<CCountryInfo> CreateCountryInfo();

} // namespace toll
