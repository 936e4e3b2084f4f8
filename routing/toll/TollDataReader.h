#pragma once
// What the route walk and the section matching (TollCalc) ask of the country toll data: the
// small reader interface that CCountryReader implements and that tests replace by a scripted
// reader. Every call reports into the caller's status record; the end of a scan (-7001) is
// reset to success inside the calls. One reader belongs to one thread.

#include "kernel/geoaccess/UniqueEdge.h"
#include "routing/toll/CountryFileAccess.h"
#include "routing/toll/TollTypes.h"

#include <cstdint>
#include <vector>

namespace toll {

class ITollDataReader {
public:
    ITollDataReader() = default;
    ITollDataReader(const ITollDataReader&) = delete;
    ITollDataReader& operator=(const ITollDataReader&) = delete;
    virtual ~ITollDataReader() = default;

    // Country code of the toll file the reader has open; -1 before the first.
    virtual int32_t CurrentCountry() const = 0;
    // True when the options ask for the trace files (log activated).
    virtual bool LogActivated() const = 0;
    // The toll location at the node (or the same point of a neighbouring tile when the node
    // lies on a tile edge); opens the node's country file when needed.
    virtual bool IsTollLocation(const UniqueGeoID& node, TollError& status,
                                TollLocationRecord& location) = 0;
    // The sections of a positioned scan at the first-section offset; false and an empty list
    // for offset -1 or no section.
    virtual bool GetTollSections(int32_t country, int32_t firstSectionOffset, TollError& status,
                                 std::vector<TollSectionRecord>& sections) = 0;
    // The one section at the offset.
    virtual bool GetTollSection(int32_t country, int32_t sectionOffset, TollError& status,
                                TollSectionRecord& section) = 0;
    // The first price of the group valid at the time for the vehicle, with the category's
    // vehicle class id in place of the category offset. Without one: false, success, and the
    // record {0, 0, 0, -1, -1}. A country without toll file: true, record untouched.
    virtual bool GetTollCosts(int32_t country, int32_t priceOffset, int64_t time,
                              const TollVehicle& vehicle, TollError& status,
                              TollPriceRecord& price) = 0;
    // True when a section of the country's current file is of type 1.
    virtual bool HasNationalTollTable(int32_t country, TollError& status) = 0;
    // The time period at the offset of the current file (for the trace).
    virtual bool GetTimePeriod(int32_t offset, TimePeriodRecord& period, TollError& status) = 0;
};

} // namespace toll
