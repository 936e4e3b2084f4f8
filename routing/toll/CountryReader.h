#pragma once
// CCountryReader: every question of the toll library about the toll data of the countries.
//
// Discovery: below the map root path the toll index files "*.cix???" are paired with the
// attribute data files "*.cid???" of the same name stem and suffix (the suffix tells the
// scenarios of a country apart); only when no index file exists, each "*.ci" file is the one
// scenario (1) of its country, without data file. The reader keeps at most one toll file open
// and switches when a question concerns another (country, scenario).
//
// A scenario data file opens as a map data file (".lv1" layout) over the manager's file
// cache; its segment attributes come from an accessor that the reader's accessor factory
// makes over it (none by default). A segment whose tile is not in the data file's tile index,
// or without accessor, gives -7028.
//
// Time periods (block 12), with the time taken as local time:
// - period -1 always holds; a weekday type other than 0 gives -7019;
// - a part whose begin is 0 is not checked; a count of 0 counts as 1;
// - years run from the begin year over the number of years; months from the begin month over
//   the number of months, wrapping from December to January; days from the begin day over the
//   number of days; weekdays from the begin weekday (1 = Sunday) over the number of weekdays,
//   wrapping from Saturday to Sunday;
// - the time of day lies inside when start <= t < start + duration (a start counts as inside,
//   the end as outside); a range past midnight covers the times after the start and before the
//   end on the next day; a duration of 0 seconds is the whole day.
//
// Cost factors: the table holds one row per (country, class id) of the vehicle categories of
// each country's current file, with the user's modified factor of (country, current scenario,
// class id) in place of the file factor. Rows are looked up and changed by country and class
// id. The modified factor file keys its records by (country, class id, scenario).
//
// Every operation appends "At CCountryReader::<method>. " to the status location on failure.
// Codes: -7001 not found, -7006 no modified cost factor file or no types, -7007 invalid
// argument, -7010 no language, -7011 a file cannot be opened, -7013 a class id not found,
// -7014 a file cannot be released, -7019 time period, -7023 scenario, -7024/-7025 scenario
// list, -7026 an index file without data file, -7027 a country without scenario 1, -7028 a
// segment outside the scenario data. The data access manager is borrowed and must outlive the
// reader; one reader belongs to one thread.

#include "routing/toll/CostFactorFiles.h"
#include "routing/toll/CountryFileAccess.h"
#include "routing/toll/TollDataReader.h"
#include "routing/toll/TollScenarios.h"

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CDataAccess;
class CDataAccessManager_Impl;

namespace toll {

class CTypes;

constexpr int32_t kNoScenario = 1001;
constexpr int32_t kCurrentScenario = 1002;
constexpr uint16_t kEveryCountry = 0xFFFF;

// One row of the cost factor table.
struct TollFactorRecord {
    uint16_t country = 0;
    float fileFactor = 0.0f;
    float factor = 0.0f;
    int32_t currency = 0;
    uint16_t classId = 0;
    std::string description;
    uint16_t extraParameterMask = 0;
    uint8_t writable = 0;
    int32_t tariffValue = 0;
    int32_t tariffId = -1; // record offset of the vehicle category in block 4
};
using STollFactor = TollFactorRecord;

// A segment of the engine's route list as the scenario data knows it.
struct ScenarioSegmentRef {
    uint16_t country = 0;
    uint32_t tile = 0; // column << 16 | row
    uint16_t index = 0;
    uint8_t direction = 0;
};

using ScenarioSegmentAttributes = std::array<int32_t, 7>;

// The attributes of segments in a scenario data file. Owned by the reader's country entry.
class CScenarioAttributeAccessor {
public:
    CScenarioAttributeAccessor() = default;
    CScenarioAttributeAccessor(const CScenarioAttributeAccessor&) = delete;
    CScenarioAttributeAccessor& operator=(const CScenarioAttributeAccessor&) = delete;
    virtual ~CScenarioAttributeAccessor() = default;
    // The segment's seven values for its direction; false when the file has none.
    virtual bool GetSegmentAttributes(const ScenarioSegmentRef& segment,
                                      ScenarioSegmentAttributes& values) = 0;
};

// Makes the accessor over an opened scenario data file (borrowed, owned by the reader).
using ScenarioAccessorFactory =
    std::function<std::unique_ptr<CScenarioAttributeAccessor>(CDataAccess& data)>;

struct TollScenarioFile {
    std::string indexPath;
    std::string dataPath; // empty for "*.ci" files
    int32_t scenarioId = 1;
};

struct TollCountry {
    uint16_t country = 0;
    std::vector<TollScenarioFile> scenarios;
    int32_t currentScenario = 1;
    uint8_t scenarioLess = 0; // the country offers no scenario choice
    std::unique_ptr<CDataAccess> scenarioData;
    std::unique_ptr<CScenarioAttributeAccessor> accessor;
};

// A toll location as the waypoint linker and the map views ask for them.
struct TollNode {
    UniqueGeoID node;
    int32_t locationId = 0;
};

class CCountryReader : public ITollDataReader {
public:
    // The manager is borrowed (its file cache opens the files) and may be null: then no file
    // opens (-7011).
    explicit CCountryReader(CDataAccessManager_Impl* manager);
    ~CCountryReader() override;

