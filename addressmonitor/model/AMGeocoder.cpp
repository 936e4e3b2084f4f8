/*
 * Runs address records through a COM geocoder and writes the coordinates and corrected address
 * texts back to the user's table. StartGeocode copies the record IDs and settings, then
 * ProceedGeocode takes the records in turn: read the address, search, and then write, skip or ask
 * the host. Asking fires an event and may return with the run suspended; UserRequestResponse then
 * adjusts m_currentIndex where needed and calls ProceedGeocode again, so that index is the resume
 * point. The merge methods depend on the record's own street and postal code, which must be stored
 * before the geocoder's texts are merged. Each way out of a run passes through FinishRun, which
 * sends the last progress event and frees the run's state.
 */
#include "addressmonitor/model/AMGeocoder.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/model/AMModelStatements.h"
#include "common/bstr/ExtBSTR.h"
#include "common/log/LogClient.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/layers/KernelError.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/Guid.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/TextConvert.h"
#include "platform/sync/Clock.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace addressmonitor {

namespace {

constexpr int32_t kMsgUnknown = 310;
constexpr int32_t kMsgIdType = 331;
// RunUpdate waits after each failed attempt, the last included, so a statement refused every time
// costs 19 x 500 ms = 9.5 seconds.
constexpr int32_t kUpdateAttempts = 19;
constexpr DWORD kRetryWaitMs = 500;
// Both the size of the notification array and the number of records between two progress events;
// the two must stay equal, as the array holds the IDs written since the last event.
constexpr int32_t kNotifyBlock = 10;
constexpr int32_t kCoordFormatMercator = 3;

std::mutex& WaitSeamLock() {
    static std::mutex lock;
    return lock;
}
std::function<void(DWORD)>& WaitSeam() {
    static std::function<void(DWORD)> wait;
    return wait;
}

// The function is copied under the lock and called outside it, so a long wait blocks nobody and
// the function may itself call SetRetryWaitForTesting without locking the mutex twice.
void RetryWait() {
    std::function<void(DWORD)> wait;
    {
        const std::lock_guard lock(WaitSeamLock());
        wait = WaitSeam();
    }
    if (wait) {
        wait(kRetryWaitMs);
    } else {
        Sleep(kRetryWaitMs);
    }
}

// Without a shared connection the result is a lock that owns no mutex, so callers hold it the same
// way in both cases. The mutex is recursive, so a thread that already holds it can take it again.
std::unique_lock<std::recursive_mutex> ConnectionLock(GeoIndexDB& db) {
    auto* connection = db.SharedConnection();
    return connection != nullptr ? std::unique_lock(connection->UseLock())
                                 : std::unique_lock<std::recursive_mutex>();
}

// A text cell of a result: a BSTR held directly or by reference; anything else is "".
std::u16string TextCell(const VARIANT& cell) {
    if (cell.vt == VT_BSTR) {
        return com::BstrText(cell.bstrVal);
    }
    if (cell.vt == (VT_BSTR | VT_BYREF) && cell.pbstrVal != nullptr) {
        return com::BstrText(*cell.pbstrVal);
    }
    return {};
}

// A numeric cell converted to vt; false when it does not convert.
bool NumberCell(const VARIANT& cell, VARTYPE vt, VARIANT& out) {
    // Callers pass an uninitialised VARIANT, and VariantChangeType needs a valid target. Resetting
    // without VariantClear loses nothing here, since the types asked for are plain numbers that
    // own no memory.
    VariantInit(&out);
    return SUCCEEDED(VariantChangeType(&out, &cell, 0, vt));
}

// Cuts blanks only, not tabs. For "  12 a " the first other character is at 2 and the last at 5,
// so 5 - 2 + 1 = 4 characters remain: "12 a". A text of blanks alone gives "".
std::u16string TrimmedBlanks(const std::u16string& text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

bool StartsWithDigit(const std::u16string& text) {
    return !text.empty() && text[0] >= u'0' && text[0] <= u'9';
}

// The ID as the reports show it.
std::u16string IdText(const VARIANT& id) {
    return ToText(id, u"");
}

} // namespace

// The base class is initialised before m_text, so ToUtf8 reads the text before it is moved away.
AMGeocodeError::AMGeocodeError(HRESULT code, std::u16string text)
    : com::SystemError(code, com::ToUtf8(text)), m_text(std::move(text)) {}

// No geocoder is created here; CreateGeocoder does that on first use, so the class can still be
// changed without ever loading the default one.
CAMGeocoder::CAMGeocoder(CAMModel& model) : m_model(model), m_class(CLSID_Geocoder) {}

CAMGeocoder::~CAMGeocoder() = default;

// An empty function brings back the real Sleep.
void CAMGeocoder::SetRetryWaitForTesting(std::function<void(DWORD)> wait) {
    const std::lock_guard lock(WaitSeamLock());
    WaitSeam() = std::move(wait);
}

// --- the geocoder object ---

HRESULT CAMGeocoder::SetGeocoderClass(const std::u16string& text) {
    // A run keeps using m_geocoder across suspensions, so the class may not change until the run
    // has ended.
    if (m_inProgress) {
        return S_FALSE;
    }
    CLSID clsid{};
    const HRESULT parsed = CLSIDFromString(text.c_str(), &clsid);
    if (FAILED(parsed)) {
        return parsed;
    }
    if (clsid == m_class) {
        return S_OK;
    }
    // Only a class that gives its class object is taken; an unknown one keeps the old setting.
    ComPtr<IClassFactory> factory;
    if (FAILED(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                factory.PutVoid())) ||
        !factory) {
        return S_OK;
    }
    // Both pointers belong to an object of the old class. Dropping them together makes the next
    // CreateGeocoder build one of the new class.
    m_class = clsid;
    m_geocoder.Reset();
    m_admin.Reset();
    return S_OK;
}

