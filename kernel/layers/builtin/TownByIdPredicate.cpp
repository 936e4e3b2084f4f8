// The town ID predicate and the engine's map data sources: kept apart from the map data reads,
// as the address search's headers and the geo search's name their object handles alike.
#include "kernel/layers/builtin/TownFromMapData.h"

#include "kernel/layers/builtin/LayerEngines.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/search/LocatingEngine.h"

namespace builtinlayers {

MapSources EngineSources(ILocatingEngine& engine) {
    MapSources sources;
    CAddressDatabaseList* list = nullptr;
    if (engine.GetDatabaseList(list) != 0 || list == nullptr) {
        return sources;
    }
    for (size_t i = list->EntriesBegin(); i < list->EntriesEnd(); ++i) {
        sources.push_back(&list->EntrySource(i));
    }
    return sources;
}

CTownByIdPredicate::CTownByIdPredicate(void* layerData, IGeoParameter* parameter,
                                       const std::u16string& value, const std::string& columnName,
                                       int32_t columnToken, ILocatingEngine* engine,
                                       CSyncMutex* engineLock, SearchSource* source)
    : IdListPredicate(layerData, parameter, value, columnName, columnToken), m_engine(engine),
      m_engineLock(engineLock), m_source(source) {}

bool CTownByIdPredicate::LoadRecord(int64_t handle, geoquery::GeoRecord& record) {
    auto* town = dynamic_cast<TownRecord*>(&record);
    if (town == nullptr || m_engine == nullptr || m_engineLock == nullptr) {
        return false;
    }
    {
        CSyncLock lock(*m_engineLock);
        lock.Lock(INFINITE);
        const auto bits = static_cast<uint64_t>(handle);
        if (FindTownById(*town, static_cast<uint32_t>(bits & 0xFFFFFFFFU),
                         static_cast<int32_t>(bits >> 32), EngineSources(*m_engine))) {
            return true;
        }
    }
    // The handles of the layer's geo searches name the town objects of the map data.
    return m_source != nullptr && m_source->ReadHandle(handle, record);
}

} // namespace builtinlayers
