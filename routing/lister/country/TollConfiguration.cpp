/*
 * Lets the host read and change the toll library's settings: the factor table, the current
 * scenario of a country and the automatic choice of scenarios. The host's methods run their work
 * inside TollCall, which turns exceptions into error info. Work on the library first takes the
 * engine lock, binds the shared toll object through Bind and passes status codes to Check, with
 * the lock held until the work returns. The autoSelectScenarioOnRouting flag links the scenario
 * methods: choosing scenarios explicitly clears it, and AutoSelectScenariosBeforeRouting acts only
 * while it is set.
 */
#include "routing/lister/country/TollConfiguration.h"

#include "common/sync/SyncObject.h"
#include "common/variant/VariantArray.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryCalendar.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/results/CountryInfo.h"
#include "routing/lister/results/Route.h"

#include <array>
#include <ctime>
#include <string>
#include <vector>

namespace rtg {

namespace {

const ExtBSTR kSource(u"ROUTELISTER");
// The OLE date of 1 January 1970, the start of time_t.
constexpr double kUnixEpochDate = 25569.0;
// The number of texts a factor record can refer to, one per bit of extraParameterMask from bit 0
// on.
constexpr int32_t kSpecialFactors = 10;
constexpr int32_t kSpecialFactorText = 2;
// The largest scenario id the toll library hands out.
constexpr int32_t kLastScenarioId = 999;

// Names one interface to convert through, so the error reports use the same IUnknown path of the
// lister.
IUnknown* Owner(CRouteLister& lister) {
    return static_cast<IRouteLister15*>(&lister);
}

// Runs body as a call of the lister; failures become error info of IConfigureToll.
template <class Body>
HRESULT TollCall(CRouteLister& lister, const char16_t* name, Body&& body) noexcept {
    // The function is noexcept, so an exception that got past these handlers would end the
    // process. The RouterCall is made inside the block too, so that a failure to enter the lister
    // is reported like one of the body.
    try {
        const CRouteLister::RouterCall call(lister, nullptr);
        return body();
    } catch (RtgException& e) {
        e.AddLocation(ExtBSTR(name));
        return e.Report(Owner(lister), IID_IConfigureToll, kSource);
    } catch (...) {
        RtgException failure(E_FAIL, ExtBSTR());
        failure.AddLocation(ExtBSTR(name));
        return failure.Report(Owner(lister), IID_IConfigureToll, kSource);
    }
}

// Status 0 is success. The error text is fetched from the shared toll object, so this must run
// right after the failing call and still under the engine lock.
void Check(toll::CCountryInfo& countryInfo, int16_t status) {
    if (status != 0) {
        toll::TollError error;
        countryInfo.GetLastError(error);
        throw RtgException(E_FAIL, TollErrorText(error));
    }
}

// The toll object bound under the engine lock, which lock holds.
toll::CCountryInfo& Bind(CRouteLister& lister, CSyncLock& lock) {
    // The caller creates the lock object unlocked and must keep it alive as long as it uses the
    // returned reference, because other threads bind the same object to their own listers.
    lock.Lock(INFINITE);
    // Dereferenced without a test because InitCountryInfoLib throws when there is no toll object.
    return *InitCountryInfoLib(lister);
}

// Asks for the lock by map path in the same form as the country list does, a null path becoming an
// empty one, so that both get the same lock. Throws when the lister has no router.
CSyncMutex& EngineLock(CRouteLister& lister) {
    if (lister.Router() == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR(u"Failed to init CountryInfo"));
    }
    const ExtBSTR& path = lister.MapPath();
    return lister.Router()->EngineLock(
        path.Get() == nullptr ? std::u16string()
                              : std::u16string(path.Get(), static_cast<size_t>(path.Length())));
}

toll::CiToll& Calculator(toll::CCountryInfo& countryInfo) {
    toll::CiToll* calculator = nullptr;
    // Two ways to fail: a status other than 0 carries the library's message, while a null
    // calculator with status 0 gets the general one.
    Check(countryInfo, countryInfo.GetIToll(calculator));
    if (calculator == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR(u"Failed to init CountryInfo"));
    }
    return *calculator;
}