// Does nothing once a geocoder exists, so each entry point can call it first. Afterwards
// m_geocoder is set; a failure leaves by AMGeocodeError with the class ID in its text.
void CAMGeocoder::CreateGeocoder() {
    if (m_geocoder) {
        return;
    }
    ComPtr<IGeocoder> geocoder;
    const HRESULT hr =
        CoCreateInstance(m_class, nullptr, CLSCTX_INPROC_SERVER, IID_IGeocoder, geocoder.PutVoid());
    if (FAILED(hr) || !geocoder) {
        // A GUID in text form takes 38 characters and a terminator, so 40 are enough.
        std::array<OLECHAR, 40> text{};
        (void)StringFromGUID2(m_class, text.data(), static_cast<int>(text.size()));
        throw AMGeocodeError(E_ABORT, u"Could not create the geocoder object " +
                                          std::u16string(text.data()));
    }
    m_geocoder = std::move(geocoder);
    // Whether results carry the house number row is learned once per geocoder object, so a new
    // object has to be asked again.
    m_positionRowKnown = false;
    m_positionRowPresent = false;
    // The admin interface is optional: when it is not offered the pointer stays empty, and
    // AddReferenceTable answers E_NOINTERFACE.
    m_admin.Reset();
    (void)m_geocoder->QueryInterface(IID_IGeocoderAdmin, m_admin.PutVoid());
}

// No DispatchCall surrounds this, so a geocoder that cannot be created reaches the caller as an
// AMGeocodeError exception.
HRESULT CAMGeocoder::AddReferenceTable(BSTR name, IUnknown* table) {
    CreateGeocoder();
    if (!m_admin) {
        return E_NOINTERFACE;
    }
    return m_admin->AddReferenceTable(name, table);
}

HRESULT CAMGeocoder::GetReferenceTables(VARIANT* list) {
    CreateGeocoder();
    return m_geocoder->GetReferenceTables(list);
}

namespace {

HRESULT ReportUnknownFailure(const com::ErrorSource& source, HRESULT code,
                             const OLECHAR* text) noexcept;

// Runs a profile or flag call with the reports of the model's dispatch interfaces.
// A failed call of the geocoder is reported in the address monitor's words on its log channel
// and answers E_FAIL. A geocoder that cannot be created is no failure of the call itself: it
// is told as an unknown error, as a geocoder without the interface asked for is.
HRESULT ReportGeocoderFailure(const com::ErrorSource& source, HRESULT code,
                              const OLECHAR* text) noexcept {
    // The bare throw raises the exception now being handled once more, just to learn its type.
    // This function must therefore be called from within a catch handler; with no exception in
    // flight, throw ends the process.
    try {
        try {
            throw;
        } catch (const AMGeocodeError&) {
            return ReportUnknownFailure(source, code, text);
        } catch (...) {
            // Told with its own code and description below.
        }
        kernel::ReportComError(
            ExtBSTR(CAMModel::ComErrorText(code, text == nullptr ? u"" : text).c_str()), source.iid,
            kAMLogChannel);
    } catch (...) {
        // The failure is answered by its code all the same.
    }
    return E_FAIL;
}
HRESULT ReportUnknownFailure(const com::ErrorSource& source, HRESULT /*code*/,
                             const OLECHAR* /*text*/) noexcept {
    try {
        kernel::ReportComError(ExtBSTR(ResourceText(kMsgUnknown).c_str()), source.iid,
                               kAMLogChannel);
    } catch (...) {
        // The failure is answered by its code all the same.
    }
    return E_FAIL;
}
// DispatchCall hands out the address of this table, so it has to outlive the calls; at namespace
// scope it does.
const com::ErrorReporting kGeocoderReporting{&ReportGeocoderFailure, &ReportUnknownFailure};

// The interface ID passed here is the one the failure reports name, so each caller gives the
// dispatch interface its method belongs to.
template <class Body> HRESULT DispatchCall(const IID& iid, Body&& body) {
    const com::ErrorSource source{iid, u"Cartavion5.AddressMonitor.Model", E_FAIL,
                                  &kGeocoderReporting};
    return com::Guarded(source, std::forward<Body>(body));
}

// Throws rather than return an empty pointer, so callers can use the result at once with "->". The
// temporary pointer holds its reference until the end of that expression, which covers the call
// made through it.
template <class I> ComPtr<I> Ask(IGeocoder& geocoder) {
    ComPtr<I> face;
    if (FAILED(geocoder.QueryInterface(I::kIid, face.PutVoid())) || !face) {
        throw std::runtime_error("interface not offered");
    }
    return face;
}

} // namespace

HRESULT CAMGeocoder::PutProfilePath(BSTR path) {
    return DispatchCall(IID__IAMGeocoderProfile, [&] {
        CreateGeocoder();
        // A null path is passed on as an empty text.
        const ExtBSTR text(path == nullptr ? u"" : path);
        return Ask<_IProfile>(*m_geocoder)->put_ProfilePath(text.Get());
    });
}

HRESULT CAMGeocoder::GetProfilePath(BSTR* path) {
    // Checked ahead of DispatchCall, so a missing target neither creates a geocoder nor writes a
    // report.
    if (path == nullptr) {
        return E_POINTER;
    }
    return DispatchCall(IID__IAMGeocoderProfile, [&] {
        CreateGeocoder();
        return Ask<_IProfile>(*m_geocoder)->get_ProfilePath(path);
    });
}

HRESULT CAMGeocoder::ResetProfilePath() {
    return DispatchCall(IID__IAMGeocoderProfile, [&] {
        CreateGeocoder();
        return Ask<_IProfile>(*m_geocoder)->ResetProfilePath();
    });
}

