/*
 * Gathers the attributes of one map edge into a map keyed by code, and opens and releases the map
 * data files of a folder. Collect takes the blocking and toll flags from the network first, then
 * the values of the compiled layers, and asks the road editor only when the layers mark the
 * segment with code 254. A later source replaces an earlier entry of the same code. The result,
 * the last edge and the layer handles outlive the call, so the order in which Collect updates them
 * matters.
 */
#include "kernel/network/SegmentAttributeSources.h"

#include "common/bstr/ExtPath.h"
#include "common/bstr/LanguageCodes.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/DataLocator.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RoadEditorAccess.h"
#include "kernel/network/SegmentAttributeCodes.h"

namespace {

constexpr int32_t kLastLayerCode = 120;
constexpr uint8_t kBothDirections = 3;

// A boolean per direction from bits 0 and 1.
SegmentAttributeValue Directional(int32_t code, uint8_t bits) {
    return SegmentAttributeValue(code, AttributeValue::Bool((bits & 1) != 0),
                                 AttributeValue::Bool((bits & 2) != 0));
}

bool Same(const CUniqueEdge& a, const CUniqueEdge& b) {
    return a == b;
}

} // namespace

void SegmentAttributeSources::CollectNetwork(const CUniqueEdge& edge, CUniqueID& id,
                                             bool bothOnly) {
    // An unknown id is looked up by the edge's end nodes, tried in both orders. What is found goes
    // back through the reference, because Collect needs it to reach the layers.
    if (id == CUniqueID()) {
        UniqueGeoID from;
        UniqueGeoID to;
        edge.GetNodes(from, to);
        from.Normalize();
        to.Normalize();
        CUniqueID found;
        if (netAccess->FindSegment(from, to, found) == 0 ||
            netAccess->FindSegment(to, from, found) == 0) {
            id = found;
        }
    }
    if (id == CUniqueID()) {
        return;
    }
    SegmentInfo info;
    // A failure here drops only the network's entries; the id stays set, so the layers are still
    // asked.
    if (netAccess->GetSegmentInfo(id, info) != 0) {
        return;
    }
    // With bothOnly, a segment blocked in one direction (1 or 2) gets no entry. Without it an
    // entry is written even for 0, holding false for both directions, so the presence of an entry
    // does not mean a closure.
    if (!bothOnly || info.carBlocking == kBothDirections) {
        m_map[esacIsBlockedForPKW] = Directional(esacIsBlockedForPKW, info.carBlocking);
    }
    if (!bothOnly || info.truckBlocking == kBothDirections) {
        m_map[esacIsBlockedForLKW] = Directional(esacIsBlockedForLKW, info.truckBlocking);
    }
    // The toll is not split by direction: a nonzero value becomes 3 and reads true both ways, and
    // 0 still writes two entries of false. bothOnly plays no part.
    const uint8_t toll = info.toll != 0 ? kBothDirections : 0;
    m_map[esacHasTollPKW] = Directional(esacHasTollPKW, toll);
    m_map[esacHasTollLKW] = Directional(esacHasTollLKW, toll);
}

void SegmentAttributeSources::CollectLayers(const CUniqueEdge& edge, const CUniqueID& id,
                                            bool& extension) {
    const bool reuse = !refresh && m_bHandlesValid;
    // Every path through this part leaves the handles valid for the next edge.
    m_bHandlesValid = true;
    // The handles are nested: a new data set reloads country and tile, a new tile number only the
    // tile, and the same tile neither. The comparison needs m_lastEdge to be the previous edge
    // still, which is why Collect replaces it only afterwards.
    if (!reuse || edge.dataSetId != m_lastEdge.dataSetId) {
        m_pCountry = layerAccess->GetCountry(static_cast<uint16_t>(edge.dataSetId));
        m_pTile = nullptr;
        m_pTileData = nullptr;
        if (m_pCountry == nullptr) {
            return;
        }
        m_pTile = layerAccess->GetTile(m_pCountry, edge.tileNumber);
        m_pTileData = m_pTile != nullptr ? layerAccess->GetTileData(m_pTile) : nullptr;
    } else if (edge.tileNumber != m_lastEdge.tileNumber) {
        // A country that was not found is remembered as null, so further tiles of the same data
        // set do not ask for it again.
        if (m_pCountry == nullptr) {
            return;
        }
        m_pTile = layerAccess->GetTile(m_pCountry, edge.tileNumber);
        m_pTileData = m_pTile != nullptr ? layerAccess->GetTileData(m_pTile) : nullptr;
    }
    if (m_pCountry == nullptr || m_pTile == nullptr || m_pTileData == nullptr) {
        return;
    }
    const RELayerSegment* segment = layerAccess->GetSegment(m_pTileData, id.index);
    if (segment == nullptr) {
        return;
    }
    auto collect = [&](int32_t code) {
        int32_t raw = 0;
        if (!layerAccess->GetAttribute(segment, code, raw)) {
            return;
        }
        // Each code present overwrites the flag, so kExtInfo has to be collected last. The flag is
        // set ahead of the activity test, so a 254 that is switched off still leads to the road
        // editor.
        extension = code == attrcode::kExtInfo;
        if (layerAccess->GetActivity(code) == 0) {
            return;
        }
        m_bResult = true;
        SegmentAttributeValue& value = m_map[static_cast<uint16_t>(code)];
        // Clears what the network may have stored under this code; its second direction would
        // otherwise survive beside a layer value that fills only the first.
        value = SegmentAttributeValue();
        value.code = code;
        // Unsigned, so that the shift brings in zeros: the raw value 0xFFFF0001 gives 1 and 65535,
        // where a signed shift would give -1 for the second.
        const auto bits = static_cast<uint32_t>(raw);
        if (attrcode::IsPackedDirectional(code)) {
            value.first = AttributeValue::Int(static_cast<int32_t>(bits & 0xFFFF));
            value.second = AttributeValue::Int(static_cast<int32_t>(bits >> 16));
        } else {
            value.first = AttributeValue::Int(raw);
        }
    };
    for (int32_t code = 0; code <= kLastLayerCode; ++code) {
        collect(code);
    }
    collect(esacHasAbsoluteTimeMalus);
    collect(attrcode::kExtInfo);
}

