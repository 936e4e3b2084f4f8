#pragma once
// The country information of an alternative as the route object keeps it: the countries the
// alternative passes (CountryEntry), whether the toll amounts were distributed over them, the
// error text of their toll calculation, and the toll costs of each leg (SectionTollRecord). The
// route lister's toll evaluation fills them and the route file stores them; the records are
// data here, their operations come with the toll evaluation.
//
// CountryEntry's fields stand in the order the toll evaluation lists them; the names of the
// country list form are noted beside them.

#include "common/bstr/ExtBSTR.h"
#include "routing/toll/TollTypes.h"

#include <cstdint>
#include <vector>

namespace rtg {

struct CountryEntry {
    int32_t CountryCode = 0;
    int64_t SegmentTollSum = 0;                   // eclMaut; ten-thousandths of the currency unit
    bool NeedsVignette = false;                   // eclNeedsVignette
    int32_t MetresOnVignetteRoads = 0;            // eclMeterVignette
    std::vector<ExtBSTR> Descriptions;            // eclDescriptionList
    int32_t MetresOnMotorways = 0;                // eclMeterHighWay
    int32_t MetresOnTollRoads = 0;                // eclMeterStandardMaut
    int32_t Distance = 0;                         // eclDistance
    int32_t Time = 0;                             // eclTime
    toll::SCountry CountryResult;                 // the toll library's result for the country
    std::vector<toll::STollSection> TollSections; // as many as the result's toll sections
    std::vector<POINT> SectionPositions;          // one per toll section
    std::vector<uint16_t> VehicleClasses;         // toll vehicle class ids
};

// One toll amount of a leg: costs in hundredths of the currency.
struct SectionTollItem {
    int32_t OriginalCurrency = 0; // the toll library's currency number
    int32_t CountryCode = 0;
    int32_t StandardCosts = 0;
    int32_t ExtraCosts = 0;
};

// The toll of one leg (the stretch between two stations without via radius).
struct SectionTollRecord {
    int32_t Key = 0; // the leg's toll distance, metres
    std::vector<SectionTollItem> Items;
};

struct CountryInfoList {
    std::vector<CountryEntry> Countries;
    // The toll calculation's failure, empty when it succeeded. A failed calculation leaves the
    // countries without toll results (ClearTollResults); the country lists still answer them.
    ExtBSTR Error;
    bool Valid = false; // the toll amounts were distributed over the countries
    std::vector<SectionTollRecord> SectionTolls;

    // Every country back to no toll results (a new result record, no sections, positions or
    // vehicle classes) and no leg tolls; distances, times, vignettes and descriptions stay.
    void ClearTollResults() {
        for (CountryEntry& entry : Countries) {
            entry.CountryResult = toll::SCountry();
            entry.TollSections.clear();
            entry.SectionPositions.clear();
            entry.VehicleClasses.clear();
        }
        SectionTolls.clear();
    }

    void Clear() {
        Countries.clear();
        Error = ExtBSTR();
        Valid = false;
        SectionTolls.clear();
    }
};

// The ECurrency value of a toll library currency number; RtgException E_INVALIDARG "unknown
// currency" for a number without one (0, 133 and numbers above 162).
int32_t CurrencyOfId(int32_t id);

} // namespace rtg