// Each nonzero state becomes VARIANT_TRUE, whose value is -1; passing a 1 straight through would
// not compare equal to it.
HRESULT CAMGeocoder::PutAdditionalFlag(LONG flag, BYTE state) {
    return DispatchCall(IID__IAMGeocoderAdditionalFlags, [&] {
        CreateGeocoder();
        return Ask<IGeocodingFlags>(*m_geocoder)
            ->SetGeocodingFlag(static_cast<EAdditionalFlags>(flag),
                               state != 0 ? VARIANT_TRUE : VARIANT_FALSE);
    });
}

HRESULT CAMGeocoder::GetAdditionalFlag(LONG flag, BYTE* state) {
    if (state == nullptr) {
        return E_POINTER;
    }
    return DispatchCall(IID__IAMGeocoderAdditionalFlags, [&] {
        CreateGeocoder();
        // The value starts as false because it is copied to the caller even when the geocoder's
        // call fails; the caller then gets a defined 0 if nothing was written.
        VARIANT_BOOL value = VARIANT_FALSE;
        const HRESULT hr = Ask<IGeocodingFlags>(*m_geocoder)
                               ->GetGeocodingFlag(static_cast<EAdditionalFlags>(flag), &value);
        *state = (static_cast<uint16_t>(value) != 0) ? 1 : 0;
        return hr;
    });
}

// --- results ---

bool CAMGeocoder::HasHouseNumberPosition(const VARIANT& result) {
    // The first result seen after the geocoder was created decides, by the upper bound of its
    // first dimension, and the answer is kept for all later ones. UnwrapSearchResult therefore
    // still checks the row count of the array in hand before it reads that row.
    if (!m_positionRowKnown) {
        LONG upper = -1;
        m_positionRowPresent = (result.vt & VT_ARRAY) != 0 && result.parray != nullptr &&
                               SUCCEEDED(SafeArrayGetUBound(result.parray, 1, &upper)) &&
                               upper >= colHNrPos;
        m_positionRowKnown = true;
    }
    return m_positionRowPresent;
}

// Reads the first column of a two-dimensional array whose rows are the fields. NoResult means
// there was no such array or no column, and the outputs are untouched. Unreadable means a numeric
// cell did not convert; x, y and the texts may then be partly filled. Only Read stands for a
// complete set.
SearchResultRead CAMGeocoder::UnwrapSearchResult(const VARIANT& result, LONG& x, LONG& y,
                                                 AddressFields& fields, LONG& geoflags) {
    if (result.vt != (VT_ARRAY | VT_VARIANT) || result.parray == nullptr ||
        SafeArrayGetDim(result.parray) != 2) {
        return SearchResultRead::NoResult;
    }
    VARIANT copy = result; // the accessor reads the caller's array; it stays the caller's
    VariantArray array(copy);
    if (!array.HasData() || array.Columns() <= 0) {
        return SearchResultRead::NoResult;
    }
    // The row constants count from 0, while a SAFEARRAY may start at another bound, so the array's
    // own lower bounds are added to each access.
    const int32_t first = array.ColumnLowerBound();
    const auto cell = [&array, first](int32_t row) {
        return array.GetAt(array.RowLowerBound() + row, first);
    };
    VARIANT value;
    bool read = false;
    // The loop runs once; it exists so that each failed conversion can break to the common report
    // below with "read" still false.
    do {
        if (!NumberCell(cell(colXCOORD), VT_I4, value)) {
            break;
        }
        x = value.lVal;
        if (!NumberCell(cell(colYCOORD), VT_I4, value)) {
            break;
        }
        y = value.lVal;
        if (!NumberCell(cell(colLKZ), VT_UI2, value)) {
            break;
        }
        fields.country = geoquery::CountryText(value.uiVal, 0);
        fields.postalCode = TextCell(cell(colPLZ));
        fields.town = TextCell(cell(colTOWN));
        fields.townPart = TextCell(cell(colTOWN2));
        fields.street = TextCell(cell(colSTREET));
        if (!NumberCell(cell(colSearchFlags), VT_I4, value)) {
            break;
        }
        geoflags = value.lVal;
        if (HasHouseNumberPosition(result)) {
            // A shorter result than the first one is no error: the position learned earlier stays
            // in force.
            if (array.Rows() > colHNrPos) {
                if (!NumberCell(cell(colHNrPos), VT_I4, value)) {
                    break;
                }
                m_houseNumberPosition = value.lVal;
            }
        }
        read = true;
    } while (false);
    if (!read) {
        kernel::ReportComError(
            ExtBSTR(u"CAMGeocoder::UnwrapSearchResult: Error on reading searchresult"),
            IID_IAMGeocoder, kAMLogChannel);
        // The line is formatted whole, however long its texts are.
        const auto narrow = [](const std::u16string& text) { return com::ToUtf8(text); };
        const std::string line =
            "***** x: " + std::to_string(x) + ", y: " + std::to_string(y) +
            ", LKZ: " + narrow(fields.country) + ", PLZ: " + narrow(fields.postalCode) +
            ", Ort: " + narrow(fields.town) + ", Teilort: " + narrow(fields.townPart) +
            ", Straße: " + narrow(fields.street);
        (void)LogText(kAMLogChannel, loglevel::Trace, line.c_str());
        return SearchResultRead::Unreadable;
    }
    // For these countries the number goes before the street whatever the position row said, as
    // MergeHouseNumber treats 1 as "in front".
    if (fields.country == u"F" || fields.country == u"GB" || fields.country == u"IRL" ||
        fields.country == u"L") {
        m_houseNumberPosition = 1;
    }
    fields.postalCode = MergePostcode(fields.country, fields.postalCode);
    return SearchResultRead::Read;
}

