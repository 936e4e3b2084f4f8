/*
 * Finds toll index files under the map root and answers queries on sections, locations, prices,
 * vehicle tariffs, scenarios and cost factors. SetOptions fills m_countries through
 * GetAvailableCI, and country queries then go through OpenFileAccess, which keeps one country and
 * scenario open at a time in the shared m_file. Scans run MoveFirst, GetBlockValue and MoveNext
 * until status holds kEndOfBlock, which is then cleared as a normal end. Record offsets belong to
 * the file they were read from, so they lose their meaning once a query opens another file. False
 * with an Ok status means "nothing there", false with a code means failure, and callers append
 * their location to the status on the way up. User factors in m_costFactors are merged into
 * m_factorTable, while CTypes supplies the names used in descriptions.
 */
#include "routing/toll/CountryReader.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/geoaccess/cache/CachePointer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace toll {

namespace {

constexpr const char* kLogChannel = "CountryInfoLib";
// Compared after a cast to uint8_t, so a type stored as -2 matches whether or not the field is
// signed.
constexpr uint8_t kNotOpenedNode = 0xFE; // location type -2: not an opened node
// A tile number holds the column in its upper 16 bits and the row in its lower 16, so adding this
// moves one column over and adding 1 moves one row.
constexpr uint32_t kColumnStep = 0x10000;
// In-tile offsets 0 and 254 both lie on a border, and a border point can equally be written with
// the opposite offset in the neighbouring tile.
constexpr uint8_t kTileEdge = 254;

std::string Where(const char* method) {
    return std::string("At CCountryReader::") + method + ". ";
}

WideString WideOf(const std::string& text) {
    return WideString(Utf8String::FromUtf8(text.c_str()).ToWide().get());
}

std::string Utf8Of(const WideString& text) {
    return Utf8String(text).CStr();
}

// SetOptions compares the new paths with the stored ones, which went through this already; with
// one separator form on both sides, "a\b" and "a/b" do not count as a change.
std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The end of a scan is no failure.
void ResetEnd(TollError& status) {
    if (status.code == codes::kEndOfBlock) {
        status.Reset();
    }
}

// Gives an empty list both for an empty root and for a failed search, so callers cannot tell the
// two apart and treat both as "no files".
std::vector<std::string> Locate(const std::string& root, const char* pattern) {
    CDataLocator locator;
    locator.SetSearchPattern(WideOf(pattern));
    std::vector<WideString> hits;
    std::vector<std::string> paths;
    if (!root.empty() && locator.Locate(WideOf(root), hits)) {
        for (const WideString& hit : hits) {
            paths.push_back(Utf8Of(hit));
        }
    }
    return paths;
}

// True when value lies in the cyclic range of count values from begin over a cycle of size
// values numbered from first.
bool InCyclicRange(int32_t value, int32_t begin, int32_t count, int32_t first, int32_t size) {
    // A record with a start but no duration means a single value, so zero and negative counts
    // become 1.
    if (count <= 0) {
        count = 1;
    }
    // A range as long as the cycle covers all of it; the distance test below then has nothing to
    // exclude.
    if (count >= size) {
        return true;
    }
    // Counts the steps from begin forward to value; size * 2 keeps the left operand of % from
    // going negative for in-range input. Months from 11 with count 4: January gives (0 - 10 + 24)
    // % 12 = 2, inside; March gives (2 - 10 + 24) % 12 = 4, outside.
    const int32_t distance = ((value - first) - (begin - first) + size * 2) % size;
    return distance < count;
}

// Times are seconds since midnight and the end is exclusive. A duration of zero stands for the
// whole day, not for an empty span.
bool TimeOfDayInside(int32_t timeOfDay, int32_t start, int32_t duration) {
    constexpr int64_t kDay = 86400;
    if (duration == 0 || duration >= kDay) {
        return true;
    }
    // In 64 bits: the file's start and duration are taken as they stand.
    const int64_t end = int64_t{start} + duration;
    if (end <= kDay) {
        return timeOfDay >= start && timeOfDay < end;
    }
    // The span runs past midnight, so it is split into the rest of this day and the start of the
    // next. Start 79200 (22:00) with duration 28800 ends at 108000, which leaves from 22:00 on, or
    // before 21600 (06:00).
    return timeOfDay >= start || timeOfDay < end - kDay;
}

// Each part of the date restricts the result on its own and all must hold; a begin of 0 switches
// that part off. The time is judged in the local time zone of the process, not in that of the toll
// country.
bool PeriodHolds(const TimePeriodRecord& p, int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return false;
    }
    const int32_t year = local.tm_year + 1900;
    if (p.yearBegin != 0) {
        // Duration 0 means one year: yearBegin 2020 with duration 0 holds in 2020 alone, with
        // duration 3 from 2020 through 2022.
        const int32_t years = p.yearDuration == 0 ? 1 : p.yearDuration;
        if (year < p.yearBegin || year >= p.yearBegin + years) {
            return false;
        }
    }
    if (p.monthBegin != 0 &&
        !InCyclicRange(local.tm_mon + 1, p.monthBegin, p.monthDuration, 1, 12)) {
        return false;
    }
    // Days do not wrap into the next month, unlike months and weekdays: dayBegin 30 with duration
    // 5 covers the 30th and 31st and nothing after them.
    if (p.dayBegin != 0) {
        const int32_t days = p.dayDuration == 0 ? 1 : p.dayDuration;
        if (local.tm_mday < p.dayBegin || local.tm_mday >= p.dayBegin + days) {
            return false;
        }
    }
    // tm_wday counts from Sunday as 0, so the record's weekdays run from 1 for Sunday to 7 for
    // Saturday. The range may wrap: begin 7 with duration 2 covers Saturday and Sunday.
    if (p.weekDayBegin != 0 &&
        !InCyclicRange(local.tm_wday + 1, p.weekDayBegin, p.weekDayDuration, 1, 7)) {
        return false;
    }
    const int32_t timeOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return TimeOfDayInside(timeOfDay, p.timeBegin, p.timeDuration);
}

// %g keeps six significant digits and drops trailing zeros, so 7.500 is shown as 7.5 and 12.000 as
// 12.
std::string FormatG(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// The value is an index into the table, not the number in the name: 6 gives EURO_EEV, 7 gives
// EURO_6 and 8 gives EURO_7. Zero and anything outside the table fall back to EURO_0, so the
// bounds must follow the table if it grows.
const char* EmissionClassName(int32_t value) {
    static const char* const kNames[] = {"EURO_0", "EURO_1",   "EURO_2", "EURO_3", "EURO_4",
                                         "EURO_5", "EURO_EEV", "EURO_6", "EURO_7"};
    return value >= 1 && value <= 8 ? kNames[value] : kNames[0];
}

const char* ParticleFilterName(int32_t value) {
    return value == 1 ? "INSTALLED" : value == 2 ? "RETROFIT" : "NONE";
}

} // namespace

// ---------------------------------------------------------------------------------------------

CCountryReader::CCountryReader(CDataAccessManager_Impl* manager) : m_manager(manager) {}

// A failed release cannot be reported from a destructor, so its status goes into a local that is
// dropped.
CCountryReader::~CCountryReader() {
    TollError ignored;
    ReleaseFileAccess(ignored);
    ClearCountries();
}

// The pointer leads into m_countries and stays good until that vector grows or is cleared; do not
// keep it across GetAvailableCI.
TollCountry* CCountryReader::FindCountry(int32_t country) {
    for (TollCountry& entry : m_countries) {
        if (entry.country == country) {
            return &entry;
        }
    }
    return nullptr;
}

const TollCountry* CCountryReader::FindCountry(int32_t country) const {
    for (const TollCountry& entry : m_countries) {
        if (entry.country == country) {
            return &entry;
        }
    }
    return nullptr;
}

