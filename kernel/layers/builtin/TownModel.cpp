/*
 * Implements the town layer's model: address searches, address parsing, the link to a street
 * model, location descriptions and the recordsets of query texts. Address searches go to a
 * process-wide maker, and distances come from a process-wide function; both are set from outside,
 * may be null, and are read once per call. The methods with several outputs gather their results
 * in owned locals first and write to the caller afterwards. CreateRecordset packs the model's
 * engine, locks, limits and search attributes into a TownSearch and lends it to the new recordset
 * together with a reference to the model. The location description runs its town query through
 * this same model.
 */
#include "kernel/layers/builtin/TownModel.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/SearchProfiles.h"
#include "kernel/layers/KernelError.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/TownGeoRecordset.h"
#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

namespace builtinlayers {

namespace {

// The recordset's GetCategoryRange has the same limits in constants of its own; the two have to
// agree.
constexpr LONG kMinCategory = 0;
constexpr LONG kMaxCategory = 255;

// Atomic because calls may read these pointers on other threads than the one that sets them. A
// reader should load once into a local, so that its null test and its use see the same pointer.
std::atomic<LocatingRecordsetMaker*> g_maker{nullptr};
std::atomic<StraightDistanceFn> g_distance{nullptr};
// Why g_distance is null, as the kernel's start-up handed it over; written with g_distance at
// load and unload only. A fixed buffer: the kernel's unload hands over its text when the
// module's static objects may be gone.
std::array<char, 1024> g_distanceMissing{};

// A new BSTR of the text, null for an empty one; throws when memory is out.
BSTR TextOrNull(const std::u16string& text) {
    if (text.empty()) {
        return nullptr;
    }
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return copy;
}

// Unlike TextOrNull this gives an empty text as an allocated BSTR of length 0, so the caller gets
// a non-null pointer whenever the call returns.
BSTR Text(const std::u16string& text) {
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return copy;
}

std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// Answers what the maker gave as the caller's recordset, or the creation failure.
HRESULT HandOut(const ComPtr<IGeoRecordset>& recordset, IGeoRecordset** result, REFIID iid,
                const OLECHAR* failure) {
    // S_FALSE is a success code, so a caller testing with FAILED alone does not see that the
    // recordset is missing; its result pointer is still null, as both callers cleared it.
    if (!recordset) {
        ReportErrorInfo(S_FALSE, iid, u"TownModel", failure);
        return S_FALSE;
    }
    // QueryInterface takes a reference for the caller, which keeps the recordset alive when the
    // local one is released.
    return recordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(result));
}

} // namespace

void SetLocatingRecordsetMaker(LocatingRecordsetMaker* maker) noexcept {
    g_maker = maker;
}

void SetStraightDistance(StraightDistanceFn distance, const char* missing) noexcept {
    g_distance = distance;
    // The text is cut to leave room for the terminator: of 2000 characters the first 1023 are
    // copied and index 1023 gets the zero. A null text gives length 0 and so an empty reason.
    const size_t length =
        missing != nullptr ? std::min(std::strlen(missing), g_distanceMissing.size() - 1) : 0;
    std::copy_n(missing != nullptr ? missing : "", length, g_distanceMissing.data());
    g_distanceMissing[length] = 0;
}

CTownModel::CTownModel() : CLayerModel(&CLSID_TownModel) {
    CountObjectLifetime("CTownModel", true);
}

CTownModel::~CTownModel() {
    // Closed here, while this class's members and overrides still exist; by the time the base
    // destructor runs they are gone.
    CloseConnection();
    CountObjectLifetime("CTownModel", false);
}

HRESULT CTownModel::get_TotalRect(RECT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const GeoRect& total = TotalRect();
    *out = RECT{total.left, total.top, total.right, total.bottom};
    return S_OK;
}

HRESULT CTownModel::get_Categories(LONG* min, LONG* max) {
    // Both pointers are tested before either is written, so a failing call leaves no half answer.
    if (min == nullptr || max == nullptr) {
        return E_POINTER;
    }
    *min = kMinCategory;
    *max = kMaxCategory;
    return S_OK;
}