    // ITollDataReader
    int32_t CurrentCountry() const override { return m_currentCountry; }
    bool LogActivated() const override { return m_options.m_Logging; }
    bool IsTollLocation(const UniqueGeoID& node, TollError& status,
                        TollLocationRecord& location) override;
    bool GetTollSections(int32_t country, int32_t firstSectionOffset, TollError& status,
                         std::vector<TollSectionRecord>& sections) override;
    bool GetTollSection(int32_t country, int32_t sectionOffset, TollError& status,
                        TollSectionRecord& section) override;
    bool GetTollCosts(int32_t country, int32_t priceOffset, int64_t time,
                      const TollVehicle& vehicle, TollError& status,
                      TollPriceRecord& price) override;
    bool HasNationalTollTable(int32_t country, TollError& status) override;
    bool GetTimePeriod(int32_t offset, TimePeriodRecord& period, TollError& status) override;

    // Copies the options (backslashes of both paths become slashes); a new map root path
    // discovers the countries and reads the scenario table (a failure there is logged as a
    // warning only); a new common path or cost factor file name reopens the modified cost
    // factor file.
    bool SetOptions(const SCIOptions& options, TollError& status);
    const SCIOptions& Options() const noexcept { return m_options; }
    bool GetAvailableCI(TollError& status);
    bool OpenFileAccess(int32_t country, int32_t scenario, TollError& status);
    bool ReleaseFileAccess(TollError& status);
    bool ReleaseModifiedCostFactorFileAccess(TollError& status);

    bool GetCountryData(int32_t country, CountryDataRecord& record, TollError& status);
    bool GetOpenedTollNodes(int32_t country, std::vector<TollNode>& nodes, TollError& status);
    // Tiles whose column lies in [left, right] and row in [bottom, top] (either order).
    bool GetTollLocations(int32_t country, uint16_t left, uint16_t top, uint16_t right,
                          uint16_t bottom, std::vector<TollNode>& nodes, TollError& status);
    bool GetTollLocations(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                          std::vector<TollNode>& nodes, TollError& status);
    bool IsInTimePeriod(int64_t time, int32_t periodId, TollError& status);
    bool GetTollProvider(int32_t providerId, std::string& name, TollError& status);

    std::vector<uint16_t> GetScenarioCountries() const;
    int32_t GetScenarioList(int32_t country, std::vector<int32_t>& ids, TollError& status) const;
    int32_t SetCurrentScenario(int32_t country, int32_t scenario, TollError& status);
    int32_t GetCurrentScenario(int32_t country) const;
    bool GetScenarioBlock(int32_t country, int32_t scenario, TollScenarioRecord& record,
                          TollError& status);
    bool HasScenarioData(int32_t country) const;
    int32_t GetScenarioSegmentAttributes(const ScenarioSegmentRef& segment,
                                         ScenarioSegmentAttributes& values, TollError& status);
    int32_t GetScenarioFileId(TollError& status);
    const TollScenarioStore& Scenarios() const noexcept { return m_scenarios; }
    const std::vector<TollCountry>& Countries() const noexcept { return m_countries; }