void CCountryReader::ClearCountries() {
    for (TollCountry& entry : m_countries) {
        // The accessor was built from a reference to *scenarioData, so it has to go before the
        // data it refers to.
        entry.accessor.reset();
        entry.scenarioData.reset();
    }
    m_countries.clear();
    // The factor rows and the provider table were derived from the countries being dropped. Left
    // in place, they would be served for the new list, because the "already read" marks would stop
    // them from being read again.
    m_factorTable.clear();
    m_countriesRead.clear();
    m_providers.clear();
    m_providersRead = false;
}

// Goes straight to m_file, so a caller must have had a successful open first. On entry position
// names the record to start from, and callers pass -1 when they want the block from its beginning.
bool CCountryReader::MoveFirst(int32_t type, int32_t& position, TollError& status,
                               const TollTileData* tile) {
    return m_file->MoveFirst(type, position, status, tile);
}

bool CCountryReader::MoveNext(int32_t type, int32_t& key, TollError& status) {
    return m_file->MoveNext(type, key, status);
}

// Works out which of the options changed and rebuilds just what depends on them: the country list
// and scenarios for the map root, the factor file for the common path or factor file name. The
// order is save, rescan, reopen.
bool CCountryReader::SetOptions(const SCIOptions& options, TollError& status) {
    const std::string previousRoot = m_options.m_MapRootPath;
    const std::string previousCommon = m_options.m_CommonPath;
    const std::string previousFactors = m_options.m_CostFactorsFile;
    // m_costFactors is set as the last step of a successful call, so a null pointer also marks an
    // earlier call that failed part way, and the next call then does the whole setup again.
    const bool firstTime = !m_costFactors;
    m_options = options;
    m_options.m_MapRootPath = Slashes(m_options.m_MapRootPath);
    m_options.m_CommonPath = Slashes(m_options.m_CommonPath);
    bool reopen = firstTime;
    if (previousCommon != m_options.m_CommonPath ||
        previousFactors != m_options.m_CostFactorsFile) {
        // User factors held in the old object must be written out before the reset below destroys
        // it, and a failed save stops the change of options so that the object is kept.
        if (m_costFactors && !ReleaseModifiedCostFactorFileAccess(status)) {
            status.AppendLocation(Where("SetOptions"));
            return false;
        }
        m_costFactors.reset();
        reopen = true;
    }
    if (previousRoot != m_options.m_MapRootPath || firstTime) {
        if (!GetAvailableCI(status)) {
            status.AppendLocation(Where("SetOptions"));
            return false;
        }
        // The scenario store reports into its own status: a missing or unreadable scenario file is
        // logged as a warning and does not make SetOptions fail.
        TollError scenarioStatus;
        m_scenarios = TollScenarioStore();
        m_scenarios.Read(scenarioStatus, m_options.m_CommonPath, m_options.m_ScenariosFile);
        if (!scenarioStatus.Ok()) {
            LogFormat(kLogChannel, loglevel::Warning,
                      "Warning: TollScenarios.ini has not been read correctly (%d).",
                      scenarioStatus.code);
        }
    }
    if (reopen) {
        auto access = std::make_unique<CModifiedCostFactorFileAccess>(
            m_options.m_CommonPath, m_options.m_CostFactorsFile, status);
        if (!status.Ok()) {
            status.AppendLocation(Where("SetOptions"));
            return false;
        }
        // Taken over after the constructor reported success, so m_costFactors never holds a
        // half-opened file.
        m_costFactors = std::move(access);
        // The rows carry user factors merged from the previous factor file. Clearing both
        // containers makes ReadTollFactorList merge again from the new one.
        m_factorTable.clear();
        m_countriesRead.clear();
    }
    return true;
}

// Replaces the attribute data of one country. The old data is gone even when opening the new file
// fails, so after a failure the entry has neither data nor accessor.
bool CCountryReader::LoadScenarioData(TollCountry& entry, const std::string& dataPath,
                                      TollError& status) {
    entry.accessor.reset();
    entry.scenarioData.reset();
    FileCache* cache = m_manager != nullptr ? m_manager->GetFileCache() : nullptr;
    auto data = std::make_unique<CDataAccess>(0, cache);
    // A missing manager or cache and an empty path all end in kOpenFailed, the code GetAvailableCI
    // treats as "no attributes" instead of as an error.
    if (cache == nullptr || dataPath.empty() || data->Open(WideOf(dataPath)) != 0) {
        status.Set(codes::kOpenFailed, Where("LoadScenarioData"),
                   "Cannot open scenario data file: \"" + dataPath + "\". ");
        return false;
    }
    entry.scenarioData = std::move(data);
    // Without a factory the data is still opened, but GetScenarioSegmentAttributes then answers
    // that the segment is not in the data.
    if (m_accessorFactory) {
        entry.accessor = m_accessorFactory(*entry.scenarioData);
    }
    return true;
}

// Rebuilds m_countries from the files on disk. Each index file is opened briefly to learn its
// country and, in the paired layout, its scenario, and is closed again at the end of its loop
// pass. Afterwards each country must offer scenario 1, since OpenFileAccess and the current
// scenario start from it.
bool CCountryReader::GetAvailableCI(TollError& status) {
    ClearCountries();
    const std::string& root = m_options.m_MapRootPath;
    std::vector<std::string> indexFiles = Locate(root, "*.cix???");
    const std::vector<std::string> dataFiles = Locate(root, "*.cid???");
    // Two layouts exist: pairs of index and data files, and single .ci files. Single files are
    // looked for when no paired index file was found, so the two are never mixed in one list.
    m_singleFiles = indexFiles.empty();
    if (m_singleFiles) {
        indexFiles = Locate(root, "*.ci");
    }
    // The open file belongs to the old list. Releasing it also clears m_failedCountry, so a
    // country that could not be opened under the old root gets a new try.
    if (!ReleaseFileAccess(status)) {
        status.AppendLocation(Where("GetAvailableCI"));
        return false;
    }
    if (m_options.m_Language == SCIOptions::kNoLanguage) {
        status.Set(codes::kNoLanguage, Where("GetAvailableCI"),
                   "The language is not set, therefore the FileAccess could not be opened. ");
        return false;
    }
    bool partnerMissing = false;
    for (const std::string& indexPath : indexFiles) {
        std::string dataPath;
        if (!m_singleFiles) {
            std::string partner = indexPath;
            // The search pattern ends in three free characters, so the fourth from the end is the
            // x of "cix"; changing it turns "map.cix049" into "map.cid049" and keeps the letter
            // case of the original.
            partner[partner.size() - 4] = partner[partner.size() - 4] == 'X' ? 'D' : 'd';
            for (const std::string& data : dataFiles) {
                // Compared without regard to case, so an index file and its data file still pair
                // up when their names differ in case alone.
                if (data.size() == partner.size() &&
                    std::equal(data.begin(), data.end(), partner.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(b));
                    })) {
                    dataPath = data;
                }
            }
            // Remembered rather than reported at once; the remaining files are still read and the
            // error is raised after the loop.
            partnerMissing = partnerMissing || dataPath.empty();
        }
        uint16_t country = 0;
        auto file = std::make_unique<CCountryFileAccess>(m_manager, indexPath, m_options.m_Language,
                                                         status, country);
        // A file that cannot be opened is skipped and the scan goes on. Other errors, handled
        // next, give up the whole list.
        if (status.code == codes::kOpenFailed) {
            status.Reset();
            continue;
        }
        if (!status.Ok()) {
            status.AppendLocation(Where("GetAvailableCI"));
            ClearCountries();
            return false;
        }
        // Single files carry no scenario choice and count as scenario 1, which also satisfies the
        // check after the loop.
        int32_t scenario = 1;
        if (!m_singleFiles) {
            scenario = kNoScenario;
            int32_t position = -1;
            TollScenarioRecord record;
            // The first scenario record names the scenario of the whole file. Without one the file
            // is listed under kNoScenario, which does not count as scenario 1.
            if (file->MoveFirst(blocktype::kScenario, position, status) &&
                file->GetBlockValue(blocktype::kScenario, record, status)) {
                scenario = record.id;
            }
            ResetEnd(status);
        }
        TollCountry* entry = FindCountry(country);
        if (entry == nullptr) {
            m_countries.emplace_back();
            // The pointer into the vector is used within this pass alone; the next emplace_back
            // may move the entries.
            entry = &m_countries.back();
            entry->country = country;
            entry->scenarioLess = m_singleFiles ? 1 : 0;
        }
        const bool known =
            std::any_of(entry->scenarios.begin(), entry->scenarios.end(),
                        [&](const TollScenarioFile& f) { return f.scenarioId == scenario; });
        // When two files give the same country and scenario, the one found first is kept and the
        // later one ignored.
        if (!known) {
            entry->scenarios.push_back({indexPath, dataPath, scenario});
        }
        if (scenario == 1 && !m_singleFiles && !dataPath.empty() && !entry->scenarioData) {
            // Attribute data is loaded here for scenario 1, the starting scenario;
            // SetCurrentScenario loads it for others. A data file that cannot be opened leaves the
            // country usable without segment attributes.
            if (!LoadScenarioData(*entry, dataPath, status) && status.code == codes::kOpenFailed) {
                status.Reset();
            }
        }
        if (!status.Ok()) {
            status.AppendLocation(Where("GetAvailableCI"));
            ClearCountries();
            return false;
        }
    }
    if (partnerMissing) {
        status.Set(codes::kNoDataFile, Where("GetAvailableCI"),
                   "A toll index file has no attribute data file. ");
        return false;
    }
    // Catches countries whose files all belong to other scenarios. OpenFileAccess looks for an
    // exact scenario id and has no fallback, so such a country could not be opened with its
    // starting scenario.
    for (const TollCountry& entry : m_countries) {
        const bool hasOne =
            std::any_of(entry.scenarios.begin(), entry.scenarios.end(),
                        [](const TollScenarioFile& f) { return f.scenarioId == 1; });
        if (!hasOne) {
            status.Set(codes::kNoScenarioOne, Where("GetAvailableCI"),
                       "Country " + std::to_string(entry.country) + " has no scenario 1. ");
            return false;
        }
    }
    return true;
}

