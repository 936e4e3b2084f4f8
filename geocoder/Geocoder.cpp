// The geocoder object: creation and destruction, the simple properties and flags, the
// language forwarding, error info and the connection points.

#include "geocoder/Geocoder.h"

#include "common/bstr/ExtPath.h"
#include "common/coord/TransformFailure.h"
#include "common/log/LogClient.h"
#include "geocoder/GeocodeError.h"
#include "geocoder/GeocoderReport.h"
#include "geocoder/ResultList.h"
#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <new>
#include <utility>

namespace geocoder {
namespace {

constexpr int32_t kErrorLevel = 20;

// Sets a stored value; S_FALSE when it is unchanged.
template <class T> HRESULT StoreValue(T& stored, T value) noexcept {
    if (stored == value) {
        return S_FALSE;
    }
    stored = value;
    return S_OK;
}

} // namespace

// A Transform that cannot be made does not fail the constructor; m_transformFailure and
// m_transformCreation keep the reason for TransformFor. m_ConnectionPoints lists the addresses of
// the two connection point members, so it is usable only as long as they live in this object.
CGeocoder::CGeocoder()
    : m_Settings(ExtPath::GetModuleDirectory()),
      m_SuggestionWorker(
          [this](const ExtBSTR& text, int32_t index) {
              // The variant stays owned here until the sinks have been called. The search's
              // HRESULT is not tested, so the sinks get their event after a failed search too.
              OwnedVariant result;
              FindSuggestionsIntern(text, index, &result.Get());
              FireOnSuggestionsFound(result.Get());
          },
          GetUnknown()),
      m_SuggestionEvents(static_cast<IConnectionPointContainer*>(this), IID_ISuggestionEvents),
      m_Notifications(static_cast<IConnectionPointContainer*>(this), IID_IGCNotification),
      m_ConnectionPoints({&m_SuggestionEvents, &m_Notifications}) {
    // The member's own initialiser leaves each flag false; without this fill every notification id
    // would start silenced.
    m_NotifyEnabled.fill(true);
    std::u16string failure;
    if (const HRESULT created =
            coord::CreateTransform(IID_ITransform, m_pTransform.PutVoid(), &failure);
        FAILED(created)) {
        // Drops anything a failed creation may have left, so that a null pointer alone tells the
        // later code that there is no transform.
        m_pTransform.Reset();
        // Separates two failures that look alike from outside. An absent class leaves
        // m_transformFailure empty, and TransformFor then returns null instead of throwing.
        if (coord::TransformNotThere(created)) {
            LogText(kGeocoderLogChannel, kErrorLevel,
                    "CGeocoder::CGeocoder: Couldn't create the transformation object. The "
                    "coordinates will be returned in mercator-format");
        } else {
            // A class that is there and could not be made (its registry or its module could
            // not be read) is no kernel without a transform: a search that needs it fails.
            m_transformFailure = std::move(failure);
            m_transformCreation = created;
            LogGeocoderText(kErrorLevel,
                            ExtBSTR(u"CGeocoder::CGeocoder: Couldn't create the transformation "
                                    u"object: ") +
                                ExtBSTR(m_transformFailure.c_str()) +
                                ExtBSTR(u"; searches for other coordinate formats than mercator "
                                        u"fail"));
        }
    }
}

// A null return tells the caller to leave the coordinates in mercator. After a creation that
// failed with a recorded text, cfMERCATOR still gives null, while any other format throws with the
// code kept from the constructor. The check runs per search, so one object can serve mercator
// searches and refuse the others.
ITransform* CGeocoder::TransformFor(int32_t coordFormat) const {
    if (coordFormat != cfMERCATOR && !m_pTransform && !m_transformFailure.empty()) {
        throw CGeocodeError(m_transformCreation,
                            ExtBSTR::Format(u"the coordinates cannot be converted to the "
                                            u"coordinate format %d: ",
                                            coordFormat) +
                                ExtBSTR(m_transformFailure.c_str()));
    }
    return m_pTransform.Get();
}

// The presenter must come first, because InitializeRemote hands it to the Locator. A failure in
// one of these three steps returns its own code and ends the construction; what happens while the
// tables load is only logged.
HRESULT CGeocoder::FinalConstruct() {
    HRESULT hr = CoCreateInstance(CLSID_ExtMapPresenter, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IMapPresenter, m_pMapPresenter.PutVoid());
    if (FAILED(hr)) {
        LogText(kGeocoderLogChannel, kErrorLevel,
                "CGeocoder::FinalConstruct: CoCreateInstance(CLSID_ExtMapPresenter ..) failed");
        return hr;
    }
    hr = CoCreateInstance(CLSID_Locator, nullptr, CLSCTX_INPROC_SERVER, IID_ILocatorRemote,
                          m_pLocator.PutVoid());
    if (FAILED(hr)) {
        LogText(kGeocoderLogChannel, kErrorLevel,
                "CGeocoder::FinalConstruct: CoCreateInstance(CLSID_Locator ..) failed.");
        return hr;
    }
    hr = m_pLocator->InitializeRemote(m_pMapPresenter.Get(), nullptr);
    if (FAILED(hr)) {
        LogText(kGeocoderLogChannel, kErrorLevel,
                "CGeocoder::FinalConstruct: Locator could not be initialized.");
        // Not initialised: the destructor must not finalise it.
        m_pLocator.Reset();
        return hr;
    }
    if (!m_Settings.m_RefTableFolders.empty()) {
        // Folders that give no table are logged and do not stop the creation: the host may
        // still attach its own map or add a table, and a search without any table fails
        // naming where it looked.
        try {
            EnsureReferenceTables();
            // Reached only when loading did not throw. The folders are looked at again just to
            // choose the message: with two configured folders of which one exists, the log says
            // that no table was found in them; with neither, that no folder exists.
            if (m_RefTables.empty()) {
                const bool anyFolder = std::any_of(
                    m_Settings.m_RefTableFolders.begin(), m_Settings.m_RefTableFolders.end(),
                    [](const ExtBSTR& folder) { return FolderExists(folder); });
                LogGeocoderText(kErrorLevel,
                                ExtBSTR(anyFolder ? u"FinalConstruct: no reference table in the "
                                                    u"configured folders"
                                                  : u"FinalConstruct: no configured reference "
                                                    u"table folder exists"));
            }
        } catch (const CGeocodeError& error) {
            LogGeocoderText(kErrorLevel, ExtBSTR(u"FinalConstruct: ") + error.Text());
        } catch (const std::bad_alloc&) {
            // A plain literal on purpose: building an ExtBSTR here could run out of memory again,
            // and that exception would leave the method from inside the handler.
            LogText(kGeocoderLogChannel, kErrorLevel, "Out of memory in FinalConstruct");
        } catch (...) {
            LogText(kGeocoderLogChannel, kErrorLevel, "Unknown error in FinalConstruct");
        }
    }
    return S_OK;
}

CGeocoder::~CGeocoder() {
    // The worker reads the tables and calls the sinks: it ends before anything is released.
    // A running worker holds the object, so this runs on the worker thread itself when its
    // release was the last one (Close then waits for nothing), and otherwise only while no
    // thread runs or one that has let go of the object ends.
    m_SuggestionWorker.Close();
    // FinalConstruct keeps no Locator whose initialisation failed, so a pointer that it left set
    // stands for one that has to be finalised.
    if (m_pLocator) {
        m_pLocator->FinalizeRemote();
    }
    // The tables search layers of the Locator's maps, so they go while the Locator and the
    // presenter are still referenced.
    m_RefTables.clear();
    m_varReverseRefTables = OwnedVariant();
    m_strProfilePath = ExtBSTR();
    // With the worker closed, no suggestion event can start any more, so the sinks can be let go.
    m_SuggestionEvents.Disconnect();
    m_Notifications.Disconnect();
    m_pMapPresenter.Reset();
    m_pLocator.Reset();
    m_pTransform.Reset();
}

HRESULT CGeocoder::put_RefTables(VARIANT value) {
    return com::QuietGuarded(E_FAIL, [&] {
        OwnedVariant copy;
        // VariantCopyInd follows a by-reference variant, so the stored selector does not point
        // into a variable of the caller that may be gone by the next search.
        const HRESULT hr = VariantCopyInd(&copy.Get(), &value);
        if (FAILED(hr)) {
            return hr;
        }
        // The member is replaced only after a successful copy; a failed one leaves the previous
        // selector in force.
        m_varReverseRefTables = std::move(copy);
        return S_OK;
    });
}

// Affects the reverse search only. The address searches take their coordinate format as an
// argument of each call.
HRESULT CGeocoder::put_coordFormat(ECoordFormat value) {
    m_lReverseCoordFormat = value;
    return S_OK;
}

// Reaches the same stored value as countryCodeType through another interface, so a change made by
// one name shows under the other.
HRESULT CGeocoder::put_CCType(ECountryCodeType value) {
    return put_countryCodeType(value);
}

HRESULT CGeocoder::get_CCType(ECountryCodeType* value) {
    return get_countryCodeType(value);
}

// The value is stored as given and read back unchanged. A query goes through QueryCountryCodeType
// instead, which keeps 1 and 2 and turns anything else into 0: after setting 7, the getter returns
// 7 and a search uses 0.
HRESULT CGeocoder::put_countryCodeType(ECountryCodeType value) {
    return StoreValue(m_lCountryCodeType, static_cast<int32_t>(value));
}

HRESULT CGeocoder::get_countryCodeType(ECountryCodeType* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = static_cast<ECountryCodeType>(m_lCountryCodeType);
    return S_OK;
}

HRESULT CGeocoder::put_MinimalCharactersForSuggestions(LONG value) {
    // The cast gives StoreValue a single type for T. LONG and int32_t may be different types of
    // the same width, and the template argument could then not be deduced.
    return StoreValue(m_lMinimalCharacters, static_cast<int32_t>(value));
}

HRESULT CGeocoder::get_MinimalCharactersForSuggestions(LONG* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_lMinimalCharacters;
    return S_OK;
}

// All flag setters of the three interfaces end here, on one flag word in the settings. A flag set
// through SetFlag is therefore also seen by get_AdditionalFlag and GetGeocodingFlag.
HRESULT CGeocoder::SetFlagState(EAdditionalFlags mask, bool on) noexcept {
    return m_Settings.SetFlag(static_cast<int32_t>(mask), on);
}

HRESULT CGeocoder::put_AdditionalFlag(EAdditionalFlags flag, signed char state) {
    // Any nonzero state switches the flag on, so a caller may pass 1 as well as -1.
    return SetFlagState(flag, state != 0);
}

// A set flag reads as 1 here but as VARIANT_TRUE, which is -1, through GetGeocodingFlag. Callers
// that use both should compare with zero.
HRESULT CGeocoder::get_AdditionalFlag(EAdditionalFlags flag, signed char* state) {
    if (state == nullptr) {
        return E_POINTER;
    }
    *state = m_Settings.IsFlagSet(flag) ? 1 : 0;
    return S_OK;
}

HRESULT CGeocoder::SetGeocodingFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL state) {
    return SetFlagState(geocodingFlag, state != VARIANT_FALSE);
}

