/*
 * Fills a recordset from one address search, forward or reverse, and wraps the search library's
 * engine and locator so that town connections can share them. The maker near the end creates a
 * recordset, binds it to a connection and runs one fill on it. Binding captures the connection's
 * time limit and postcode files, which the fill later hands to the search node. A fill takes the
 * recordset's lock, lets BeginFill check the connection, fetches the shared engine or locator and
 * runs the node through FillFromRoot. Address searches pass through FillFromSearch on the way,
 * which turns damaged index files and refused data sets into a failed fill. The flag m_bFillFailed
 * carries that outcome back to the maker, which throws on it.
 */
#include "kernel/layers/builtin/LocatingEngineRecordset.h"

#include "common/log/LogClient.h"
#include "kernel/geoquery/LocatingEngineSearch.h"
#include "kernel/geoquery/LocatingResultRecord.h"
#include "kernel/geoquery/ReverseLocatingSearch.h"
#include "kernel/layers/KernelError.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/index/LocFileAccess.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ResultSet.h"
#include "platform/base/Utf.h"
#include "platform/com/Guid.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <new>
#include <string>

namespace builtinlayers {

namespace {

constexpr const char* kChannel = "CVN.KE";
constexpr LONG kReverseProfile = 100;
constexpr const OLECHAR* kExaminingFault =
    u"IGeoRecordSet::put_ActiveConnection: Exception while examining connection";

// Leaves the text as error info under the given interface and always returns E_FAIL, so that a
// caller can report and leave in one return statement.
HRESULT FailWith(const char16_t* text, REFIID iid) {
    kernel::ReportComError(ExtBSTR(text), iid);
    return E_FAIL;
}

// Whether every data set of the engine was refused at open (the text that names the first
// refused file is the holder's OpenFailure): a search then fails at once with that text. With
// some data sets open the search runs, and fails with it only where its answer may lie in a
// refused data set (ILocatingEngine::Search).
bool EveryDataSetRefused(AddressEngineHolder& holder) {
    // Without a recorded refusal the answer is no, even if the engine has no database open at all:
    // such a search still runs and simply finds what it finds.
    if (holder.OpenFailure().empty()) {
        return false;
    }
    CAddressDatabaseList* list = nullptr;
    int16_t count = 0;
    // A list that cannot be fetched or counted is treated as having nothing open. With a refusal
    // recorded, two open databases give false and the search goes ahead, while a count of 0 gives
    // true. The order of the tests matters, because list is filled by the first call and must be
    // tested before it is used by the third.
    return holder.Engine().GetDatabaseList(list) != 0 || list == nullptr ||
           list->GetDatabaseCount(count) != 0 || count == 0;
}

// The reason is stored as UTF-8 and is widened here to join the method's name. The joined string
// stays in a local until FailWith returns, since only a bare pointer to it is passed on.
HRESULT FailWithOpenFailure(const char16_t* method, const AddressEngineHolder& holder) {
    const std::string& reason = holder.OpenFailure();
    const std::u16string text = std::u16string(method) + platform::base::Utf8ToUtf16(reason);
    return FailWith(text.c_str(), IID_IGeoRecordset);
}

// A null BSTR is COM's usual form of an empty string, but a standard string must not be built from
// a null pointer, so null is mapped to empty text first.
std::u16string Text(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text);
}

} // namespace

// Passes settings to the engine's parameter set by name. The set is asked for on each call and not
// kept, and a setting is dropped silently when the engine has none to give, since the interface
// has no return code to say so.
class AddressEngineHolder::ParameterAdapter final : public LocatingParameterSet {
public:
    explicit ParameterAdapter(ILocatingEngine& engine) : m_engine(engine) {}
    void SetLong(const char* key, int32_t value) override {
        CLocatingParameters* parameters = nullptr;
        if (m_engine.GetSearchParameters(parameters) == 0 && parameters != nullptr) {
            parameters->SetLong(Utf8String(key), value);
        }
    }

private:
    ILocatingEngine& m_engine;
};