// Makes m_file the file of this country and scenario and does nothing when it is open already.
// False with an Ok status means there is no usable file for the country, which callers treat as
// "no toll data" rather than as an error.
bool CCountryReader::OpenFileAccess(int32_t country, int32_t scenario, TollError& status) {
    // Remembers the last country that had no usable file, so repeated queries for it cost no
    // further search. The mark covers the country in all its scenarios, and OpenFileAccess gives
    // no error code in this case.
    if (country == m_failedCountry) {
        return false;
    }
    TollCountry* entry = FindCountry(country);
    // kCurrentScenario is resolved to a real id before the comparison below, so a change of
    // scenario is noticed and leads to a new open.
    if (scenario == kCurrentScenario) {
        scenario = entry != nullptr ? entry->currentScenario : 1;
    }
    if (m_file) {
        if (m_currentCountry == country && m_currentScenario == scenario) {
            return true;
        }
        // The old file must go before the new one is tried: the release resets m_failedCountry,
        // and done later it would wipe out the mark set further down.
        if (!ReleaseFileAccess(status)) {
            status.AppendLocation(Where("OpenFileAccess"));
            return false;
        }
    }
    if (m_options.m_Language == SCIOptions::kNoLanguage) {
        status.Set(codes::kNoLanguage, Where("OpenFileAccess"),
                   "The language is not set, therefore the FileAccess could not be opened. ");
        return false;
    }
    const TollScenarioFile* file = nullptr;
    if (entry != nullptr) {
        for (const TollScenarioFile& f : entry->scenarios) {
            if (f.scenarioId == scenario) {
                file = &f;
                break;
            }
        }
    }
    if (file == nullptr) {
        m_failedCountry = country;
        return false;
    }
    uint16_t code = 0;
    auto access = std::make_unique<CCountryFileAccess>(m_manager, file->indexPath,
                                                       m_options.m_Language, status, code);
    if (!status.Ok()) {
        // Failure to open is turned into the quiet "no data" answer and remembered. Other errors
        // keep their code and leave m_failedCountry alone, so the next query tries again.
        if (status.code == codes::kOpenFailed) {
            status.Reset();
            m_failedCountry = country;
        } else {
            status.AppendLocation(Where("OpenFileAccess"));
        }
        return false;
    }
    // The members change together and after success alone, so m_currentCountry and
    // m_currentScenario describe m_file whenever it is set.
    m_file = std::move(access);
    m_currentCountry = country;
    m_currentScenario = scenario;
    m_failedCountry = -1;
    return true;
}

bool CCountryReader::OpenCurrent(int32_t country, TollError& status) {
    return OpenFileAccess(country, kCurrentScenario, status);
}

// Returns the reader to "nothing open": besides the file it resets the current country, the
// scenario and the failed-country mark. Calling it with no file open is fine and has the same
// effect on the marks.
bool CCountryReader::ReleaseFileAccess(TollError& status) {
    try {
        if (m_file) {
            // The reads are added to the total here because the file's own counter disappears with
            // it.
            m_blockReads += m_file->RecordReads();
        }
        m_file.reset();
    } catch (...) {
        status.Set(codes::kCloseFailed, Where("ReleaseFileAccess"),
                   "Releasing of the countryfile failed. ");
        return false;
    }
    m_currentCountry = -1;
    m_currentScenario = 1;
    m_failedCountry = -1;
    return true;
}

// Saves the user factors but keeps the object, so factors can still be read and set afterwards.
// SetOptions drops it as a separate step once the save has succeeded.
bool CCountryReader::ReleaseModifiedCostFactorFileAccess(TollError& status) {
    if (!m_costFactors) {
        return true;
    }
    try {
        if (!m_costFactors->SaveModifiedCostFactors(status)) {
            status.AppendLocation(Where("ReleaseModifiedCostFactorFileAccess"));
            return false;
        }
    } catch (...) {
        status.Set(codes::kCloseFailed, Where("ReleaseModifiedCostFactorFileAccess"),
                   "Releasing of the modified cost factor file failed. ");
        return false;
    }
    return true;
}

// Also serves as the "open this country" step of ReadTollFactorList, which goes on to scan the
// file left open here.
bool CCountryReader::GetCountryData(int32_t country, CountryDataRecord& record, TollError& status) {
    if (!OpenCurrent(country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetCountryData"));
        }
        return false;
    }
    int32_t position = -1;
    if (!MoveFirst(blocktype::kCountry, position, status) ||
        !m_file->GetBlockValue(blocktype::kCountry, record, status)) {
        status.AppendLocation(Where("GetCountryData"));
        return false;
    }
    return true;
}

bool CCountryReader::HasNationalTollTable(int32_t country, TollError& status) {
    if (!OpenCurrent(country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("HasNationalTollTable"));
        }
        return false;
    }
    int32_t key = -1;
    bool more = MoveFirst(blocktype::kSection, key, status);
    while (more) {
        TollSectionRecord section;
        m_file->GetBlockValue(blocktype::kSection, section, status);
        // Reading a section can itself report kEndOfBlock when the section has no link. That is no
        // error here, and left in place it would end the scan as a failure.
        ResetEnd(status);
        if (!status.Ok()) {
            status.AppendLocation(Where("HasNationalTollTable"));
            return false;
        }
        // Stops at the first section of type 1, so the answer is usually known long before the end
        // of the block.
        if (section.type == 1) {
            return true;
        }
        more = MoveNext(blocktype::kSection, key, status);
    }
    ResetEnd(status);
    return false;
}

