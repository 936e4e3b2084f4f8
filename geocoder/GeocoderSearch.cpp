// Address geocoding of the geocoder object: an address given as fields into result rows
// (FindCoordinates), the same with the host's rules for accepting a result and the found
// address written back (SearchCoordinates), and the one-record search of table geocoding.
//
// Three answers differ from the plain reading of the host's choices, all so that a failure is
// not taken for a result: a search that finds no reference table at all (no map gave one)
// fails with E_FAIL and error info naming the map folder, where it used to answer S_OK with
// no row; a table whose search fails fails the search with the town layer's text, where it
// used to leave error info and answer S_OK with no row; and a unique town level row (street "@")
// for an address that names a street is never accepted (frpSKIP in place of frpACCEPT), as a
// damaged street index would have it.
//
// A selector that names none of the loaded tables still answers in full: the caller gets an
// empty result in its layout and the decision for an empty result, so neither out argument is
// left as it came in (a host reading the decision would otherwise read whatever its variable
// held). The address search switches the locale of its own thread only, so threads that paint,
// route or suggest at the same time keep theirs.

#include "common/os/ScopedLocale.h"
#include "common/variant/VariantArray.h"
#include "geocoder/GeoText.h"
#include "geocoder/Geocoder.h"
#include "geocoder/GeocoderReport.h"
#include "geocoder/ResultList.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"

#include <optional>