// Cell conversions of the factor table.
bool CellFloat(const VARIANT& cell, float& value) {
    // Accepts VT_R4 and VT_I4 and nothing else; a VT_R8 cell is refused even though it holds a
    // number. On refusal value is left as it was.
    if (cell.vt == VT_R4) {
        value = cell.fltVal;
        return true;
    }
    if (cell.vt == VT_I4) {
        value = static_cast<float>(cell.lVal);
        return true;
    }
    return false;
}

// The return value tells whether the type is known, value holds the answer. Signed numbers count
// as true above 0, so -1 as VT_I2 is false, while -1 as VT_BOOL is VARIANT_TRUE and true.
bool CellBool(const VARIANT& cell, bool& value) {
    switch (cell.vt) {
    case VT_I2:
        value = cell.iVal > 0;
        return true;
    case VT_I4:
        value = cell.lVal > 0;
        return true;
    case VT_BOOL:
        value = cell.boolVal == VARIANT_TRUE;
        return true;
    case VT_UI1:
        value = cell.bVal != 0;
        return true;
    case VT_UI2:
        value = cell.uiVal != 0;
        return true;
    default:
        return false;
    }
}

// A long of an editable row: a cell without a value or of another type is refused with the
// column's message.
int32_t CellLong(const VariantArray& table, int32_t column, int32_t row, const char16_t* message) {
    int32_t value = 0;
    // Compared with S_OK exactly: another success code also counts as a cell without a usable
    // value.
    if (table.GetLong(value, column, row) != S_OK) {
        throw RtgException(E_INVALIDARG, ExtBSTR(message));
    }
    return value;
}

void SetCell(VariantArray& table, int32_t column, int32_t row, VARIANT value) {
    // Frees the value when the function ends, also if SetAt throws, so callers can pass a new BSTR
    // without keeping it.
    const OwnedVariant owned = OwnedVariant::Adopt(value);
    table.SetAt(owned.Get(), column, row);
}

// Sets the type alone. The caller must fill the matching member before the variant is read or
// freed; for VT_BSTR a stray pointer would be freed otherwise.
VARIANT Typed(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    return v;
}

VARIANT Text(const std::string& text) {
    VARIANT v = Typed(VT_BSTR);
    ExtBSTR value(text.c_str());
    // The returned variant owns this copy; value itself ends with the function.
    v.bstrVal = SysAllocStringLen(value.Get(), static_cast<UINT>(value.Length()));
    return v;
}

double OleDateOfSeconds(int32_t seconds) {
    return TimeTToOleDate(static_cast<std::time_t>(seconds));
}

// Seconds since 1970 of an OLE date read as local time; 0 before 1970 or without one. Local
// time, not the date's wall time read as UTC: the toll library reads the valid-from dates of its
// scenarios as local time, and its own selection during a calculation takes the route's local
// start time, so an explicit selection for the same date picks the same scenario.
int32_t LocalSecondsOf(double date) {
    // The margin of one day is for time zones behind UTC, where the epoch falls on the local 31
    // December 1969. At UTC-5 the date 25568.8, 19:12 on that day, is 720 seconds and must pass;
    // the test on the seconds below decides exactly. A date of 0 stops here.
    if (date < kUnixEpochDate - 1.0) {
        return 0;
    }
    const std::time_t seconds = ToLocalTimeT(date);
    // The toll library takes 32-bit seconds, so times that do not fit become 0 as well instead of
    // wrapping.
    return seconds < 0 || seconds > INT32_MAX ? 0 : static_cast<int32_t>(seconds);
}

} // namespace

