#pragma once
// CGeocoder: the geocoder's one component class ("Cartavion5.Geocoder"). It searches nothing
// itself: it creates the kernel's map presenter, Locator and Transform, attaches one kernel town
// layer per map as a reference table, and hands every search to a reference table and a
// result list.
//
// Creation (CreateComInstance): the constructor reads "Findara.ini" from the module's folder
// and creates the Transform (a Transform whose class is not there is logged and tolerated:
// results then stay in map units; one whose class is there and could not be made, its registry
// or module unreadable, is logged, and a search for results in another format fails naming
// what failed); FinalConstruct creates the map presenter and the Locator, initialises the Locator
// and loads the reference tables at once when the settings name folders. A failure of the
// first three steps ends the creation with the kernel's code; folders that give no table are
// logged, and the object waits for SetMap or AddReferenceTable. Destruction finalises the Locator,
// deletes the tables, stops the suggestion worker and releases the kernel objects.
//
// Results: the property and flag methods return S_FALSE when a value is set to what it
// already is; an unexpected failure there gives E_FAIL without error info. The methods that
// list, add or select reference tables report their failures through ReportComError on
// "CVN.GCD" (description, the method's interface, the host program as source): a
// CGeocodeError as "<method>: <its text>" with its code, any other failure as "Unknown error
// in <method>" with E_FAIL.
//
// A map folder that gives no reference table (a folder that does not exist, or one without a
// usable town layer) still leaves SetMap with S_OK and the Locator's default maps. An address
// search that then finds no table at all fails with E_FAIL and error info naming the folder,
// rather than answering S_OK with no row: a host must be able to tell "not found" from "could
// not search".
//
// Threads: registered for the apartment model; the host calls on one thread. The suggestion
// worker is the only other thread; it reads the tables, the settings, the profile path and the
// transform. Its search and the host's calls that search or change the tables take the search
// lock, so they never overlap; the destructor stops the worker first. The object lock guards
// the taking of an event sink for a notification. Event sinks are called on the worker thread
// and lock themselves. The running worker holds a reference on the object: a host may let go
// of it at any time, also from inside OnSuggestionsFound, and the object then goes on the
// worker thread when its last search and event are done.

#include "common/bstr/ExtBSTR.h"
#include "common/component/LanguageIdDual.h"
#include "geocoder/GeocoderSettings.h"
#include "geocoder/RefTable.h"
#include "geocoder/ResultList.h"
#include "geocoder/SuggestionWorker.h"
#include "interfaces/geocoder/GeocoderInterfaces.h"
#include "interfaces/map/LanguageId.h"
#include "interfaces/map/LocatorInterfaces.h"
#include "platform/com/ClassInfo.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DualInterface.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedVariant.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace geocoder {

inline constexpr const char16_t* kGeocoderDescription = u"Cartavion5.Geocoder";
inline constexpr const char16_t* kGeocoderProgId = u"Cartavion5.Geocoder.1";
inline constexpr const char16_t* kGeocoderIndependentProgId = u"Cartavion5.Geocoder";
inline constexpr int32_t kDefaultMinimalCharacters = 3;
// The name of the table that SetMap makes of a map model.
inline constexpr const char16_t* kSingleMapTable = u"SingleMap";