namespace geocoder {
namespace {

constexpr int32_t kTraceLevel = 300;
constexpr int32_t kWriteBackBit = 4;
// The locale of every address search's thread; "C" where the system lacks it.
constexpr const char* kSearchLocale = "de_DE.UTF-8";

// Whether a later decision replaces the current one: the stricter wins, in the order
// accept < skip < user request.
bool Replaces(furtherResultProcessing later, furtherResultProcessing current) {
    if (later == frpSKIP) {
        return current == frpACCEPT;
    }
    if (later == frpUSERREQUEST) {
        return current != frpUSERREQUEST;
    }
    return false;
}

// Whether the one row found (in the result array, or the clone of unique mode) is a town
// level row, whose street is "@".
bool UniqueStreetIsTownLevel(VARIANT* resultArray, const std::unique_ptr<ResultItem>* clone,
                             const CGeocoderSettings* settings) {
    if (clone != nullptr && *clone) {
        return (*clone)->m_strStreet == kTownLevelStreet;
    }
    if (resultArray == nullptr) {
        return false;
    }
    const bool propertyLayout =
        settings != nullptr && (settings->m_nSearchFlags & kFlagPropertyLayout) != 0;
    VariantArray rows(*resultArray);
    const VARIANT cell = rows.GetAt(rows.RowLowerBound() +
                                        (propertyLayout ? int32_t{erpStreet} : int32_t{colSTREET}),
                                    rows.ColumnLowerBound());
    return cell.vt == VT_BSTR && com::BstrView(cell.bstrVal) == u"@";
}

ExtBSTR TextOf(BSTR text) {
    return ToExt(com::BstrView(text));
}

// Replaces the caller's in/out text by text.
void PutBack(BSTR* target, const ExtBSTR& text) {
    BSTR copy = SysAllocStringLen(text.Get() != nullptr ? text.Get() : u"",
                                  static_cast<UINT>(text.Length()));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    SysFreeString(*target); // the caller's text, handed in to be replaced
    *target = copy;
}

ExtBSTR TraceLine(const ExtBSTR& country, const ExtBSTR& postCode, const ExtBSTR& location,
                  const ExtBSTR& district, const ExtBSTR& street, const ExtBSTR& houseNo,
                  const char16_t* tail) {
    const ExtBSTR separator(u";");
    return country + separator + postCode + separator + location + separator + district +
           separator + street + separator + houseNo + ExtBSTR(tail);
}

} // namespace

int32_t CGeocoder::QueryCountryCodeType() const noexcept {
    return m_lCountryCodeType == cctIso2 || m_lCountryCodeType == cctIso3 ? m_lCountryCodeType
                                                                          : cctCCPlate;
}

void CGeocoder::Search(const VARIANT& selector, CSearchQuery& query, CResultList& list,
                       const Decisions& decisions, VARIANT* resultArray,
                       std::unique_ptr<ResultItem>* uniqueClone,
                       furtherResultProcessing* decision) {
    const int32_t index = SelectReferenceTable(selector);
    if (index < 0 && m_RefTables.empty()) {
        // No map gave a table: that is a search that could not run, not an address not found.
        const ExtBSTR where = m_strMapFolder.Length() > 0
                                  ? ExtBSTR(u"the map folder ") + m_strMapFolder
                                  : ExtBSTR(u"the default maps");
        throw CGeocodeError(E_FAIL,
                            ExtBSTR(u"No reference table could be loaded from ") + where +
                                ExtBSTR(u": no usable town layer") +
                                (m_strTownLayerFailure.Length() > 0
                                     ? ExtBSTR(u" (") + m_strTownLayerFailure + ExtBSTR(u")")
                                     : ExtBSTR()));
    }
    if (index < 0) {
        // The selector names no table of the loaded ones: the caller still gets an empty
        // result in its layout and the decision for an empty result.
        if (resultArray != nullptr) {
            list.WriteResultArray(resultArray);
        }
        *decision = decisions.emptyRes;
        return;
    }
    // A table whose search fails (a refused data set, a failing town layer) fails the search:
    // its error info says why, and no empty result stands for it.
    m_RefTables[static_cast<size_t>(index)]->Search(query, list);
    const int32_t count = list.Process(resultArray, uniqueClone);
    LogGeocoderText(kTraceLevel, ExtBSTR::Format(u"ResultCount = %d", count));
    if (count == 0) {
        *decision = decisions.emptyRes;
    } else if (count == 1 && decisions.ambiguousRes == frpACCEPT) {
        *decision = frpACCEPT;
    } else if (count == 1) {
        // The marks of the result delivered, not a cell of the result array: the property
        // layout has no search flags column (its column 10 is the postcode classification),
        // and the column ids layout fills that column only when the flag word asks for it, so
        // the array would decide by a classification, or take every result as unmarked.
        int32_t flags = 0;
        if (const ResultItem* delivered = list.UniqueResult(); delivered != nullptr) {
            flags = delivered->m_lSearchFlags;
        } else if (uniqueClone != nullptr && *uniqueClone) {
            flags = (*uniqueClone)->m_lSearchFlags;
        }
        furtherResultProcessing result = decisions.uniqueRes;
        if ((flags & GCF_ADDRESSCORRECTED) != 0 && Replaces(decisions.correctedRes, result)) {
            result = decisions.correctedRes;
        }
        if ((flags & GCF_PHONETICSEARCHUSED) != 0 && Replaces(decisions.phoneticRes, result)) {
            result = decisions.phoneticRes;
        }
        *decision = result;
    } else {
        *decision = decisions.ambiguousRes;
    }
    // A town's point for an address that names a street (a town level row, street "@") is
    // never accepted as the address found, whatever the host's choices: a damaged street
    // index answers so, and a sound one does too for a street the town lacks.
    if (count == 1 && *decision == frpACCEPT && query.m_strNormStreet.Length() > 0 &&
        UniqueStreetIsTownLevel(resultArray, uniqueClone, list.Settings())) {
        *decision = frpSKIP;
    }
}

HRESULT CGeocoder::SearchCoordinatesIntern(CGeocoderSettings& settings, const VARIANT& selector,
                                           AddressTexts& texts, const Decisions& decisions,
                                           int32_t coordFormat, VARIANT* resultArray,
                                           furtherResultProcessing* decision,
                                           bool uniqueRequested) {
    // The thread's own locale only: the paint, routing and suggestion threads keep theirs.
    const ScopedLocale locale(kSearchLocale);
    std::optional<CSearchQuery> query;
    auto logLine = [&] { return query.has_value() ? query->LogLine() : ExtBSTR(); };
    try {
        const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
        LogGeocoderText(kTraceLevel,
                        TraceLine(texts.country, texts.postCode, texts.location, texts.district,
                                  texts.street, texts.houseNo, u" received"));
        const bool acceptOrdinals = m_strProfilePath.Length() > 0;
        query.emplace(texts.country, texts.postCode, texts.location, texts.district, texts.street,
                      texts.houseNo, QueryCountryCodeType(), acceptOrdinals);
        CResultList list(&settings, coordFormat, uniqueRequested, &*query,
                         TransformFor(coordFormat), m_strProfilePath);
        std::unique_ptr<ResultItem> clone;
        Search(selector, *query, list, decisions, resultArray, &clone, decision);
        if (m_Settings.IsFlagSet(kWriteBackBit)) {
            query->WriteBack(list.UniqueResult(), texts.country, texts.postCode, texts.location,
                             texts.district, texts.street);
        }
        LogGeocoderText(kTraceLevel,
                        TraceLine(texts.country, texts.postCode, texts.location, texts.district,
                                  texts.street, texts.houseNo, u" returned"));
        return S_OK;
    } catch (const CGeocodeError& error) {
        ReportGeocoderError(ExtBSTR(u"SearchCoordinates: ") + error.Text() + logLine(),
                            IID_IGeocoder);
        return error.Result();
    } catch (...) {
        ReportGeocoderError(ExtBSTR(u"Unknown error in SearchCoordinatesIntern: ") + logLine(),
                            IID_IGeocoder);
        return E_FAIL;
    }
}

HRESULT CGeocoder::FindCoordinates(BSTR countryCode, BSTR postalCode, BSTR location, BSTR district,
                                   BSTR street, BSTR houseNo, ECoordFormat coordFormat,
                                   VARIANT* searchResult) {
    // Without a place for the result a search would report success and hand nothing back.
    if (searchResult == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (m_Settings.IsFlagSet(afPCExact) && SysStringLen(postalCode) == 0) {
            ReportGeocoderError(ExtBSTR(u"Invalid pointer in FindCoordinates: postalCode == NULL"),
                                IID_IGeocoder);
            return E_INVALIDARG;
        }
        CGeocoderSettings settings = m_Settings;
        settings.m_nSearchFlags |= kFlagPropertyLayout;
        settings.m_bKeepTownLevelStreet = false;
        AddressTexts texts{TextOf(countryCode), TextOf(postalCode), TextOf(location),
                           TextOf(district),    TextOf(street),     TextOf(houseNo)};
        const Decisions decisions{frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT, frpACCEPT};
        VARIANT empty;
        VariantInit(&empty);
        furtherResultProcessing decision = frpACCEPT;
        return SearchCoordinatesIntern(settings, empty, texts, decisions, coordFormat, searchResult,
                                       &decision, false);
    });
}