bool SegmentAttributeSources::Collect(const CUniqueEdge& edge, CUniqueID id, bool bothOnly,
                                      SegmentAttributeMap& out) {
    if (!refresh && Same(edge, m_lastEdge)) {
        out = m_map;
        return m_bResult;
    }
    m_map.clear();
    m_bResult = false;
    bool extension = false;
    if (netAccess != nullptr) {
        CollectNetwork(edge, id, bothOnly);
    }
    if (layerAccess != nullptr && !(id == CUniqueID())) {
        CollectLayers(edge, id, extension);
    } else {
        // m_lastEdge moves on below although the handles were not updated with it, so they must
        // not be matched against it next time.
        m_bHandlesValid = false;
    }
    if (extension && roadEditor != nullptr) {
        std::unique_ptr<SegmentAttributeList> list = SegmentAttributeList::Create();
        if (list != nullptr) {
            roadEditor->GetSegmentAttributes(attributeSet, time, edge, *list);
            for (uint32_t i = 0; i < list->Count(); ++i) {
                const SegmentAttributeValue& element = *list->At(i);
                m_map[static_cast<uint16_t>(element.code)] = element;
            }
            m_bResult = list->Count() != 0;
        }
    }
    // Both caches' keys change only now, because CollectLayers reads the old edge and the refresh
    // flag.
    m_lastEdge = edge;
    refresh = false;
    out = m_map;
    return m_bResult;
}

std::vector<CDataAccess*> OpenMapDataOfFolder(CDataAccessManager_Impl& manager,
                                              const WideString& folder) {
    CDataLocator locator;
    // The pattern also matches other last characters, so the loop below narrows the files to
    // ".lv1".
    locator.SetSearchPattern(WideString(u"*.lv?"));
    std::vector<WideString> files;
    std::vector<CDataAccess*> list;
    if (!locator.Locate(folder, files)) {
        return list;
    }
    // A ferry file ("f_???.lv1") holds only ferry courses, which the ferry access reads; it has
    // no road segments to give attributes of, so like every other map data scan this one passes
    // it over (the road editor layer's tile list comes from here too).
    for (const WideString& file : files) {
        const ExtPath path(file.CStr());
        if (path.GetExtension() != ExtPath(u".lv1") ||
            IsFerryFileName(std::u16string(file.CStr(), static_cast<size_t>(file.Length())))) {
            continue;
        }
        CDataAccess* access = nullptr;
        // Each access added here is held until it is given back, so the list should end in
        // ReleaseMapDataOfFolder with the same manager.
        if (manager.GetDataAccess(file, access, true, true) == 0 && access != nullptr) {
            list.push_back(access);
        }
    }
    return list;
}

void ReleaseMapDataOfFolder(CDataAccessManager_Impl& manager, std::vector<CDataAccess*>& list) {
    for (CDataAccess* access : list) {
        manager.ReleaseDataAccess(access);
    }
    // Emptied so that a second call with this list does not release the same accesses twice.
    list.clear();
}

uint16_t GetMarcLanguageId(MARCTransform& table, uint16_t languageId) {
    // Two lookups: the Windows id gives a language code, and the table gives the number for that
    // code.
    ExtBSTR code = LanguageIdToCode(languageId);
    return static_cast<uint16_t>(table.GetLanguageId(code.ToNarrow()));
}