HRESULT CGeocoder::GetGeocodingFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL* state) {
    if (state == nullptr) {
        return E_POINTER;
    }
    *state = m_Settings.IsFlagSet(geocodingFlag) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CGeocoder::SetFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL state) {
    return SetGeocodingFlag(geocodingFlag, state);
}

HRESULT CGeocoder::GetFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL* state) {
    return GetGeocodingFlag(geocodingFlag, state);
}

// Asks the presenter anew on each call, and the returned pointer holds its own reference for the
// length of that call. The HRESULT can be ignored because COM obliges a failing QueryInterface to
// null the out pointer, and the callers test the pointer.
ComPtr<ILanguageID> CGeocoder::PresenterLanguage() const noexcept {
    ComPtr<ILanguageID> language;
    if (m_pMapPresenter) {
        m_pMapPresenter->QueryInterface(IID_ILanguageID, language.PutVoid());
    }
    return language;
}

// Like the other language methods, keeps no copy of the value: the presenter holds it and its
// HRESULT goes back unchanged. E_FAIL also covers a presenter that is missing or has no
// ILanguageID.
HRESULT CGeocoder::put_GuiLanguageID(LONG newVal) {
    const ComPtr<ILanguageID> language = PresenterLanguage();
    return language ? language->put_GuiLanguageID(newVal) : E_FAIL;
}