// Collects the run of sections that starts at the given offset. The result is true when at least
// one was found; an offset of -1 means the location has none and gives false with no error.
bool CCountryReader::GetTollSections(int32_t country, int32_t firstSectionOffset, TollError& status,
                                     std::vector<TollSectionRecord>& sections) {
    sections.clear();
    if (firstSectionOffset == -1) {
        return false;
    }
    if (!OpenCurrent(country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetTollSections"));
        }
        return false;
    }
    int32_t key = firstSectionOffset;
    bool more = MoveFirst(blocktype::kSection, key, status);
    while (more) {
        TollSectionRecord section;
        if (!m_file->GetBlockValue(blocktype::kSection, section, status)) {
            if (status.code != codes::kEndOfBlock) {
                status.AppendLocation(Where("GetTollSections"));
                return false;
            }
            status.Reset(); // a link block without the section's link: no through section
        }
        // A section whose link is missing is still added with the fields that were read, so the
        // list keeps one entry per record.
        sections.push_back(section);
        more = MoveNext(blocktype::kSection, key, status);
    }
    ResetEnd(status);
    return !sections.empty();
}

bool CCountryReader::GetTollSection(int32_t country, int32_t sectionOffset, TollError& status,
                                    TollSectionRecord& section) {
    std::vector<TollSectionRecord> sections;
    if (!GetTollSections(country, sectionOffset, status, sections)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetTollSection"));
        }
        return false;
    }
    // GetTollSections returns true for a non-empty list only, which is what makes front() valid
    // here.
    section = sections.front();
    return true;
}

// Serves two purposes: with wanted it stops at that node, fills found and returns true; with all
// it collects the tile's locations and returns false even after a full list. Callers that collect
// must look at status and the vector, not at the result. When wanted is given, found must not be
// null.
bool CCountryReader::ScanTile(uint32_t tile, const UniqueGeoID* wanted, TollLocationRecord* found,
                              std::vector<TollLocationRecord>* all, TollError& status) {
    CachePointer pointer;
    TollTileData data;
    // A tile that cannot be locked gives false without an error code, so callers take it as a tile
    // without toll locations.
    if (!m_file->LockTile(tile, pointer, data)) {
        return false;
    }
    // For location scans the start position is the tile number, passed together with the locked
    // tile data.
    int32_t key = static_cast<int32_t>(tile);
    bool more = MoveFirst(blocktype::kLocation, key, status, &data);
    while (more) {
        TollLocationRecord location;
        if (!m_file->GetBlockValue(blocktype::kLocation, location, status)) {
            break;
        }
        if (wanted != nullptr && location.node == *wanted) {
            *found = location;
            return true;
        }
        if (all != nullptr) {
            all->push_back(location);
        }
        more = MoveNext(blocktype::kLocation, key, status);
    }
    ResetEnd(status);
    return false;
}

// Looks the node up under each way it can be written. A node inside a tile has one form, on an
// edge two and in a corner four. The country is taken from the node's level field.
bool CCountryReader::IsTollLocation(const UniqueGeoID& node, TollError& status,
                                    TollLocationRecord& location) {
    const int32_t country = static_cast<uint16_t>(node.level);
    if (!OpenCurrent(country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("IsTollLocation"));
        }
        return false;
    }
    std::vector<UniqueGeoID> candidates{node};
    const int16_t level = node.level; // copied: the packed node binds no references
    const uint8_t n = node.offset.n;
    const uint8_t x = node.offset.x;
    const uint8_t y = node.offset.y;
    const uint32_t tile = node.tileNumber;
    const bool xEdge = x == 0 || x == kTileEdge;
    const bool yEdge = y == 0 || y == kTileEdge;
    // Unsigned arithmetic: at x 0 the twin lies in the column before, otherwise in the one after.
    // Tile 0x00050007 with x 0 and y 254 gives 0x00040007 with x 254, 0x00050008 with y 0, and for
    // the corner 0x00040008 with x 254 and y 0.
    const uint32_t otherColumn = x == 0 ? tile - kColumnStep : tile + kColumnStep;
    const uint8_t otherX = x == 0 ? kTileEdge : 0;
    // Adding 0xFFFFFFFF to an unsigned tile number wraps round and equals subtracting 1, so both
    // directions can be written as tile + rowStep.
    const uint32_t rowStep = y == 0 ? static_cast<uint32_t>(-1) : 1u;
    const uint8_t otherY = y == 0 ? kTileEdge : 0;
    if (xEdge) {
        candidates.emplace_back(level, otherColumn, otherX, y, n);
    }
    if (yEdge) {
        candidates.emplace_back(level, tile + rowStep, x, otherY, n);
    }
    if (xEdge && yEdge) {
        candidates.emplace_back(level, otherColumn + rowStep, otherX, otherY, n);
    }
    // The node as given is tried first and its border twins after it. The location returned
    // carries the node as stored in the file, which may be a twin and not the one asked for.
    for (const UniqueGeoID& candidate : candidates) {
        if (ScanTile(candidate.tileNumber, &candidate, &location, nullptr, status)) {
            return true;
        }
        if (!status.Ok()) {
            status.AppendLocation(Where("IsTollLocation"));
            return false;
        }
    }
    return false;
}

// Works in two passes: the sections first give the ids of locations whose section starts and ends
// at the same place, then the tiles are searched for the locations with those ids. The section
// records hold ids without nodes, hence the second pass.
bool CCountryReader::GetOpenedTollNodes(int32_t country, std::vector<TollNode>& nodes,
                                        TollError& status) {
    nodes.clear();
    if (!OpenCurrent(country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetOpenedTollNodes"));
        }
        return false;
    }
    std::set<int32_t> loops;
    int32_t key = -1;
    bool more = MoveFirst(blocktype::kSection, key, status);
    while (more) {
        TollSectionRecord section;
        m_file->GetBlockValue(blocktype::kSection, section, status);
        ResetEnd(status);
        if (section.fromLocationId == section.toLocationId) {
            loops.insert(section.fromLocationId);
        }
        more = MoveNext(blocktype::kSection, key, status);
    }
    ResetEnd(status);
    for (uint32_t tile : m_file->TileNumbers()) {
        std::vector<TollLocationRecord> locations;
        ScanTile(tile, nullptr, nullptr, &locations, status);
        for (const TollLocationRecord& location : locations) {
            if (static_cast<uint8_t>(location.type) != kNotOpenedNode &&
                loops.count(location.id) != 0) {
                nodes.push_back({location.node, location.id});
            }
        }
    }
    if (!status.Ok()) {
        status.AppendLocation(Where("GetOpenedTollNodes"));
        return false;
    }
    return !nodes.empty();
}

// Adds to nodes without clearing it, which the overload for all countries relies on to gather its
// result. The corners may come in either order, and tiles on the border of the rectangle are
// included.
bool CCountryReader::GetTollLocations(int32_t country, uint16_t left, uint16_t top, uint16_t right,
                                      uint16_t bottom, std::vector<TollNode>& nodes,
                                      TollError& status) {
    if (!OpenCurrent(country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetTollLocations"));
            return false;
        }
        // A country without toll data adds nothing and is no failure, so the loop over all
        // countries carries on.
        return true;
    }
    const uint16_t minColumn = std::min(left, right);
    const uint16_t maxColumn = std::max(left, right);
    const uint16_t minRow = std::min(top, bottom);
    const uint16_t maxRow = std::max(top, bottom);
    for (uint32_t tile : m_file->TileNumbers()) {
        // Example: tile 0x00050007 is column 5, row 7. The test works on whole tiles, so a
        // location is taken with its tile and not by its own position.
        const uint16_t column = static_cast<uint16_t>(tile >> 16);
        const uint16_t row = static_cast<uint16_t>(tile & 0xFFFF);
        if (column < minColumn || column > maxColumn || row < minRow || row > maxRow) {
            continue;
        }
        std::vector<TollLocationRecord> locations;
        ScanTile(tile, nullptr, nullptr, &locations, status);
        if (!status.Ok()) {
            status.AppendLocation(Where("GetTollLocations"));
            return false;
        }
        for (const TollLocationRecord& location : locations) {
            nodes.push_back({location.node, location.id});
        }
    }
    return true;
}

