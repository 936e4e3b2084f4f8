#pragma once
// One table geocoding run of a GeocodeTable call: the host's table opened and its columns
// checked, then one pass per entry of the search list, each reading the selected records,
// geocoding them through the calling geocoder and writing the found results back in blocks,
// with the progress and protocol notifications of IGCNotification.
//
// Run returns 0 when done, 1 when the host stopped the run through a notification's answer,
// or the code of the failing step (3, 4, 5, 7, 8 or 9 of the database layer); a failing step
// leaves its text in the run's error text. A COM error of the arguments (a target template
// that is no number) leaves Run as _com_error.
//
// A run lives on the thread of its GeocodeTable call; the geocoder is borrowed.

#include "geocoder/TableDatabase.h"

#include <cstdint>
#include <string>

namespace geocoder {

class CGeocoder;

struct TableGeocodingArguments {
    VARIANT referenceTables{}; // borrowed from the caller
    std::u16string providerStr;
    std::u16string tableName;
    std::u16string generalFilter;
    std::u16string ungeocodedFilter;
    std::u16string idField;
    VARIANT refColNames{}; // borrowed
    VARIANT trgColNames{}; // borrowed
    VARIANT searchList{};  // borrowed
    bool sortTableData = true;
    int32_t coordFormat = 3;
    int32_t infoDistributionMask = 0;
    int32_t progressNotifyInterval = 100;
    int32_t progressBlockSize = 100;
};

class CTableGeocodingRun {
public:
    // errorText: the run's error text, appended to by every step (borrowed).
    CTableGeocodingRun(CGeocoder& geocoder, std::u16string& errorText)
        : m_geocoder(geocoder), m_errorText(errorText) {}

    int32_t Run(const TableGeocodingArguments& arguments);

private:
    // The entries of the search list, or false (and the text) when it is no array of numbers
    // or names a predefined pattern that does not exist.
    bool ReadSearchList(const VARIANT& list, std::vector<int32_t>& entries);

    CGeocoder& m_geocoder;
    std::u16string& m_errorText;
};

} // namespace geocoder
