#pragma once
// Every road attribute that applies to a map edge, for the street view's drawing: the
// routing network's blocking and toll flags (through the view's network access), the compiled
// road-editor layers' values for the codes switched on, and the road editor's further
// attributes of segments marked with code 254. One object per map view, filled by the view
// when it refreshes its road-editor binding; its cache of the last edge collected is its own,
// so views on different paint threads never share or race on it. One thread per object.
//
// Also the view's helpers for binding to a map folder: opening and releasing its ".lv1" map
// data files, and the MARC language id of a Windows language id.
//
// Collect reports no errors: a missing source, an unknown segment or a failing lookup only
// leaves its entries out. The sources are borrowed and must outlive the collections.

#include "kernel/network/RtgMapData.h"
#include "kernel/network/SegmentAttribute.h"

#include <cstdint>
#include <map>
#include <vector>

class CDataAccess;
class CDataAccessManager_Impl;
class KXRoadEditor;
class MARCTransform;
class NetAccess;
class RELayerAccess;
struct RELayerCountry;
struct RELayerTile;
struct RELayerTileData;

using SegmentAttributeMap = std::map<uint16_t, SegmentAttributeValue>;

class SegmentAttributeSources {
public:
    // Fills out (replacing its contents) with the edge's attributes and returns whether any
    // came from the road editor. id: the network segment, or the all-zero id when unknown.
    // Without refresh, a second collection for the same edge answers from the cache, whatever
    // id and bothOnly say.
    bool Collect(const CUniqueEdge& edge, CUniqueID id, bool bothOnly, SegmentAttributeMap& out);

    NetAccess* netAccess = nullptr;       // borrowed; may be null
    RELayerAccess* layerAccess = nullptr; // borrowed; may be null
    KXRoadEditor* roadEditor = nullptr;   // borrowed; may be null
    int32_t attributeSet = 0;
    int32_t time = 0; // seconds since 1970-01-01 00:00, 0 before
    // Set when the sources change: the next collection ignores every cache.
    bool refresh = true;

private:
    void CollectNetwork(const CUniqueEdge& edge, CUniqueID& id, bool bothOnly);
    void CollectLayers(const CUniqueEdge& edge, const CUniqueID& id, bool& extension);

    CUniqueEdge m_lastEdge;
    SegmentAttributeMap m_map;
    bool m_bResult = false;
    const RELayerCountry* m_pCountry = nullptr; // the road editor's handles
    const RELayerTile* m_pTile = nullptr;
    const RELayerTileData* m_pTileData = nullptr;
    bool m_bHandlesValid = false;
};

// Every ".lv1" file of the folder (not below it; the extension compared case-sensitively)
// except the ferry files (IsFerryFileName), which hold no streets, opened read-only and
// shared by path; files that cannot be opened are left out.
std::vector<CDataAccess*> OpenMapDataOfFolder(CDataAccessManager_Impl& manager,
                                              const WideString& folder);
// Gives every element back to the manager and empties the list.
void ReleaseMapDataOfFolder(CDataAccessManager_Impl& manager, std::vector<CDataAccess*>& list);
// The numeric id of the language in the language table (57 for an unknown code).
uint16_t GetMarcLanguageId(MARCTransform& table, uint16_t languageId);