HRESULT CGeocoder::SearchCoordinates(
    VARIANT referenceTables, BSTR* countryCode, BSTR* postalCode, BSTR* location, BSTR* district,
    BSTR* street, LONG infoDistributionMask, furtherResultProcessing emptyRes,
    furtherResultProcessing uniqueRes, furtherResultProcessing ambiguousRes,
    furtherResultProcessing phoneticRes, furtherResultProcessing correctedRes,
    ECoordFormat coordFormat, VARIANT* searchResult, furtherResultProcessing* furtherProcessing) {
    if (searchResult == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const std::pair<const void*, const char16_t*> pointers[] = {
            {countryCode, u"Invalid pointer in SearchCoordinates: LKZ == NULL"},
            {postalCode, u"Invalid pointer in SearchCoordinates: PLZ == NULL"},
            {location, u"Invalid pointer in SearchCoordinates: town == NULL"},
            {district, u"Invalid pointer in SearchCoordinates: town2 == NULL"},
            {street, u"Invalid pointer in SearchCoordinates: street == NULL"},
            {furtherProcessing,
             u"Invalid pointer in SearchCoordinates: furtherProcessing == NULL"}};
        for (const auto& [pointer, text] : pointers) {
            if (pointer == nullptr) {
                ReportGeocoderError(ExtBSTR(text), IID_IGeocoder);
                return E_INVALIDARG;
            }
        }
        const int32_t distribution =
            infoDistributionMask != 0 ? infoDistributionMask : m_Settings.m_nInfoDistribution;
        CGeocoderSettings settings = m_Settings;
        if ((distribution & idLKZCORRECT) != 0) {
            settings.m_nSearchFlags |= afCCExact;
        }
        if ((distribution & idPLZCORRECT) != 0) {
            settings.m_nSearchFlags |= afPCExact;
        }
        AddressTexts texts{TextOf(*countryCode), TextOf(*postalCode), TextOf(*location),
                           TextOf(*district),    TextOf(*street),     ToExt(u"")};
        const Decisions decisions{emptyRes, uniqueRes, ambiguousRes, phoneticRes, correctedRes};
        const HRESULT hr =
            SearchCoordinatesIntern(settings, referenceTables, texts, decisions, coordFormat,
                                    searchResult, furtherProcessing, ambiguousRes == frpACCEPT);
        PutBack(countryCode, texts.country);
        PutBack(postalCode, texts.postCode);
        PutBack(location, texts.location);
        PutBack(district, texts.district);
        PutBack(street, texts.street);
        return hr;
    });
}

HRESULT CGeocoder::SearchCoordinatesForTable(
    const VARIANT& selector, CSearchQuery& query, furtherResultProcessing emptyRes,
    furtherResultProcessing uniqueRes, furtherResultProcessing ambiguousRes,
    furtherResultProcessing phoneticRes, furtherResultProcessing correctedRes, int32_t coordFormat,
    std::unique_ptr<ResultItem>* result, furtherResultProcessing* decision) {
    try {
        const std::lock_guard<std::recursive_mutex> lock(m_SearchLock);
        CGeocoderSettings settings = m_Settings;
        CResultList list(&settings, coordFormat, ambiguousRes == frpACCEPT, &query,
                         TransformFor(coordFormat), m_strProfilePath);
        const Decisions decisions{emptyRes, uniqueRes, ambiguousRes, phoneticRes, correctedRes};
        Search(selector, query, list, decisions, nullptr, result, decision);
        if (m_Settings.IsFlagSet(kWriteBackBit)) {
            if (*result) {
                query.CopyResultAddress(list.UniqueResult(), **result);
            }
        } else if (*result) {
            (*result)->CopyAddress(query);
        }
        return S_OK;
    } catch (const CGeocodeError& error) {
        ReportGeocoderError(ExtBSTR(u"SearchCoordinates: ") + error.Text() + query.LogLine(),
                            IID_IGeocoder);
        return error.Result();
    } catch (...) {
        ReportGeocoderError(ExtBSTR(u"Unknown error in SearchCoordinatesForTable: ") +
                                query.LogLine(),
                            IID_IGeocoder);
        return E_FAIL;
    }
}

} // namespace geocoder