// Puts the country prefix of the record's own postal code back before the one found. With country
// "D", input "D 76131" and found "76133", the prefix is taken with its blank, "D ", and the result
// is "D 76133". A found code that already contains the country text, or an input without it,
// leaves the found code as it is.
std::u16string CAMGeocoder::MergePostcode(const std::u16string& country,
                                          const std::u16string& postalCode) const {
    if (country.empty()) {
        return postalCode;
    }
    const auto at = m_inputPostalCode.find(country);
    if (at == std::u16string::npos || postalCode.find(country) != std::u16string::npos) {
        return postalCode;
    }
    size_t end = at + country.size();
    while (end < m_inputPostalCode.size() && m_inputPostalCode[end] == u' ') {
        ++end;
    }
    return m_inputPostalCode.substr(at, end - at) + postalCode;
}

// Searches from the end, since the number mostly follows the name. The street is split at blanks,
// ":", ";" and ".", and the last piece that starts with a digit marks where the number begins.
// Returns "" when there is no number.
std::u16string CAMGeocoder::ExtractHouseNumber(const std::u16string& street) {
    if (street.empty()) {
        return {};
    }
    // Every run of blanks becomes one blank, however long. (Searching on behind each blank put
    // in, as the tokenizer once did, leaves two of three blanks, and the empty token between
    // them would cut "12-   14" down to "14", where "12-  14" and "12- 14" stay whole.)
    std::u16string copy = street;
    for (size_t at = copy.find(u"  "); at != std::u16string::npos; at = copy.find(u"  ", at)) {
        copy.erase(at, 1);
    }
    copy = TrimmedBlanks(copy);
    std::vector<std::u16string> tokens(1);
    for (const char16_t c : copy) {
        if (c == u' ' || c == u':' || c == u';' || c == u'.') {
            tokens.emplace_back();
        } else {
            tokens.back() += c;
        }
    }
    for (auto& token : tokens) {
        token = TrimmedBlanks(token);
    }
    std::u16string result;
    // Pieces behind the number are passed over while nothing is found yet. "Hauptstr. 12 a" splits
    // into "Hauptstr", "", "12" and "a": "a" is skipped, "12" matches, and the text from there on
    // gives "12 a".
    for (size_t i = tokens.size(); i-- > 0;) {
        if (!StartsWithDigit(tokens[i])) {
            if (!result.empty()) {
                break;
            }
            continue;
        }
        // A number at the very start is followed by the street name, so just the piece itself is
        // taken: "12 High Street" gives "12", not the whole text.
        if (i == 0) {
            result = tokens[0];
            break;
        }
        // Cut from the street as it was given rather than from the pieces, so that suffixes and
        // separators after the number are kept.
        const auto at = street.find(tokens[i]);
        result = at == std::u16string::npos ? tokens[i] : street.substr(at);
        // A number that ends in "-" joins the one after it ("12- 14").
        const auto& before = tokens[i - 1];
        if (before.empty() || before.back() != u'-') {
            break;
        }
    }
    // No piece starts with a digit, but digits may be joined to the name: in "Hauptstr12" the
    // start moves back from 10 to 8 and "12" is returned. Without digits at the end the result is
    // empty.
    if (result.empty()) {
        size_t start = copy.size();
        while (start > 0 && copy[start - 1] >= u'0' && copy[start - 1] <= u'9') {
            --start;
        }
        result = copy.substr(start);
    }
    return TrimmedBlanks(result);
}

// Puts the record's own house number back on a street that came without it. With input "Hauptstr.
// 12" and street "Hauptstraße" the result is "Hauptstraße 12", or "12 Hauptstraße" when the
// position is 1. A street that already carries the same number is returned unchanged, so merging
// it a second time adds nothing.
std::u16string CAMGeocoder::MergeHouseNumber(const std::u16string& street) const {
    if (street == m_inputStreet) {
        return street;
    }
    // A street of just "@" stands for the record's own street, which is returned whole.
    if (street == u"@") {
        return m_inputStreet;
    }
    const auto own = ExtractHouseNumber(m_inputStreet);
    // A record without a house number has none to put back: joining its empty number would
    // write a stray blank before or after the street into the user's table.
    if (own.empty() || own == ExtractHouseNumber(street)) {
        return street;
    }
    return m_houseNumberPosition == 1 ? own + u" " + street : street + u" " + own;
}

// Must be called for each record before its texts are merged, or the prefix and house number of
// the record before would be used.
void CAMGeocoder::SetInput(std::u16string street, std::u16string postalCode) {
    m_inputStreet = std::move(street);
    m_inputPostalCode = std::move(postalCode);
}

// --- one record ---

void CAMGeocoder::ReportGeocoderError(const std::u16string& text) {
    kernel::ReportComError(ExtBSTR(text.c_str()), IID_IAMGeocoder, kAMLogChannel);
}

// Failures are reported here and answered with E_FAIL. A record that is not found is no failure:
// the answer is S_OK with all fields empty, as they are cleared first.
HRESULT CAMGeocoder::GetAddressDescription(const VARIANT& id, AddressFields& fields) {
    fields = AddressFields{};
    auto* db = m_model.Database();
    try {
        if (db == nullptr) {
            ReportGeocoderError(ResourceText(kMsgUnknown));
            return E_FAIL;
        }
        // Declared ahead of the statement and the recordset, so it is released after both are gone
        // and covers the whole read.
        const auto lock = ConnectionLock(*db);
        const auto statement = db->AddressStatement(id);
        if (!statement.id) {
            ReportGeocoderError(ResourceText(kMsgIdType));
            return E_FAIL;
        }
        auto recordset = db->OpenBound(statement);
        if (recordset && !recordset->GetEOF()) {
            const std::pair<int32_t, std::u16string*> roles[] = {
                {msrefCountry, &fields.country},
                {msrefPostalcode, &fields.postalCode},
                {msrefTown, &fields.town},
                {msrefTownpart, &fields.townPart},
                {msrefStreet, &fields.street}};
            for (const auto& [role, target] : roles) {
                // A role with no column assigned to it leaves its field empty.
                const auto column = db->ReferenceColumn(role, false);
                if (column.empty()) {
                    continue;
                }
                try {
                    *target = ToText(recordset->GetCollect(column).Get(), u"");
                } catch (const _com_error&) {
                    target->clear(); // a field that cannot be read gives an empty text
                }
            }
        }
        return S_OK;
    } catch (const _com_error& e) {
        ReportGeocoderError(CAMModel::ComErrorText(e.Error(), e.Description()));
    } catch (...) {
        ReportGeocoderError(ResourceText(kMsgUnknown));
    }
    return E_FAIL;
}

