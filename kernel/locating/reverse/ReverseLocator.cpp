/*
 * Runs a search from stored parameters to a stored address list. The setters only keep values;
 * Locate checks the open data, hands coordinate and parameters to a short-lived ReverseLinker and
 * takes its results into m_results. SelectResult then picks an index, and the accessors read that
 * entry through Selected, which logs when there is none. Results belong to the locator and not to
 * the data, so they stay readable after CloseRoutingData.
 */
#include "kernel/locating/reverse/ReverseLocator.h"

#include "common/log/LogClient.h"
#include "common/xml/XmlLib.h"
#include "kernel/locating/reverse/ReverseLinker.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"

#include <algorithm>
#include <string>

namespace {

// Stored for an empty result language.
constexpr const char* kDefaultLanguage = "DFT";

} // namespace

ReverseLocator::ReverseLocator() {
    XmlLib::Initialize();
}

ReverseLocator::~ReverseLocator() {
    // Members are destroyed after this body, so without the explicit close the map data would
    // outlive the XML reference given back below.
    CloseRoutingData();
    m_results.clear();
    XmlLib::Terminate();
}

int32_t ReverseLocator::OpenRoutingData(const Utf8String& path) {
    LogFormatDefault("Opening routing data...");
    // Opening anew drops what an earlier open held.
    CloseRoutingData();
    // The object is kept even when Open fails, so Locate can still report its Failure and
    // CloseRoutingData answers 0 rather than kNothingToClose.
    m_pData = std::make_unique<ReverseLocatingData>();
    return m_pData->Open(path);
}

int32_t ReverseLocator::CloseRoutingData() {
    if (!m_pData) {
        return reverse::kNothingToClose;
    }
    m_pData->Close();
    m_pData.reset();
    return reverse::kOk;
}

int32_t ReverseLocator::SetResultLanguage(const Utf8String& language) {
    m_parameters.language = language.IsEmpty() ? Utf8String(kDefaultLanguage) : language;
    return reverse::kOk;
}

int32_t ReverseLocator::SetCoordinateX(int32_t x) {
    // Kept as double for the linker; a double holds every int32_t exactly.
    m_x = x;
    return reverse::kOk;
}

int32_t ReverseLocator::SetCoordinateY(int32_t y) {
    m_y = y;
    return reverse::kOk;
}

int32_t ReverseLocator::SetCountryCodeType(int32_t type) {
    m_parameters.countryCodeType = type;
    return reverse::kOk;
}

int32_t ReverseLocator::SetFilterMode(int32_t mode) {
    m_parameters.filterMode = mode;
    return reverse::kOk;
}

int32_t ReverseLocator::Locate(uint32_t& count) {
    // Cleared before the checks, so each early return leaves an empty list and the accessors
    // answer kNoResult instead of an older address.
    m_results.clear();
    count = 0;
    m_failure.clear();
    // Data that cannot all be read answer no partial result; nor does a position in a data set
    // without routing data, whose roads the search cannot see.
    if (m_pData) {
        m_failure = m_pData->Failure();
        if (m_failure.empty()) {
            // Asked only when no read failure is known, so an unreadable file is named ahead of
            // missing routing data.
            m_failure = m_pData->UnroutedAt(m_x, m_y);
        }
        if (!m_failure.empty()) {
            return reverse::kUnreadableData;
        }
    }
    // Without open data, country tables or a linker there is nothing to link against.
    if (!m_pData || !m_pData->HasCountryTables() || m_pData->Linker() == nullptr) {
        return reverse::kOk;
    }
    {
        // The block ends the linker, which was given the open data, before the search caches are
        // released below.
        ReverseLinker linker(*m_pData, m_parameters);
        linker.Link(m_x, m_y);
        linker.TakeResults(m_results);
    }
    // A country's data set that the search opened and could not read.
    if (!m_pData->Failure().empty()) {
        // Failure was empty when this search began, so a text here arose during it; the results
        // already taken are dropped.
        m_failure = m_pData->Failure();
        m_results.clear();
        m_pData->ReleaseSearchCaches();
        return reverse::kUnreadableData;
    }
    // With 22 stored results and a target size of 20 the count is 20, while m_results keeps all
    // 22.
    count = static_cast<uint32_t>(
        std::min<size_t>(m_results.size(), static_cast<size_t>(m_parameters.targetSize)));
    m_pData->ReleaseSearchCaches();
    return reverse::kOk;
}

std::string ReverseLocator::DataFailure() const {
    return m_failure;
}

int32_t ReverseLocator::SelectResult(int32_t index) {
    // Both limits matter: with 22 stored and a target size of 20, index 20 is refused although an
    // entry exists. A refused index leaves the earlier selection in place.
    if (index < 0 || static_cast<size_t>(index) >= m_results.size() ||
        index >= m_parameters.targetSize) {
        return reverse::kNoResult;
    }
    m_selected = index;
    return reverse::kOk;
}

const ReverseLocationResult* ReverseLocator::Selected(const char* name) const {
    // A later search may have found fewer results than the index selected before.
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_results.size()) {
        const std::string text = std::string("Error ") + name + "(), no ResultList";
        LogText(reverse::kChannel, loglevel::Error, text.c_str());
        return nullptr;
    }
    return &m_results[static_cast<size_t>(m_selected)];
}

// The accessor's own name is turned into text for the log line, and out is written only once a
// result is there.
#define REVERSE_TEXT_ACCESSOR(Name, Field)                                                         \
    int32_t ReverseLocator::Name(Utf8String& out) const {                                          \
        const ReverseLocationResult* result = Selected(#Name);                                     \
        if (result == nullptr) {                                                                   \
            return reverse::kNoResult;                                                             \
        }                                                                                          \
        out = result->Field;                                                                       \
        return reverse::kOk;                                                                       \
    }
REVERSE_TEXT_ACCESSOR(GetResultCountry, country)
REVERSE_TEXT_ACCESSOR(GetResultState, state)
REVERSE_TEXT_ACCESSOR(GetResultCity, city)
REVERSE_TEXT_ACCESSOR(GetResultCityDistrict, cityDistrict)
REVERSE_TEXT_ACCESSOR(GetResultPostalCode, postalCode)
REVERSE_TEXT_ACCESSOR(GetResultStreet, street)
REVERSE_TEXT_ACCESSOR(GetResultHouseNo, houseNumber)
#undef REVERSE_TEXT_ACCESSOR

int32_t ReverseLocator::GetResultCoordinateX(int32_t& out) const {
    const ReverseLocationResult* result = Selected("GetResultCoordinateX");
    if (result == nullptr) {
        return reverse::kNoResult;
    }
    // The cast drops the fraction towards zero: 1234.9 becomes 1234 and -0.5 becomes 0.
    out = static_cast<int32_t>(result->x);
    return reverse::kOk;
}

int32_t ReverseLocator::GetResultCoordinateY(int32_t& out) const {
    const ReverseLocationResult* result = Selected("GetResultCoordinateY");
    if (result == nullptr) {
        return reverse::kNoResult;
    }
    out = static_cast<int32_t>(result->y);
    return reverse::kOk;
}
