/*
 * Stands in for the country and toll calculation with two cooperating classes whose public fields
 * serve both as script and as recording. Nearly every override of the object double first stores
 * its arguments or fills its outputs, then returns through Answer, which logs the name, clears the
 * shared status and applies the scripted failure. Outputs are therefore written even by a call
 * that is scripted to fail. The section double is handed out by GetIToll; it is built on the same
 * status, but its own calls are neither logged nor subject to failOn.
 */
#pragma once
// A double of the toll library's object (toll::CCountryInfo) for the route lister's toll
// tests. It answers from scripted records: the options, vehicle and route list it was given
// are kept; CalculateCountryInfo answers the scripted countries, GetCountryList copies them,
// the vehicle classes, the toll sections per country and the leg list come from their
// scripts, and the scenario calls answer from a scenario table. Every call is recorded by name
// (calls). failOn names a call that fails with failure (its code returned, GetLastError
// answering it).

#include "routing/toll/CountryInfo.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testing_fakes {

class TollSectionsDouble final : public toll::CiToll {
public:
    explicit TollSectionsDouble(toll::TollError& status)
        : toll::CiToll(status, nullptr, nullptr, nullptr) {}

    std::map<uint16_t, std::vector<toll::STollSection>> sections; // per country index
    std::vector<toll::RouteLegToll> legs;
    std::vector<toll::TollFactorRecord> factors;
    // (country, class, factor) of every SetTollFactor; the number of resets.
    std::vector<std::tuple<uint16_t, uint16_t, float>> setFactors;
    int resets = 0;

    int16_t GetTollFactorTableSize(int16_t& size) override {
        size = static_cast<int16_t>(factors.size());
        return 0;
    }
    // The caller's rows must have room for the whole factor list, whose length
    // GetTollFactorTableSize gives.
    int16_t GetTollFactorTable(toll::TollFactorRecord* rows) override {
        for (size_t i = 0; i < factors.size(); ++i) {
            rows[i] = factors[i];
        }
        return 0;
    }
    // Only noted: factors stays as scripted, so a later GetTollFactorTable does not show the new
    // value.
    int16_t SetTollFactor(uint16_t country, uint16_t classId, float factor) override {
        setFactors.emplace_back(country, classId, factor);
        return 0;
    }
    int16_t ResetTollFactors() override {
        ++resets;
        return 0;
    }

    // An index without a script writes no row and still answers 0, so the caller's rows keep what
    // they held.
    int16_t GetTollPerCountry(uint16_t countryIndex, toll::TollSectionResult* rows) override {
        const auto found = sections.find(countryIndex);
        if (found != sections.end()) {
            for (size_t i = 0; i < found->second.size(); ++i) {
                rows[i] = found->second[i];
            }
        }
        return 0;
    }
    // A reference to the live script: changing legs later changes what a holder of the list sees.
    const std::vector<toll::RouteLegToll>& GetLegList() const override { return legs; }
};

class TollObjectDouble final : public toll::CCountryInfo {
    toll::TollError m_status; // before the section double, which borrows it

public:
    TollObjectDouble() : toll(m_status) {}

    // --- scripts ------------------------------------------------------------------------------
    std::vector<toll::SCountry> countries;
    std::vector<std::pair<uint16_t, int32_t>> vehicleClasses;
    // Shares its name with the namespace. Lookup of a name before :: ignores data members, so
    // toll::SCountry and the like still resolve inside this class.
    TollSectionsDouble toll;
    // Compared with the name passed to Answer, and the failure repeats on every matching call
    // until this is changed.
    std::string failOn;
    toll::TollError failure;
    std::map<int32_t, std::string> itemTexts; // special factor id -> text
    std::map<uint16_t, std::vector<toll::TollScenarioRecord>> scenarios; // per country
    std::map<uint16_t, int32_t> currentScenario;
    std::vector<int32_t> selectionTimes; // of SelectScenariosByTime

    // --- what it was given --------------------------------------------------------------------
    std::vector<std::string> calls;
    std::vector<toll::SCIOptions> options;
    toll::TollVehicleParameter vehicle;
    int64_t startTime = 0;
    std::vector<toll::TollBreak> breaks;
    uint32_t entryCount = 0;
    uint32_t waypointCount = 0;
    bool selectScenarios = false;