// Each attempt is a transaction of its own. A refused statement is rolled back and tried again
// until the attempts run out; an error of the transaction itself ends the loop unless it is
// DB_E_RETRYLATER. A false result has already been reported, so callers need not report it again.
bool CAMGeocoder::RunUpdate(_Connection& connection, const std::u16string& sql,
                            const std::vector<BoundRecordId>& parameters, const char16_t* failure) {
    for (int32_t attempt = 0; attempt < kUpdateAttempts; ++attempt) {
        // Tells the handler below whether a transaction is open. If BeginTrans itself throws, it
        // is still false and nothing is rolled back; if CommitTrans throws, it is true and the
        // rollback follows.
        bool begun = false;
        try {
            (void)connection.BeginTrans();
            begun = true;
            bool executed = false;
            try {
                (void)RunWithParameters(connection, sql, parameters);
                executed = true;
            } catch (const _com_error&) {
                // A statement the database refuses, whatever its reason, is tried again.
            }
            if (executed) {
                connection.CommitTrans();
                return true;
            }
            // Cleared before the rollback, so that a RollbackTrans that throws is not called a
            // second time by the handler.
            begun = false;
            connection.RollbackTrans();
        } catch (const _com_error& e) {
            // A transaction left open would hold the next attempt's statement.
            if (begun) {
                try {
                    connection.RollbackTrans();
                } catch (const _com_error&) {
                    // The attempt failed already; its own error decides.
                }
            }
            // The transaction itself failed: only "retry later" is worth another attempt. Any
            // other error is told and ends the write-back, as a record whose statement did not
            // go through must not count as geocoded.
            if (e.Error() != DB_E_RETRYLATER) {
                m_model.ReportComError(u"CAMGeocoder<T>::Update: " + std::u16string(failure) +
                                       u": " + CAMModel::ComErrorText(e.Error(), e.Description()));
                return false;
            }
        }
        // Reached after a refused statement and after "retry later". Update still holds the
        // connection's lock during this wait.
        RetryWait();
    }
    m_model.ReportComError(u"CAMGeocoder<T>::Update: " + std::u16string(failure));
    return false;
}

// Writes the address fields first and the coordinates second, each in its own transaction, and
// returns true only when both went through. Coordinates are not tried after failed address fields,
// but address fields already committed stay when the coordinates fail. The fields are taken by
// value because the street is changed here.
bool CAMGeocoder::Update(const VARIANT& id, LONG x, LONG y, AddressFields fields, LONG geoflags) {
    auto* db = m_model.Database();
    try {
        // Streets shown to the host in ProceedGeocode were merged before; they pass unchanged when
        // they still carry the record's own number.
        fields.street = MergeHouseNumber(fields.street);
        if (db == nullptr) {
            ReportGeocoderError(ResourceText(kMsgUnknown));
            return false;
        }
        const auto lock = ConnectionLock(*db);
        auto connection = db->GetConnection();
        if (!connection) {
            throw _com_error(adErrInvalidConnection, db->GetLastErrorText());
        }
        auto boundId = db->BindRecordId(id);
        const auto idColumn = db->ReferenceColumn(msrefID, true);
        if (!boundId || idColumn.empty()) {
            // The ID is bound to its column's type, so one the type cannot take has no
            // statement to run: it is refused now rather than sent to the database and retried
            // for nearly ten seconds under the connection's lock.
            ReportGeocoderError(ResourceText(kMsgIdType));
            return false;
        }
        const auto table = db->GetUpdateTableName();
        const auto index = db->TableName(gtINDEX);

        // Assignments in statement order: postal code, town, town part, street, country. An
        // empty value leaves its column, except the town part, which it clears.
        struct Assignment {
            int32_t role;
            const std::u16string* value;
        };
        const Assignment order[] = {{msrefPostalcode, &fields.postalCode},
                                    {msrefTown, &fields.town},
                                    {msrefTownpart, &fields.townPart},
                                    {msrefStreet, &fields.street},
                                    {msrefCountry, &fields.country}};
        std::u16string assignments;
        std::u16string shown;
        std::vector<BoundRecordId> parameters;
        for (const auto& a : order) {
            const auto column = db->ReferenceColumn(a.role, false);
            if (column.empty() || (a.value->empty() && a.role != msrefTownpart)) {
                continue;
            }
            auto value = *a.value;
            // A length that stays 0 means the width is not known, and the value is then not cut.
            int32_t length = 0;
            int32_t type = 0;
            (void)db->GetColumnInfo(column, index, length, type);
            if (length > 0) {
                platform::base::CutUtf16(value, static_cast<size_t>(length));
            }
            // Markers are matched to parameters by position, so the text and the list have to grow
            // together: two fields give "a=?,b=?" and two parameters in the same order.
            assignments +=
                (assignments.empty() ? u"" : u",") + db->ReferenceColumn(a.role, true) + u"=?";
            shown += (shown.empty() ? u"" : u", ") + SqlStringLiteral(value);
            parameters.push_back(TextParameter(value));
        }
        // Falls back to the fixed name when no column is assigned to the role, and to that name
        // unquoted when QuoteName gives nothing.
        const auto roleColumn = [db](int32_t role, const char16_t* fallback) {
            auto name = db->ReferenceColumn(role, true);
            return name.empty() ? db->QuoteName(fallback, true).value_or(fallback) : name;
        };
        const auto idText = IdText(id);
        // Stays empty when no field is to be written, as an UPDATE without assignments is not
        // valid SQL; only the coordinate statement runs then.
        std::u16string addressSql;
        if (!assignments.empty()) {
            addressSql =
                u"UPDATE " + table + u" SET " + assignments + u" WHERE " + idColumn + u" = ?";
        }
        // Coordinates and flags are integers and are written as digits into the text, so the ID is
        // the one value to bind.
        const auto coordinateSql = u"UPDATE " + table + u" SET " + roleColumn(msrefX, u"X") + u"=" +
                                   DecimalText(x) + u"," + roleColumn(msrefY, u"Y") + u"=" +
                                   DecimalText(y) + u"," + roleColumn(msrefGeoflags, u"GEOFLAGS") +
                                   u"=" + DecimalText(geoflags) + u" WHERE " + idColumn + u" = ?";
        // The trace shows each statement with its markers, then the values bound to them.
        if (!addressSql.empty()) {
            (void)LogText(kAMLogChannel, loglevel::Trace,
                          com::ToUtf8(u"#CAMGeocoder::Update--> " + addressSql + u" [" + shown +
                                      u", " + SqlStringLiteral(idText) + u"]")
                              .c_str());
        }
        (void)LogText(kAMLogChannel, loglevel::Trace,
                      com::ToUtf8(u"#CAMGeocoder::Update--> " + coordinateSql + u" [" +
                                  SqlStringLiteral(idText) + u"]")
                          .c_str());

        if (!addressSql.empty()) {
            // The ID goes last, since its marker stands in the WHERE clause behind those of all
            // assignments. It is bound anew because boundId is kept for the coordinate statement.
            auto withId = std::move(parameters);
            withId.push_back(std::move(*db->BindRecordId(id)));
            if (!RunUpdate(*connection, addressSql, withId,
                           u"The update of the address fields failed")) {
                return false;
            }
        }
        std::vector<BoundRecordId> idOnly;
        idOnly.push_back(std::move(*boundId));
        if (!RunUpdate(*connection, coordinateSql, idOnly,
                       u"The update of the coordinate fields failed")) {
            return false;
        }
        // The count of records written since the last event is also the next free index, 0 to 9.
        // Outside a run EndGeocodingRun has dropped the array, so a single write from
        // GeocodeByClientData notes no ID. SafeArrayPutElement stores a copy, so the caller's ID
        // stays its own.
        if (m_notification.Get().vt == (VT_ARRAY | VT_VARIANT) &&
            m_notification.Get().parray != nullptr && m_geocodedCount >= 0 &&
            m_geocodedCount < kNotifyBlock) {
            auto index32 = static_cast<LONG>(m_geocodedCount);
            (void)SafeArrayPutElement(m_notification.Get().parray, &index32,
                                      const_cast<VARIANT*>(&id));
        }
        ++m_geocodedCount;
        return true;
    } catch (const _com_error& e) {
        ReportGeocoderError(CAMModel::ComErrorText(e.Error(), e.Description()));
    } catch (...) {
        ReportGeocoderError(ResourceText(kMsgUnknown));
    }
    return false;
}