// Takes back a table in the shape GetTollFactorTable hands out. The size must match the library's
// table, and the factors of rows marked editable are set.
HRESULT SetTollFactorTable(CRouteLister& lister, const VARIANT& table) {
    return TollCall(lister, u"SetTollFactorTable", [&]() -> HRESULT {
        CSyncLock lock(EngineLock(lister));
        toll::CCountryInfo& countryInfo = Bind(lister, lock);
        // Must be an array of variants passed by value: with VT_BYREF set the type differs and the
        // table is refused.
        if (table.vt != (VT_ARRAY | VT_VARIANT) || table.parray == nullptr) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"Invalid toll factor table."));
        }
        // A shallow copy that shares the host's array. It must not be cleared, since the host
        // still owns the array.
        VARIANT held = table;
        const VariantArray cells(held);
        if (!cells.HasData()) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"Invalid toll factor table."));
        }
        toll::CiToll& calculator = Calculator(countryInfo);
        int16_t size = 0;
        Check(countryInfo, calculator.GetTollFactorTableSize(size));
        // Columns() counts the second dimension, which holds the factors, and Rows() the first,
        // which holds the fields. A table of 40 factors therefore has 40 columns here.
        if (cells.Columns() < 0 || cells.Columns() != size) {
            throw RtgException(
                E_FAIL, ExtBSTR(u"Toll factor table does not match - it has a different size."));
        }
        // The columns are addressed by number: the first dimension must hold 0, 1, 4 and 6.
        const int32_t firstColumn = cells.RowLowerBound();
        // Both ends are tested because the host chooses the lower bound. A table starting at 0
        // with 6 fields ends at 5 and is refused; with 7 it reaches tftFactorEditable.
        if (firstColumn > tftFactor || firstColumn + cells.Rows() <= tftFactorEditable) {
            throw RtgException(E_INVALIDARG, ExtBSTR(u"Invalid toll factor table."));
        }
        for (int32_t i = 0; i < size; ++i) {
            // Shifts the counter by the array's own lower bound, so a table counted from 1 works
            // as well as one counted from 0.
            const int32_t row = cells.ColumnLowerBound() + i;
            bool editable = false;
            // A row that is not editable, or whose mark has an unknown type, is skipped without
            // looking at its other cells, so their content cannot cause a refusal.
            if (!CellBool(cells.GetAt(tftFactorEditable, row), editable) || !editable) {
                continue;
            }
            float factor = 0.0F;
            // In an editable row a wrong type ends the call. The factors of earlier rows have been
            // handed to the library by then and stay set.
            if (!CellFloat(cells.GetAt(tftFactor, row), factor)) {
                throw RtgException(E_INVALIDARG, ExtBSTR(u"tftFactor has to be Type float."));
            }
            const int32_t classId =
                CellLong(cells, tftClassID, row, u"tftClassID has to be Type long.");
            const int32_t country =
                CellLong(cells, tftCountry, row, u"tftCountry has to be Type long.");
            // The factor is addressed by country and class, not by its position, so the order of
            // the rows does not matter.
            Check(countryInfo, calculator.SetTollFactor(static_cast<uint16_t>(country),
                                                        static_cast<uint16_t>(classId), factor));
        }
        return S_OK;
    });
}

HRESULT GetTollFactorTable(CRouteLister& lister, VARIANT* table) {
    if (table == nullptr) {
        return E_POINTER;
    }
    return TollCall(lister, u"GetTollFactorTable", [&]() -> HRESULT {
        CSyncLock lock(EngineLock(lister));
        toll::CCountryInfo& countryInfo = Bind(lister, lock);
        toll::CiToll& calculator = Calculator(countryInfo);
        int16_t size = 0;
        Check(countryInfo, calculator.GetTollFactorTableSize(size));
        // An empty table is a success, and *table is not written.
        if (size <= 0) {
            return S_OK;
        }
        // The library fills the buffer through a bare pointer, so it must hold the full number of
        // records. The size was asked for under the same lock, so other lock holders cannot change
        // it in between.
        std::vector<toll::TollFactorRecord> rows(static_cast<size_t>(size));
        Check(countryInfo, calculator.GetTollFactorTable(rows.data()));
        // Keeps the array until it is complete: if a row throws, it is freed here and the host's
        // variable is untouched.
        OwnedVariant result;
        {
            VariantArray cells(result.Get(), tftAMOUNTCOLUMNS, 0, size, 0);
            for (int32_t i = 0; i < size; ++i) {
                const toll::TollFactorRecord& record = rows[static_cast<size_t>(i)];
                VARIANT v = Typed(VT_R4);
                v.fltVal = record.factor;
                SetCell(cells, tftFactor, i, v);
                v = Typed(VT_UI2);
                v.uiVal = record.country;
                SetCell(cells, tftCountry, i, v);
                v = Typed(VT_UI2);
                // The currency is the lower 16 bits of the field. A number CurrencyOfId does not
                // know throws and fails the whole call.
                v.uiVal = static_cast<USHORT>(CurrencyOfId(record.currency & 0xFFFF));
                SetCell(cells, tftCurrency, i, v);
                v = Typed(VT_UI2);
                v.uiVal = static_cast<USHORT>(record.currency & 0xFFFF);
                SetCell(cells, tftOriginalCurrency, i, v);
                SetCell(cells, tftClassName, i, Text(record.description));
                v = Typed(VT_UI2);
                v.uiVal = record.classId;
                SetCell(cells, tftClassID, i, v);
                std::string special;
                for (int32_t k = 1; k <= kSpecialFactors; ++k) {
                    // Text k belongs to bit k - 1: a mask of 5 has bits 0 and 2 set and yields
                    // texts 1 and 3, joined as "first + third".
                    if ((record.extraParameterMask & (1U << (k - 1))) == 0) {
                        continue;
                    }
                    std::string text;
                    Check(countryInfo, countryInfo.GetItemText(k, kSpecialFactorText, text));
                    // Skipped so that no separator is left standing without a text beside it.
                    if (text.empty()) {
                        continue;
                    }
                    special += special.empty() ? text : " + " + text;
                }
                SetCell(cells, tftSpecialFactorText, i, Text(special));
                v = Typed(VT_BOOL);
                v.boolVal = record.writable != 0 ? VARIANT_TRUE : VARIANT_FALSE;
                SetCell(cells, tftFactorEditable, i, v);
            }
        }
        *table = result.Release();
        return S_OK;
    });
}

