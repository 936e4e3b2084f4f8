/*
 * Answers toll lookups from three public containers that a test fills beforehand, so a calculation
 * can run without toll data on disk. The records form a chain: the node a segment ends at finds a
 * location, the location's offset finds its sections, and a section's price offset finds the
 * price. Sections and prices are found by offset alone, whatever country, time or vehicle is
 * passed in. Nothing resets the containers, so a test with several cases clears them itself.
 */
#pragma once
// A scripted country reader for the route walk and the section matching: toll locations by
// node, sections by first-section offset, prices by price offset. One test, one thread.

#include "routing/toll/TollCalc.h"
#include "routing/toll/TollDataReader.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace toll {

class FakeTollReader : public ITollDataReader {
public:
    int32_t country = 49;
    bool logActivated = false;
    bool national = true;
    std::vector<TollLocationRecord> locations;
    std::map<int32_t, std::vector<TollSectionRecord>> sections; // by first-section offset
    std::map<int32_t, TollPriceRecord> prices;                  // by price offset
    int32_t costCalls = 0;
    bool throwOnLocation = false; // the location search throws

    int32_t CurrentCountry() const override { return country; }
    bool LogActivated() const override { return logActivated; }
    bool IsTollLocation(const UniqueGeoID& node, TollError& /*status*/,
                        TollLocationRecord& location) override {
        if (throwOnLocation) {
            throw std::runtime_error("location search");
        }
        // The first match wins, and on a miss the caller's record stays as it was.
        for (const TollLocationRecord& candidate : locations) {
            if (candidate.node == node) {
                location = candidate;
                return true;
            }
        }
        return false;
    }
    bool GetTollSections(int32_t /*country*/, int32_t offset, TollError& /*status*/,
                         std::vector<TollSectionRecord>& out) override {
        out.clear();
        const auto it = sections.find(offset);
        // Offset -1 stands for "no sections" and yields none even if a list is stored under that
        // key.
        if (offset != -1 && it != sections.end()) {
            out = it->second;
        }
        return !out.empty();
    }
    bool GetTollSection(int32_t c, int32_t offset, TollError& status,
                        TollSectionRecord& section) override {
        std::vector<TollSectionRecord> list;
        if (!GetTollSections(c, offset, status, list)) {
            return false;
        }
        // The front element exists because GetTollSections returns true only for a list that is
        // not empty.
        section = list.front();
        return true;
    }
    bool GetTollCosts(int32_t /*country*/, int32_t offset, int64_t /*time*/,
                      const TollVehicle& /*vehicle*/, TollError& /*status*/,
                      TollPriceRecord& price) override {
        // Counted before the lookup, so a request for an unknown offset counts as well.
        ++costCalls;
        const auto it = prices.find(offset);
        if (it == prices.end()) {
            // The output is overwritten on a miss too, so a price from an earlier call cannot
            // linger in a reused record.
            price = TollPriceRecord{0, 0, 0, -1, -1};
            return false;
        }
        price = it->second;
        return true;
    }
    bool HasNationalTollTable(int32_t /*country*/, TollError& /*status*/) override {
        return national;
    }
    bool GetTimePeriod(int32_t /*offset*/, TimePeriodRecord& /*period*/,
                       TollError& /*status*/) override {
        return false;
    }

    // A location with its id, first-section offset and node (x offset in tile 0x00010001).
    void AddLocation(int32_t id, int32_t firstSection, uint8_t x, const std::string& name = "") {
        TollLocationRecord location;
        location.id = id;
        location.firstSectionOffset = firstSection;
        location.hasDetails = true;
        location.name = name.empty() ? "L" + std::to_string(id) : name;
        // The node takes the country set at this moment, so change the country member before
        // adding locations abroad.
        location.node = UniqueGeoID(static_cast<int16_t>(country), 0x00010001, x, 0, 0);
        locations.push_back(location);
    }
    static TollSectionRecord Section(int32_t id, int32_t from, int32_t to, int32_t type,
                                     int32_t priceOffset, int32_t length = 0) {
        // Fields not set here keep the record's defaults; tests that need a through section or
        // location indices set them on the returned copy.
        TollSectionRecord section;
        section.id = id;
        section.fromLocationId = from;
        section.toLocationId = to;
        section.type = type;
        section.priceOffset = priceOffset;
        section.length = length;
        section.sectionName = "S" + std::to_string(id);
        return section;
    }
};

} // namespace toll