bool CCountryReader::GetTollLocations(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                      std::vector<TollNode>& nodes, TollError& status) {
    for (uint16_t country : GetScenarioCountries()) {
        if (!GetTollLocations(country, left, top, right, bottom, nodes, status)) {
            return false;
        }
    }
    return true;
}

// Reads from whichever file is open, so the offset must come from a record of that same file.
// Whatever goes wrong is reported as the one code kTimePeriod.
bool CCountryReader::GetTimePeriod(int32_t offset, TimePeriodRecord& period, TollError& status) {
    if (!m_file) {
        status.Set(codes::kTimePeriod, Where("GetTimePeriod"),
                   "The given timePeriod cannot be found. ");
        return false;
    }
    int32_t key = offset;
    if (!MoveFirst(blocktype::kTimePeriod, key, status) ||
        !m_file->GetBlockValue(blocktype::kTimePeriod, period, status)) {
        status.Reset();
        status.Set(codes::kTimePeriod, Where("GetTimePeriod"),
                   "The given timePeriod cannot be found. ");
        return false;
    }
    return true;
}

bool CCountryReader::IsInTimePeriod(int64_t time, int32_t periodId, TollError& status) {
    // An offset of -1 means the price has no time limit and applies at all times.
    if (periodId == -1) {
        return true;
    }
    TimePeriodRecord period;
    if (!GetTimePeriod(periodId, period, status)) {
        // Removes the location written by GetTimePeriod, so the message names this method instead.
        status.location.clear();
        status.AppendLocation(Where("IsInTimePeriod"));
        return false;
    }
    // Checked before the period is judged: another weekday type ends in an error rather than in an
    // answer based on the plain weekday rule.
    if (period.weekDayType != 0) {
        status.Set(codes::kTimePeriod, Where("IsInTimePeriod"), "WeekDayType != 0 not supported!");
        return false;
    }
    return PeriodHolds(period, time);
}

// Reads one vehicle category and its list of conditions from the open file. It moves to the
// category block with a new MoveFirst, so do not call it in the middle of a category scan.
bool CCountryReader::ReadCategory(int32_t offset, VehicleCategoryRecord& category,
                                  std::vector<VehicleConditionRecord>& conditions, bool& scanned,
                                  TollError& status) {
    conditions.clear();
    scanned = false;
    int32_t key = offset;
    if (offset < 0 || !MoveFirst(blocktype::kCategory, key, status) ||
        !m_file->GetBlockValue(blocktype::kCategory, category, status)) {
        // A failure must show in status, since callers pass it on as an error. A negative offset,
        // for one, sets no code of its own.
        if (status.Ok()) {
            status.code = codes::kEndOfBlock;
        }
        return false;
    }
    if (category.conditionsOffset != -1) {
        scanned = true;
        int32_t conditionKey = category.conditionsOffset;
        bool more = MoveFirst(blocktype::kCondition, conditionKey, status);
        while (more) {
            VehicleConditionRecord condition;
            m_file->GetBlockValue(blocktype::kCondition, condition, status);
            conditions.push_back(condition);
            more = MoveNext(blocktype::kCondition, conditionKey, status);
        }
        // The end of the condition list is the expected way out of the loop; other codes are real
        // read errors and are left for the caller.
        if (status.code != codes::kEndOfBlock && !status.Ok()) {
            return false;
        }
        status.Reset();
    }
    return true;
}

// tariffId goes in as the offset of a category record and comes out as its class id, or -1 when
// the category could not be read. It is set even if the vehicle does not match, so the result and
// not the id tells whether the tariff applies.
bool CCountryReader::IsVehicleTariff(const TollVehicle& vehicle, int32_t& tariffId,
                                     TollError& status) {
    const int32_t offset = tariffId;
    tariffId = -1;
    if (!m_file) {
        status.Set(codes::kNoObject, Where("IsVehicleTariff"), "No toll file is open. ");
        return false;
    }
    VehicleCategoryRecord category;
    std::vector<VehicleConditionRecord> conditions;
    bool scanned = false;
    if (!ReadCategory(offset, category, conditions, scanned, status)) {
        status.AppendLocation(Where("IsVehicleTariff"));
        return false;
    }
    // The class id comes back for a tariff without conditions too: left at -1, the caller's
    // factor lookup by that id (class 0xFFFF) would find no row for a plain car tariff.
    tariffId = static_cast<uint16_t>(category.classId);
    return vehicle.MatchesCategory(category.vehicleTypeMask, conditions);
}

// Walks the price list from priceOffset and returns the first price whose time period, special
// factor and vehicle category all fit, so the order of records in the file decides between several
// that would. In the returned price, vehicleCategoryOffset no longer holds an offset but the class
// id, or 0 for any vehicle.
bool CCountryReader::GetTollCosts(int32_t country, int32_t priceOffset, int64_t time,
                                  const TollVehicle& vehicle, TollError& status,
                                  TollPriceRecord& price) {
    if (!OpenCurrent(country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetTollCosts"));
            return false;
        }
        // For a country without toll data the answer is true and price stays as the caller passed
        // it.
        return true;
    }
    int32_t key = priceOffset;
    bool more = MoveFirst(blocktype::kPrice, key, status);
    while (more) {
        TollPriceRecord candidate;
        m_file->GetBlockValue(blocktype::kPrice, candidate, status);
        // This and IsVehicleTariff read other block types from the same m_file while the price
        // scan is under way. The loop depends on the price scan keeping its own place, continued
        // through key.
        const bool inPeriod = IsInTimePeriod(time, candidate.timePeriodOffset, status);
        if (!status.Ok()) {
            status.AppendLocation(Where("GetTollCosts"));
            return false;
        }
        uint8_t value = 0;
        if (inPeriod && vehicle.SpecialFactorSelected(
                            static_cast<uint16_t>(candidate.specialFactorId), value)) {
            int32_t tariff = candidate.vehicleCategoryOffset;
            bool meets = true;
            if (tariff == -1) {
                tariff = 0; // any vehicle
            } else {
                meets = IsVehicleTariff(vehicle, tariff, status);
                if (!status.Ok()) {
                    status.AppendLocation(Where("GetTollCosts"));
                    return false;
                }
            }
            if (meets) {
                price = candidate;
                price.vehicleCategoryOffset = tariff;
                return true;
            }
        }
        more = MoveNext(blocktype::kPrice, key, status);
    }
    if (status.code != codes::kEndOfBlock && !status.Ok()) {
        status.AppendLocation(Where("GetTollCosts"));
        return false;
    }
    status.Reset();
    // No price fitted: the caller gets a neutral record with zero amounts, and false with an Ok
    // status sets this apart from a read error.
    price = TollPriceRecord{0, 0, 0, -1, -1};
    return false;
}

