/*
 * Turns parsed query conditions into the objects that answer them for the built-in layers. Text
 * conditions are flattened into one typed address, while the street recordset's factory methods
 * build a filter or an engine for each kind of predicate. The engines draw on the search source
 * that the recordset keeps, so a factory method fetches that source first and answers null when
 * there is none. The type filter needs no source and works on the predicate it is given.
 */
#include "kernel/layers/builtin/LayerRecordsets.h"

#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/polyline/PolylineRecordset.h"

#include "kernel/geoquery/AddressInput.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/geoquery/GeoQueryLexer.h"

namespace builtinlayers {

namespace {

constexpr int32_t kMinCategory = 0;
constexpr int32_t kMaxCategory = 255;

} // namespace

// All conditions go through a single Build call, and the result is then copied member by member. A
// member that is not copied keeps its default, as state does when m_region is 0.
ParsedAddressInput ParseTextConditions(const std::vector<geoquery::TextCondition>& conditions) {
    geoquery::CAddressInput address;
    address.Build(conditions, geoquery::cctVehicle);
    ParsedAddressInput input;
    input.countryCode = address.m_country;
    // A shortcut that names a state gives its country and the state; the search is kept to
    // that state by its abbreviation.
    if (address.m_region != 0) {
        input.state = geoquery::RegionText(address.m_country, address.m_region, 1);
    }
    input.postcode = address.m_postcode;
    input.town = address.m_town;
    input.district = address.m_townPart;
    input.street = address.m_street;
    input.firstHouseNumber = address.m_houseNumberFrom;
    input.firstSuffix = address.m_houseNumberFromSuffix;
    input.lastHouseNumber = address.m_houseNumberTo;
    input.lastSuffix = address.m_houseNumberToSuffix;
    input.exactPostcode = address.m_postcodeExact != 0;
    // Only the low 16 bits survive the cast: 0x10001 would arrive as 1.
    input.options = static_cast<uint16_t>(address.m_options);
    return input;
}

template <class Record>
bool IdentifierEngine<Record>::LoadRecord(int64_t handle, geoquery::GeoRecord& record) {
    // The cast is tested first, so a record of another type answers false before the source is
    // asked to read into it.
    return dynamic_cast<Record*>(&record) != nullptr && m_source.ReadHandle(handle, record);
}

// The member is defined in this source file, so every record type in use must be instantiated here
// or it will not link.
template class IdentifierEngine<TownRecord>;
template class IdentifierEngine<StreetRecord>;

template <class Derived> SearchSource* LayerRecordset<Derived>::Source() {
    const std::vector<CDataAccess*>* files = this->GetLayerData();
    if (files == nullptr || !m_factory) {
        return nullptr;
    }
    // The file list is compared by address, not by content. With lists A, B, A in turn, three
    // sources are made, and the last one always belongs to m_sourceFiles.
    if (m_sources.empty() || m_sourceFiles != files) {
        std::unique_ptr<SearchSource> source = m_factory(*files);
        if (!source) {
            return nullptr;
        }
        // Both members change only after the factory succeeded, so a failed attempt is repeated on
        // the next call.
        m_sources.push_back(std::move(source));
        m_sourceFiles = files;
    }
    return m_sources.back().get();
}

template class LayerRecordset<CLocatingEngineGeoRecordset>;
template class LayerRecordset<StreetRecordset>;
template class LayerRecordset<PolylineRecordset>;

// ---- street recordset ----

StreetRecordset::StreetRecordset(SearchSourceFactory factory)
    : LayerRecordset(std::move(factory)) {}

std::unique_ptr<layers::GeoRecordBase> StreetRecordset::CreateRecord() {
    return std::make_unique<StreetRecord>();
}

void StreetRecordset::GetCategoryRange(int32_t& min, int32_t& max) {
    min = kMinCategory;
    max = kMaxCategory;
}

std::unique_ptr<geoquery::GeoPredicate>
StreetRecordset::CreateTypePredicate(int32_t typeMin, int32_t typeMax,
                                     std::unique_ptr<geoquery::GeoPredicate>& allRecords) {
    // Ownership of allRecords is handed on here; the caller must not rely on its pointer
    // afterwards.
    return std::make_unique<StreetCategoryFilter>(typeMin, typeMax, std::move(allRecords));
}

std::unique_ptr<geoquery::GeoPredicate>
StreetRecordset::CreateRangePredicate(const geoquery::PointList& points, int32_t shape,
                                      int32_t categoryMin, int32_t categoryMax, bool wholeExtent,
                                      int32_t mapLevel) {
    SearchSource* source = Source();
    if (source == nullptr) {
        return nullptr;
    }
    return std::make_unique<StreetRangeEngine>(*source, nullptr, points, shape, categoryMin,
                                               categoryMax, wholeExtent, mapLevel);
}

std::unique_ptr<geoquery::GeoPredicate>
StreetRecordset::CreateNearestPredicate(const POINT& point, int32_t minElements,
                                        int32_t maxElements, int32_t mapLevel,
                                        const GeoRect& searchLimit) {
    // This predicate brings no category bounds of its own, so the recordset's full range, 0 to
    // 255, is searched.
    int32_t categoryMin = 0;
    int32_t categoryMax = 0;
    GetCategoryRange(categoryMin, categoryMax);
    SearchSource* source = Source();
    if (source == nullptr) {
        return nullptr;
    }
    return std::make_unique<StreetNearestEngine>(*source, nullptr, point, categoryMin, categoryMax,
                                                 minElements, maxElements, mapLevel, searchLimit);
}

std::unique_ptr<geoquery::GeoPredicate>
StreetRecordset::CreateTextPredicate(const std::u16string& value, const std::string& columnName,
                                     int32_t columnToken, uint16_t /*options*/) {
    // Tested before Source(), so an unsupported column does not cause a source to be made.
    if (columnToken != geoquery::tokID) {
        return nullptr;
    }
    SearchSource* source = Source();
    if (source == nullptr) {
        return nullptr;
    }
    return std::make_unique<IdentifierEngine<StreetRecord>>(*source, Parameter(), value, columnName,
                                                            columnToken);
}

} // namespace builtinlayers
