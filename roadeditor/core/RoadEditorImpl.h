#pragma once
// The road editor's core object: every change and query of the road-editor database goes
// through it. It keeps the ownership tree of the database consistent (an attribute set owns
// segments and teleporters, they own their attributes, attributes share periods), finds or
// creates the shared rows a new attribute needs, stamps the attribute set's modification time
// and locates a segment in the current map's integration units.
//
// Results: 0, or a negative code of reerr whose description is stored as the last error
// description (CREError); nothing is thrown. The changing operations run in one transaction
// and leave nothing half written when they fail. Attribute set 0 is refused (-5115) by every
// operation that adds, relocates or deletes in a set, and id 0 by the reads by id (-5107,
// -5114, -5115); the listings answer an empty list and the deletions by id 0 return 0.
//
// Threads: one mutex, held for a whole operation (its transaction included), so the host's
// managers, the street view's paint thread and the routing worker may share one object. The
// lock is innermost: callers take their own locks first. The map data and a borrowed database
// access belong to the caller and must outlive the object.

#include "kernel/network/RoadEditorAccess.h"
#include "kernel/network/SegmentAttribute.h"
#include "roadeditor/core/REEntities.h"
#include "roadeditor/core/REError.h"
#include "roadeditor/database/REDBAccess.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class RtgMapData;

namespace reerr {
inline constexpr int32_t kAttributeInvalid = -5101;
inline constexpr int32_t kDuplicate = -5106;
inline constexpr int32_t kNoAttribute = -5107;
inline constexpr int32_t kTeleporterAttributeInvalid = -5108;
inline constexpr int32_t kTeleporterDuplicate = -5113;
inline constexpr int32_t kNoTeleporterAttribute = -5114;
inline constexpr int32_t kNoSegment = -5117;
} // namespace reerr

struct InvalidSegmentRecord {
    CUniqueEdge key;
    int32_t FromX = 0, FromY = 0, ToX = 0, ToY = 0;
};
struct TeleporterEndsRecord {
    UniqueGeoID from;
    UniqueGeoID to;
};
struct InvalidTeleporterRecord {
    UniqueGeoID from;
    UniqueGeoID to;
    int32_t FromX = 0, FromY = 0, ToX = 0, ToY = 0;
};
using SegmentAttributeValues = std::vector<SegmentAttributeValue>;

class RoadEditor {
public:
    RoadEditor() = default;
    RoadEditor(const RoadEditor&) = delete;
    RoadEditor& operator=(const RoadEditor&) = delete;
    virtual ~RoadEditor() = default;

    virtual int32_t Init(const AnsiString& initString, const RtgMapData* mapData) = 0;
    virtual int32_t Exit() = 0;
    virtual int32_t CreateAttributeSet(AttributeSetRecord& record) = 0;
    virtual int32_t UpdateAttributeSet(AttributeSetRecord& record) = 0;
    virtual int32_t DeleteAttributeSet(int32_t id) = 0;
    virtual int32_t GetAttributeSetByName(const AnsiString& name, AttributeSetRecord& record) = 0;
    virtual int32_t GetAttributeSet(int32_t id, AttributeSetRecord& record) = 0;
    virtual int32_t GetAllAttributeSets(AttributeSetRecords& records) = 0;
    virtual int32_t AddSegmentAttribute(int32_t set, const CUniqueEdge& key,
                                        SegmentAttributeValue& value) = 0;
    virtual int32_t GetAttributedSegments(int32_t set, std::vector<CUniqueEdge>& keys) = 0;
    virtual int32_t GetSegmentAttributes(int32_t set, const CUniqueEdge& key,
                                         SegmentAttributeValues& list) = 0;
    virtual int32_t GetActiveSegmentAttributes(int32_t set, int32_t time, const CUniqueEdge& key,
                                               SegmentAttributeValues& list) = 0;
    virtual int32_t GetSegmentAttribute(int32_t id, SegmentAttributeValue& value) = 0;
    virtual int32_t DeleteSegmentAttribute(int32_t id) = 0;
    virtual int32_t CheckSegments(int32_t set, std::vector<InvalidSegmentRecord>& invalid) = 0;
    virtual int32_t RelocateSegment(int32_t set, const CUniqueEdge& invalidKey,
                                    const CUniqueEdge& validKey) = 0;
    virtual int32_t DeleteSegment(int32_t set, const CUniqueEdge& key) = 0;
    virtual int32_t AddTeleporterAttribute(int32_t set, const UniqueGeoID& from,
                                           const UniqueGeoID& to, SegmentAttributeValue& value) = 0;
    virtual int32_t GetAttributedTeleporters(int32_t set,
                                             std::vector<TeleporterEndsRecord>& list) = 0;
    virtual int32_t GetActiveTeleporterAttributes(int32_t set, int32_t time,
                                                  const UniqueGeoID& from, const UniqueGeoID& to,
                                                  SegmentAttributeValues& list) = 0;
    virtual int32_t GetTeleporterAttributes(int32_t set, const UniqueGeoID& from,
                                            const UniqueGeoID& to,
                                            SegmentAttributeValues& list) = 0;
    virtual int32_t GetTeleporterAttribute(int32_t id, SegmentAttributeValue& value) = 0;
    virtual int32_t DeleteTeleporterAttribute(int32_t id) = 0;
    virtual int32_t CheckTeleporters(int32_t set, std::vector<InvalidTeleporterRecord>& list) = 0;
    virtual int32_t RelocateTeleporter(int32_t set, const UniqueGeoID& invalidFrom,
                                       const UniqueGeoID& invalidTo, const UniqueGeoID& validFrom,
                                       const UniqueGeoID& validTo) = 0;
    virtual int32_t DeleteTeleporter(int32_t set, const UniqueGeoID& from,
                                     const UniqueGeoID& to) = 0;
    virtual int32_t InitWithDBAccess(REDBAccess* access, const RtgMapData* mapData) = 0;
};