// Builds one table of providers over all countries on first use and answers later calls from
// memory. That first call opens one country after another, so a different file may be current
// afterwards. Id 0 means "no provider" and gives an empty name with true.
bool CCountryReader::GetTollProvider(int32_t providerId, std::string& name, TollError& status) {
    name.clear();
    if (providerId == 0) {
        return true;
    }
    if (!m_providersRead) {
        m_providersRead = true;
        for (const TollCountry& entry : m_countries) {
            if (!OpenCurrent(entry.country, status)) {
                if (!status.Ok()) {
                    status.AppendLocation(Where("GetTollProvider"));
                    return false;
                }
                continue;
            }
            int32_t key = -1;
            bool more = MoveFirst(blocktype::kProvider, key, status);
            while (more) {
                TollProviderRecord provider;
                m_file->GetBlockValue(blocktype::kProvider, provider, status);
                const bool known =
                    std::any_of(m_providers.begin(), m_providers.end(),
                                [&](const auto& p) { return p.first == provider.id; });
                // Ids are shared between countries: the name from the country listed first is
                // kept.
                if (!known) {
                    m_providers.emplace_back(provider.id, provider.name);
                }
                more = MoveNext(blocktype::kProvider, key, status);
            }
            ResetEnd(status);
        }
    }
    for (const auto& provider : m_providers) {
        if (provider.first == providerId) {
            name = provider.second;
        }
    }
    if (name.empty()) {
        status.Set(codes::kEndOfBlock, Where("GetTollProvider"),
                   "The toll provider ID was not found within the toll provider table. ");
        return false;
    }
    return true;
}

std::vector<uint16_t> CCountryReader::GetScenarioCountries() const {
    std::vector<uint16_t> countries;
    for (const TollCountry& entry : m_countries) {
        countries.push_back(entry.country);
    }
    return countries;
}

// Unlike the bool methods, this returns 0 for success or the error code that was also put in
// status. A country from single files is known but has nothing to choose from, and so gets its own
// code.
int32_t CCountryReader::GetScenarioList(int32_t country, std::vector<int32_t>& ids,
                                        TollError& status) const {
    ids.clear();
    const TollCountry* entry = FindCountry(country);
    if (entry == nullptr) {
        status.Set(codes::kUnknownCountry, Where("GetScenarioList"),
                   "The country is not in the country list. ");
        return codes::kUnknownCountry;
    }
    if (entry->scenarioLess != 0) {
        status.Set(codes::kNoScenarioId, Where("GetScenarioList"),
                   "The country has no selectable scenarios. ");
        return codes::kNoScenarioId;
    }
    for (const TollScenarioFile& file : entry->scenarios) {
        ids.push_back(file.scenarioId);
    }
    return 0;
}

// Selects a scenario, then replaces or drops what was derived from the old one: attribute data,
// the open file and the factor rows.
int32_t CCountryReader::SetCurrentScenario(int32_t country, int32_t scenario, TollError& status) {
    TollCountry* entry = FindCountry(country);
    const TollScenarioFile* file = nullptr;
    if (entry != nullptr) {
        for (const TollScenarioFile& f : entry->scenarios) {
            if (f.scenarioId == scenario) {
                file = &f;
            }
        }
    }
    if (file == nullptr) {
        status.Set(codes::kNoCountryScenario, Where("SetCurrentScenario"),
                   "The scenario was not found. ");
        return codes::kNoCountryScenario;
    }
    entry->currentScenario = scenario;
    if (!entry->scenarioLess && !file->dataPath.empty()) {
        if (!LoadScenarioData(*entry, file->dataPath, status)) {
            status.code = codes::kNoCountryScenario;
            status.AppendLocation(Where("SetCurrentScenario"));
            return codes::kNoCountryScenario;
        }
    } else {
        // Without a data file the old attributes must go, or segments would be answered with
        // values of the scenario just left.
        entry->accessor.reset();
        entry->scenarioData.reset();
    }
    if (m_currentCountry == country) {
        ReleaseFileAccess(status);
    }
    // The factors of the country come from the new scenario's file.
    m_factorTable.erase(
        std::remove_if(m_factorTable.begin(), m_factorTable.end(),
                       [&](const TollFactorRecord& row) { return row.country == country; }),
        m_factorTable.end());
    // Needed together with the erase above: with the country still marked as read,
    // ReadTollFactorList would skip it and its rows would stay missing.
    m_countriesRead.erase(static_cast<uint16_t>(country));
    return 0;
}

int32_t CCountryReader::GetCurrentScenario(int32_t country) const {
    const TollCountry* entry = FindCountry(country);
    return entry == nullptr ? kNoScenario : entry->currentScenario;
}

// Opens the asked scenario without selecting it. m_file stays on it afterwards, and the next
// OpenCurrent sees the different scenario and switches back.
bool CCountryReader::GetScenarioBlock(int32_t country, int32_t scenario, TollScenarioRecord& record,
                                      TollError& status) {
    if (!OpenFileAccess(country, scenario, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetScenarioBlock"));
        }
        return false;
    }
    int32_t key = -1;
    if (!MoveFirst(blocktype::kScenario, key, status) ||
        !m_file->GetBlockValue(blocktype::kScenario, record, status)) {
        status.AppendLocation(Where("GetScenarioBlock"));
        return false;
    }
    return true;
}

// Tells from the file list whether scenarios can be chosen; it does not say that attribute data is
// loaded.
bool CCountryReader::HasScenarioData(int32_t country) const {
    const TollCountry* entry = FindCountry(country);
    return entry != nullptr && entry->scenarioLess == 0 && !entry->scenarios.empty();
}

int32_t CCountryReader::GetScenarioSegmentAttributes(const ScenarioSegmentRef& segment,
                                                     ScenarioSegmentAttributes& values,
                                                     TollError& status) {
    TollCountry* entry = FindCountry(segment.country);
    bool inside = false;
    if (entry != nullptr && entry->scenarioData) {
        TileSetBase& tiles = entry->scenarioData->GetTileSet();
        if (entry->scenarioData->Access() == 0) {
            // The entry is read back and its tile compared, because a valid position alone does
            // not prove that the tile was found.
            const int32_t position = tiles.FindTile(segment.tile);
            TileEntry tileEntry;
            inside = position >= 0 && position < tiles.EndPosition() &&
                     tiles.ReadEntry(position, tileEntry) == 0 && tileEntry.tile == segment.tile;
            // Pairs with the successful Access above and must run on each path out of this block,
            // so do not return from inside it.
            entry->scenarioData->Unaccess();
        }
    }
    // The order of the tests matters: inside can be true only if entry is not null, which makes
    // the accesses to entry after it valid.
    if (!inside || !entry->accessor || !entry->accessor->GetSegmentAttributes(segment, values)) {
        status.Set(codes::kSegmentNotInData, Where("GetScenarioSegmentAttributes"),
                   "The segment is not in the scenario data. ");
        return codes::kSegmentNotInData;
    }
    return 0;
}

// Reports the scenario stored in the file that happens to be open, and opens nothing itself.
int32_t CCountryReader::GetScenarioFileId(TollError& status) {
    if (!m_file) {
        return kNoScenario;
    }
    int32_t key = -1;
    TollScenarioRecord record;
    if (!MoveFirst(blocktype::kScenario, key, status) ||
        !m_file->GetBlockValue(blocktype::kScenario, record, status)) {
        ResetEnd(status);
        return kNoScenario;
    }
    return record.id;
}

// Cost factors ---------------------------------------------------------------------------------

