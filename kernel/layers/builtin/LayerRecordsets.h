#pragma once
// The recordsets of the town and street layers: the geo query language's recordset with the
// layer's record factory and the engines that answer its predicates. The town layer's
// recordset builds on the locating-engine recordset and is declared in TownGeoRecordset.h.
//
//   predicate                            town recordset            street recordset
//   POINT IS ... NUMELEMENTS IN (a, b)   town nearest engine       street nearest engine
//   RECTANGLE / ELLIPSE / POLYGON,       town range engine         street range engine (types
//   CATEGORY IN, MAPLEVEL IS                                       7 and 11 never delivered)
//   TYPE IN (lower, upper)               town category filter      street category filter
//   ID IS "..." (a list or "@p")         town IDs from the address identifier engine
//                                        search engine's map data
//   other text predicates                town text search          none
//
// The engines search through a SearchSource that the recordset makes once, on the first
// predicate, from the open files of its connection's layer model (SearchSourceFactory); a
// factory that answers null, or a recordset bound to no layer model, gives no engine for the
// predicate. The identifier engine reads each handle through the same source; "@p" takes the
// handles from the recordset's own IGeoParameter value (an IHandleSet2 or a handle array).
//
// The town predicates but the category filter need the layer's address search engine: without
// one (for a text predicate also: the lending town model closed) the factory makes no engine,
// the condition is missing and the query opens empty (Open answers S_FALSE). Text conditions
// joined by AND are searched as one address.
//
// ISupportErrorInfo answers S_OK for IGeoRecordset and IGeoParameter, S_FALSE otherwise.
// Recordsets are created by their layer model (IGeoConnection::Execute) with one reference for
// the caller. Threads as the base recordset: its methods lock it; the engines run on the thread
// that opens or moves it.

#include "kernel/geoquery/GeoParameter.h"
#include "kernel/geoquery/GeoRecordset.h"
#include "kernel/geoquery/LeafPredicates.h"
#include "kernel/layers/builtin/LayerEngines.h"
#include "kernel/layers/builtin/TownTextSearch.h"
#include "platform/com/ComObject.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDataAccess;

namespace builtinlayers {

// Makes the search source of a layer over its open files (borrowed; valid while the layer's
// connection stays open). Null when none can be made.
using SearchSourceFactory =
    std::function<std::unique_ptr<SearchSource>(const std::vector<CDataAccess*>& files)>;

// What a town text search needs of its layer. engine and searchLock are borrowed from the town
// model and live as long as it; engine stays null until the layer has an address search engine.
struct TownSearch {
    LocatingEngine* engine = nullptr;
    std::mutex* searchLock = nullptr;
    std::vector<std::u16string> indexFiles;
    int32_t queryAttributes = 0;
    SearchSetup setup;
    AddressHelpers helpers;
};

// The typed address of a text predicate's conditions, in the form the town text search reads.
ParsedAddressInput ParseTextConditions(const std::vector<geoquery::TextCondition>& conditions);

// Selects layer objects by handle; each is read through the layer's search source.
template <class Record> class IdentifierEngine final : public geoquery::IdListPredicate {
public:
    IdentifierEngine(SearchSource& source, IGeoParameter* parameter, const std::u16string& value,
                     const std::string& columnName, int32_t columnToken)
        : IdListPredicate(nullptr, parameter, value, columnName, columnToken), m_source(source) {}

    bool LoadRecord(int64_t handle, geoquery::GeoRecord& record) override;

private:
    SearchSource& m_source;
};

// The parts the two layer recordsets share: reference counting, the parameter, error support
// and the search source.
template <class Derived>
class LayerRecordset : public ComObject<Derived, geoquery::CGeoRecordset, geoquery::CGeoParameter,
                                        ISupportErrorInfo> {
public:
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_IGeoRecordset || riid == IID_IGeoParameter ? S_OK : S_FALSE;
    }
    // IDispatch of both interfaces: the recordset's answers.
    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override {
        return geoquery::CGeoRecordset::GetTypeInfoCount(pctinfo);
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override {
        return geoquery::CGeoRecordset::GetTypeInfo(iTInfo, lcid, ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override {
        return geoquery::CGeoRecordset::GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override {
        return geoquery::CGeoRecordset::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams,
                                               pVarResult, pExcepInfo, puArgErr);
    }

protected:
    explicit LayerRecordset(SearchSourceFactory factory) : m_factory(std::move(factory)) {}
    ~LayerRecordset() override { this->FinalRelease(); }

    // The layer's search source, made on first use; null without files or factory.
    SearchSource* Source();
    IGeoParameter* Parameter() noexcept { return this; }

private:
    SearchSourceFactory m_factory;
    // Every source made stays until the recordset goes: engines of an earlier query may still
    // refer to theirs while a new one is parsed.
    std::vector<std::unique_ptr<SearchSource>> m_sources;
    const std::vector<CDataAccess*>* m_sourceFiles = nullptr;
};

class StreetRecordset final : public LayerRecordset<StreetRecordset> {
public:
    explicit StreetRecordset(SearchSourceFactory factory);

    std::unique_ptr<layers::GeoRecordBase> CreateRecord() override;
    void GetCategoryRange(int32_t& min, int32_t& max) override;
    std::unique_ptr<geoquery::GeoPredicate>
    CreateTypePredicate(int32_t typeMin, int32_t typeMax,
                        std::unique_ptr<geoquery::GeoPredicate>& allRecords) override;
    std::unique_ptr<geoquery::GeoPredicate>
    CreateRangePredicate(const geoquery::PointList& points, int32_t shape, int32_t categoryMin,
                         int32_t categoryMax, bool wholeExtent, int32_t mapLevel) override;
    std::unique_ptr<geoquery::GeoPredicate>
    CreateNearestPredicate(const POINT& point, int32_t minElements, int32_t maxElements,
                           int32_t mapLevel, const GeoRect& searchLimit) override;
    std::unique_ptr<geoquery::GeoPredicate> CreateTextPredicate(const std::u16string& value,
                                                                const std::string& columnName,
                                                                int32_t columnToken,
                                                                uint16_t options) override;
};

} // namespace builtinlayers