class RoadEditorImpl final : public RoadEditor, public KXRoadEditor {
public:
    RoadEditorImpl() = default;
    ~RoadEditorImpl() override;

    int32_t Init(const AnsiString& initString, const RtgMapData* mapData) override;
    int32_t Exit() override;
    int32_t CreateAttributeSet(AttributeSetRecord& record) override;
    int32_t UpdateAttributeSet(AttributeSetRecord& record) override;
    int32_t DeleteAttributeSet(int32_t id) override;
    int32_t GetAttributeSetByName(const AnsiString& name, AttributeSetRecord& record) override;
    int32_t GetAttributeSet(int32_t id, AttributeSetRecord& record) override;
    int32_t GetAllAttributeSets(AttributeSetRecords& records) override;
    int32_t AddSegmentAttribute(int32_t set, const CUniqueEdge& key,
                                SegmentAttributeValue& value) override;
    int32_t GetAttributedSegments(int32_t set, std::vector<CUniqueEdge>& keys) override;
    int32_t GetSegmentAttributes(int32_t set, const CUniqueEdge& key,
                                 SegmentAttributeValues& list) override;
    int32_t GetActiveSegmentAttributes(int32_t set, int32_t time, const CUniqueEdge& key,
                                       SegmentAttributeValues& list) override;
    int32_t GetSegmentAttribute(int32_t id, SegmentAttributeValue& value) override;
    int32_t DeleteSegmentAttribute(int32_t id) override;
    int32_t CheckSegments(int32_t set, std::vector<InvalidSegmentRecord>& invalid) override;
    int32_t RelocateSegment(int32_t set, const CUniqueEdge& invalidKey,
                            const CUniqueEdge& validKey) override;
    int32_t DeleteSegment(int32_t set, const CUniqueEdge& key) override;
    int32_t AddTeleporterAttribute(int32_t set, const UniqueGeoID& from, const UniqueGeoID& to,
                                   SegmentAttributeValue& value) override;
    int32_t GetAttributedTeleporters(int32_t set, std::vector<TeleporterEndsRecord>& list) override;
    int32_t GetActiveTeleporterAttributes(int32_t set, int32_t time, const UniqueGeoID& from,
                                          const UniqueGeoID& to,
                                          SegmentAttributeValues& list) override;
    int32_t GetTeleporterAttributes(int32_t set, const UniqueGeoID& from, const UniqueGeoID& to,
                                    SegmentAttributeValues& list) override;
    int32_t GetTeleporterAttribute(int32_t id, SegmentAttributeValue& value) override;
    int32_t DeleteTeleporterAttribute(int32_t id) override;
    int32_t CheckTeleporters(int32_t set, std::vector<InvalidTeleporterRecord>& list) override;
    int32_t RelocateTeleporter(int32_t set, const UniqueGeoID& invalidFrom,
                               const UniqueGeoID& invalidTo, const UniqueGeoID& validFrom,
                               const UniqueGeoID& validTo) override;
    int32_t DeleteTeleporter(int32_t set, const UniqueGeoID& from, const UniqueGeoID& to) override;
    int32_t InitWithDBAccess(REDBAccess* access, const RtgMapData* mapData) override;

    // The street view's and the routing module's query: operation GetActiveSegmentAttributes,
    // appended to a value list.
    int32_t GetSegmentAttributes(int32_t attributeSet, int32_t time, const CUniqueEdge& edge,
                                 SegmentAttributeList& list) override;

    // Completes a segment entity from the map: its end nodes and their map units (public for
    // the layer builder and the checks).
    void FindSegmentInIntegrationUnits(const CUniqueEdge& key, RESegment& entity);

private:
    template <typename Body> int32_t Run(Body&& body);
    template <typename Body> int32_t RunInTransaction(Body&& body);
    REDBAccessADO& Db();

    void InsertEntity(REEntity& entity);
    void DeleteEntity(REEntity& entity);
    void UpdateEntity(REEntity& entity);
    bool FindEntity(REEntity& entity);
    template <typename Entity>
    std::vector<Entity> QueryEntities(const Entity& templ, const SqlCondition& extra = {},
                                      const AnsiString& order = AnsiString());

    REAttributeSet ReadAttributeSet(int32_t id);
    void StampAttributeSet(int32_t id);
    bool FindStoredSegment(int32_t set, const CUniqueEdge& key, RESegment& entity);
    bool FindStoredTeleporter(int32_t set, const UniqueGeoID& from, const UniqueGeoID& to,
                              RETeleporter& entity);
    void UsePeriod(REAttributeValues& attribute, SegmentAttributeValue& value);
    void DeletePeriodIfUnused(int32_t periodID);
    void ReadPeriod(int32_t periodID, SegmentAttributeValue& value);
    template <typename Attribute>
    void ReadAttributes(int32_t parent, const SqlCondition& extra, bool activeOnly, int32_t time,
                        SegmentAttributeValues& list);

    std::recursive_mutex m_mutex;          // held for every operation
    const RtgMapData* m_mapData = nullptr; // borrowed
    REDBAccess* m_access = nullptr;
    std::unique_ptr<REDBAccess> m_owned;
    bool m_borrowed = false;
};

// The validity period of a value as the core's period record, and back.
SegmentAttributeExtra PeriodOfValue(const SegmentAttributeValue& value);
void SetValuePeriod(SegmentAttributeValue& value, const SegmentAttributeExtra& period);

// The factory and destruction functions of the net state.
RoadEditor* CreateRoadEditor();
void DestroyRoadEditor(RoadEditor*& editor);
