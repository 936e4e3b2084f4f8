#pragma once
// CTownGeoRecordset: the recordset of query texts on the town layer (its model's
// IGeoConnection::Execute). It is a locating-engine recordset (LocatingEngineRecordset.h), so it
// also takes the connection's address search engine, time limit and extended postcode files
// when its connection is bound, and adds the town layer's rows and predicates:
//
//   CreateRecord            an empty town record (TownRecord.h)
//   CreateTypePredicate     the town category filter
//   CreateRangePredicate    the town range engine for ELLIPSE, POLYGON and RECTANGLE; null for
//                           other shapes
//   CreateNearestPredicate  the town nearest engine
//   CreateTextPredicate     ID: the towns of the handles, read from the engine's map data
//                           (TownFromMapData.h); other columns: the town text search
//                           (TownTextSearch.h)
//
// Every factory but the type filter's first asks the connection for its address search engine
// and answers null without one, which the parser reports as a missing predicate (the query then
// opens empty). Range and nearest read the layer's files through the search source the factory
// makes, and answer null without one too.
//
// GetStreetModel: the street layer model of the connection's town model, asked for once (at
// the first text predicate) and kept until the recordset goes; empty when the connection is no
// town model or the town model has no street model.
//
// Threads as the locating-engine recordset: the factories and GetStreetModel run on the thread
// that opens the recordset.

#include "kernel/layers/builtin/LocatingEngineRecordset.h"

#include <mutex>

namespace builtinlayers {

// The model that made the recordset lends it its data lock and the pieces of its town text
// search: the recordset holds that model by a counted reference, so they stay valid while a
// host keeps the recordset, also after binding it to another connection and letting the model
// go. A text predicate needs the lending model open (its address search engine is the open
// connection's); otherwise the condition is missing and the query fails to open.
class CTownGeoRecordset final : public CLocatingEngineGeoRecordset {
public:
    // dataLock: the town layer's lock around reading its data; it and search are lent by
    // lender, the town model's connection.
    CTownGeoRecordset(SearchSourceFactory factory, std::mutex* dataLock, TownSearch search,
                      ComPtr<IGeoConnection> lender);
    ~CTownGeoRecordset() override;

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

    // A new reference to the street model of the connection's town model; empty without one.
    ComPtr<IStreetModel> GetStreetModel();

private:
    ComPtr<IGeoConnection> m_lender;
    std::mutex* m_dataLock;
    TownSearch m_search;
    ComPtr<IStreetModel> m_streetModel;
};

} // namespace builtinlayers
