#pragma once
// Toll scenarios: the scenario file ("TollScenarios.ini") lists per country the versions of its
// toll data with names, source and description per language, dates and relevance, one line
// per scenario text:
//     ID;COUNTRY;LNG;name;source;description;validFrom;creationDate;relevance;lastModified[;mandatoryTollName]
// Dates are YYYYMMDD or YYYYMMDDHHMMSS in local time (daylight saving decided by the system).
// The store keeps the scenarios per country and ID and chooses the one valid at a point in
// time. Lines in error are skipped; the read status keeps the first failing line's code and
// text. One store belongs to one thread.

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "routing/toll/TollTypes.h"

namespace toll {

// The subset of strptime that the scenario dates use: %Y %m %d %e %H %M %S %y %A %a %B %b %h
// %n %t %%. Fields not in the format stay 0 (the day of month 1 when no day is given is not
// assumed). False on a mismatch, a value out of range, an unknown directive or input ending
// before the format; input left over is ignored.
bool ParseDateTime(const char* text, const char* format, std::tm& result);
// Local time of a date field (YYYYMMDD or YYYYMMDDHHMMSS) in seconds since 1970; 0 when it
// does not parse.
int32_t ParseScenarioDate(const std::string& field);

class TollScenario {
public:
    // Parses one line of the scenario file; the status says whether it is usable.
    void ParseLine(const std::string& line);

    const TollError& Status() const noexcept { return m_status; }
    int32_t Country() const noexcept { return m_country; }
    int32_t Language() const noexcept { return m_language; }
    const std::map<int32_t, TollScenarioRecord>& Records() const noexcept { return m_records; }
    bool HasLanguage(int32_t language) const { return m_records.count(language) != 0; }
    void AddRecord(int32_t language, const TollScenarioRecord& record) {
        m_records[language] = record;
    }

    // Attributes of the record with the smallest language code; without records ID 1 and
    // zeros.
    int32_t Id() const;
    int32_t ValidFrom() const;
    int32_t CreationDate() const;
    int32_t Relevance() const; // the low byte
    int32_t LastModificationDate() const;
    // ID, dates and relevance equal; a scenario without records equals none.
    bool SameAttributes(const TollScenario& other) const;

    // Texts for a language; -7020 in the status and an empty text when the language has no
    // record.
    std::string Name(int32_t language, TollError& status) const;
    std::string Source(int32_t language, TollError& status) const;
    std::string Description(int32_t language, TollError& status) const;
    std::string MandatoryTollName(int32_t language, TollError& status) const;

private:
    const TollScenarioRecord* First() const;
    const TollScenarioRecord* ForLanguage(int32_t language, TollError& status,
                                          const char* missingText) const;

    TollError m_status;
    std::map<int32_t, TollScenarioRecord> m_records; // by language code
    int32_t m_language = 0;
    int32_t m_country = 0;
};

class TollScenarioStore {
public:
    // Reads folder + "/" + file name line by line into the store. A missing file: -7011
    // "Could not open <path>" and the store stays empty.
    void Read(TollError& status, const std::string& folder, const std::string& fileName);
    // Adds one parsed line; a line in error leaves the store unchanged and reports false.
    bool Add(const TollScenario& line);

    std::set<int32_t> Countries() const;
    // 0, -7023 (country without scenarios) or -7025 (no such ID; the out scenario empty).
    int32_t Scenario(int32_t country, int32_t id, TollScenario& scenario) const;
    // The country's scenarios by validFrom, ascending.
    std::vector<TollScenario> ScenariosOf(int32_t country) const;
    // The ID of the relevant scenario valid most recently before or at the time; 1 when none
    // qualifies.
    int32_t Choose(int64_t time, int32_t country) const;

private:
    std::map<int32_t, std::map<int32_t, TollScenario>> m_store;
};

} // namespace toll