// Gives the engine's input address by field name. Writing reports the engine's own code, or
// NotInitialized when the engine answers success but hands out no set. Reading folds each kind of
// failure into an empty string, so a caller cannot tell a field that could not be read from one
// that is empty.
class AddressEngineHolder::InputAdapter final : public LocatingInputAddress {
public:
    explicit InputAdapter(ILocatingEngine& engine) : m_engine(engine) {}
    int32_t SetField(const char* key, const std::string& value) override {
        CInputAddressSet* input = nullptr;
        if (const int32_t code = m_engine.GetInputAddress(input); code != 0) {
            return code;
        }
        if (input == nullptr) {
            return locerr::NotInitialized;
        }
        return input->SetString(Utf8String(key), Utf8String::FromUtf8(value.c_str()));
    }
    std::string GetField(const char* key) const override {
        CInputAddressSet* input = nullptr;
        Utf8String value;
        if (m_engine.GetInputAddress(input) != 0 || input == nullptr ||
            input->GetString(Utf8String(key), value) != 0) {
            return {};
        }
        // The text may hold a null pointer even after a successful read, and a std::string cannot
        // be built from that.
        return value.CStr() != nullptr ? std::string(value.CStr()) : std::string();
    }

private:
    ILocatingEngine& m_engine;
};

// Reads the result set of the engine's last search, fetching it anew on each call. GetBool answers
// false both for a stored false and for a value that could not be read.
class AddressEngineHolder::ResultAdapter final : public LocatingResultList {
public:
    explicit ResultAdapter(ILocatingEngine& engine) : m_engine(engine) {}

    bool GetBool(const char* key) const override {
        CResultSet* results = nullptr;
        bool value = false;
        if (m_engine.GetResultSet(results) != 0 || results == nullptr ||
            results->GetBool(Utf8String(key), value) != 0) {
            return false;
        }
        return value;
    }

    // The result set keeps one current result, so one hit stands for whichever was read last.
    const LocatingHit* Hit(size_t index) const override {
        CResultSet* results = nullptr;
        const CResultFieldSet* fields = nullptr;
        // The range test comes before the cast: with a 64-bit size_t, index 4294967296 would
        // otherwise be cut to 0 and pass for the first result.
        if (index > UINT32_MAX || m_engine.GetResultSet(results) != 0 || results == nullptr ||
            results->GetResult(static_cast<uint32_t>(index), fields) != 0 || fields == nullptr) {
            return nullptr;
        }
        // Nothing is copied here. The hit belongs to this adapter and the fields are borrowed, so
        // a caller that needs values of two results must read the first one's before asking for
        // the second.
        m_current.fields = fields;
        return &m_current;
    }

private:
    // The getters use fields without a null test. That holds because Hit stores a non-null pointer
    // before it hands this object out.
    struct CurrentHit final : LocatingHit {
        const CResultFieldSet* fields = nullptr;
        int32_t GetText(const char* key, std::string& value) const override {
            Utf8String text;
            const int32_t code = fields->GetString(Utf8String(key), text);
            // A failed read empties value, so that text from an earlier field cannot be mistaken
            // for this one's.
            value = code == 0 && text.CStr() != nullptr ? std::string(text.CStr()) : std::string();
            return code;
        }
        int32_t GetLong(const char* key, int32_t& value) const override {
            // Zeroed first, so that a read that fails without writing leaves 0 and not the
            // caller's old number.
            value = 0;
            return fields->GetLong(Utf8String(key), value);
        }
    };

    ILocatingEngine& m_engine;
    // Mutable because Hit is const to its callers but has to change which result the shared hit
    // points at.
    mutable CurrentHit m_current;
};

// The adapters are built from *m_engine, not from the parameter, which is empty after the move.
// They keep references to the engine, so m_engine has to stay declared before them in the class:
// it is then initialised first and destroyed last. The engine passed in must not be null, as it is
// dereferenced here.
AddressEngineHolder::AddressEngineHolder(std::unique_ptr<ILocatingEngine> engine)
    : m_engine(std::move(engine)), m_parameters(std::make_unique<ParameterAdapter>(*m_engine)),
      m_input(std::make_unique<InputAdapter>(*m_engine)),
      m_results(std::make_unique<ResultAdapter>(*m_engine)) {}

// Defined in this source file because the adapters are only declared in the header, and a
// unique_ptr can delete its object only where the type is complete.
AddressEngineHolder::~AddressEngineHolder() = default;

LocatingParameterSet& AddressEngineHolder::Parameters() {
    return *m_parameters;
}

LocatingInputAddress& AddressEngineHolder::Input() {
    return *m_input;
}

int32_t AddressEngineHolder::Search(int32_t& count) {
    return m_engine->Search(count);
}

void AddressEngineHolder::Stop() {
    m_engine->StopSearch();
}

