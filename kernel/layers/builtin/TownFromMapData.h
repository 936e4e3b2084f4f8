#pragma once
// Town records read straight from the map's city records (the ".gcd" of each map data source),
// not from address search results: by the current record of a city cursor, by a town ID, or as
// the town a map object belongs to. And the town layer's predicate for ID IS "..." that reads
// each handle this way through the address search engine's map data.
//
// A town record from map data: the handle is the city's ID (tile number in the low half, record
// index in the high half); X/Y the city's position in Mercator; City the town's name (for a
// city with a parent city, the parent's name, and City2 the city's own); PostalCode the city's
// postcode or, without one, its fallback postcode with town flag bit 0 (m_valueA) set ("*"
// becomes "."); the country code from the source's country record; AdminX/AdminY the city's
// region in Mercator, packed into m_valueC; found-by value (m_category) 3; the population class
// (m_valueB) the city's attribute; Street "@"; search flags -1. The language of the names is
// the search language of the process's geo language.
//
// Sources are borrowed. The functions read map data and must run under the lock of whatever
// shares the sources' cursors (the address search engine's lock, which the predicate takes).

#include "common/sync/SyncObject.h"
#include "kernel/geoquery/LeafPredicates.h"
#include "kernel/layers/builtin/TownRecord.h"

#include <cstdint>
#include <vector>

class CGeoSearch;
class CityRecordCursor;
class GeoAccessSource;
class ILocatingEngine;

namespace builtinlayers {

class SearchSource;

using MapSources = std::vector<GeoAccessSource*>;

// Fills the record from the cursor's current city (current: the cursor's source). Always true.
bool FillTownRecord(TownRecord& record, CityRecordCursor& cursor, const MapSources& sources,
                    GeoAccessSource* current);

// The city (tile, index) of the first source that has it; false when none does.
bool FindTownById(TownRecord& record, uint32_t tile, int32_t index, const MapSources& sources);

// The town of a point object: the city of the object's tile that agrees best with it (same
// data set, same or nearest position, same name, postcode equal to the object's alternative
// text). False without sources, for a handle that names no object and when no city of the
// tile agrees better than by distance alone.
bool FindTownForObject(TownRecord& record, CGeoSearch& search, int64_t handle,
                       const MapSources& sources);

// The map data sources of the engine's databases, in list order.
MapSources EngineSources(ILocatingEngine& engine);

// ID IS "..." of the town layer: each handle read as a town ID from the engine's map data,
// under the engine's lock; a handle that names no town ID is read as the handle of a town
// object of the layer's geo searches, through the layer's search source (when there is one).
// engine, engineLock and source are borrowed for the predicate's life.
class CTownByIdPredicate final : public geoquery::IdListPredicate {
public:
    CTownByIdPredicate(void* layerData, IGeoParameter* parameter, const std::u16string& value,
                       const std::string& columnName, int32_t columnToken, ILocatingEngine* engine,
                       CSyncMutex* engineLock, SearchSource* source = nullptr);

    bool LoadRecord(int64_t handle, geoquery::GeoRecord& record) override;

private:
    ILocatingEngine* m_engine;
    CSyncMutex* m_engineLock;
    SearchSource* m_source;
};

} // namespace builtinlayers
