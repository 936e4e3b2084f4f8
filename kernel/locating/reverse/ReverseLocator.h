#pragma once
// The reverse locator: one map coordinate becomes a short list of addresses. The roads nearest
// to the point are found by the waypoint linker of the routing network, and for each linked
// road segment the country, state, postal code, city, district, street and house number are
// read from the map data (ReverseLinker.h, SegmentAddress.h). Logs on the channel
// "ReverseZudoradaZev".
//
// Calling order of one search: the parameters, the coordinate, Locate, then for each index
// below the reported count SelectResult and the accessors. Parameters keep their values from
// one search to the next; Locate replaces the results and leaves the selected index alone.
//
// Codes: 0; reverse::kNoDataSet (-1) OpenRoutingData found no map data set; reverse::
// kNothingToClose (-5000) CloseRoutingData without open data; reverse::kNoResult (-5010)
// SelectResult out of range, or an accessor without a result at the selected index (logged at
// level 20 as "Error <Accessor>(), no ResultList"; the output is left alone). Locate before an
// open, after a close or with data whose linker could not be set up reports 0 results; over
// data of which a file or folder is there but could not be read (at the open, or when the
// search opened a country's data set), or at a position in a data set without routing data of
// its own, it reports 0 results and reverse::kUnreadableData, and DataFailure names the file. A
// second OpenRoutingData closes the data opened before and opens anew.
//
// Construction takes one reference on the XML platform, destruction gives it back. A locator
// is used by one thread at a time.

#include "kernel/locating/reverse/ReverseTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class ReverseLocatingData;

class ReverseLocator {
public:
    ReverseLocator();
    ~ReverseLocator();
    ReverseLocator(const ReverseLocator&) = delete;
    ReverseLocator& operator=(const ReverseLocator&) = delete;

    int32_t OpenRoutingData(const Utf8String& path);
    int32_t CloseRoutingData();
    int32_t SetResultLanguage(const Utf8String& language);
    int32_t SetCoordinateX(int32_t x);
    int32_t SetCoordinateY(int32_t y);
    int32_t SetCountryCodeType(int32_t type);
    int32_t SetFilterMode(int32_t mode);
    int32_t Locate(uint32_t& count);
    // Why the last Locate could not search (reverse::kUnreadableData): the file that could not
    // be read, or the routing data file missing for the position's data set; empty otherwise.
    std::string DataFailure() const;
    int32_t SelectResult(int32_t index);

    int32_t GetResultCountry(Utf8String& out) const;
    int32_t GetResultState(Utf8String& out) const;
    int32_t GetResultCity(Utf8String& out) const;
    int32_t GetResultCityDistrict(Utf8String& out) const;
    int32_t GetResultPostalCode(Utf8String& out) const;
    int32_t GetResultStreet(Utf8String& out) const;
    int32_t GetResultHouseNo(Utf8String& out) const;
    int32_t GetResultCoordinateX(int32_t& out) const;
    int32_t GetResultCoordinateY(int32_t& out) const;

    // The results of the last search (for the tests: it may hold up to two beyond the
    // target size), the parameters and the data.
    const ReverseResultList& Results() const { return m_results; }
    const ReverseLocatorParameters& Parameters() const { return m_parameters; }
    ReverseLocatingData* Data() const { return m_pData.get(); }

    // For tests only: replaces the stored results (the tests of selection and the accessors).
    void SetResultsForTesting(ReverseResultList results) { m_results = std::move(results); }

private:
    // The selected result, or null after logging "Error <name>(), no ResultList".
    const ReverseLocationResult* Selected(const char* name) const;

    std::unique_ptr<ReverseLocatingData> m_pData;
    double m_x = 0.0;
    double m_y = 0.0;
    ReverseLocatorParameters m_parameters;
    int32_t m_selected = 0;
    ReverseResultList m_results;
    // Why the last Locate answered reverse::kUnreadableData.
    std::string m_failure;
};