bool CCountryReader::ReadTollFactorList(uint16_t country, TollError& status) {
    // An empty table means it was cleared or nothing has been read, so the marks are dropped and
    // the countries are read again.
    if (m_factorTable.empty()) {
        m_countriesRead.clear();
    }
    if (!m_costFactors) {
        status.Set(codes::kNoObject, Where("ReadTollFactorList"),
                   "m_ModifiedCostFactorAccess is NULL. ");
        return false;
    }
    std::vector<uint16_t> toRead;
    if (country == kEveryCountry) {
        for (const TollCountry& entry : m_countries) {
            if (m_countriesRead.count(entry.country) == 0) {
                toRead.push_back(entry.country);
            }
        }
    } else if (m_countriesRead.count(country) == 0) {
        toRead.push_back(country);
    }
    for (uint16_t code : toRead) {
        // Marked before reading, so a country without a file is passed over on later calls as long
        // as the table has rows.
        m_countriesRead.insert(code);
        CountryDataRecord data;
        if (!GetCountryData(code, data, status)) {
            if (!status.Ok()) {
                status.AppendLocation(Where("ReadTollFactorList"));
                return false;
            }
            continue;
        }
        // Taken after GetCountryData, because that call opens the file and thereby sets
        // m_currentScenario to the scenario the factors belong to.
        const int32_t scenario = m_currentScenario;
        int32_t key = -1;
        bool more = MoveFirst(blocktype::kCategory, key, status);
        while (more) {
            VehicleCategoryRecord category;
            m_file->GetBlockValue(blocktype::kCategory, category, status);
            TollFactorRecord row;
            row.country = code;
            // Both start from the file's value. fileFactor keeps it for the reset in
            // SetTollFactor, while factor is handed to GetCostFactor, where a saved user value can
            // replace it.
            row.fileFactor = row.factor = category.costFactor;
            row.currency = data.defaultCurrency;
            row.classId = static_cast<uint16_t>(category.classId);
            row.extraParameterMask = static_cast<uint16_t>(category.specialFactorId);
            row.writable = category.factorEditable;
            row.tariffId = category.recordOffset;
            m_costFactors->GetCostFactor(static_cast<int16_t>(code), row.classId,
                                         static_cast<int16_t>(scenario), row.factor);
            const bool exists =
                std::any_of(m_factorTable.begin(), m_factorTable.end(), [&](const auto& r) {
                    return r.country == row.country && r.classId == row.classId;
                });
            // Categories with neither a positive factor nor the right to edit one are left out,
            // and of several categories with the same class id the first stays. A writable row is
            // kept even at factor 0, so that the user can still set it.
            if ((row.factor > 0.0f || row.writable != 0) && !exists) {
                m_factorTable.push_back(row);
            }
            more = MoveNext(blocktype::kCategory, key, status);
        }
        if (status.code != codes::kEndOfBlock && !status.Ok()) {
            status.AppendLocation(Where("ReadTollFactorList"));
            return false;
        }
        status.Reset();
    }
    return true;
}

bool CCountryReader::GetTollFactors(uint16_t country, std::vector<TollFactorRecord>& rows,
                                    TollError& status) {
    rows.clear();
    if (!ReadTollFactorList(country, status)) {
        status.AppendLocation(Where("GetTollFactors"));
        return false;
    }
    // The table can hold more countries than were asked for, so the rows are filtered again here.
    for (const TollFactorRecord& row : m_factorTable) {
        if (country == kEveryCountry || row.country == country) {
            rows.push_back(row);
        }
    }
    return true;
}

bool CCountryReader::GetTollFactor(uint16_t country, uint16_t classId, TollFactorRecord& row,
                                   TollError& status) {
    if (!ReadTollFactorList(country, status)) {
        status.AppendLocation(Where("GetTollFactor"));
        return false;
    }
    // The row of the asked country: the table holds the rows of every country read so far,
    // and another country's row of the same class would price (or change) the wrong country.
    for (const TollFactorRecord& candidate : m_factorTable) {
        if (candidate.country == country && candidate.classId == classId) {
            row = candidate;
            return true;
        }
    }
    char text[80];
    std::snprintf(text, sizeof text, "The vehicle category ID %d was not found. ", classId);
    status.Set(codes::kNotFound, Where("GetTollFactor"), text);
    return false;
}

// Sets one user factor, or with class 0xFFFF puts the file factors back. Each change is made both
// in m_costFactors, where it waits to be saved, and in m_factorTable, so that the next query shows
// it without reading again.
bool CCountryReader::SetTollFactor(uint16_t country, uint16_t classId, float factor,
                                   TollError& status) {
    if (!m_costFactors) {
        status.Set(codes::kNoObject, Where("SetTollFactor"),
                   "m_ModifiedCostFactorAccess is NULL. ");
        return false;
    }
    if (classId == 0xFFFF) {
        // Only the named country (every one for 0xFFFF) goes back to its file factors, in the
        // table and in the saved file alike: the user factors of the other countries stay.
        const bool every = country == kEveryCountry;
        for (TollFactorRecord& row : m_factorTable) {
            if (every || row.country == country) {
                row.factor = row.fileFactor;
            }
        }
        m_costFactors->SetCostFactor(
            static_cast<int16_t>(country), -1,
            every ? int16_t{-1} : static_cast<int16_t>(GetCurrentScenario(country)), 0.0f);
        return true;
    }
    TollFactorRecord row;
    // Looks the row up first, which also loads the country's factors if needed; an unknown class
    // therefore fails before anything is changed.
    if (!GetTollFactor(country, classId, row, status)) {
        status.AppendLocation(Where("SetTollFactor"));
        return false;
    }
    if (row.writable == 0) {
        char text[80];
        std::snprintf(text, sizeof text, "The classID %d is not writable. ", classId);
        status.Set(codes::kNotWritable, Where("SetTollFactor"), text);
        return false;
    }
    m_costFactors->SetCostFactor(static_cast<int16_t>(country), classId,
                                 static_cast<int16_t>(GetCurrentScenario(country)), factor);
    // row above is a copy, so the new factor has to be written to the table's own entry.
    for (TollFactorRecord& candidate : m_factorTable) {
        if (candidate.country == country && candidate.classId == classId) {
            candidate.factor = factor;
        }
    }
    return true;
}

// Builds a text from the category's conditions, using the type name of each condition's kind. The
// offset in row.tariffId is read from the current scenario's file. The description is assigned at
// the end, so on failure row keeps its old text.
bool CCountryReader::GetVehicleCatDescription(TollFactorRecord& row, CTypes* types,
                                              TollError& status) {
    if (types == nullptr) {
        status.Set(codes::kNoObject, Where("GetVehicleCatDescription"), "Types access is null. ");
        return false;
    }
    if (!OpenCurrent(row.country, status)) {
        if (!status.Ok()) {
            status.AppendLocation(Where("GetVehicleCatDescription"));
            return false;
        }
        return true;
    }
    VehicleCategoryRecord category;
    std::vector<VehicleConditionRecord> conditions;
    bool scanned = false;
    if (!ReadCategory(row.tariffId, category, conditions, scanned, status)) {
        status.AppendLocation(Where("GetVehicleCatDescription"));
        return false;
    }
    std::string description;
    for (const VehicleConditionRecord& condition : conditions) {
        std::string name;
        if (!types->GetStringByID(2, condition.kind, name, status) ||
            !AppendConditionText(condition, name, description, status)) {
            status.AppendLocation(Where("GetVehicleCatDescription"));
            return false;
        }
    }
    row.description = description;
    return true;
}