const LocatingResultList& AddressEngineHolder::Results() const {
    return *m_results;
}

// Expects the number that CreateEngine gave out as group, and undoes the cast to signed that was
// made there. If the engine gives no list, nothing is closed.
void AddressEngineHolder::CloseDatabaseGroup(int32_t group) {
    CAddressDatabaseList* list = nullptr;
    if (m_engine->GetDatabaseList(list) == 0 && list != nullptr) {
        list->RemoveDatabases(static_cast<uint32_t>(group));
    }
}

// Makes an engine, opens the folder's databases in it and wraps it in a holder. Null comes back
// when the engine or its database list cannot be had. Databases that were refused do not lead to
// null: the holder is still returned and carries the refusal text, so that a later search can
// report which file was at fault.
std::unique_ptr<layers::LocatingEngine> AddressEngineFactory::CreateEngine(const ExtPath& folder,
                                                                           int32_t& group) {
    CLocatingEngineFactory factory;
    ILocatingEngine* made = nullptr;
    if (factory.CreateEngine(made) != 0 || made == nullptr) {
        return nullptr;
    }
    // Takes ownership at once, so that the early return below frees the engine.
    std::unique_ptr<ILocatingEngine> engine(made);
    CAddressDatabaseList* list = nullptr;
    if (engine->GetDatabaseList(list) != 0 || list == nullptr) {
        return nullptr;
    }
    uint32_t opened = 0;
    const char16_t* path = folder.Get() != nullptr ? folder.Get() : u"";
    // The outcome is taken from two places afterwards: opened becomes the group number, and
    // OpenFailure tells what was refused.
    list->OpenDatabases(WideString(path), CAddressDatabase::kPreloadOption, opened);
    group = static_cast<int32_t>(opened);
    auto holder = std::make_unique<AddressEngineHolder>(std::move(engine));
    // The list can still be used after the engine was moved into the holder, because moving a
    // unique_ptr hands over ownership and leaves the engine object where it is.
    holder->SetOpenFailure(list->OpenFailure());
    return holder;
}

ReverseLocatorHolder::ReverseLocatorHolder() : m_locator(std::make_unique<::ReverseLocator>()) {}

// Needs the complete ::ReverseLocator, which the header only declares.
ReverseLocatorHolder::~ReverseLocatorHolder() = default;

int32_t ReverseLocatorHolder::OpenRoutingData(const std::string& folder) {
    return m_locator->OpenRoutingData(Utf8String::FromUtf8(folder.c_str()));
}

std::unique_ptr<layers::ReverseLocator>
ReverseLocatorHolderFactory::CreateReverseLocator(CDataAccessManager_Impl* /*manager*/) {
    // The connection's manager is not lent to reverse locating: that one is process-wide and
    // would outlive the connection. The library reads the folder through a manager of its own.
    return std::make_unique<ReverseLocatorHolder>();
}

CLocatingEngineGeoRecordset::CLocatingEngineGeoRecordset()
    : LayerRecordset(SearchSourceFactory()) {}

CLocatingEngineGeoRecordset::CLocatingEngineGeoRecordset(SearchSourceFactory factory)
    : LayerRecordset(std::move(factory)) {}

bool CLocatingEngineGeoRecordset::AddressEngine(AddressEngineHolder*& engine,
                                                CSyncMutex*& lock) const {
    layers::LocatingEngine* shared = nullptr;
    CSyncMutex* sharedLock = nullptr;
    if (m_townConnection == nullptr || !m_townConnection->GetLocatingEngine(shared, sharedLock)) {
        return false;
    }
    // The connection deals in the general engine interface, whereas the searches need the library
    // engine inside AddressEngineHolder. An engine of another kind gives null here and counts as
    // no engine. The two outputs are written after the last test, which is what leaves them alone
    // on failure.
    auto* holder = dynamic_cast<AddressEngineHolder*>(shared);
    if (holder == nullptr || sharedLock == nullptr) {
        return false;
    }
    engine = holder;
    lock = sharedLock;
    return true;
}

std::unique_ptr<layers::GeoRecordBase> CLocatingEngineGeoRecordset::CreateRecord() {
    return std::make_unique<geoquery::CLocatingResultRecord>();
}