HRESULT CGeocoder::get_GuiLanguageID(LONG* pVal) {
    const ComPtr<ILanguageID> language = PresenterLanguage();
    return language ? language->get_GuiLanguageID(pVal) : E_FAIL;
}

HRESULT CGeocoder::put_GeoLanguageID(LONG newVal) {
    const ComPtr<ILanguageID> language = PresenterLanguage();
    return language ? language->put_GeoLanguageID(newVal) : E_FAIL;
}

HRESULT CGeocoder::get_GeoLanguageID(LONG* pVal) {
    const ComPtr<ILanguageID> language = PresenterLanguage();
    return language ? language->get_GeoLanguageID(pVal) : E_FAIL;
}

HRESULT CGeocoder::put_GeoLanguageIDs(VARIANT newVal) {
    const ComPtr<ILanguageID> language = PresenterLanguage();
    return language ? language->put_GeoLanguageIDs(newVal) : E_FAIL;
}

HRESULT CGeocoder::get_GeoLanguageIDs(VARIANT* pVal) {
    const ComPtr<ILanguageID> language = PresenterLanguage();
    return language ? language->get_GeoLanguageIDs(pVal) : E_FAIL;
}

// The single language of this interface is the geographic one; the GUI language is not touched.
HRESULT CGeocoder::put_LanguageID(LONG value) {
    return put_GeoLanguageID(value);
}