// --- a run ---

void CAMGeocoder::BeginGeocodingRun() {
    m_notification = OwnedVariant();
    // Allocated before any flag is set, so that a failure throws with m_inProgress still unset and
    // there is no run to end.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, kNotifyBlock);
    if (array == nullptr) {
        throw AMGeocodeError(E_OUTOFMEMORY,
                             u"There is not enough memory for the notification set array");
    }
    // From here on the member owns the array and frees it when it is replaced.
    m_notification.Get().vt = VT_ARRAY | VT_VARIANT;
    m_notification.Get().parray = array;
    m_geocodedCount = 0;
    m_treatedCount = 0;
    m_inProgress = true;
    m_suspended = false;
    (void)LogText(kAMLogChannel, loglevel::Trace, "InProgress=true");
}

// With m_inProgress cleared, StartGeocode and SetGeocoderClass are accepted again.
void CAMGeocoder::EndGeocodingRun() {
    m_notification = OwnedVariant();
    m_inProgress = false;
    m_suspended = false;
    (void)LogText(kAMLogChannel, loglevel::Trace, "InProgress=false");
}

// Fires when the block counter is 0 or when called with a false value, as at the end of a run. For
// 25 records that is before the ones at index 0, 10 and 20, and once more at the end with 5
// treated. In between, the value comes straight back; after an event it is the host's answer.
VARIANT_BOOL CAMGeocoder::NotifyProgress(VARIANT_BOOL proceed) {
    if (m_notifyCounter != 0 && static_cast<uint16_t>(proceed) != 0) {
        return proceed;
    }
    (void)m_model.Fire_OnNotifyProgress(m_treatedCount, m_geocodedCount, m_notification.Get(),
                                        &proceed);
    // Both counts start again with each event, which also sends the next ID to the first place of
    // the notification array.
    m_treatedCount = 0;
    m_geocodedCount = 0;
    return proceed;
}

// Ends a run whether it is complete, stopped or failed. The last event is sent while m_inProgress
// is still true, so a handler that calls StartGeocode gets S_FALSE instead of starting a run
// inside this one.
void CAMGeocoder::FinishRun() {
    try {
        (void)NotifyProgress(VARIANT_FALSE);
    } catch (...) {
        // The run ends all the same.
    }
    EndGeocodingRun();
    // m_ids points into the array that m_recordIds owns, so the two are dropped together.
    m_recordIds = OwnedVariant();
    m_ids = nullptr;
    m_idCount = 0;
}