class CGeocoder final
    : public ComObject<CGeocoder, DualInterface<IGeocoder>, DualInterface<ICountryCode>,
                       DualInterface<IAdditionalFlags>, DualInterface<IGeocodingFlags>,
                       LanguageIdDual, DualInterface<ILanguageID_5_3_2>, DualInterface<_IProfile>,
                       DualInterface<IGeocoderAdmin>, DualInterface<ITableGeocoder>,
                       DualInterface<IReverseGeocoder>, ISupportErrorInfo,
                       IConnectionPointContainer, IProvideClassInfo> {
public:
    CGeocoder();
    ~CGeocoder() override;
    HRESULT FinalConstruct();

    // IGeocoder_5_6_0_12
    HRESULT GetReferenceTables(VARIANT* referenceTables) override;
    HRESULT
    SearchCoordinates(VARIANT referenceTables, BSTR* countryCode, BSTR* postalCode, BSTR* location,
                      BSTR* district, BSTR* street, LONG infoDistributionMask,
                      furtherResultProcessing emptyRes, furtherResultProcessing uniqueRes,
                      furtherResultProcessing ambiguousRes, furtherResultProcessing phoneticRes,
                      furtherResultProcessing correctedRes, ECoordFormat coordFormat,
                      VARIANT* searchResult, furtherResultProcessing* furtherProcessing) override;
    // IGeocoder_5_6_2_18
    HRESULT SetMap(VARIANT varMap) override;
    HRESULT FindCoordinates(BSTR countryCode, BSTR postalCode, BSTR location, BSTR district,
                            BSTR street, BSTR houseNo, ECoordFormat coordFormat,
                            VARIANT* searchResult) override;
    HRESULT put_CCType(ECountryCodeType value) override;
    HRESULT get_CCType(ECountryCodeType* value) override;
    HRESULT SetFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL state) override;
    HRESULT GetFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL* state) override;
    // IGeocoder
    HRESULT FindSuggestions(BSTR userInput, VARIANT_BOOL asynchronous, VARIANT* result) override;
    HRESULT put_MinimalCharactersForSuggestions(LONG value) override;
    HRESULT get_MinimalCharactersForSuggestions(LONG* value) override;
    HRESULT FindCoordinatesBySingleString(BSTR address, ECoordFormat coordFormat,
                                          VARIANT* searchResult) override;
    // ICountryCode
    HRESULT put_countryCodeType(ECountryCodeType value) override;
    HRESULT get_countryCodeType(ECountryCodeType* value) override;
    // IAdditionalFlags
    HRESULT put_AdditionalFlag(EAdditionalFlags flag, signed char state) override;
    HRESULT get_AdditionalFlag(EAdditionalFlags flag, signed char* state) override;
    // IGeocodingFlags
    HRESULT SetGeocodingFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL state) override;
    HRESULT GetGeocodingFlag(EAdditionalFlags geocodingFlag, VARIANT_BOOL* state) override;
    // ILanguageID: forwarded to the kernel map presenter; E_FAIL when it does not answer.
    HRESULT put_GuiLanguageID(LONG newVal) override;
    HRESULT get_GuiLanguageID(LONG* pVal) override;
    HRESULT put_GeoLanguageID(LONG newVal) override;
    HRESULT get_GeoLanguageID(LONG* pVal) override;
    HRESULT put_GeoLanguageIDs(VARIANT newVal) override;
    HRESULT get_GeoLanguageIDs(VARIANT* pVal) override;
    // ILanguageID_5_3_2
    HRESULT put_LanguageID(LONG value) override;
    HRESULT get_LanguageID(LONG* value) override;
    // _IProfile
    HRESULT put_ProfilePath(BSTR value) override;
    HRESULT get_ProfilePath(BSTR* value) override;
    HRESULT ResetProfilePath() override;
    // IGeocoderAdmin
    HRESULT AddReferenceTable(BSTR refTableName, IUnknown* refTable) override;
    // ITableGeocoder
    HRESULT GeocodeTable(VARIANT referenceTables, BSTR providerStr, BSTR tableName,
                         BSTR generalFilter, BSTR ungeocodedFilter, BSTR idField,
                         VARIANT refColNames, VARIANT trgColNames, VARIANT searchList,
                         VARIANT_BOOL sortTableData, ECoordFormat coordFormat,
                         LONG infoDistributionMask, LONG progressNotifyInterval,
                         LONG progressBlockSize) override;
    // IReverseGeocoder
    HRESULT SearchAddress(LONG x, LONG y, VARIANT* searchResult) override;
    HRESULT put_RefTables(VARIANT value) override;
    HRESULT put_coordFormat(ECoordFormat value) override;
    // ISupportErrorInfo: S_OK for IGeocoder only.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    // IConnectionPointContainer: ISuggestionEvents and IGCNotification.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    // IProvideClassInfo: the class "Geocoder" (version 5.0), its twelve incoming interfaces
    // (IGeocoder the default) and its three source interfaces (ISuggestionEvents the default),
    // without members; the dual interfaces' GetTypeInfo names themselves from it.
    HRESULT GetClassInfo(ITypeInfo** ppTI) override;

    // The reference tables, loaded once: the town table folders of the settings' folders in
    // order (the first folder that yields tables ends the scan), else the first map of the
    // Locator that has a town layer.
    void EnsureReferenceTables();
    // Attaches the town layer of the map in folder (or of the Locator's default maps when
    // folder is not an existing folder) as a table: the first listed map whose town layer is not
    // a table yet; at most one table per call. Kernel failures are logged and end the attach.
    void LoadMapTownTable(const ExtBSTR& folder);
    // Attaches the town tables of the "*.geo" folders in folder, until the list is not empty.
    void LoadTownTableFolder(const ExtBSTR& folder);
    // Appends a table named name over the search of object (or of the first town layer of a map
    // model); nothing when a table matches the name. Throws CGeocodeError(E_NOINTERFACE) when
    // there is no search interface.
    void InsertReferenceTable(const ExtBSTR& name, IUnknown* object);
    // The index of the table the selector chooses, or -1; loads the tables first when the list
    // is empty. Throws CGeocodeError(E_INVALIDARG) for a selector of another type.
    int32_t FindReferenceTable(const VARIANT& selector);
    // FindReferenceTable; when nothing matches, the folders named by the selector's elements
    // are loaded first and the selection runs again.
    int32_t SelectReferenceTable(const VARIANT& selector);
    // Whether path names an existing folder. A folder that is there but cannot be listed (no
    // descriptor left) is none, and *unreadable (when given) says so, naming it.
    static bool FolderExists(const ExtBSTR& path, ExtBSTR* unreadable = nullptr);

    // One address search of table geocoding: the query's best result (when one is delivered)
    // into result and the decision of the five rules into decision. With write-back (bit 4 of
    // the flag word) result holds the found address, otherwise the query's. No trace lines.
    HRESULT SearchCoordinatesForTable(const VARIANT& selector, CSearchQuery& query,
                                      furtherResultProcessing emptyRes,
                                      furtherResultProcessing uniqueRes,
                                      furtherResultProcessing ambiguousRes,
                                      furtherResultProcessing phoneticRes,
                                      furtherResultProcessing correctedRes, int32_t coordFormat,
                                      std::unique_ptr<ResultItem>* result,
                                      furtherResultProcessing* decision);

    // Sends OnNotify(id, value, second) to every IGCNotification sink, unless a sink silenced
    // the id: S_FALSE then. Every answer sets the proceed flag; an answer of the negated id
    // silences the id for the object's lifetime, an answer of 0 clears the proceed flag
    // (E_ABORT). Called on the host's thread by table geocoding.
    HRESULT FireOnNotify(ENotifyID id, int32_t value, DATE second = 0.0);
    // Whether the last answer that reached a sink lets table geocoding go on.
    bool Proceed() const noexcept { return m_bProceed; }
    // Sets the flag word from a search-list entry (a word, or -1 to -8 for a predefined one)
    // under the search lock; returns the word now in force.
    int32_t SetSearchFlags(int32_t entry);

    // The lock every search and every change of the reference tables takes, host and worker
    // alike; recursive, as one method's search may run through another.
    std::recursive_mutex& SearchLock() noexcept { return m_SearchLock; }

    const std::vector<std::unique_ptr<CRefTableBase>>& ReferenceTables() const noexcept {
        return m_RefTables;
    }
    bool ReferenceTablesLoaded() const noexcept { return m_bRefTablesLoaded; }
    const CGeocoderSettings& Settings() const noexcept { return m_Settings; }
    const ExtBSTR& ProfilePath() const noexcept { return m_strProfilePath; }
    int32_t CountryCodeType() const noexcept { return m_lCountryCodeType; }
    ITransform* Transform() const noexcept { return m_pTransform.Get(); }
    // The transform for results delivered in coordFormat (null without one). Throws
    // CGeocodeError, naming what failed, with the creation's code when the format needs a
    // transform whose class is there and could not be made when the object was created (a
    // registry or a module that could not be read): map units handed out as another format
    // would be wrong positions.
    ITransform* TransformFor(int32_t coordFormat) const;