    // Cost factors and vehicle tariffs.
    bool ReadTollFactorList(uint16_t country, TollError& status);
    bool GetTollFactors(uint16_t country, std::vector<TollFactorRecord>& rows, TollError& status);
    bool GetTollFactor(uint16_t country, uint16_t classId, TollFactorRecord& row,
                       TollError& status);
    bool SetTollFactor(uint16_t country, uint16_t classId, float factor, TollError& status);
    // Reads the vehicle category at the offset and its conditions; the offset variable
    // receives the category's class id (-1 when it cannot be read).
    bool IsVehicleTariff(const TollVehicle& vehicle, int32_t& tariffId, TollError& status);
    bool GetVehicleCatDescription(TollFactorRecord& row, CTypes* types, TollError& status);
    // The vehicle tariffs of every scenario file of every country that the vehicle meets, as
    // (country, class id).
    bool GetMatchingVehicleTariffs(const TollVehicle& vehicle,
                                   std::vector<std::pair<uint16_t, int32_t>>& tariffs,
                                   TollError& status);

    // The records read from toll files so far (the closed ones and the open one).
    uint64_t BlockReads() const noexcept {
        return m_blockReads + (m_file ? m_file->RecordReads() : 0);
    }

    // For tests only: replaces the maker of the scenario files' accessors.
    void SetScenarioAccessorFactoryForTesting(ScenarioAccessorFactory factory) {
        m_accessorFactory = std::move(factory);
    }

private:
    TollCountry* FindCountry(int32_t country);
    const TollCountry* FindCountry(int32_t country) const;
    void ClearCountries();
    bool LoadScenarioData(TollCountry& entry, const std::string& dataPath, TollError& status);
    // Opens the country's current file; false (without error) when it has none.
    bool OpenCurrent(int32_t country, TollError& status);
    bool MoveFirst(int32_t type, int32_t& position, TollError& status,
                   const TollTileData* tile = nullptr);
    bool MoveNext(int32_t type, int32_t& key, TollError& status);
    bool ScanTile(uint32_t tile, const UniqueGeoID* wanted, TollLocationRecord* found,
                  std::vector<TollLocationRecord>* all, TollError& status);
    bool ReadCategory(int32_t offset, VehicleCategoryRecord& category,
                      std::vector<VehicleConditionRecord>& conditions, bool& scanned,
                      TollError& status);

    CDataAccessManager_Impl* m_manager; // borrowed
    SCIOptions m_options;
    std::unique_ptr<CCountryFileAccess> m_file;
    std::unique_ptr<CModifiedCostFactorFileAccess> m_costFactors;
    TollScenarioStore m_scenarios;
    int32_t m_currentCountry = -1;
    int32_t m_currentScenario = 1;
    int32_t m_failedCountry = -1;
    bool m_singleFiles = false;
    std::vector<TollCountry> m_countries;
    std::vector<TollFactorRecord> m_factorTable;
    std::set<uint16_t> m_countriesRead;
    std::vector<std::pair<uint8_t, std::string>> m_providers;
    bool m_providersRead = false;
    ScenarioAccessorFactory m_accessorFactory;
    uint64_t m_blockReads = 0;
};

// The name tables of the types file: name type 2 to 5.
class CTypes {
public:
    CTypes() = default;
    void SetOptions(const SCIOptions& options);
    // Name type 2 with id 0: true and an empty name. Another name type than 2 to 5: -7007
    // "The name type parameter is wrong. "; an id without a name in the language: -7013.
    bool GetStringByID(int32_t nameType, uint16_t id, std::string& name, TollError& status);
    bool ReleaseFileAccess(TollError& status);

private:
    SCIOptions m_options;
    std::unique_ptr<CTypesFileAccess> m_access;
};

// The text of one vehicle condition as the category descriptions print it (appended to the
// description, with "; " before it when the description is not empty); -7007 for a kind
// outside 1 to 13.
bool AppendConditionText(const VehicleConditionRecord& condition, const std::string& name,
                         std::string& description, TollError& status);

// The factor multiplied with the vehicle measure of each bit of the extra parameter mask.
float ApplyExtraParameters(float factor, uint16_t mask, const TollVehicleParameter& vehicle);

} // namespace toll