HRESULT ResetTollFactorTable(CRouteLister& lister) {
    return TollCall(lister, u"ResetTollFactorTable", [&]() -> HRESULT {
        CSyncLock lock(EngineLock(lister));
        toll::CCountryInfo& countryInfo = Bind(lister, lock);
        Check(countryInfo, Calculator(countryInfo).ResetTollFactors());
        return S_OK;
    });
}

HRESULT PutCurrentScenario(CRouteLister& lister, LONG countryCode, LONG scenario) {
    return TollCall(lister, u"put_CurrentScenario", [&]() -> HRESULT {
        CSyncLock lock(EngineLock(lister));
        toll::CCountryInfo& countryInfo = Bind(lister, lock);
        // The country code is cut to 16 bits, the width the library takes.
        Check(countryInfo,
              countryInfo.SetCurrentScenario(static_cast<uint16_t>(countryCode), scenario));
        // Otherwise AutoSelectScenariosBeforeRouting would replace the host's choice at the next
        // routing. Cleared after the check, so a refused scenario leaves the automatic choice on.
        lister.TollState().autoSelectScenarioOnRouting = false;
        return S_OK;
    });
}

HRESULT GetCurrentScenario(CRouteLister& lister, LONG countryCode, LONG* scenario) {
    if (scenario == nullptr) {
        return E_POINTER;
    }
    return TollCall(lister, u"get_CurrentScenario", [&]() -> HRESULT {
        CSyncLock lock(EngineLock(lister));
        toll::CCountryInfo& countryInfo = Bind(lister, lock);
        const int32_t id = countryInfo.GetCurrentScenario(static_cast<uint16_t>(countryCode));
        // The call returns an id and no status, so the range decides. Outside it E_FAIL is
        // returned without throwing: no error info is set and *scenario is not written.
        if (id < 1 || id > kLastScenarioId) {
            return E_FAIL;
        }
        *scenario = id;
        return S_OK;
    });
}

