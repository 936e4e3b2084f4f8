#pragma once
// CAMGeocoder: the address monitor model's binding to the geocoder component. It knows which
// geocoder class to create and creates it on first use, forwards the reference-table,
// profile-path and geocoding-flag calls to it, reads a geocoder search result into the
// model's coordinates, address texts and geo flags, reads and writes the address of one
// record, and runs the geocoding of a list of the model's records (Geocode, continued by the
// host's UserRequestResponse).
//
// Statements bind every value (record IDs as parameters of the ID column's type, address
// texts as text parameters); an ID that does not convert is refused before any statement.
// A write-back whose statement is rejected with DB_E_RETRYLATER is tried up to 19 times,
// 500 ms apart (the wait goes through a seam for tests); any other rejection fails the
// write-back at once, and a failed write-back never counts the record as geocoded.
//
// A run keeps its state here between Geocode and the host's answers. It is ended in order
// (final progress event, notification array destroyed, in progress cleared) on every way out,
// a failure included. Without a sink on the user-request point a record that needs the host
// counts as refused and the run goes on.
//
// Threads: the model's apartment thread only; events are raised synchronously, and a host may
// call UserRequestResponse from inside its OnUserRequest handler.

#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace addressmonitor {

class CAMModel;

// A failure of a geocoder operation with the result the calling method answers and the text
// it reports.
class AMGeocodeError : public com::SystemError {
public:
    AMGeocodeError(HRESULT code, std::u16string text);
    const std::u16string& Text() const noexcept { return m_text; }

private:
    std::u16string m_text;
};

// The five address texts of a record: country, postal code, town, town part, street.
struct AddressFields {
    std::u16string country;
    std::u16string postalCode;
    std::u16string town;
    std::u16string townPart;
    std::u16string street;
};

// What reading a search result gave.
enum class SearchResultRead {
    NoResult,   // the array holds no result: nothing was changed
    Read,       // result 0 was read
    Unreadable, // a cell did not convert: reported, and the values must not be written
};

class CAMGeocoder {
public:
    explicit CAMGeocoder(CAMModel& model);
    virtual ~CAMGeocoder();
    CAMGeocoder(const CAMGeocoder&) = delete;
    CAMGeocoder& operator=(const CAMGeocoder&) = delete;

    // --- the geocoder object ---
    // S_FALSE during a run; the parse error of a text that is no braced class id; S_OK
    // otherwise, also when the class cannot be created (the setting then stays).
    HRESULT SetGeocoderClass(const std::u16string& text);
    // Creates the geocoder unless there is one; throws AMGeocodeError (E_ABORT) when the class
    // gives no object.
    void CreateGeocoder();
    // Through the geocoder's administration interface; E_NOINTERFACE when it has none.
    HRESULT AddReferenceTable(BSTR name, IUnknown* table);
    HRESULT GetReferenceTables(VARIANT* list);
    // The geocoder's profile path and geocoding flags; failures are reported as error info of
    // the model's dispatch interfaces and answer E_FAIL.
    HRESULT PutProfilePath(BSTR path);
    HRESULT GetProfilePath(BSTR* path);
    HRESULT ResetProfilePath();
    HRESULT PutAdditionalFlag(LONG flag, BYTE state);
    HRESULT GetAdditionalFlag(LONG flag, BYTE* state);
    const CLSID& GeocoderClass() const noexcept { return m_class; }
    bool HasGeocoder() const noexcept { return static_cast<bool>(m_geocoder); }

    // --- results ---
    // Result 0 of a search result (rows of EColId by results) into the caller's values.
    SearchResultRead UnwrapSearchResult(const VARIANT& result, LONG& x, LONG& y,
                                        AddressFields& fields, LONG& geoflags);
    // Whether the result has the house-number-position row (cached per geocoder object).
    bool HasHouseNumberPosition(const VARIANT& result);
    // The postal code with the country code in front as the record's own postal code has it.
    std::u16string MergePostcode(const std::u16string& country,
                                 const std::u16string& postalCode) const;
    // The house number at the end of a street text ("" when there is none).
    static std::u16string ExtractHouseNumber(const std::u16string& street);
    // The result street with the record's own house number put back.
    std::u16string MergeHouseNumber(const std::u16string& street) const;
    // The current record's street and postal code as read from the user's table.
    void SetInput(std::u16string street, std::u16string postalCode);
    // 1: house numbers come before the street; any other value: after it.
    int32_t HouseNumberPosition() const noexcept { return m_houseNumberPosition; }

    // --- one record ---
    // The record's address (S_OK, empty texts where there is no column or value) or E_FAIL
    // (reported).
    HRESULT GetAddressDescription(const VARIANT& id, AddressFields& fields);
    // Writes the address and then the coordinates and geo flags of the record; true when both
    // went through (the ID is then put into the run's notification array). Reports its own
    // failures.
    bool Update(const VARIANT& id, LONG x, LONG y, AddressFields fields, LONG geoflags);

    // --- a run ---
    HRESULT StartGeocode(const VARIANT& referenceTables, const VARIANT* ids, LONG mask,
                         const std::array<int32_t, 5>& handling);
    HRESULT UserRequestResponse(const VARIANT& id, LONG x, LONG y, const AddressFields& fields,
                                LONG geoflags, BOOL proceed, LONG proceedWith);
    HRESULT GeocodeByClientData(const VARIANT& id, LONG x, LONG y, const AddressFields& fields,
                                LONG geoflags);
    bool InProgress() const noexcept { return m_inProgress; }

    // For tests only: replaces the wait between two attempts of a write-back (null: Sleep).
    static void SetRetryWaitForTesting(std::function<void(DWORD)> wait);

private:
    HRESULT ProceedGeocode();
    // Raises the progress event unless within a block of ten with proceed set; the proceed
    // value as the host left it.
    VARIANT_BOOL NotifyProgress(VARIANT_BOOL proceed);
    void BeginGeocodingRun();
    void EndGeocodingRun();
    // The final event and the end of the run.
    void FinishRun();
    // Runs one write-back statement with its attempts; false with the failure reported.
    bool RunUpdate(_Connection& connection, const std::u16string& sql,
                   const std::vector<BoundRecordId>& parameters, const char16_t* failure);
    void ReportGeocoderError(const std::u16string& text);

    CAMModel& m_model;
    CLSID m_class;
    ComPtr<IGeocoder> m_geocoder;
    ComPtr<IGeocoderAdmin> m_admin;
    OwnedVariant m_notification;
    int32_t m_geocodedCount = 0;
    int32_t m_treatedCount = 0;
    std::u16string m_inputStreet;
    std::u16string m_inputPostalCode;
    OwnedVariant m_referenceTables;
    OwnedVariant m_recordIds;
    OwnedVariant m_searchResult;
    LONG m_mask = 0;
    std::array<int32_t, 5> m_handling{}; // empty, unique, ambiguous, phonetic, corrected
    int32_t m_notifyCounter = 0;
    int32_t m_currentIndex = 0;
    int32_t m_idCount = 0;
    int32_t m_idLower = 0;
    SAFEARRAY* m_ids = nullptr; // the array inside m_recordIds
    bool m_inProgress = false;
    bool m_suspended = false; // waiting for the host's answer
    uint64_t m_responses = 0; // answers taken, to tell a re-entered answer
    bool m_positionRowPresent = false;
    bool m_positionRowKnown = false;
    int32_t m_houseNumberPosition = 0;
};

} // namespace addressmonitor