HRESULT CTownModel::executeSearch(LONG baseProfile, VARIANT searchInfo, IGeoRecordset** result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    return kernel::KernelQuietGuarded([&] {
        // Without a maker an empty pointer goes to HandOut, which turns it into the reported
        // creation failure.
        LocatingRecordsetMaker* maker = g_maker.load();
        // The result of GetResultLimit is not tested; the limit starts at 0 so that it has a
        // defined value in any case.
        LONG limit = 0;
        GetResultLimit(&limit);
        return HandOut(maker != nullptr
                           ? maker->ExecuteSearch(*this, *this, baseProfile, searchInfo, limit)
                           : ComPtr<IGeoRecordset>(),
                       result, IID__ILocatingEngineProvider,
                       u"_ILocatingEngineProvider::executeSearch(): LocatingEngineRecordSet "
                       u"object could not be created");
    });
}

HRESULT CTownModel::Geocode(BSTR countryCode, BSTR postCode, BSTR town, BSTR townpart, BSTR street,
                            BSTR houseNumber, BSTR profilePath, LONG countryCodeType,
                            IGeoRecordset** result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    return kernel::KernelQuietGuarded([&] {
        LocatingRecordsetMaker* maker = g_maker.load();
        LONG limit = 0;
        GetResultLimit(&limit);
        // Filled by position, and most of the fields are BSTRs: swapping two of them would still
        // compile, so the order must follow NativeAddress.
        const NativeAddress address{countryCode, postCode,    town,        townpart,
                                    street,      houseNumber, profilePath, countryCodeType};
        return HandOut(maker != nullptr ? maker->Geocode(*this, *this, address, limit)
                                        : ComPtr<IGeoRecordset>(),
                       result, IID__ILocatingEngineProfileProvider,
                       u"_ILocatingEngineProfileProvider::Geocode: LocatingEngineRecordSet object "
                       u"could not be created");
    });
}

HRESULT CTownModel::parseAddress(BSTR address, LONG shortcutType, LONG* countryCode,
                                 BSTR* postalCode, BSTR* location, BSTR* district, BSTR* street,
                                 BSTR* houseNo) {
    // Every output is required, even if the caller wants just one part of the address.
    if (countryCode == nullptr || postalCode == nullptr || location == nullptr ||
        district == nullptr || street == nullptr || houseNo == nullptr) {
        return E_POINTER;
    }
    return kernel::KernelQuietGuarded([&] {
        geoquery::TextCondition field;
        // A null address is parsed as an empty one. The assignment reads up to the first zero
        // character, so anything behind a zero embedded in the BSTR is dropped.
        field.value = address != nullptr ? address : u"";
        // The whole address goes in as a single condition on the ADDRESS column, and the parser
        // splits it into its parts.
        field.columnName = "ADDRESS";
        geoquery::CAddressInput parsed(shortcutType);
        parsed.Build({field}, shortcutType);
        // The strings are owned here until all five exist. If a later allocation throws, the
        // earlier ones are freed and no output has been written.
        std::array<OwnedBstr, 5> texts;
        texts[0] = OwnedBstr::Adopt(TextOrNull(parsed.m_postcode));
        texts[1] = OwnedBstr::Adopt(TextOrNull(parsed.m_town));
        texts[2] = OwnedBstr::Adopt(TextOrNull(parsed.m_townPart));
        texts[3] = OwnedBstr::Adopt(TextOrNull(parsed.m_street));
        // The number is turned into text, so this output is non-null even where the four others
        // are null for an empty part: 12 gives "12" and 0 gives "0".
        texts[4] = OwnedBstr::Adopt(Text(Decimal(parsed.m_houseNumberFrom)));
        *countryCode = static_cast<LONG>(parsed.m_country);
        *postalCode = texts[0].Release();
        *location = texts[1].Release();
        *district = texts[2].Release();
        *street = texts[3].Release();
        *houseNo = texts[4].Release();
        return S_OK;
    });
}

HRESULT CTownModel::put_StreetModel(ILayerModel* pVal) {
    ComPtr<IStreetModel> next;
    // Null, or a model that is no street model, removes the present link and still answers S_OK; a
    // caller can learn the outcome from get_StreetModel.
    if (pVal == nullptr || FAILED(pVal->QueryInterface(IID_IStreetModel, next.PutVoid()))) {
        next.Reset();
    }
    m_streetModel = next;
    return S_OK;
}