HRESULT CLocatingEngineGeoRecordset::OnActiveConnection() {
    IGeoConnection* connection = Connection();
    if (connection == nullptr) {
        return FailWith(u"IGeoRecordSet::put_ActiveConnection: This TownModel seems not to be a "
                        u"LocatingEngineConnection",
                        IID_IGeoRecordset);
    }
    return kernel::KernelGuardedAs(IID_IGeoRecordset, kExaminingFault, [&] {
        // A connection of another type gives null and is no error at this point. The fills test
        // the pointer and fail there for want of an engine. The postcode files follow the same
        // pointer, so a list borrowed from an earlier connection does not survive a rebind.
        m_townConnection = dynamic_cast<layers::CLocatingEngineConnection*>(connection);
        m_postcodeFiles = m_townConnection != nullptr ? m_townConnection->GetEziFiles() : nullptr;
        // Set to 0 first, so that a connection whose timeout cannot be read does not inherit the
        // limit of the one bound before it.
        m_timeLimit = 0;
        LONG timeout = 0;
        if (SUCCEEDED(connection->get_CommandTimeout(&timeout))) {
            m_timeLimit = timeout;
        }
        return LayerRecordset::OnActiveConnection();
    });
}

// The checks run from the outside in: a bound connection, an open connection, then a closed
// recordset. The first that fails chooses the error text, and the caller must return the result at
// once if it is not S_OK.
HRESULT CLocatingEngineGeoRecordset::BeginFill(const FillTexts& texts) {
    // Cleared before the checks, so a fill stopped by one of them leaves FillFailed false even if
    // the previous fill had set it. Callers have to look at the returned code to notice such a
    // failure.
    m_bFillFailed = false;
    IGeoConnection* connection = Connection();
    if (connection == nullptr) {
        return FailWith(texts.invalid, GUID_NULL);
    }
    LONG state = 0;
    if (FAILED(connection->get_State(&state)) || state != 1) {
        return FailWith(texts.notOpen, GUID_NULL);
    }
    if (CurrentState() != geoStateClosed) {
        LogText(kChannel, loglevel::Trace, "Recordset was still open!");
        Close();
        return FailWith(texts.stillOpen, IID_IGeoRecordset);
    }
    // Reached after all checks have passed, so rows and predicate tree of an earlier search are
    // gone before the new node is set.
    ResetResults();
    return S_OK;
}

// Chooses the node by base profile and fills from it. Profile 100 takes the connection's reverse
// locator, while 99 or 101, for instance, takes the address engine and is passed on to the search
// as its profile.
HRESULT CLocatingEngineGeoRecordset::openAndFill(LONG baseProfile, VARIANT& searchInfo,
                                                 IUnknown* model, LONG maxResults) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Held until the lambda returns, so that the checks, the search and the update of
        // m_bFillFailed are one step to others that take this lock.
        CSyncLock lock(RecordsetLock());
        lock.Lock(INFINITE);
        const HRESULT begun =
            BeginFill({u"ILocatingEngineGeoRecordset::openAndFill: Connection is invalid",
                       u"CLocatingEngineGeoRecordset::openAndFill: Connection is not open",
                       u"IGeoRecordset::Execute: Recordset is not closed",
                       u"IGeoRecordset::openAndFill: Error accessing LocatingEngine"});
        if (begun != S_OK) {
            return begun;
        }
        std::unique_ptr<geoquery::GeoPredicate> root;
        if (baseProfile == kReverseProfile) {
            layers::ReverseLocator* shared = nullptr;
            CSyncMutex* locatorLock = nullptr;
            // The locator is used only if the connection handed one out, and the cast then finds
            // the holder that gives access to the library's object. A connection of another type,
            // a missing locator and a locator of another kind all end as null and share one error.
            auto* holder = m_townConnection != nullptr &&
                                   m_townConnection->GetReverseLocator(shared, locatorLock)
                               ? dynamic_cast<ReverseLocatorHolder*>(shared)
                               : nullptr;
            if (holder == nullptr) {
                return FailWith(u"IGeoRecordset::openAndFill: Error accessing LocatingEngine",
                                IID_IGeoRecordset);
            }
            // The lock is handed to the node without being taken here. Locator and lock are both
            // lent by the connection, so the connection has to outlast the node.
            root = std::make_unique<geoquery::CReverseLocatingSearch>(
                &holder->Locator(), locatorLock, searchInfo, model);
        } else {
            layers::LocatingEngine* shared = nullptr;
            CSyncMutex* engineLock = nullptr;
            auto* holder = m_townConnection != nullptr &&
                                   m_townConnection->GetLocatingEngine(shared, engineLock)
                               ? dynamic_cast<AddressEngineHolder*>(shared)
                               : nullptr;
            if (holder == nullptr) {
                return FailWith(u"IGeoRecordset::openAndFill: Error accessing LocatingEngine",
                                IID_IGeoRecordset);
            }
            // Tested before a node is built, since there is nothing to search. Setting the flag
            // makes the maker throw with the refusal text in place as error info.
            if (EveryDataSetRefused(*holder)) {
                m_bFillFailed = true;
                return FailWithOpenFailure(u"IGeoRecordset::openAndFill: ", *holder);
            }
            // Returns from inside the branch because FillFromSearch sets m_bFillFailed itself. The
            // lines after the branch therefore serve the reverse search alone.
            return FillFromSearch(u"IGeoRecordset::openAndFill: ", holder->OpenFailure(),
                                  std::make_unique<geoquery::CLocatingEngineSearch>(
                                      &holder->Engine(), engineLock, m_timeLimit, m_postcodeFiles,
                                      searchInfo, baseProfile, maxResults));
        }
        const HRESULT filled = FillFromRoot(std::move(root));
        m_bFillFailed = FAILED(filled);
        return filled;
    });
}

