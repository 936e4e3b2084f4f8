#include "routing/engine/layers/LayerAccess.h"

namespace rtg {

namespace {
constexpr int32_t kNoLayer = -5012;
} // namespace

LayerAccess::LayerAccess() {
    // Without memory for the cache the access works without it.
    m_CountryCache.Reset(200, 200);
}

LayerAccess::~LayerAccess() = default;

int32_t LayerAccess::Init(uint32_t /*sharedMemoryKey*/, const char* /*folder*/) {
    return kNoLayer;
}
int32_t LayerAccess::Close() {
    return 0;
}
int32_t LayerAccess::SetActiveLayer(int16_t row) {
    if (row < -1) {
        return kNoLayer;
    }
    m_CountryCache.Clear();
    if (row == -1) {
        m_nActiveRow = -1;
        return 0;
    }
    return kNoLayer;
}
bool LayerAccess::IsActive() const {
    return m_nActiveRow >= 0;
}
const uint8_t* LayerAccess::GetCountry(uint16_t /*country*/) {
    return nullptr;
}
const uint8_t* LayerAccess::GetTileAt(const uint8_t* country, uint16_t column, uint16_t row) {
    return GetTile(country, static_cast<uint32_t>(column) << 16 | row);
}
const uint8_t* LayerAccess::GetTile(const uint8_t* /*country*/, uint32_t /*tile*/) {
    return nullptr;
}
const uint8_t* LayerAccess::GetKind0Table(const uint8_t* /*tile*/) {
    return nullptr;
}
const uint8_t* LayerAccess::GetKind0Element(const uint8_t* /*table*/, uint16_t /*index*/) {
    return nullptr;
}
bool LayerAccess::FindKind0Value(const ElementKey& key, int32_t code, uint8_t& value) {
    const uint8_t* country = GetCountry(key.country);
    const uint8_t* tile = country != nullptr ? GetTile(country, key.tile) : nullptr;
    const uint8_t* table = tile != nullptr ? GetKind0Table(tile) : nullptr;
    const uint8_t* list = table != nullptr ? GetKind0Element(table, key.index) : nullptr;
    return list != nullptr && FindShortValue(list, code, value);
}
bool LayerAccess::FindShortValue(const uint8_t* /*list*/, int32_t /*code*/, uint8_t& /*value*/) {
    return false;
}
const uint8_t* LayerAccess::GetSegmentTable(const uint8_t* /*tile*/) {
    return nullptr;
}
const uint8_t* LayerAccess::GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) {
    const uint8_t* block = GetCountry(country);
    const uint8_t* tileBlock = block != nullptr ? GetTile(block, tile) : nullptr;
    const uint8_t* table = tileBlock != nullptr ? GetSegmentTable(tileBlock) : nullptr;
    return table != nullptr ? GetSegmentElement(table, index) : nullptr;
}
const uint8_t* LayerAccess::GetSegmentElement(const uint8_t* /*table*/, uint16_t /*index*/) {
    return nullptr;
}
bool LayerAccess::FindSegmentValue(const ElementKey& key, int32_t code, int16_t& first,
                                   int16_t& second) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    return list != nullptr && FindDirectionalValue(list, code, first, second);
}
bool LayerAccess::FindDirectionalValue(const uint8_t* /*list*/, int32_t /*code*/,
                                       int16_t& /*first*/, int16_t& /*second*/) {
    return false;
}
bool LayerAccess::IsSegmentBlocked(const ElementKey& key, bool invert, int32_t dir) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    return list != nullptr && IsBlockedForVehicle(list, invert, dir);
}
bool LayerAccess::IsBlockedForVehicle(const uint8_t* /*list*/, bool /*invert*/, int32_t /*dir*/) {
    return false;
}
bool LayerAccess::CollectSegmentRestrictions(const ElementKey& key, bool invert, int32_t dir,
                                             std::map<int32_t, int32_t>& out) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    return list != nullptr && CollectRestrictions(list, invert, dir, out);
}
bool LayerAccess::CollectRestrictions(const uint8_t* /*list*/, bool /*invert*/, int32_t /*dir*/,
                                      std::map<int32_t, int32_t>& out) {
    return !out.empty();
}
int16_t& LayerAccess::GetSegmentListMalus(int16_t& malus, const ElementKey& key, bool invert,
                                          int32_t dir) {
    const uint8_t* list = GetSegmentAttributes(key.country, key.tile, key.index);
    if (list == nullptr) {
        malus = 0;
        return malus;
    }
    return GetMalus(malus, list, invert, dir);
}
int16_t& LayerAccess::GetMalus(int16_t& malus, const uint8_t* /*list*/, bool /*invert*/,
                               int32_t /*dir*/) {
    malus = 0;
    return malus;
}
const uint8_t* LayerAccess::GetFerryTable(const uint8_t* /*tile*/) {
    return nullptr;
}
const uint8_t* LayerAccess::GetFerryElement(const uint8_t* /*table*/, uint16_t /*index*/) {
    return nullptr;
}
const uint8_t* LayerAccess::GetFerryAttributes(const ElementKey& key) {
    const uint8_t* country = GetCountry(key.country);
    const uint8_t* tile = country != nullptr ? GetTile(country, key.tile) : nullptr;
    const uint8_t* table = tile != nullptr ? GetFerryTable(tile) : nullptr;
    return table != nullptr ? GetFerryElement(table, key.index) : nullptr;
}
bool LayerAccess::FindFerryValue(const ElementKey& key, int32_t code, int16_t& value) {
    const uint8_t* list = GetFerryAttributes(key);
    return list != nullptr && FindValue(list, code, value);
}
bool LayerAccess::FindValue(const uint8_t* /*list*/, int32_t /*code*/, int16_t& /*value*/) {
    return false;
}
bool LayerAccess::IsFerryBlocked(const ElementKey& key) {
    const uint8_t* list = GetFerryAttributes(key);
    return list != nullptr && IsFerryListBlocked(list);
}
bool LayerAccess::IsFerryListBlocked(const uint8_t* /*list*/) {
    return false;
}
int16_t& LayerAccess::GetFerryMalus(int16_t& malus, const ElementKey& key) {
    const uint8_t* list = GetFerryAttributes(key);
    if (list == nullptr) {
        malus = 0;
        return malus;
    }
    return GetFerryListMalus(malus, list);
}
int16_t& LayerAccess::GetFerryListMalus(int16_t& malus, const uint8_t* /*list*/) {
    malus = 0;
    return malus;
}
int32_t LayerAccess::SetGLLayerIndex(int16_t first, int16_t second) {
    if (first < -1 || second < -1) {
        return kNoLayer;
    }
    m_nGLLayerCount = static_cast<int16_t>(first == -1 ? 0 : (second == -1 ? 1 : 2));
    m_GLRows[0] = first;
    m_GLRows[1] = second;
    return 0;
}
int32_t LayerAccess::SetRoutingDirection(uint8_t direction) {
    m_nRoutingDirection = direction;
    return 0;
}
uint8_t LayerAccess::GetAverageSpeed(int32_t /*segmentCode*/, uint16_t /*length*/, uint8_t speed,
                                     uint16_t /*timePerMetre*/, const CurrTime& /*time*/,
                                     int32_t /*dir*/) {
    return speed;
}
uint8_t LayerAccess::GetProfileSpeed(int32_t /*segmentCode*/, uint8_t speed,
                                     const CurrTime& /*time*/, int32_t /*dir*/, uint8_t& kind) {
    kind = 0;
    return speed;
}
int32_t LayerAccess::GetTravelTime(int32_t /*segmentCode*/, uint16_t length, uint16_t timePerMetre,
                                   const CurrTime& /*time*/, int32_t /*dir*/) {
    return static_cast<int32_t>(length) * timePerMetre;
}
bool LayerAccess::HasGLLayer() const {
    return false;
}
bool LayerAccess::WasGLUsed() const {
    return m_bGLUsed;
}
void LayerAccess::ResetGLUsed() {
    m_bGLUsed = false;
}
int32_t LayerAccess::TravelTimeForward(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                       const CurrTime& time, int32_t dir) {
    return GetTravelTime(segmentCode, length, timePerMetre, time, dir);
}
int32_t LayerAccess::TravelTimeBackward(int32_t segmentCode, uint16_t length, uint16_t timePerMetre,
                                        const CurrTime& time, int32_t dir) {
    return GetTravelTime(segmentCode, length, timePerMetre, time, dir);
}
void LayerAccess::PrepareForward(int32_t /*segmentCode*/, int32_t /*dir*/) {}
void LayerAccess::PrepareBackward(int32_t /*segmentCode*/, int32_t /*dir*/) {}
int16_t LayerAccess::FindHead(const CurrTime& /*time*/) {
    return -1;
}
int16_t LayerAccess::FindPhase(const CurrTime& /*time*/, int16_t /*head*/) {
    return -1;
}

} // namespace rtg