HRESULT CTownModel::get_StreetModel(ILayerModel** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = nullptr;
    // No link is not an error: the answer is S_OK with a null pointer, so callers must test the
    // pointer as well. CTownGeoRecordset::GetStreetModel does so.
    if (!m_streetModel) {
        return S_OK;
    }
    // The caller receives a reference of its own and has to release it.
    const HRESULT hr =
        m_streetModel->QueryInterface(IID_ILayerModel, reinterpret_cast<void**>(pVal));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CTownModel::get_LocationDescription(POINT searchPt, LONG DetailLevelTown,
                                            LONG DetailLevelStreet, LONG* pDistanceTown,
                                            ECompassDirection* pDirectionTown, BSTR* pPostCode,
                                            BSTR* pMainLocation, BSTR* pSubLocation,
                                            BSTR* pCountryIDTown, POINT* pRefTownPt,
                                            LONG* pDistanceStreet,
                                            ECompassDirection* pDirectionStreet, BSTR* pStreet,
                                            BSTR* pCountryIDStreet, POINT* pRefStreetPt) {
    // The outputs are tested but not cleared. On S_FALSE, on a failure, or for a half that was not
    // found they keep what the caller put there, so the caller should initialise them, above all
    // the BSTRs it will free.
    if (pDistanceTown == nullptr || pDirectionTown == nullptr || pPostCode == nullptr ||
        pMainLocation == nullptr || pSubLocation == nullptr || pCountryIDTown == nullptr ||
        pRefTownPt == nullptr || pDistanceStreet == nullptr || pDirectionStreet == nullptr ||
        pStreet == nullptr || pCountryIDStreet == nullptr || pRefStreetPt == nullptr) {
        return E_POINTER;
    }
    // The link is read once: the host may relink it on its own thread.
    const ComPtr<IStreetModel> streets = m_streetModel;
    LocationDescription found;
    // Loaded once, so the function that measured the distances is the one tested for null further
    // down.
    const StraightDistanceFn distance = g_distance.load();
    const HRESULT hr = DescribeLocation(this, streets.Get(), searchPt, DetailLevelTown,
                                        DetailLevelStreet, distance, found);
    // S_FALSE leaves here too, not just failures; it means there is no street model or no usable
    // answer to the town query.
    if (hr != S_OK) {
        return hr;
    }
    // Applies only if something was found. With neither a town nor a street there is no distance
    // to get wrong, and the call goes on to S_OK with nothing written.
    if (distance == nullptr && (found.townFound || found.streetFound)) {
        // A distance of 0 would say the position lies at the town or on the street.
        const std::string missing = g_distanceMissing.data();
        const std::u16string text =
            u"ITownModel2::get_LocationDescription: the distances cannot be measured: " +
            platform::base::Utf8ToUtf16(missing.empty() ? std::string("no coordinate library")
                                                        : missing);
        ReportErrorInfo(E_FAIL, IID_ITownModel2, u"TownModel", text.c_str());
        return E_FAIL;
    }
    std::array<OwnedBstr, 4> townTexts;
    std::array<OwnedBstr, 2> streetTexts;
    // Text throws when memory is out, so the copies are made under the guard and before the first
    // output is written. The owned strings free themselves if a later one fails.
    const HRESULT copied = kernel::KernelQuietGuarded([&] {
        if (found.townFound) {
            townTexts[0] = OwnedBstr::Adopt(Text(found.postcode));
            townTexts[1] = OwnedBstr::Adopt(Text(found.mainLocation));
            townTexts[2] = OwnedBstr::Adopt(Text(found.subLocation));
            townTexts[3] = OwnedBstr::Adopt(Text(found.countryTown));
        }
        if (found.streetFound) {
            streetTexts[0] = OwnedBstr::Adopt(Text(found.street));
            streetTexts[1] = OwnedBstr::Adopt(Text(found.countryStreet));
        }
        return S_OK;
    });
    if (FAILED(copied)) {
        return copied;
    }
    // Nothing from here on can fail: plain values are assigned and Release hands each BSTR to the
    // caller. The halves are independent, so S_OK may come with one, both or neither filled.
    if (found.townFound) {
        *pDistanceTown = found.distanceTown;
        *pDirectionTown = found.directionTown;
        *pPostCode = townTexts[0].Release();
        *pMainLocation = townTexts[1].Release();
        *pSubLocation = townTexts[2].Release();
        *pCountryIDTown = townTexts[3].Release();
        *pRefTownPt = found.referenceTown;
    }
    if (found.streetFound) {
        *pDistanceStreet = found.distanceStreet;
        *pDirectionStreet = found.directionStreet;
        *pStreet = streetTexts[0].Release();
        *pCountryIDStreet = streetTexts[1].Release();
        *pRefStreetPt = found.referenceStreet;
    }
    return S_OK;
}

HRESULT CTownModel::InterfaceSupportsErrorInfo(REFIID riid) {
    // The conditional binds weaker than ||, so either interface gives S_OK and any other S_FALSE.
    return riid == IID_ILayerCommando || riid == IID_IGeoConnection ? S_OK : S_FALSE;
}

HRESULT CTownModel::GetParameterAttributes(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = m_queryAttributes;
    return S_OK;
}

HRESULT CTownModel::PutParameterAttributes(LONG value) {
    // A refused value leaves the stored attributes as they were. With the mask 0x2F, 0x0F passes
    // and 0x40 does not.
    if (!TownQueryAttributesValid(value)) {
        return E_INVALIDARG;
    }
    // Recordsets copy this value when they are created, so a change affects those made afterwards
    // and not the ones already open.
    m_queryAttributes = value;
    return S_OK;
}

ComPtr<IGeoRecordset> CTownModel::EmptyRecordset() {
    ComPtr<IGeoRecordset> recordset;
    // A null command text is executed to get a recordset without a query. A failure is answered as
    // an empty pointer, which callers have to test.
    if (FAILED(ExecuteCommand(nullptr, nullptr, -1, recordset.ReleaseAndGetAddressOf()))) {
        recordset.Reset();
    }
    return recordset;
}

HRESULT CTownModel::CreateRecordset(IGeoRecordset** out) noexcept {
    return kernel::GuardedAs(
        IID_IGeoConnection, u"TownModel", E_OUTOFMEMORY,
        u"IGeoConnection::Execute: Could not create a new RecordSet object", [&] {
            TownSearch search;
            layers::LocatingEngine* shared = nullptr;
            CSyncMutex* sharedLock = nullptr;
            // Without an engine the recordset is still made; search.engine then stays null and its
            // text conditions other than ID are answered as missing.
            if (GetLocatingEngine(shared, sharedLock)) {
                // The cast gives null if the shared engine is of another kind, which has the same
                // effect on text conditions as having none.
                search.engine = dynamic_cast<LocatingEngine*>(shared);
                // The address search library's engine takes each request's profiles, time limit
                // and result limit before it searches.
                if (auto* holder = dynamic_cast<AddressEngineHolder*>(shared); holder != nullptr) {
                    LONG timeout = 0;
                    LONG limit = 0;
                    GetCommandTimeout(&timeout);
                    GetResultLimit(&limit);
                    // A plain pointer, which does not keep the engine alive. That is why the
                    // recordset asks whether its lender is still open before it makes a text
                    // predicate.
                    ILocatingEngine* engine = &holder->Engine();
                    // Called later, when these locals are gone, hence the capture by value. Time
                    // limit and result limit are thus fixed when the recordset is created, and
                    // later changes on the model do not reach its searches.
                    search.setup = [engine, timeout, limit](bool bestMatch,
                                                            int32_t requestOptions) {
                        return geoquery::ConfigureSearchProfile(*engine, timeout, bestMatch,
                                                                requestOptions, -1, limit);
                    };
                }
            }
            // The address of a member of this model, valid as long as the model lives; the Self()
            // reference given to the recordset below takes care of that, for m_dataLock too.
            search.searchLock = &m_searchLock;
            // A null file name becomes an empty text instead of being skipped, so the list keeps
            // its length and the entries their positions.
            for (const ExtBSTR& file : *GetEziFiles()) {
                search.indexFiles.emplace_back(file.Get() != nullptr ? file.Get() : u"");
            }
            search.queryAttributes = m_queryAttributes;
            // search is moved, so nothing may be added to it after this point. The local reference
            // is released on return, leaving the caller's from QueryInterface; if that call fails,
            // the new recordset goes with the local.
            ComPtr<CTownGeoRecordset> recordset =
                MakeComObject<CTownGeoRecordset>(LayerSearchSourceFactory(true), &m_dataLock,
                                                 std::move(search), ComPtr<IGeoConnection>(Self()));
            return recordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
        });
}

} // namespace builtinlayers
