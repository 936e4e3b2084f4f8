// Suggestions while the user types, the address of one text, and addresses at a position.

#include "geocoder/GeoText.h"
#include "geocoder/Geocoder.h"
#include "geocoder/GeocoderReport.h"
#include "geocoder/ResultList.h"
#include "kernel/geoquery/CountryTables.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"

#include <array>

namespace geocoder {
namespace {

constexpr DISPID kDispidOnSuggestionsFound = 1;

ExtBSTR TextOf(BSTR text) {
    return ToExt(com::BstrView(text));
}

BSTR Alloc(const ExtBSTR& text) {
    BSTR copy = SysAllocStringLen(text.Get() != nullptr ? text.Get() : u"",
                                  static_cast<UINT>(text.Length()));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return copy;
}

} // namespace

HRESULT CGeocoder::FindSuggestionsIntern(const ExtBSTR& text, int32_t index, VARIANT* result) {
    const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
    CResultList list;
    try {
        // The tables may have changed since the request was stored.
        if (index < 0 || static_cast<size_t>(index) >= m_RefTables.size()) {
            throw CGeocodeError(E_ABORT, ExtBSTR(u"no reference table"));
        }
        m_RefTables[static_cast<size_t>(index)]->Suggest(text, list);
    } catch (const CGeocodeError& error) {
        ReportGeocoderError(ExtBSTR(u"LFindSuggestions: ") + error.Text(), IID_IGeocoder);
    } catch (...) {
        ReportGeocoderError(ExtBSTR(u"Unknown error in FindSuggestions"), IID_IGeocoder);
    }
    list.SuggestionArray(result);
    return S_OK;
}

void CGeocoder::FireOnSuggestionsFound(const VARIANT& result) noexcept {
    VARIANT argument = result;
    DISPPARAMS params{&argument, nullptr, 1, 0};
    m_SuggestionEvents.FireDispatch(kDispidOnSuggestionsFound, &params, LOCALE_USER_DEFAULT);
}

HRESULT CGeocoder::FindSuggestions(BSTR userInput, VARIANT_BOOL asynchronous, VARIANT* result) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        int32_t index = -1;
        {
            // Only the host's thread changes the tables, so it reads them without the lock;
            // it takes the lock when the selection loads them. A background search that runs
            // then never holds up the next request.
            std::unique_lock<std::recursive_mutex> lock(m_SearchLock, std::defer_lock);
            if (m_RefTables.empty()) {
                lock.lock();
            }
            VARIANT empty;
            VariantInit(&empty);
            index = SelectReferenceTable(empty);
        }
        if (index < 0) {
            return E_ABORT;
        }
        const ExtBSTR text = TextOf(userInput);
        if (text.Length() < m_lMinimalCharacters) {
            return E_INVALIDARG;
        }
        if (asynchronous != VARIANT_FALSE) {
            m_SuggestionWorker.Request(text, index);
            return S_OK;
        }
        if (result == nullptr) {
            return E_POINTER;
        }
        return FindSuggestionsIntern(text, index, result);
    });
}

HRESULT CGeocoder::FindCoordinatesBySingleString(BSTR address, ECoordFormat coordFormat,
                                                 VARIANT* searchResult) {
    if (searchResult == nullptr) {
        return E_POINTER;
    }
    return GeocoderReported(
        u"FindCoordinatesBySingleString: ", u"Unknown error in FindCoordinatesBySingleString",
        IID_IGeocoder,
        [&]() -> HRESULT {
            std::array<OwnedBstr, 6> fields;
            CAddressRecord record;
            {
                const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
                VARIANT empty;
                VariantInit(&empty);
                const int32_t index = SelectReferenceTable(empty);
                if (index < 0) {
                    return E_ABORT;
                }
                m_RefTables[static_cast<size_t>(index)]->ParseAddress(
                    TextOf(address), QueryCountryCodeType(), record);
            }
            // The country goes on in the form FindCoordinates reads: the object's own type.
            fields[0] = OwnedBstr::Adopt(
                Alloc(ToExt(geoquery::CountryText(record.m_lCountry, QueryCountryCodeType()))));
            fields[1] = OwnedBstr::Adopt(Alloc(record.m_strPostCode));
            fields[2] = OwnedBstr::Adopt(Alloc(record.m_strLocation));
            fields[3] = OwnedBstr::Adopt(Alloc(record.m_strDistrict));
            fields[4] = OwnedBstr::Adopt(Alloc(record.m_strStreet));
            fields[5] = OwnedBstr::Adopt(Alloc(record.m_strHouseNo));
            return FindCoordinates(fields[0].Get(), fields[1].Get(), fields[2].Get(),
                                   fields[3].Get(), fields[4].Get(), fields[5].Get(), coordFormat,
                                   searchResult);
        },
        E_FAIL);
}

HRESULT CGeocoder::SearchAddress(LONG x, LONG y, VARIANT* searchResult) {
    if (searchResult == nullptr) {
        return E_POINTER;
    }
    return GeocoderReported(
        u"SearchAdress: ", u"Unknown error in SearchAdress", IID_IGeocoder, [&]() -> HRESULT {
            const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
            EnsureReferenceTables();
            // A selector of a wrong type is the caller's argument: its CGeocodeError answers.
            const int32_t index = SelectReferenceTable(m_varReverseRefTables.Get());
            if (index < 0) {
                return E_PENDING;
            }
            CGeocoderSettings settings = m_Settings;
            CResultList list(&settings, m_lReverseCoordFormat, false, nullptr,
                             TransformFor(m_lReverseCoordFormat), ExtBSTR());
            // A reverse search that fails (map data it cannot read, say) fails the call: its
            // rows so far would pass for the addresses at the position.
            try {
                m_RefTables[static_cast<size_t>(index)]->ReverseSearch(x, y, list);
            } catch (const CGeocodeError& error) {
                ReportGeocoderError(ExtBSTR(u"SearchAdress: ") + error.Text(), IID_IGeocoder);
                return FAILED(error.Result()) ? error.Result() : E_FAIL;
            } catch (...) {
                ReportGeocoderError(ExtBSTR(u"Unknown error in SearchAdress"), IID_IGeocoder);
                return E_FAIL;
            }
            list.WriteResultArray(searchResult);
            return S_OK;
        });
}

} // namespace geocoder