protected:
    std::span<const DispatchName> DispatchNames(const IGeocoder* tag) const noexcept override;
    std::span<const DispatchName> DispatchNames(const ICountryCode* tag) const noexcept override;
    std::span<const DispatchName>
    DispatchNames(const IAdditionalFlags* tag) const noexcept override;
    std::span<const DispatchName> DispatchNames(const IGeocodingFlags* tag) const noexcept override;
    std::span<const DispatchName>
    DispatchNames(const ILanguageID_5_3_2* tag) const noexcept override;
    std::span<const DispatchName> DispatchNames(const _IProfile* tag) const noexcept override;
    std::span<const DispatchName> DispatchNames(const IGeocoderAdmin* tag) const noexcept override;
    std::span<const DispatchName> DispatchNames(const ITableGeocoder* tag) const noexcept override;
    std::span<const DispatchName>
    DispatchNames(const IReverseGeocoder* tag) const noexcept override;
    HRESULT DispatchInvoke(const IGeocoder* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const ICountryCode* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const IAdditionalFlags* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const IGeocodingFlags* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const ILanguageID_5_3_2* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const _IProfile* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const IGeocoderAdmin* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const ITableGeocoder* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;
    HRESULT DispatchInvoke(const IReverseGeocoder* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

private:
    struct AddressTexts {
        ExtBSTR country;
        ExtBSTR postCode;
        ExtBSTR location;
        ExtBSTR district;
        ExtBSTR street;
        ExtBSTR houseNo;
    };
    struct Decisions {
        furtherResultProcessing emptyRes;
        furtherResultProcessing uniqueRes;
        furtherResultProcessing ambiguousRes;
        furtherResultProcessing phoneticRes;
        furtherResultProcessing correctedRes;
    };
    // The search of the address texts under the settings copy, with its trace lines, on the
    // thread's own locale, and the write-back of the found address into texts.
    HRESULT SearchCoordinatesIntern(CGeocoderSettings& settings, const VARIANT& selector,
                                    AddressTexts& texts, const Decisions& decisions,
                                    int32_t coordFormat, VARIANT* resultArray,
                                    furtherResultProcessing* decision, bool uniqueRequested);
    // Selects the table, searches it and delivers the list; the decision from the count.
    void Search(const VARIANT& selector, CSearchQuery& query, CResultList& list,
                const Decisions& decisions, VARIANT* resultArray,
                std::unique_ptr<ResultItem>* uniqueClone, furtherResultProcessing* decision);
    // The suggestions of the table at index for text into result (an array of texts, empty
    // when the search fails; the failure is reported). Takes the search lock.
    HRESULT FindSuggestionsIntern(const ExtBSTR& text, int32_t index, VARIANT* result);
    // Calls OnSuggestionsFound of every connected sink; a failing sink is skipped.
    void FireOnSuggestionsFound(const VARIANT& result) noexcept;
    // The country code type as a query reads it: 1 and 2 kept, anything else 0.
    int32_t QueryCountryCodeType() const noexcept;

    HRESULT SetFlagState(EAdditionalFlags mask, bool on) noexcept;
    ComPtr<ILanguageID> PresenterLanguage() const noexcept;
    // Empties the table list and the Locator; false when the Locator refuses.
    bool ResetMaps();

    std::mutex m_Lock;
    std::recursive_mutex m_SearchLock;
    CGeocoderSettings m_Settings;
    ComPtr<ITransform> m_pTransform;
    // Why a Transform whose class is there could not be made, and the creation's code; empty
    // with a transform, and without one whose class is not there (results stay in map units).
    std::u16string m_transformFailure;
    HRESULT m_transformCreation = S_OK;
    ComPtr<ILocatorRemote> m_pLocator;
    ComPtr<IMapPresenter> m_pMapPresenter;
    bool m_bRefTablesLoaded = false;
    std::vector<std::unique_ptr<CRefTableBase>> m_RefTables;
    // The folder of the last SetMap by name, as the host gave it (empty for a map model or
    // the default maps): named by a search that finds no reference table.
    ExtBSTR m_strMapFolder;
    // Why the map of the last SetMap gave no town layer, as its layer left it (the file that
    // could not be read, the folder that could not be listed); empty when it did not say.
    ExtBSTR m_strTownLayerFailure;
    ExtBSTR m_strProfilePath;
    int32_t m_lCountryCodeType = cctCCPlate;
    OwnedVariant m_varReverseRefTables;
    int32_t m_lReverseCoordFormat = cfMERCATOR;
    int32_t m_lMinimalCharacters = kDefaultMinimalCharacters;
    CSuggestionWorker m_SuggestionWorker;
    ConnectionPoint m_SuggestionEvents;
    ConnectionPoint m_Notifications;
    ConnectionPoints m_ConnectionPoints;
    // Table geocoding's notification state: one enable flag per message id and the proceed
    // flag, both kept for the object's lifetime.
    std::array<bool, 101> m_NotifyEnabled{};
    bool m_bProceed = true;
};

} // namespace geocoder