// Answers S_FALSE when a run is already under way and E_INVALIDARG for an unsuitable ID array. It
// may return before all records are done: a question to the host leaves the run suspended.
HRESULT CAMGeocoder::StartGeocode(const VARIANT& referenceTables, const VARIANT* ids, LONG mask,
                                  const std::array<int32_t, 5>& handling) {
    if (m_inProgress) {
        return S_FALSE;
    }
    // The IDs must be a one-dimensional array of variants.
    const VARIANT* source = ids;
    // The array may arrive directly, by reference, or inside a variant that is itself passed by
    // reference; one such outer level is removed first.
    if (source != nullptr && source->vt == (VT_BYREF | VT_VARIANT)) {
        source = source->pvarVal;
    }
    SAFEARRAY* array = nullptr;
    if (source != nullptr && source->vt == (VT_ARRAY | VT_VARIANT)) {
        array = source->parray;
    } else if (source != nullptr && source->vt == (VT_ARRAY | VT_VARIANT | VT_BYREF) &&
               source->pparray != nullptr) {
        array = *source->pparray;
    }
    if (array == nullptr || SafeArrayGetDim(array) != 1) {
        return E_INVALIDARG;
    }
    // Called before the run begins, so a geocoder that cannot be created leaves no run behind.
    CreateGeocoder();
    BeginGeocodingRun();
    try {
        m_recordIds = OwnedVariant();
        // The holder merely borrows the caller's array and is never cleared. VariantCopy
        // duplicates the array, which is needed because a suspended run goes on after this call
        // has returned.
        VARIANT holder;
        holder.vt = VT_ARRAY | VT_VARIANT;
        holder.parray = array;
        ComCheck(VariantCopy(&m_recordIds.Get(), &holder));
        m_ids = m_recordIds.Get().parray;
        LONG lower = 0;
        LONG upper = -1;
        ComCheck(SafeArrayGetLBound(m_ids, 1, &lower));
        ComCheck(SafeArrayGetUBound(m_ids, 1, &upper));
        m_idLower = lower;
        // An empty array has an upper bound one below its lower bound and gives 0; ProceedGeocode
        // then goes straight to FinishRun. Bounds 1 to 5 give 5.
        m_idCount = upper >= lower ? upper - lower + 1 : 0;
        m_notifyCounter = 0;
        m_currentIndex = 0;
        m_referenceTables = OwnedVariant();
        ComCheck(VariantCopy(&m_referenceTables.Get(), &referenceTables));
        m_mask = mask;
        m_handling = handling;
        // An empty result is never written back without the host.
        if (m_handling[0] == frpACCEPT) {
            m_handling[0] = frpSKIP;
        }
    } catch (...) {
        FinishRun();
        throw;
    }
    // Kept outside the try block: ProceedGeocode calls FinishRun itself when it fails, and a
    // second call would send the last event twice.
    return ProceedGeocode();
}

// Works from m_currentIndex until the records end, the host stops the run or a question suspends
// it. The return value is that of the last search made in this call, or S_OK when there was none.
// On suspension it returns without FinishRun, so the IDs and settings stay for the next call.
HRESULT CAMGeocoder::ProceedGeocode() {
    HRESULT result = S_OK;
    try {
        while (m_currentIndex < m_idCount) {
            // Just the exact VARIANT_TRUE goes on; another nonzero answer, such as 1, stops the
            // run too.
            if (static_cast<uint16_t>(NotifyProgress(VARIANT_TRUE)) != 0xFFFFU) {
                break; // the host stopped the run
            }
            ++m_treatedCount;
            ado::OwnedVariant id;
            auto position = static_cast<LONG>(m_idLower + m_currentIndex);
            ComCheck(SafeArrayGetElement(m_ids, &position, id.Out()));
            const auto idText = IdText(id.Get());
            AddressFields fields;
            // Skipping is the default, so a record whose address cannot be read or whose search
            // fails is passed over without being written.
            int32_t handling = frpSKIP;
            if (FAILED(GetAddressDescription(id.Get(), fields))) {
                ReportGeocoderError(u"ProceedGeocode: Error in GetAddressDescription: ID = " +
                                    idText);
            } else {
                // Has to come before the search, which may replace the texts; the merges need them
                // as the table holds them.
                SetInput(fields.street, fields.postalCode);
                OwnedBstr texts[5] = {OwnedBstr(fields.country), OwnedBstr(fields.postalCode),
                                      OwnedBstr(fields.town), OwnedBstr(fields.townPart),
                                      OwnedBstr(fields.street)};
                m_searchResult = OwnedVariant();
                auto further = static_cast<furtherResultProcessing>(frpSKIP);
                try {
                    result = m_geocoder->SearchCoordinates(
                        m_referenceTables.Get(), texts[0].InOut(), texts[1].InOut(),
                        texts[2].InOut(), texts[3].InOut(), texts[4].InOut(), m_mask,
                        static_cast<furtherResultProcessing>(m_handling[0]),
                        static_cast<furtherResultProcessing>(m_handling[1]),
                        static_cast<furtherResultProcessing>(m_handling[2]),
                        static_cast<furtherResultProcessing>(m_handling[3]),
                        static_cast<furtherResultProcessing>(m_handling[4]),
                        static_cast<ECoordFormat>(kCoordFormatMercator), &m_searchResult.Get(),
                        &further);
                    // A success code other than S_OK, such as S_FALSE, also counts as a failed
                    // search, and its result is not used.
                    if (result != S_OK) {
                        ReportGeocoderError(u"ProceedGeocode: Error in SearchCoordinates: ID = " +
                                            idText);
                    } else {
                        handling = further;
                    }
                } catch (...) {
                    ReportGeocoderError(u"ProceedGeocode: Exception in SearchCoordinates: ID = " +
                                        idText);
                }
                fields = AddressFields{texts[0].Text(), texts[1].Text(), texts[2].Text(),
                                       texts[3].Text(), texts[4].Text()};
            }
            // Advanced before the record is written or shown to the host, so a later
            // ProceedGeocode starts with the next record. During the event the index is therefore
            // one past the record in question: 1 means the first record, and m_idCount the last.
            ++m_currentIndex;
            m_notifyCounter = (m_notifyCounter + 1) % kNotifyBlock;

            if (handling == frpACCEPT) {
                LONG x = 0;
                LONG y = 0;
                LONG geoflags = 0;
                if (UnwrapSearchResult(m_searchResult.Get(), x, y, fields, geoflags) ==
                    SearchResultRead::Read) {
                    (void)Update(id.Get(), x, y, fields, geoflags | GCF_AUTOMATIC);
                }
            } else if (handling == frpUSERREQUEST) {
                // The host is shown the texts with prefix and house number already back in place.
                fields.postalCode = MergePostcode(fields.country, fields.postalCode);
                fields.street = MergeHouseNumber(fields.street);
                // Without a sink nobody can answer: the record counts as refused.
                VARIANT_BOOL refuse = m_model.HasUserRequestSinks() ? VARIANT_FALSE : VARIANT_TRUE;
                if (refuse == VARIANT_FALSE) {
                    OwnedBstr texts[5] = {OwnedBstr(fields.country), OwnedBstr(fields.postalCode),
                                          OwnedBstr(fields.town), OwnedBstr(fields.townPart),
                                          OwnedBstr(fields.street)};
                    // UserRequestResponse raises this number for each answer it accepts, so a
                    // change after the event shows that the handler answered from inside it.
                    const auto answers = m_responses;
                    // Set before the event, because UserRequestResponse refuses an answer while
                    // the run is not suspended.
                    m_suspended = true;
                    (void)m_model.Fire_OnUserRequest(
                        id.Get(), texts[0].InOut(), texts[1].InOut(), texts[2].InOut(),
                        texts[3].InOut(), texts[4].InOut(), &m_searchResult.Get(),
                        m_currentIndex == 1 ? VARIANT_TRUE : VARIANT_FALSE,
                        m_currentIndex >= m_idCount ? VARIANT_TRUE : VARIANT_FALSE, &refuse);
                    if (m_responses != answers) {
                        // The host answered from inside its handler: that call went on.
                        return result;
                    }
                    if (static_cast<uint16_t>(refuse) == 0) {
                        return result; // suspended until UserRequestResponse
                    }
                    // The host refused the record: nothing is written and the loop takes the next
                    // one.
                    m_suspended = false;
                }
            }
        }
    } catch (...) {
        // Without this a failed run would stay in progress and block every later StartGeocode.
        FinishRun();
        throw;
    }
    FinishRun();
    return result;
}

