/*
 * Makes the records and predicates that a query text on the town layer needs, and runs its text
 * conditions as one town text search. Factories that depend on an address search engine, a search
 * source or the lending model answer null when it is absent. Range and nearest predicates are
 * given the recordset's own source and the lent data lock. Text conditions on columns other than
 * ID use the TownSearch lent at construction, so they depend on the lender being open, whichever
 * connection is bound. A text predicate makes its engine on the searching thread, while a cancel
 * may come from another thread.
 */
#include "kernel/layers/builtin/TownGeoRecordset.h"

#include <memory>
#include <mutex>

#include "kernel/geoquery/GeoQueryLexer.h"
#include "kernel/layers/builtin/TownFromMapData.h"

namespace builtinlayers {

namespace {

// CTownModel::get_Categories reports the same 0 to 255 from its own constants, so a change here
// has to be made there too.
constexpr int32_t kMinCategory = 0;
constexpr int32_t kMaxCategory = 255;

// A town text predicate: its conditions merge with the other text conditions of an AND, and
// the address they make together is searched by one town text search, made on first use.
class TownTextPredicate final : public geoquery::TextPredicate {
public:
    // The search is kept by reference and Engine() dereferences its engine and searchLock;
    // CreateTextPredicate has checked both for null before it comes here.
    TownTextPredicate(geoquery::TextCondition condition, const TownSearch& search)
        : TextPredicate(std::move(condition)), m_search(search) {}

    void Reset() override { Engine().Reset(); }
    bool FetchNext(geoquery::GeoRecord& record) override { return Engine().FetchNext(record); }
    bool Matches(geoquery::GeoRecord& record) override { return Engine().Matches(record); }
    bool Execute() override { return Engine().Execute(); }
    // Empty until the first use has made the engine. The lock is needed because Engine() may be
    // storing the pointer at that moment.
    std::u16string Failure() const override {
        const std::lock_guard<std::mutex> guard(m_engineLock);
        return m_engine ? m_engine->Failure() : std::u16string();
    }
    // Any thread, while the search runs on another.
    void Cancel() override {
        const std::lock_guard<std::mutex> guard(m_engineLock);
        // Remembered even without an engine: a cancel that comes before the first use would
        // otherwise be lost, and Engine() passes it on once there is something to cancel.
        m_cancelled = true;
        if (m_engine) {
            m_engine->Cancel();
        }
    }

private:
    // The searching thread only; the engine is made under the lock that Cancel takes.
    TownTextSearchEngine& Engine() {
        // Read without the lock, because this thread is the one that writes the pointer; the lock
        // guards the write below against readers on other threads.
        if (!m_engine) {
            // Built into a local outside the lock, so a Cancel meanwhile does not wait for the
            // construction. The conditions are parsed here once, so merging has to be finished
            // before the first Reset, FetchNext, Matches or Execute.
            auto engine = std::make_unique<TownTextSearchEngine>(
                *m_search.engine, *m_search.searchLock, m_search.indexFiles,
                ParseTextConditions(m_conditions), m_search.queryAttributes, m_search.setup);
            // Set before the engine is published, so that another thread cannot reach one without
            // its helpers.
            engine->SetAddressHelpers(m_search.helpers);
            const std::lock_guard<std::mutex> guard(m_engineLock);
            m_engine = std::move(engine);
            if (m_cancelled) {
                m_engine->Cancel();
            }
        }
        return *m_engine;
    }