    int16_t SetOptions(const toll::SCIOptions& value) override {
        options.push_back(value);
        return Answer("SetOptions");
    }
    // Does not go through Answer, which would reset the status before it could be read; so this
    // call is not in calls either.
    int16_t GetLastError(toll::TollError& error) override {
        error = m_status;
        return 0;
    }
    int16_t SetVehicleParameters(const toll::TollVehicleParameter& value) override {
        vehicle = value;
        return Answer("SetVehicleParameters");
    }
    using toll::CCountryInfo::SetRouteList;
    // Nodes, route entries, waypoints and manoeuvres are not kept, only the entry and waypoint
    // counts. The breaks are copied, so the caller's array may go away after the call.
    int16_t SetRouteList(int64_t start, const toll::TollNodePosition*,
                         const toll::TollRouteListEntry*, uint32_t entries, const int32_t*,
                         uint32_t waypoints, const toll::TollManoeuvre*, uint32_t,
                         const toll::TollBreak* list, uint32_t count) override {
        startTime = start;
        entryCount = entries;
        waypointCount = waypoints;
        breaks.assign(list, list + count);
        return Answer("SetRouteList");
    }
    int16_t CalculateCountryInfo(uint16_t& count, bool select) override {
        selectScenarios = select;
        count = static_cast<uint16_t>(countries.size());
        return Answer("CalculateCountryInfo");
    }
    int16_t GetCountryList(toll::SCountry* rows) override {
        for (size_t i = 0; i < countries.size(); ++i) {
            rows[i] = countries[i];
        }
        return Answer("GetCountryList");
    }
    int16_t GetMatchingVehicleTariffs(std::vector<std::pair<uint16_t, int32_t>>& list) override {
        list = vehicleClasses;
        // Logged as GetVehicleClassList, so failOn and Count need that name, not the method's.
        return Answer("GetVehicleClassList");
    }
    int16_t GetIToll(toll::CiToll*& value) override {
        // Points into this object, which keeps ownership: the pointer is valid only as long as the
        // double lives.
        value = &toll;
        return Answer("GetIToll");
    }
    // Leaves countries alone, so a later GetCountryList still copies the same rows.
    int16_t ClearCountryList(bool) override { return Answer("ClearCountryList"); }
    int16_t GetName(int32_t id, int32_t, std::string& name) override {
        const auto found = itemTexts.find(id);
        name = found == itemTexts.end() ? std::string() : found->second;
        return Answer("GetName");
    }
    int16_t GetScenarioList(uint16_t country, std::vector<int32_t>& ids) override {
        ids.clear();
        // Indexing adds an empty entry for an unscripted country, which then yields an empty id
        // list.
        for (const toll::TollScenarioRecord& record : scenarios[country]) {
            ids.push_back(record.id);
        }
        return Answer("GetScenarioList");
    }
    int16_t GetScenarioInfo(uint16_t country, int32_t scenario,
                            toll::TollScenarioRecord& record) override {
        // Without a matching id the record stays untouched and the answer is still 0; with
        // duplicate ids the last one wins.
        for (const toll::TollScenarioRecord& item : scenarios[country]) {
            if (item.id == scenario) {
                record = item;
            }
        }
        return Answer("GetScenarioInfo");
    }
    // Notes the time without touching currentScenario, so GetCurrentScenario is unaffected by it.
    int16_t SelectScenariosByTime(int32_t time) override {
        selectionTimes.push_back(time);
        return Answer("SelectScenariosByTime");
    }
    int16_t SetCurrentScenario(uint16_t country, int32_t scenario) override {
        currentScenario[country] = scenario;
        return Answer("SetCurrentScenario");
    }
    // The return value is the scenario id, -1 when none was set, so a scripted failure shows only
    // through GetLastError.
    int32_t GetCurrentScenario(uint16_t country) override {
        Answer("GetCurrentScenario");
        const auto found = currentScenario.find(country);
        return found == currentScenario.end() ? -1 : found->second;
    }

    size_t Count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& call : calls) {
            n += call == name ? 1 : 0;
        }
        return n;
    }

private:
    // The common exit of the logged calls.
    int16_t Answer(const char* name) {
        calls.emplace_back(name);
        // Clears the previous call's error; otherwise GetLastError would still report it after a
        // later success.
        m_status.Reset();
        if (failOn == name) {
            m_status = failure;
            // Keeps the low 16 bits to fit the return type: a code of 70000 comes back as 4464,
            // while GetLastError gives the full record.
            return static_cast<int16_t>(failure.code & 0xFFFF);
        }
        return 0;
    }
};

} // namespace testing_fakes