// Follows the same course as openAndFill for an address given field by field. It has no base
// profile and so no reverse search.
HRESULT CLocatingEngineGeoRecordset::openAndFillNative(const NativeAddress& address,
                                                       LONG maxResults) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        CSyncLock lock(RecordsetLock());
        lock.Lock(INFINITE);
        const HRESULT begun = BeginFill(
            {u"ILocatingEngineGeoRecordset::openAndFillNative: Connection is invalid",
             u"CLocatingEngineGeoRecordset::openAndFillNative: Connection is not open",
             u"CLocatingEngineGeoRecordset::openAndFillNative: Recordset is not Closed", nullptr});
        if (begun != S_OK) {
            return begun;
        }
        layers::LocatingEngine* shared = nullptr;
        CSyncMutex* engineLock = nullptr;
        auto* holder =
            m_townConnection != nullptr && m_townConnection->GetLocatingEngine(shared, engineLock)
                ? dynamic_cast<AddressEngineHolder*>(shared)
                : nullptr;
        if (holder == nullptr) {
            return FailWith(u"CLocatingEngineGeoRecordset::openAndFillNative: Error accessing "
                            u"LocatingEngine",
                            IID_IGeoRecordset);
        }
        if (EveryDataSetRefused(*holder)) {
            m_bFillFailed = true;
            return FailWithOpenFailure(u"CLocatingEngineGeoRecordset::openAndFillNative: ",
                                       *holder);
        }
        // Copies the fields into strings of the request's own and turns null ones into empty text.
        // The values are matched to the request's members by position, so a reordering there has
        // to be repeated here.
        const geoquery::NativeRequest request{Text(address.countryCode), Text(address.postCode),
                                              Text(address.town),        Text(address.townpart),
                                              Text(address.street),      Text(address.houseNumber),
                                              Text(address.profilePath), address.countryCodeType};
        return FillFromSearch(
            u"CLocatingEngineGeoRecordset::openAndFillNative: ", holder->OpenFailure(),
            std::make_unique<geoquery::CLocatingEngineSearch>(
                &holder->Engine(), engineLock, request, m_timeLimit, m_postcodeFiles, maxResults));
    });
}

// Damage met during the search outranks a refusal at open, which is looked at only when no damage
// was found. Suppose one data set was refused: a fill that finds a row returns its own result,
// while a successful fill that is at EOF straight away fails with the refusal text.
HRESULT CLocatingEngineGeoRecordset::FillFromSearch(const char16_t* method,
                                                    const std::string& refusal,
                                                    std::unique_ptr<geoquery::GeoPredicate> root) {
    // The search runs on this thread while the first row is fetched.
    ResetLocFileDamage();
    const HRESULT filled = FillFromRoot(std::move(root));
    // The text is taken before the record is cleared again. Clearing it keeps damage reported here
    // from being blamed on a later search.
    std::string failure = LocFileFirstDamage();
    ResetLocFileDamage();
    // No row while a data set was refused at open: the answer may have been there (the
    // results the search kept may also have been dropped here for want of that data set).
    VARIANT_BOOL eof = VARIANT_FALSE;
    // The tests short-circuit, so EOF is asked for only after a successful fill with a refusal on
    // record. If get_EOF itself does not answer S_OK, the refusal is not applied.
    if (failure.empty() && !refusal.empty() && SUCCEEDED(filled) && get_EOF(&eof) == S_OK &&
        eof != VARIANT_FALSE) {
        failure = refusal;
    }
    if (failure.empty()) {
        // A fill that fails on its own (results that cannot be placed on the map) has left its
        // text as error info.
        m_bFillFailed = FAILED(filled);
        return filled;
    }
    // Rows found before the damage was met are dropped, so that a partial answer is not taken for
    // a complete one.
    ResetResults();
    m_bFillFailed = true;
    const std::u16string text = std::u16string(method) + platform::base::Utf8ToUtf16(failure);
    return FailWith(text.c_str(), IID_IGeoRecordset);
}