    const TownSearch& m_search; // the recordset's, which outlives its predicates
    mutable std::mutex m_engineLock;
    std::unique_ptr<TownTextSearchEngine> m_engine;
};

} // namespace

// Text predicates refer to m_search instead of copying it, so it must not be replaced after the
// first of them is made.
CTownGeoRecordset::CTownGeoRecordset(SearchSourceFactory factory, std::mutex* dataLock,
                                     TownSearch search, ComPtr<IGeoConnection> lender)
    : CLocatingEngineGeoRecordset(std::move(factory)), m_lender(std::move(lender)),
      m_dataLock(dataLock), m_search(std::move(search)) {}

CTownGeoRecordset::~CTownGeoRecordset() = default;

std::unique_ptr<layers::GeoRecordBase> CTownGeoRecordset::CreateRecord() {
    return std::make_unique<TownRecord>();
}

void CTownGeoRecordset::GetCategoryRange(int32_t& min, int32_t& max) {
    min = kMinCategory;
    max = kMaxCategory;
}

std::unique_ptr<geoquery::GeoPredicate>
CTownGeoRecordset::CreateTypePredicate(int32_t typeMin, int32_t typeMax,
                                       std::unique_ptr<geoquery::GeoPredicate>& allRecords) {
    // Ownership of allRecords passes to the filter, so the caller must not go on using its
    // pointer. Neither an engine nor a source is asked for here.
    return std::make_unique<TownCategoryFilter>(typeMin, typeMax, std::move(allRecords));
}

std::unique_ptr<geoquery::GeoPredicate>
CTownGeoRecordset::CreateRangePredicate(const geoquery::PointList& points, int32_t shape,
                                        int32_t categoryMin, int32_t categoryMax, bool wholeExtent,
                                        int32_t mapLevel) {
    if (shape != geoquery::tokELLIPSE && shape != geoquery::tokPOLYGON &&
        shape != geoquery::tokRECTANGLE) {
        return nullptr;
    }
    // The engine and its lock are fetched just as a condition for answering at all; the range
    // engine is not given them and works with the source and the data lock.
    AddressEngineHolder* engine = nullptr;
    CSyncMutex* engineLock = nullptr;
    SearchSource* source = Source();
    if (!AddressEngine(engine, engineLock) || source == nullptr) {
        return nullptr;
    }
    return std::make_unique<TownRangeEngine>(*source, m_dataLock, points, shape, categoryMin,
                                             categoryMax, wholeExtent, mapLevel);
}

std::unique_ptr<geoquery::GeoPredicate>
CTownGeoRecordset::CreateNearestPredicate(const POINT& point, int32_t minElements,
                                          int32_t maxElements, int32_t mapLevel,
                                          const GeoRect& searchLimit) {
    int32_t categoryMin = 0;
    int32_t categoryMax = 0;
    // The nearest search gets the full category range, 0 to 255, because this factory has no
    // category parameters of its own.
    GetCategoryRange(categoryMin, categoryMax);
    AddressEngineHolder* engine = nullptr;
    CSyncMutex* engineLock = nullptr;
    SearchSource* source = Source();
    if (!AddressEngine(engine, engineLock) || source == nullptr) {
        return nullptr;
    }
    return std::make_unique<TownNearestEngine>(*source, m_dataLock, point, categoryMin, categoryMax,
                                               minElements, maxElements, mapLevel, searchLimit);
}

std::unique_ptr<geoquery::GeoPredicate>
CTownGeoRecordset::CreateTextPredicate(const std::u16string& value, const std::string& columnName,
                                       int32_t columnToken, uint16_t options) {
    // ID conditions take the engine of the connection bound now, not the lent one, so they do not
    // depend on the lender's state.
    if (columnToken == geoquery::tokID) {
        AddressEngineHolder* engine = nullptr;
        CSyncMutex* engineLock = nullptr;
        if (!AddressEngine(engine, engineLock)) {
            return nullptr;
        }
        return std::make_unique<CTownByIdPredicate>(
            const_cast<std::vector<CDataAccess*>*>(GetLayerData()), Parameter(), value, columnName,
            columnToken, &engine->Engine(), engineLock, Source());
    }
    // The pointer tests alone are not enough: closing the lender does not clear m_search.engine,
    // which was filled when the recordset was made. Its state is therefore asked anew for each
    // text condition.
    LONG lenderState = 0;
    if (m_search.engine == nullptr || m_search.searchLock == nullptr || !m_lender ||
        FAILED(m_lender->get_State(&lenderState)) || lenderState != geoStateOpen) {
        // A map without its address search engine (or a lending model closed since): the
        // condition is missing, as for any predicate the layer cannot make, and the query
        // opens empty.
        return nullptr;
    }
    m_streetModel = GetStreetModel();
    return std::make_unique<TownTextPredicate>(
        geoquery::TextCondition{value, columnName, columnToken, options}, m_search);
}

ComPtr<IStreetModel> CTownGeoRecordset::GetStreetModel() {
    // Only a successful lookup is kept. After a failed one the next call tries again, and after a
    // successful one a relinked street model on the town model goes unnoticed.
    if (!m_streetModel) {
        IGeoConnection* connection = Connection();
        ComPtr<ITownModel> townModel;
        ComPtr<ILayerModel> streetLayer;
        ComPtr<IStreetModel> streetModel;
        // The steps depend on their order, each using the pointer the one before it filled. The
        // extra pointer test on streetLayer is needed because CTownModel::get_StreetModel answers
        // S_OK with null when no street model is linked.
        if (connection != nullptr &&
            SUCCEEDED(connection->QueryInterface(
                IID_ITownModel, reinterpret_cast<void**>(townModel.ReleaseAndGetAddressOf()))) &&
            townModel &&
            SUCCEEDED(townModel->get_StreetModel(streetLayer.ReleaseAndGetAddressOf())) &&
            streetLayer &&
            SUCCEEDED(streetLayer->QueryInterface(
                IID_IStreetModel,
                reinterpret_cast<void**>(streetModel.ReleaseAndGetAddressOf())))) {
            m_streetModel = std::move(streetModel);
        }
    }
    return m_streetModel;
}

} // namespace builtinlayers