HRESULT CGeocoder::get_LanguageID(LONG* value) {
    return get_GeoLanguageID(value);
}

HRESULT CGeocoder::put_ProfilePath(BSTR value) {
    return com::QuietGuarded(E_FAIL, [&] {
        // VarBstrCmp treats null and empty as equal, so setting "" while no path is stored gives
        // S_FALSE and stores nothing. With flags 0 the comparison heeds case: "C:\Data" after
        // "c:\data" counts as a change and is stored.
        if (VarBstrCmp(value, m_strProfilePath.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
            return S_FALSE;
        }
        m_strProfilePath = ExtBSTR(value);
        return S_OK;
    });
}

HRESULT CGeocoder::get_ProfilePath(BSTR* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = nullptr;
    // A null stored text is answered with a null BSTR and S_OK, which by BSTR convention reads as
    // an empty string, not as an error.
    if (m_strProfilePath.Get() == nullptr) {
        return S_OK;
    }
    *value =
        SysAllocStringLen(m_strProfilePath.Get(), static_cast<UINT>(m_strProfilePath.Length()));
    // The null case has returned above, so null here can only mean a failed allocation. The caller
    // owns the copy and releases it with SysFreeString.
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CGeocoder::ResetProfilePath() {
    m_strProfilePath = ExtBSTR();
    return S_OK;
}

// A host asks this before it reads error info after a failed call; S_FALSE tells it not to rely on
// any for that interface.
HRESULT CGeocoder::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IGeocoder ? S_OK : S_FALSE;
}

// Serves the two points that the constructor listed; a new event interface has to be added to that
// list to be found here or by FindConnectionPoint.
HRESULT CGeocoder::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_ConnectionPoints.Enum(ppEnum);
}

HRESULT CGeocoder::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_ConnectionPoints.Find(riid, ppCP);
}

HRESULT CGeocoder::GetClassInfo(ITypeInfo** ppTI) {
    // The class as a host reads it from its type library: the incoming interfaces in the
    // class's order, IGeocoder the default, then the three source interfaces, ISuggestionEvents
    // the default. IGeocodeTableProgressEvent is a source without a connection point.
    com::ClassDescription description;
    description.clsid = CLSID_Geocoder;
    description.name = u"Geocoder";
    description.description = kGeocoderDescription;
    // Names are paired by index with the ids in kGeocoderIncomingInterfaces, so both must keep the
    // same order. A surplus name does not compile, but a missing one leaves a null pointer at the
    // end.
    const std::array<const char16_t*, kGeocoderIncomingInterfaces.size()> incoming = {
        u"IGeocoder",          u"ICountryCode",      u"ILanguageID",      u"IGeocoder_5_6_0_12",
        u"IGeocoder_5_6_2_18", u"ILanguageID_5_3_2", u"_IProfile",        u"IGeocoderAdmin",
        u"ITableGeocoder",     u"IReverseGeocoder",  u"IAdditionalFlags", u"IGeocodingFlags"};
    const std::array<const char16_t*, kGeocoderSourceInterfaces.size()> sources = {
        u"ISuggestionEvents", u"IGCNotification", u"IGeocodeTableProgressEvent"};
    // Filling the interface list allocates, so it runs inside the guard, which keeps an exception
    // from reaching the COM caller.
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        for (size_t i = 0; i < incoming.size(); ++i) {
            description.interfaces.push_back(
                {*kGeocoderIncomingInterfaces[i], incoming[i], i == 0 ? IMPLTYPEFLAG_FDEFAULT : 0});
        }
        for (size_t i = 0; i < sources.size(); ++i) {
            // The first source gets both flags, 2 | 1 = 3, and the others only the source flag 2.
            // That is how a host finds the default event interface among them.
            description.interfaces.push_back(
                {*kGeocoderSourceInterfaces[i], sources[i],
                 IMPLTYPEFLAG_FSOURCE | (i == 0 ? IMPLTYPEFLAG_FDEFAULT : 0)});
        }
        description.majorVersion = 5;
        return com::CreateClassTypeInfo(description, ppTI);
    });
}

} // namespace geocoder