// Goes through all scenarios of all countries and lists the matching tariffs as pairs of country
// and class id. A class that matches in two scenarios appears twice. The last file opened stays
// open.
bool CCountryReader::GetMatchingVehicleTariffs(const TollVehicle& vehicle,
                                               std::vector<std::pair<uint16_t, int32_t>>& tariffs,
                                               TollError& status) {
    tariffs.clear();
    for (const TollCountry& entry : m_countries) {
        for (const TollScenarioFile& file : entry.scenarios) {
            if (!OpenFileAccess(entry.country, file.scenarioId, status)) {
                if (!status.Ok()) {
                    return false;
                }
                // OpenFileAccess marks the whole country as failed, which would make it refuse the
                // country's remaining scenarios; clearing the mark lets each one be tried.
                m_failedCountry = -1;
                continue;
            }
            // The offsets are gathered before any test because IsVehicleTariff starts its own
            // MoveFirst on the category block, which would disturb a scan of the same block still
            // under way.
            std::vector<int32_t> offsets;
            int32_t key = -1;
            bool more = MoveFirst(blocktype::kCategory, key, status);
            while (more) {
                VehicleCategoryRecord category;
                m_file->GetBlockValue(blocktype::kCategory, category, status);
                offsets.push_back(category.recordOffset);
                more = MoveNext(blocktype::kCategory, key, status);
            }
            ResetEnd(status);
            for (int32_t offset : offsets) {
                int32_t tariff = offset;
                const bool meets = IsVehicleTariff(vehicle, tariff, status);
                if (!status.Ok()) {
                    return false;
                }
                if (meets) {
                    tariffs.emplace_back(entry.country, tariff);
                }
            }
        }
    }
    return true;
}

// -----------------------------------------------------------------------------------------------

bool AppendConditionText(const VehicleConditionRecord& condition, const std::string& name,
                         std::string& description, TollError& status) {
    const int32_t minimum = condition.minimum;
    const int32_t maximum = condition.maximum;
    std::string text;
    switch (condition.kind) {
    case 1:
    case 2:
    case 6:
    case 10: {
        const bool strict = std::to_string(minimum).rfind("10", 0) == 0;
        const double shown = strict ? (minimum - 10) * 0.001 : minimum * 0.001;
        // Values of these kinds are shown divided by 1000. Minimum 0 and maximum 7500 give ": <=
        // 7.5"; 3500 and 12000 give ": 3.5 - 12".
        if (minimum == 0) {
            text = ": <= " + FormatG(maximum * 0.001);
        } else if (maximum == 0xFFFE) {
            text = (strict ? ": > " : ": >= ") + FormatG(shown);
        } else if (minimum == maximum) {
            text = ": " + FormatG(shown);
        } else {
            text = ": " + FormatG(shown) + " - " + FormatG(maximum * 0.001);
        }
        break;
    }
    case 7:
    case 9:
    case 11:
        // Plain counts without scaling, where a maximum of 9 or more means no upper limit: 3 and 9
        // give ": >= 3", 2 and 4 give ": 2 - 4".
        if (minimum == 0) {
            text = ": <= " + std::to_string(maximum);
        } else if (maximum >= 9) {
            text = ": >= " + std::to_string(minimum);
        } else if (minimum == maximum) {
            text = ": " + std::to_string(minimum);
        } else {
            text = ": " + std::to_string(minimum) + " - " + std::to_string(maximum);
        }
        break;
    case 8:
    case 13: {
        // Lists the names one by one, capped at the last value that has a name; beyond it the
        // lookups would keep repeating their fallback. Kind 8 with 3 to 5 gives ": EURO_3, EURO_4,
        // EURO_5". A minimum above the cap leaves the text empty.
        const int32_t last = std::min(maximum, condition.kind == 8 ? 8 : 2);
        for (int32_t value = minimum; value <= last; ++value) {
            text += value == minimum ? ": " : ", ";
            text += condition.kind == 8 ? EmissionClassName(value) : ParticleFilterName(value);
        }
        break;
    }
    case 3:
    case 4:
    case 5:
    case 12: {
        const bool strict = std::to_string(minimum).rfind('1', 0) == 0;
        const double shown = strict ? (minimum - 1) * 0.01 : minimum * 0.01;
        // These kinds are shown divided by 100, with 9999 and above as no upper limit: 0 and 400
        // give ": <= 4", 250 and 400 give ": 2.5 - 4".
        if (minimum == 0) {
            text = ": <= " + FormatG(maximum * 0.01);
        } else if (maximum >= 9999) {
            text = (strict ? ": > " : ": >= ") + FormatG(shown);
        } else if (minimum == maximum) {
            text = ": " + FormatG(maximum * 0.01);
        } else {
            text = ": " + FormatG(shown) + " - " + FormatG(maximum * 0.01);
        }
        break;
    }
    default:
        status.Set(codes::kWrongParameter, "At CCountryReader::AppendConditionText. ",
                   "Transport system subtype is not defined! ");
        return false;
    }
    if (!description.empty()) {
        description += "; ";
    }
    description += name + text;
    return true;
}

// Multiplies the factor by each vehicle measure whose bit is set in mask; mask 0 returns it
// unchanged. Factor 0.5 with mask 0x42 (total weight and axles), weight 18500 and 3 axles gives
// 0.5 * 18 * 3 = 27.
float ApplyExtraParameters(float factor, uint16_t mask, const TollVehicleParameter& vehicle) {
    // Weights count in whole tonnes.
    const int32_t trailerTonnes = vehicle.trailerWeight / 1000;
    // Integer division cuts off the rest, so 18500 counts as 18 and a weight below 1000 as 0,
    // which makes the whole product 0 if its bit is set.
    const int32_t totalTonnes = vehicle.totalWeight / 1000;
    // The position in this array is the bit number in mask, so the order must not change and new
    // measures can go at the end alone, with the loop bound raised to match.
    const float measures[10] = {
        static_cast<float>(trailerTonnes),         static_cast<float>(totalTonnes),
        static_cast<float>(vehicle.height),        static_cast<float>(vehicle.length),
        static_cast<float>(vehicle.width),         static_cast<float>(vehicle.cylinderCapacity),
        static_cast<float>(vehicle.axles),         static_cast<float>(vehicle.emissionClass),
        static_cast<float>(vehicle.maxPassengers), static_cast<float>(vehicle.axleLoad),
    };
    for (int32_t bit = 0; bit < 10; ++bit) {
        if ((mask & (1u << bit)) != 0) {
            factor *= measures[bit];
        }
    }
    return factor;
}

// CTypes ---------------------------------------------------------------------------------------

void CTypes::SetOptions(const SCIOptions& options) {
    m_options = options;
    m_access.reset();
}

// Opens the types file on first use and keeps it. Returns true with an empty name just for name
// type 2 with id 0; in other cases an empty name is reported as kNotFound.
bool CTypes::GetStringByID(int32_t nameType, uint16_t id, std::string& name, TollError& status) {
    constexpr const char* kLocation = "At CTypes::GetStringByID. ";
    name.clear();
    if (!m_access) {
        auto access = std::make_unique<CTypesFileAccess>(Slashes(m_options.m_CommonPath),
                                                         m_options.m_TypesFile, status);
        if (!status.Ok()) {
            status.AppendLocation(kLocation);
            return false;
        }
        // Kept after a successful open alone, so a failed attempt is repeated on the next call.
        m_access = std::move(access);
    }
    if (nameType == 2 && id == 0) {
        return true;
    }
    if (nameType < 2 || nameType > 5) {
        status.Set(codes::kWrongParameter, kLocation, "The name type parameter is wrong. ");
        return false;
    }
    // The first row with the id decides: if it has no text in the chosen language, the search ends
    // there and the id counts as not found.
    for (const TypeName& row : m_access->ListByNameType(nameType)) {
        if (row.id == id) {
            bool found = false;
            name = row.name.Text(m_options.m_Language, &found);
            if (!found) {
                name.clear();
            }
            break;
        }
    }
    if (name.empty()) {
        status.Set(codes::kNotFound, kLocation, "The ID was not found within the eNameType. ");
        return false;
    }
    return true;
}

// The object stays usable, as the next GetStringByID opens the file again.
bool CTypes::ReleaseFileAccess(TollError& status) {
    try {
        m_access.reset();
    } catch (...) {
        status.Set(codes::kCloseFailed, "At CTypes::ReleaseFileAccess. ",
                   "Releasing of the types file failed. ");
        return false;
    }
    return true;
}

} // namespace toll