HRESULT GetScenarioList(CRouteLister& lister, LONG countryCode, VARIANT* scenarios) {
    if (scenarios == nullptr) {
        return E_POINTER;
    }
    RTG_LISTER_LOG("GetScenarioList BEGIN");
    const HRESULT hr = TollCall(lister, u"GetScenarioList", [&]() -> HRESULT {
        CSyncLock lock(EngineLock(lister));
        toll::CCountryInfo& countryInfo = Bind(lister, lock);
        const auto country = static_cast<uint16_t>(countryCode);
        std::vector<int32_t> ids;
        // The ids come first and each record is then fetched by its id. Without scenarios the host
        // gets an array with no rows.
        Check(countryInfo, countryInfo.GetScenarioIDs(country, ids));
        OwnedVariant result;
        {
            VariantArray cells(result.Get(), etsAmountFields, 0, static_cast<int32_t>(ids.size()),
                               0);
            for (size_t r = 0; r < ids.size(); ++r) {
                const auto row = static_cast<int32_t>(r);
                toll::TollScenarioRecord record;
                Check(countryInfo, countryInfo.GetScenario(country, ids[r], record));
                VARIANT v = Typed(VT_I4);
                v.lVal = ids[r];
                SetCell(cells, etsID, row, v);
                SetCell(cells, etsName, row, Text(record.name));
                SetCell(cells, etsSource, row, Text(record.source));
                SetCell(cells, etsDescription, row, Text(record.description));
                // The three dates share one conversion, from seconds since 1970 to an OLE date, so
                // they are listed as pairs of column and value.
                const std::array<std::pair<int32_t, int32_t>, 3> dates = {
                    std::pair{etsValidFromDate, record.validFrom},
                    std::pair{etsCreationDate, record.creationDate},
                    std::pair{etsLastModificationDate, record.lastModificationDate}};
                for (const auto& [column, seconds] : dates) {
                    v = Typed(VT_R8);
                    v.dblVal = OleDateOfSeconds(seconds);
                    SetCell(cells, column, row, v);
                }
                v = Typed(VT_I4);
                // Only the low byte is handed out: 0x0103 would give 3.
                v.lVal = record.relevance & 0xFF;
                SetCell(cells, etsRelevance, row, v);
            }
        }
        *scenarios = result.Release();
        return S_OK;
    });
    if (SUCCEEDED(hr)) {
        RTG_LISTER_LOG("GetScenarioList END");
    }
    return hr;
}

HRESULT AutoSelectScenarioForAllCountries(CRouteLister& lister, DATE date) {
    RTG_LISTER_LOG("AutoSelectScenarioForAllCountries BEGIN");
    const HRESULT hr = TollCall(lister, u"AutoSelectScenarioForAllCountries", [&]() -> HRESULT {
        CSyncLock lock(EngineLock(lister));
        toll::CCountryInfo& countryInfo = Bind(lister, lock);
        // A date before 1970, or one whose seconds do not fit 32 bits, reaches the library as 0.
        Check(countryInfo, countryInfo.AutoSelectScenarios(LocalSecondsOf(date)));
        // The scenarios chosen for this date stay in force, since a later routing no longer
        // selects by its own start time.
        lister.TollState().autoSelectScenarioOnRouting = false;
        return S_OK;
    });
    if (SUCCEEDED(hr)) {
        RTG_LISTER_LOG("AutoSelectScenarioForAllCountries END");
    }
    return hr;
}

HRESULT PutAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL autoSelect) {
    return TollCall(lister, u"put_AutoSelectScenarioOnRouting", [&]() -> HRESULT {
        // Any value other than 0 switches it on, not just VARIANT_TRUE. Neither this nor the
        // getter touches the toll object, so they take no engine lock.
        lister.TollState().autoSelectScenarioOnRouting = autoSelect != 0;
        return S_OK;
    });
}

HRESULT GetAutoSelectScenarioOnRouting(CRouteLister& lister, VARIANT_BOOL* autoSelect) {
    if (autoSelect == nullptr) {
        return E_POINTER;
    }
    return TollCall(lister, u"get_AutoSelectScenarioOnRouting", [&]() -> HRESULT {
        *autoSelect =
            lister.TollState().autoSelectScenarioOnRouting.load() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// Selects the scenarios for the route's start time and leaves the flag set, so the next routing
// selects again. It does not run inside TollCall: failures reach the caller as RtgException.
void AutoSelectScenariosBeforeRouting(CRouteLister& lister, CRoute& route) {
    if (!lister.TollState().autoSelectScenarioOnRouting.load()) {
        return;
    }
    double date = 0.0;
    {
        // The block returns the options lock before the engine lock is taken below, so the two are
        // never held together here.
        CSyncLock options(route.m_Lock);
        options.Lock(INFINITE);
        date = route.m_General.StartDateTime;
    }
    CSyncLock lock(EngineLock(lister));
    toll::CCountryInfo& countryInfo = Bind(lister, lock);
    // Uses the same conversion as AutoSelectScenarioForAllCountries, so the same date leads to the
    // same selection in both.
    Check(countryInfo, countryInfo.AutoSelectScenarios(LocalSecondsOf(date)));
}

} // namespace rtg