namespace {

// Makes a new recordset for each search. A connection that cannot be bound gives an empty pointer,
// which both makers pass on as it is; a flagged search failure reaches their caller as an
// exception instead.
ComPtr<CLocatingEngineGeoRecordset> BoundRecordset(IGeoConnection& connection) {
    ComPtr<CLocatingEngineGeoRecordset> recordset = MakeComObject<CLocatingEngineGeoRecordset>();
    VARIANT value;
    VariantInit(&value);
    // The variant only borrows the connection: no reference is added, so it must not be cleared
    // afterwards, as VariantClear would release a reference that was never taken.
    value.vt = VT_DISPATCH;
    value.pdispVal = &connection;
    if (FAILED(recordset->put_ActiveConnection(value))) {
        return {};
    }
    return recordset;
}

// A search over a connection whose data set was refused at open, or whose results cannot be
// placed on the map, fails (the fill left the text that names the file or what is missing as
// error info) rather than hand out an empty recordset.
void ThrowIfFillFailed(const CLocatingEngineGeoRecordset& recordset) {
    if (recordset.FillFailed()) {
        throw com::SystemError(E_FAIL, "the town layer's search failed");
    }
}

} // namespace

ComPtr<IGeoRecordset> LocatingEngineRecordsetMaker::ExecuteSearch(IGeoConnection& connection,
                                                                  ITownModel& model,
                                                                  LONG baseProfile,
                                                                  const VARIANT& searchInfo,
                                                                  LONG resultLimit) {
    ComPtr<CLocatingEngineGeoRecordset> recordset = BoundRecordset(connection);
    if (!recordset) {
        return {};
    }
    // The fill takes a modifiable VARIANT while searchInfo is const, so the search works on a copy
    // that is freed at the end of this method.
    OwnedVariant info;
    VariantCopy(&info.Get(), &searchInfo);
    const HRESULT filled = recordset->openAndFill(baseProfile, info.Get(), &model, resultLimit);
    ThrowIfFillFailed(*recordset);
    // Any other fill that failed answers no recordset either, whose rows would pass for all
    // there are; the fill's error info says why.
    if (FAILED(filled)) {
        throw com::SystemError(filled, "the town layer's search failed");
    }
    return ComPtr<IGeoRecordset>(static_cast<IGeoRecordset*>(recordset.Get()));
}

ComPtr<IGeoRecordset> LocatingEngineRecordsetMaker::Geocode(IGeoConnection& connection,
                                                            ITownModel& /*model*/,
                                                            const NativeAddress& address,
                                                            LONG resultLimit) {
    ComPtr<CLocatingEngineGeoRecordset> recordset = BoundRecordset(connection);
    if (!recordset) {
        return {};
    }
    recordset->openAndFillNative(address, resultLimit);
    ThrowIfFillFailed(*recordset);
    return ComPtr<IGeoRecordset>(static_cast<IGeoRecordset*>(recordset.Get()));
}

// The three objects are statics, built on the first call and kept until the process ends, so the
// registered pointers stay valid however long the installation lasts. Removing it only sets the
// pointers back to null, and a later call can install the same objects again.
void InstallAddressSearch(bool install) noexcept {
    static AddressEngineFactory engines;
    static ReverseLocatorHolderFactory locators;
    static LocatingEngineRecordsetMaker maker;
    layers::SetLocatingEngineFactory(install ? &engines : nullptr);
    layers::SetReverseLocatorFactory(install ? &locators : nullptr);
    SetLocatingRecordsetMaker(install ? &maker : nullptr);
}

} // namespace builtinlayers