// Answers S_FALSE when no question is open. Otherwise the run goes on inside this call, and S_OK
// says nothing about how the write or the remaining records fared.
HRESULT CAMGeocoder::UserRequestResponse(const VARIANT& id, LONG x, LONG y,
                                         const AddressFields& fields, LONG geoflags, BOOL proceed,
                                         LONG proceedWith) {
    if (!m_inProgress || !m_suspended) {
        return S_FALSE;
    }
    // Only the low 16 bits count, so both VARIANT_TRUE and a 32-bit -1 mean "go on", while 1 ends
    // the run.
    if (static_cast<uint16_t>(proceed) != 0xFFFFU) {
        // Raised before the run goes on, so that a ProceedGeocode waiting in its event sees the
        // answer. The flag is cleared here as well, since the next record may suspend the run
        // again.
        ++m_responses;
        m_suspended = false;
        (void)LogText(kAMLogChannel, loglevel::Trace,
                      "UserRequestResponse: Abbruch durch den Anwender");
        // With the index at the end the loop of ProceedGeocode does not start, and the call goes
        // directly to FinishRun.
        m_currentIndex = m_idCount;
        (void)ProceedGeocode();
        return S_OK;
    }
    switch (proceedWith) {
    case -1:
        // The index is already one past the record asked about: for the one at index 4 it is 5,
        // and 5 - 2 leads to 3. For the first record 1 - 2 is raised to 0, so that record is
        // searched again.
        ++m_responses;
        m_suspended = false;
        // Back to the record before the one just asked about, never before the first.
        m_currentIndex = std::max(0, m_currentIndex - 2);
        (void)ProceedGeocode();
        break;
    case 0:
        // Writes what the host sent for the record and goes on even when the write fails; Update
        // has reported that by then.
        ++m_responses;
        m_suspended = false;
        (void)Update(id, x, y, fields, geoflags);
        (void)ProceedGeocode();
        break;
    case 1:
        ++m_responses;
        m_suspended = false;
        (void)ProceedGeocode();
        break;
    default:
        // The answer is not counted either, so the host can still give a valid one for the same
        // record.
        break; // the run stays suspended
    }
    return S_OK;
}

// Writes coordinates chosen by the host for one record, without a search or a run. Texts the host
// left empty are filled from the table first.
HRESULT CAMGeocoder::GeocodeByClientData(const VARIANT& id, LONG x, LONG y,
                                         const AddressFields& fields, LONG geoflags) {
    auto* db = m_model.Database();
    AddressFields merged = fields;
    // Update clears the town part when it is empty, so the stored one is read here to keep an
    // omitted text from erasing it. If the read fails, the stored fields are empty and the host's
    // texts stand alone.
    if (db != nullptr && !db->ReferenceColumn(msrefTown, false).empty()) {
        AddressFields stored;
        (void)GetAddressDescription(id, stored);
        const auto take = [](std::u16string& target, const std::u16string& host) {
            if (!host.empty()) {
                target = host;
            }
        };
        merged = stored;
        take(merged.country, fields.country);
        take(merged.postalCode, fields.postalCode);
        take(merged.town, fields.town);
        take(merged.townPart, fields.townPart);
        take(merged.street, fields.street);
        // Makes the street equal to the input street, so MergeHouseNumber returns it unchanged and
        // adds no number from an earlier record.
        m_inputStreet = merged.street;
    } else {
        m_inputStreet.clear();
    }
    (void)Update(id, x, y, merged, geoflags);
    return S_OK;
}

} // namespace addressmonitor
