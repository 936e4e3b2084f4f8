/*
 * Runs the editor's operations on attribute sets, segments, teleporters and their attributes
 * against the database. Operations pass their bodies to Run or RunInTransaction, which hold the
 * mutex and turn exceptions into result codes; the bodies work through typed statements (insert,
 * delete, update, find, query) and shared steps. Edits of a segment or teleporter stamp their
 * attribute set. Validity period rows are shared between attributes and go with their last user.
 * Init or InitWithDBAccess has to come first, as the statements need the access it sets.
 */
#include "roadeditor/core/RoadEditorImpl.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/network/NetAccess.h"
#include "kernel/network/RtgMapData.h"
#include "roadeditor/core/MapDataSnippets.h"

#include <ctime>
#include <string>

namespace {

int32_t Now() {
    return static_cast<int32_t>(std::time(nullptr));
}

AnsiString Describe(const char* start, const AnsiString& table, const char* end) {
    return AnsiString(start) + table + AnsiString(end);
}

// The exception carries an empty description, so the last error text becomes empty when Run
// records it; the caller has only the code to go by.
kx::CREInternalError Missing(int32_t code) {
    return kx::CREInternalError(code, AnsiString());
}

// The identifier 0 would put no condition on the read of the attribute set, so an edit would
// stamp whichever set comes first while it stores rows under a set that no selection finds
// (they select 0 as -1); an edit given 0 therefore reports the set as missing.
void RefuseSetZero(int32_t set) {
    if (set == 0) {
        throw Missing(reerr::kAttributeSetMissing);
    }
}

// A node moved into the neighbouring tile's terms: 0 and 254 exchanged in x and y.
XYNOffset NeighbourTerms(XYNOffset o) {
    // Other values stay as they are: (254, 10) becomes (0, 10), while (100, 10) inside a tile is
    // unchanged.
    auto swap = [](uint8_t v) -> uint8_t { return v == 0 ? 254 : v == 254 ? 0 : v; };
    return XYNOffset(swap(o.x), swap(o.y), o.n);
}

} // namespace

// Inverse of SetValuePeriod; a field added to one has to be added to the other, or UsePeriod loses
// it when it writes the period back.
SegmentAttributeExtra PeriodOfValue(const SegmentAttributeValue& value) {
    const ValidityPeriod& p = value.period;
    SegmentAttributeExtra e;
    e.Begin = p.begin;
    e.End = p.end;
    e.IsRecurrent = p.recurrent;
    e.Frequence = p.frequency;
    e.Duration = p.duration;
    e.Reference = p.reference;
    e.BeginMonth = p.beginMonth;
    // The day changes signedness here and back in SetValuePeriod; the bits survive, so 200 becomes
    // -56 and then 200 again.
    e.BeginDay = static_cast<int8_t>(p.beginDay);
    e.Months = p.months;
    e.ID = p.tag;
    return e;
}

void SetValuePeriod(SegmentAttributeValue& value, const SegmentAttributeExtra& e) {
    ValidityPeriod& p = value.period;
    p.begin = e.Begin;
    p.end = e.End;
    p.recurrent = e.IsRecurrent;
    p.frequency = e.Frequence;
    p.duration = e.Duration;
    p.reference = e.Reference;
    p.beginMonth = e.BeginMonth;
    p.beginDay = static_cast<uint8_t>(e.BeginDay);
    p.months = e.Months;
    p.tag = e.ID;
}

RoadEditor* CreateRoadEditor() {
    return new RoadEditorImpl(); // NOLINT(cppcoreguidelines-owning-memory): handed to
                                 // DestroyRoadEditor
}

void DestroyRoadEditor(RoadEditor*& editor) {
    delete editor; // NOLINT(cppcoreguidelines-owning-memory): made by CreateRoadEditor
    editor = nullptr;
}

RoadEditorImpl::~RoadEditorImpl() = default;

// The bodies call the shared steps and not another public operation, so a thread does not take the
// mutex a second time.
template <typename Body> int32_t RoadEditorImpl::Run(Body&& body) {
    const std::lock_guard lock(m_mutex);
    try {
        body();
        return reerr::kOk;
    } catch (const kx::CREInternalError& e) {
        CREError::SetLastErrorDescription(e.GetDescription());
        return e.GetCode();
    } catch (...) {
        // Whatever is not a CREInternalError ends here, the plain int of ThrowIfError included,
        // and loses its own code.
        CREError::SetLastErrorDescription(reerr::TextOf(reerr::kUnknown));
        return reerr::kUnknown;
    }
}

template <typename Body> int32_t RoadEditorImpl::RunInTransaction(Body&& body) {
    return Run([&] {
        // Outside the inner try: when there is no access or the transaction cannot begin, there is
        // nothing to roll back. A commit that throws is rolled back like a failed body.
        Db().BeginTransaction();
        try {
            body();
            Db().CommitTransaction();
        } catch (...) {
            try {
                Db().RollbackTransaction();
            } catch (...) { // NOLINT(bugprone-empty-catch): the first failure is the one reported
            }
            throw;
        }
    });
}

REDBAccessADO& RoadEditorImpl::Db() {
    // Checked on each call, so an operation after Exit has closed an owned access returns kUnknown
    // instead of using a null pointer.
    if (m_access == nullptr) {
        throw kx::CREInternalError(reerr::kUnknown, "Unknown Error");
    }
    return m_access->ADO();
}

// --- typed statements

void RoadEditorImpl::InsertEntity(REEntity& entity) {
    REDBAccessADO& db = Db();
    const AnsiString text = Describe("Error on inserting to '", entity.TableName(), "'");
    std::unique_ptr<REEntityADO> ado = MakeEntityADO(entity);
    if (!ado) {
        throw kx::CREInternalError(reerr::kDbInsertDelete, text);
    }
    RunStatement(db, reerr::kDbInsertDelete, text, [&] { db.Insert(*ado); });
    entity.AutoID = ado->AutoID;
}

void RoadEditorImpl::DeleteEntity(REEntity& entity) {
    REDBAccessADO& db = Db();
    const AnsiString text = Describe("Error on deleting in '", entity.TableName(), "'");
    std::unique_ptr<REEntityADO> ado = MakeEntityADO(entity);
    if (!ado) {
        throw kx::CREInternalError(reerr::kDbInsertDelete, text);
    }
    RunStatement(db, reerr::kDbInsertDelete, text, [&] { db.Delete(*ado); });
}

void RoadEditorImpl::UpdateEntity(REEntity& entity) {
    REDBAccessADO& db = Db();
    const AnsiString text =
        Describe("Error on updating '", entity.TableName(), "' ID: ") + AnsiString(entity.AutoID);
    std::unique_ptr<REEntityADO> ado = MakeEntityADO(entity);
    if (!ado) {
        throw kx::CREInternalError(reerr::kDbUpdate, text);
    }
    RunStatement(db, reerr::kDbUpdate, text, [&] { db.Update(*ado); });
}

// Only AutoID is copied back on a hit. The other fields keep what the caller put in, so code that
// needs the stored fields reads the row with QueryEntities.
bool RoadEditorImpl::FindEntity(REEntity& entity) {
    REDBAccessADO& db = Db();
    const AnsiString text = Describe("Error on querying '", entity.TableName(), "'");
    std::unique_ptr<REEntityADO> ado = MakeEntityADO(entity);
    if (!ado) {
        throw kx::CREInternalError(reerr::kQuery, text);
    }
    const bool found = RunStatement(db, reerr::kQuery, text, [&] { return db.Find(*ado); });
    if (found) {
        entity.AutoID = ado->AutoID;
    }
    return found;
}

// The template's fields narrow the read. An AutoID of 0 puts no condition on it, so an untouched
// entity reads the whole table; UsePeriod and GetAllAttributeSets rely on that.
template <typename Entity>
std::vector<Entity> RoadEditorImpl::QueryEntities(const Entity& templ, const SqlCondition& extra,
                                                  const AnsiString& order) {
    REDBAccessADO& db = Db();
    const AnsiString text = Describe("Error on querying '", templ.TableName(), "'");
    std::unique_ptr<REEntityADO> ado = MakeEntityADO(templ);
    if (!ado) {
        throw kx::CREInternalError(reerr::kQuery, text);
    }
    const EntityList rows =
        RunStatement(db, reerr::kQuery, text, [&] { return db.Query(*ado, extra, order); });
    std::vector<Entity> result(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        CopyBack(*rows[i], result[i]);
    }
    return result;
}

// --- shared steps

REAttributeSet RoadEditorImpl::ReadAttributeSet(int32_t id) {
    REAttributeSet templ;
    templ.AutoID = id;
    if (id == 0) { // 0 would put no condition on the read and find the first set
        throw Missing(reerr::kAttributeSetMissing);
    }
    std::vector<REAttributeSet> rows = QueryEntities(templ);
    if (rows.empty()) {
        throw Missing(reerr::kAttributeSetMissing);
    }
    return rows.front();
}

void RoadEditorImpl::StampAttributeSet(int32_t id) {
    // The row is read whole before the update, so the entity handed to UpdateEntity carries the
    // stored name, description and creation time.
    REAttributeSet set = ReadAttributeSet(id);
    // Every edit moves the stamp on, also within the second of the one before: a layer built
    // from the set in between carries the old stamp and is then told stale.
    const int32_t now = Now();
    // With a stored stamp of 1000 and now at 1005 the stamp becomes 1005; with now at 1000 or 990
    // it becomes 1001.
    set.LastModifiedTime = set.LastModifiedTime < now ? now : set.LastModifiedTime + 1;
    UpdateEntity(set);
}

// Looks the key up in both node orders, as a row may hold the snippet's nodes either way round. On
// a hit entity has the node order and AutoID of the stored row, but not the row's end nodes or map
// positions. On a miss it stays filled from the key, with -1 as the set when set is 0.
bool RoadEditorImpl::FindStoredSegment(int32_t set, const CUniqueEdge& key, RESegment& entity) {
    MakeSegmentEntity(key, 0, 0, 0, 0, UniqueGeoID(), UniqueGeoID(), entity);
    // 0 would leave the set out of the search and match rows of other sets; -1 makes the search
    // find nothing.
    entity.REAttributeSetAutoID = set == 0 ? -1 : set;
    if (FindEntity(entity)) {
        return true;
    }
    RESegment exchanged = entity;
    std::swap(exchanged.SnippetX1, exchanged.SnippetX2);
    std::swap(exchanged.SnippetY1, exchanged.SnippetY2);
    std::swap(exchanged.SnippetN1, exchanged.SnippetN2);
    if (FindEntity(exchanged)) {
        entity = exchanged;
        return true;
    }
    return false;
}

// The pair is looked up from start to end only; unlike a segment's nodes, an exchanged pair counts
// as another teleporter.
bool RoadEditorImpl::FindStoredTeleporter(int32_t set, const UniqueGeoID& from,
                                          const UniqueGeoID& to, RETeleporter& entity) {
    MakeTeleporterEntity(from, to, entity);
    entity.REAttributeSetAutoID = set == 0 ? -1 : set;
    return FindEntity(entity);
}

// Finds the ends of the road stretch that holds the snippet and writes them to entity. It takes
// three steps: find the map data of the country, find a form of the key that the map knows, follow
// the chain from there. Each step has its own error text under kNoSegment. Entity is written only
// after the last one, so a failed step leaves it unchanged.
void RoadEditorImpl::FindSegmentInIntegrationUnits(const CUniqueEdge& key, RESegment& entity) {
    const uint16_t country = static_cast<uint16_t>(key.dataSetId);
    CDataAccess* map = m_mapData == nullptr ? nullptr : m_mapData->FindMapDataByCountry(country);
    if (map == nullptr) {
        throw kx::CREInternalError(reerr::kNoSegment,
                                   "Failed to find segment in current integration units");
    }
    CUniqueEdge found;
    bool haveForm = false;
    // A normalised key has offset 0 where the map may hold 254 in the tile before. The four bits
    // of i choose which zero offsets are rewritten: 1 for from.x, 2 for from.y, 4 for to.x, 8 for
    // to.y. A bit whose offset is not 0 changes nothing, so the same form may come up again. The
    // key as given is tried first, at i = 0.
    for (int i = 0; i < 16 && !haveForm; ++i) {
        CUniqueEdge form = key;
        uint32_t column = key.tileNumber >> 16;
        uint32_t row = key.tileNumber & 0xFFFF;
        // Both nodes share one tile number, so it is lowered once per axis even when both offsets
        // move. Tile 0x00050007 with from (0, 10) and to (0, 20) gives at i = 5 the tile
        // 0x00040007 with (254, 10) and (254, 20).
        bool columnLowered = false;
        bool rowLowered = false;
        if ((i & 1) != 0 && form.from.x == 0) {
            form.from.x = 254;
            --column;
            columnLowered = true;
        }
        if ((i & 2) != 0 && form.from.y == 0) {
            form.from.y = 254;
            --row;
            rowLowered = true;
        }
        if ((i & 4) != 0 && form.to.x == 0) {
            form.to.x = 254;
            if (!columnLowered) {
                --column;
            }
        }
        if ((i & 8) != 0 && form.to.y == 0) {
            form.to.y = 254;
            if (!rowLowered) {
                --row;
            }
        }
        // Without the mask a row lowered below 0 would be 0xFFFFFFFF and overwrite the column.
        form.tileNumber = (column & 0xFFFF) << 16 | (row & 0xFFFF);
        if (FindSnippet(form, *map, country) == 0) {
            found = form;
            haveForm = true;
        }
    }
    if (!haveForm) {
        throw kx::CREInternalError(reerr::kNoSegment,
                                   "Failed to find segment in current integration units 1");
    }
    std::vector<CUniqueEdge> pieces;
    uint32_t least = 0;
    // An empty chain counts as a failure, since front() and back() below need a piece.
    if (GetSnippetChain(found, *map, pieces, least) != 0 || pieces.empty()) {
        throw kx::CREInternalError(reerr::kNoSegment,
                                   "Failed to find segment in current integration units 2");
    }
    // A piece's from need not be its outer end. The chain starts at the node that the first piece
    // does not share with the second. With from (0, 10, 0), to (50, 10, 0) and a second piece
    // whose to is (254, 10, 0), from is the shared node, so the chain starts at (50, 10, 0). The
    // last piece is tested the same way against the one before it; a single piece is taken as it
    // stands.
    const CUniqueEdge& first = pieces.front();
    XYNOffset fromOffset = first.from;
    if (pieces.size() > 1) {
        // Serves the comparison only; the offset that is kept stays in the terms of
        // first.tileNumber, with which it is joined below.
        const XYNOffset moved = NeighbourTerms(fromOffset);
        if (moved == pieces[1].from || moved == pieces[1].to) {
            fromOffset = first.to;
        }
    }
    const CUniqueEdge& last = pieces.back();
    XYNOffset toOffset = last.to;
    if (pieces.size() > 1) {
        const XYNOffset moved = NeighbourTerms(toOffset);
        const CUniqueEdge& before = pieces[pieces.size() - 2];
        if (moved == before.from || moved == before.to) {
            toOffset = last.from;
        }
    }
    UniqueGeoID fromNode(static_cast<int16_t>(country), first.tileNumber, fromOffset.x,
                         fromOffset.y, fromOffset.n);
    UniqueGeoID toNode(static_cast<int16_t>(country), last.tileNumber, toOffset.x, toOffset.y,
                       toOffset.n);
    // Normalised before storing, so that a node on a tile border has one form and CheckSegments
    // can compare a fresh entity with the stored row.
    fromNode.Normalize();
    toNode.Normalize();
    entity.FromNodeTileID = fromNode.tileNumber;
    entity.FromNodeX = fromNode.offset.x;
    entity.FromNodeY = fromNode.offset.y;
    entity.FromNodeN = fromNode.offset.n;
    entity.ToNodeTileID = toNode.tileNumber;
    entity.ToNodeX = toNode.offset.x;
    entity.ToNodeY = toNode.offset.y;
    entity.ToNodeN = toNode.offset.n;
    NodeToMapUnits(fromNode, entity.FromX, entity.FromY);
    NodeToMapUnits(toNode, entity.ToX, entity.ToY);
}

// Settles which REPeriod row the attribute refers to. A default period is stored as null; any
// other reuses the first equal row, and a new row is inserted only when none is equal. The row's
// id goes into both the attribute and the value's period tag. This has to run before the attribute
// is looked up or inserted, because the reference is part of that row.
void RoadEditorImpl::UsePeriod(REAttributeValues& attribute, SegmentAttributeValue& value) {
    SegmentAttributeExtra period = PeriodOfValue(value);
    if (period == SegmentAttributeExtra()) {
        attribute.REPeriodAutoID.SetNull();
        period.ID = 0;
        SetValuePeriod(value, period);
        return;
    }
    REPeriod entity;
    PeriodToEntity(period, entity);
    int32_t id = 0;
    for (const REPeriod& row : QueryEntities(REPeriod())) {
        SegmentAttributeExtra stored;
        EntityToPeriod(row, stored);
        if (stored == period) {
            id = row.AutoID;
            break;
        }
    }
    if (id == 0) {
        InsertEntity(entity);
        id = entity.AutoID;
    }
    attribute.REPeriodAutoID.Set(id);
    period.ID = id;
    SetValuePeriod(value, period);
}

// Call it after the attribute's own row has been deleted; that row would otherwise count as a use
// and keep the period. Both attribute tables are asked, as segments and teleporters draw on the
// same periods.
void RoadEditorImpl::DeletePeriodIfUnused(int32_t periodID) {
    RETeleporterAttribute teleporterUse;
    teleporterUse.REPeriodAutoID.Set(periodID);
    RESegmentAttribute segmentUse;
    segmentUse.REPeriodAutoID.Set(periodID);
    if (QueryEntities(teleporterUse).empty() && QueryEntities(segmentUse).empty()) {
        REPeriod period;
        period.AutoID = periodID;
        DeleteEntity(period);
    }
}

void RoadEditorImpl::ReadPeriod(int32_t periodID, SegmentAttributeValue& value) {
    REPeriod templ;
    templ.AutoID = periodID;
    std::vector<REPeriod> rows = QueryEntities(templ);
    // When the row is missing, the value keeps the period it had.
    if (!rows.empty()) {
        SegmentAttributeExtra period;
        EntityToPeriod(rows.front(), period);
        SetValuePeriod(value, period);
    }
}

// Serves both attribute tables. A full read replaces the list, while an active read appends to
// what the list holds.
template <typename Attribute>
void RoadEditorImpl::ReadAttributes(int32_t parent, const SqlCondition& extra, bool activeOnly,
                                    int32_t time, SegmentAttributeValues& list) {
    Attribute templ;
    if constexpr (std::is_same_v<Attribute, RESegmentAttribute>) {
        templ.RESegmentAutoID = parent;
    } else {
        templ.RETeleporterAutoID = parent;
    }
    const std::vector<Attribute> rows = QueryEntities(templ, extra);
    if (!activeOnly) {
        list.clear();
        list.reserve(rows.size());
    }
    for (const Attribute& row : rows) {
        SegmentAttributeValue value;
        EntityToAttributeValue(row, row.AutoID, value);
        if (!row.REPeriodAutoID.isNull) {
            ReadPeriod(row.REPeriodAutoID.value, value);
        }
        // A null reference means no time limit, so only attributes with a period are tested
        // against time.
        if (activeOnly && !row.REPeriodAutoID.isNull && !PeriodOfValue(value).IsActive(time)) {
            continue;
        }
        list.push_back(value);
    }
}

// --- operations

int32_t RoadEditorImpl::Init(const AnsiString& initString, const RtgMapData* mapData) {
    return Run([&] {
        m_owned = std::make_unique<REDBAccess>();
        m_access = m_owned.get();
        m_borrowed = false;
        m_access->Init(initString, 0);
        // Reached only when the database access has been initialised; if that throws, the former
        // map data stays in place.
        m_mapData = mapData;
    });
}

int32_t RoadEditorImpl::Exit() {
    return Run([&] {
        // A borrowed access stays set and is not closed, since this object does not own it. A
        // second Exit on an owned access finds m_owned empty and returns kOk.
        if (m_borrowed || !m_owned) {
            return;
        }
        m_owned->Close();
        m_owned.reset();
        m_access = nullptr;
    });
}

// The access stays the caller's and must outlive its use here. Null is accepted; operations that
// need the database then return kUnknown by way of Db().
int32_t RoadEditorImpl::InitWithDBAccess(REDBAccess* access, const RtgMapData* mapData) {
    const std::lock_guard lock(m_mutex);
    m_owned.reset();
    m_access = access;
    m_borrowed = true;
    m_mapData = mapData;
    return reerr::kOk;
}

int32_t RoadEditorImpl::CreateAttributeSet(AttributeSetRecord& record) {
    return Run([&] {
        const int32_t now = Now();
        // Works on a copy, so a failed insert leaves the caller's record without new times or id.
        AttributeSetRecord stored = record;
        stored.CreationTime = now;
        stored.LastModifiedTime = now;
        REAttributeSet entity;
        RecordToAttributeSet(stored, entity);
        InsertEntity(entity);
        stored.ID = entity.AutoID;
        record = stored;
    });
}

int32_t RoadEditorImpl::UpdateAttributeSet(AttributeSetRecord& record) {
    return Run([&] {
        REAttributeSet entity;
        RecordToAttributeSet(record, entity);
        entity.LastModifiedTime = Now();
        UpdateEntity(entity);
        AttributeSetToRecord(entity, record);
    });
}

// 0 returns early because it would put no condition on the reads below and take rows of other sets
// along. Otherwise the children go first: attributes, periods left without a user, segments and
// teleporters, and the set last. One transaction covers it all, so a failure midway keeps the
// whole set.
int32_t RoadEditorImpl::DeleteAttributeSet(int32_t id) {
    if (id == 0) {
        return reerr::kOk;
    }
    return RunInTransaction([&] {
        RESegment segments;
        segments.REAttributeSetAutoID = id;
        for (RESegment& segment : QueryEntities(segments)) {
            RESegmentAttribute attributes;
            attributes.RESegmentAutoID = segment.AutoID;
            for (RESegmentAttribute& attribute : QueryEntities(attributes)) {
                DeleteEntity(attribute);
                if (!attribute.REPeriodAutoID.isNull) {
                    DeletePeriodIfUnused(attribute.REPeriodAutoID.value);
                }
            }
            DeleteEntity(segment);
        }
        RETeleporter teleporters;
        teleporters.REAttributeSetAutoID = id;
        for (RETeleporter& teleporter : QueryEntities(teleporters)) {
            RETeleporterAttribute attributes;
            attributes.RETeleporterAutoID = teleporter.AutoID;
            for (RETeleporterAttribute& attribute : QueryEntities(attributes)) {
                DeleteEntity(attribute);
                if (!attribute.REPeriodAutoID.isNull) {
                    DeletePeriodIfUnused(attribute.REPeriodAutoID.value);
                }
            }
            DeleteEntity(teleporter);
        }
        REAttributeSet set;
        set.AutoID = id;
        DeleteEntity(set);
    });
}

int32_t RoadEditorImpl::GetAttributeSetByName(const AnsiString& name, AttributeSetRecord& record) {
    return Run([&] {
        SqlCondition byName;
        // The converted name can have a null pointer, and a std::u16string must not be built from
        // null, so that case becomes an empty text.
        byName.AndEquals("Name", SqlValue::Text(WideString(name).CStr() == nullptr
                                                    ? std::u16string()
                                                    : std::u16string(WideString(name).CStr())));
        std::vector<REAttributeSet> rows = QueryEntities(REAttributeSet(), byName);
        if (rows.empty()) {
            throw Missing(reerr::kAttributeSetMissing);
        }
        AttributeSetToRecord(rows.front(), record);
    });
}

int32_t RoadEditorImpl::GetAttributeSet(int32_t id, AttributeSetRecord& record) {
    return Run([&] { AttributeSetToRecord(ReadAttributeSet(id), record); });
}

int32_t RoadEditorImpl::GetAllAttributeSets(AttributeSetRecords& records) {
    return Run([&] {
        const std::vector<REAttributeSet> rows = QueryEntities(REAttributeSet());
        records.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            AttributeSetToRecord(rows[i], records[i]);
        }
    });
}

// Adds one attribute to a segment and creates the segment row if it is not stored yet. The order
// matters: the segment needs its AutoID before the attribute can refer to it, and the period has
// to be settled before the duplicate search. All of it is one transaction, so a duplicate also
// takes back a segment or period row inserted on the way.
int32_t RoadEditorImpl::AddSegmentAttribute(int32_t set, const CUniqueEdge& key,
                                            SegmentAttributeValue& value) {
    if (value.Validate() != 0) {
        return Run([] { throw Missing(reerr::kAttributeInvalid); });
    }
    return RunInTransaction([&] {
        RefuseSetZero(set);
        // Called for its throw when the set does not exist; the result is not needed.
        ReadAttributeSet(set);
        RESegment segment;
        if (!FindStoredSegment(set, key, segment)) {
            MakeSegmentEntity(key, 0, 0, 0, 0, UniqueGeoID(), UniqueGeoID(), segment);
            segment.REAttributeSetAutoID = set;
            FindSegmentInIntegrationUnits(key, segment);
            InsertEntity(segment);
        }
        RESegmentAttribute attribute;
        int32_t ignored = 0;
        AttributeValueToEntity(value, attribute, ignored);
        attribute.AutoID = 0;
        attribute.RESegmentAutoID = segment.AutoID;
        SegmentAttributeValue stored = value;
        UsePeriod(attribute, stored);
        // On a hit FindEntity puts the id of the existing row into attribute, so the text reads,
        // for example, Duplicate to ID #42.
        if (FindEntity(attribute)) {
            throw kx::CREInternalError(reerr::kDuplicate, AnsiString("Duplicate to ID #") +
                                                              AnsiString(attribute.AutoID));
        }
        InsertEntity(attribute);
        stored.identifier = attribute.AutoID;
        StampAttributeSet(set);
        // Assigned last, so a throw in any step above leaves the caller's value as it was.
        value = stored;
    });
}

int32_t RoadEditorImpl::GetAttributedSegments(int32_t set, std::vector<CUniqueEdge>& keys) {
    return Run([&] {
        RESegment templ;
        templ.REAttributeSetAutoID = set == 0 ? -1 : set;
        const std::vector<RESegment> rows = QueryEntities(templ);
        keys.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            keys[i] = GetSegmentKey(rows[i]);
        }
    });
}

// A segment that is not stored is no error: the result is kOk and list stays as passed. For a
// stored one the list is replaced.
int32_t RoadEditorImpl::GetSegmentAttributes(int32_t set, const CUniqueEdge& key,
                                             SegmentAttributeValues& list) {
    return RunInTransaction([&] {
        RESegment segment;
        if (FindStoredSegment(set, key, segment)) {
            ReadAttributes<RESegmentAttribute>(segment.AutoID, SqlCondition(), false, 0, list);
        }
    });
}

// Appends the attributes that hold at the given time and have a code above 255; entries already in
// list stay.
int32_t RoadEditorImpl::GetActiveSegmentAttributes(int32_t set, int32_t time,
                                                   const CUniqueEdge& key,
                                                   SegmentAttributeValues& list) {
    return RunInTransaction([&] {
        RESegment segment;
        if (FindStoredSegment(set, key, segment)) {
            SqlCondition extended;
            extended.AndText("RESegmentAttribute.Code > 255");
            ReadAttributes<RESegmentAttribute>(segment.AutoID, extended, true, time, list);
        }
    });
}

// The lock is taken inside GetActiveSegmentAttributes and given back before the appending. Values
// read before a failure are appended too, so a filled list does not mean success.
int32_t RoadEditorImpl::GetSegmentAttributes(int32_t attributeSet, int32_t time,
                                             const CUniqueEdge& edge, SegmentAttributeList& list) {
    SegmentAttributeValues values;
    const int32_t result = GetActiveSegmentAttributes(attributeSet, time, edge, values);
    for (const SegmentAttributeValue& value : values) {
        list.Append(value);
    }
    return result;
}

int32_t RoadEditorImpl::GetSegmentAttribute(int32_t id, SegmentAttributeValue& value) {
    return Run([&] {
        if (id == 0) {
            throw Missing(reerr::kNoAttribute);
        }
        RESegmentAttribute templ;
        templ.AutoID = id;
        const std::vector<RESegmentAttribute> rows = QueryEntities(templ);
        if (rows.empty()) {
            throw Missing(reerr::kNoAttribute);
        }
        // Filled first and assigned at the end, so a failure while reading the period leaves the
        // caller's value alone.
        SegmentAttributeValue read;
        EntityToAttributeValue(rows.front(), rows.front().AutoID, read);
        if (!rows.front().REPeriodAutoID.isNull) {
            ReadPeriod(rows.front().REPeriodAutoID.value, read);
        }
        value = read;
    });
}

// Deletes the attribute, then whatever it leaves without use: its segment when no other attribute
// refers to it, and its period. The attribute has to go first, or both checks would still find it.
// An id of 0 or one without a row returns kOk and stamps nothing.
int32_t RoadEditorImpl::DeleteSegmentAttribute(int32_t id) {
    if (id == 0) {
        return reerr::kOk;
    }
    return RunInTransaction([&] {
        RESegmentAttribute templ;
        templ.AutoID = id;
        std::vector<RESegmentAttribute> rows = QueryEntities(templ);
        if (rows.empty()) {
            return;
        }
        RESegmentAttribute& attribute = rows.front();
        const int32_t segmentID = attribute.RESegmentAutoID;
        const Nullable<int32_t> period = attribute.REPeriodAutoID;
        DeleteEntity(attribute);
        RESegment segmentTempl;
        segmentTempl.AutoID = segmentID;
        std::vector<RESegment> segments = QueryEntities(segmentTempl);
        if (segments.empty()) {
            // The throw rolls the transaction back, so the attribute deleted above is kept after
            // all.
            throw Missing(reerr::kNoSegment);
        }
        const int32_t set = segments.front().REAttributeSetAutoID;
        RESegmentAttribute remaining;
        remaining.RESegmentAutoID = segmentID;
        if (QueryEntities(remaining).empty()) {
            DeleteEntity(segments.front());
        }
        if (!period.isNull) {
            DeletePeriodIfUnused(period.value);
        }
        StampAttributeSet(set);
    });
}

// Reports segments that do not fit the map data in use: the link must be found in one of the two
// directions, and the stretch worked out afresh must give the same end nodes and positions as the
// row. Findings are appended to invalid. It only reads, so it needs no transaction.
int32_t RoadEditorImpl::CheckSegments(int32_t set, std::vector<InvalidSegmentRecord>& invalid) {
    return Run([&] {
        RESegment templ;
        templ.REAttributeSetAutoID = set == 0 ? -1 : set;
        const std::vector<RESegment> rows = QueryEntities(templ);
        NetAccess net;
        net.SetMapData(m_mapData);
        for (const RESegment& row : rows) {
            const CUniqueEdge key = GetSegmentKey(row);
            UniqueGeoID a;
            UniqueGeoID b;
            key.GetNodes(a, b);
            a.Normalize();
            b.Normalize();
            CUniqueID link;
            bool valid = net.FindSegment(a, b, link) == 0 || net.FindSegment(b, a, link) == 0;
            if (valid) {
                RESegment fresh;
                MakeSegmentEntity(key, 0, 0, 0, 0, UniqueGeoID(), UniqueGeoID(), fresh);
                fresh.REAttributeSetAutoID = row.REAttributeSetAutoID;
                try {
                    FindSegmentInIntegrationUnits(key, fresh);
                    // The comparison leaves AutoID out, so an entity that was never stored can
                    // equal the row.
                    valid = fresh == row;
                } catch (const kx::CREInternalError&) {
                    // A segment that cannot be followed is a finding and not a failure of the
                    // check, so the remaining rows are still examined.
                    valid = false;
                }
            }
            if (!valid) {
                invalid.push_back({key, row.FromX, row.FromY, row.ToX, row.ToY});
            }
        }
    });
}

// Moves a stored segment to another key in one of three ways. With the same key, the end nodes and
// positions are worked out again. When another row already holds the valid key, the attributes are
// hung on that row and the old one is deleted. Otherwise the row is rewritten under its AutoID, so
// its attributes stay attached.
int32_t RoadEditorImpl::RelocateSegment(int32_t set, const CUniqueEdge& invalidKey,
                                        const CUniqueEdge& validKey) {
    return RunInTransaction([&] {
        RefuseSetZero(set);
        ReadAttributeSet(set);
        RESegment stored;
        if (!FindStoredSegment(set, invalidKey, stored)) {
            throw Missing(reerr::kNoSegment);
        }
        RESegment valid;
        MakeSegmentEntity(validKey, 0, 0, 0, 0, UniqueGeoID(), UniqueGeoID(), valid);
        valid.REAttributeSetAutoID = set;
        valid.AutoID = stored.AutoID;
        // Both entities were made from a key with the same empty end data, so this compares the
        // keys and their node order, not the stored ends.
        if (valid == stored) {
            FindSegmentInIntegrationUnits(invalidKey, stored);
            UpdateEntity(stored);
        } else {
            RESegment other;
            // The search tries both node orders, so it can hit the stored row itself when validKey
            // is the same segment turned round; the AutoID test keeps that row from being deleted.
            if (FindStoredSegment(set, validKey, other) && other.AutoID != stored.AutoID) {
                RESegmentAttribute attributes;
                attributes.RESegmentAutoID = stored.AutoID;
                for (RESegmentAttribute& attribute : QueryEntities(attributes)) {
                    attribute.RESegmentAutoID = other.AutoID;
                    UpdateEntity(attribute);
                }
                DeleteEntity(stored);
            } else {
                FindSegmentInIntegrationUnits(validKey, valid);
                valid.AutoID = stored.AutoID;
                UpdateEntity(valid);
            }
        }
        StampAttributeSet(set);
    });
}

int32_t RoadEditorImpl::DeleteSegment(int32_t set, const CUniqueEdge& key) {
    return RunInTransaction([&] {
        RefuseSetZero(set);
        ReadAttributeSet(set);
        RESegment stored;
        if (!FindStoredSegment(set, key, stored)) {
            throw Missing(reerr::kNoSegment);
        }
        RESegmentAttribute attributes;
        attributes.RESegmentAutoID = stored.AutoID;
        // The attributes go before the segment row, and each period is checked once its attribute
        // is gone.
        for (RESegmentAttribute& attribute : QueryEntities(attributes)) {
            DeleteEntity(attribute);
            if (!attribute.REPeriodAutoID.isNull) {
                DeletePeriodIfUnused(attribute.REPeriodAutoID.value);
            }
        }
        DeleteEntity(stored);
        StampAttributeSet(set);
    });
}

// The value is checked against the entry that AttributeCodeValues::Ferry gives for its code.
// Unlike a new segment, a new teleporter is stored without a search in the map; CheckTeleporters
// is the operation that makes one.
int32_t RoadEditorImpl::AddTeleporterAttribute(int32_t set, const UniqueGeoID& from,
                                               const UniqueGeoID& to,
                                               SegmentAttributeValue& value) {
    if (ValidateAttributeValues(AttributeCodeValues::Ferry(value.code), value.first,
                                value.second) != 0) {
        return Run([] { throw Missing(reerr::kTeleporterAttributeInvalid); });
    }
    return RunInTransaction([&] {
        RefuseSetZero(set);
        ReadAttributeSet(set);
        RETeleporter teleporter;
        if (!FindStoredTeleporter(set, from, to, teleporter)) {
            MakeTeleporterEntity(from, to, teleporter);
            teleporter.REAttributeSetAutoID = set;
            InsertEntity(teleporter);
        }
        RETeleporterAttribute attribute;
        int32_t ignored = 0;
        AttributeValueToEntity(value, attribute, ignored);
        attribute.AutoID = 0;
        attribute.RETeleporterAutoID = teleporter.AutoID;
        SegmentAttributeValue stored = value;
        UsePeriod(attribute, stored);
        if (FindEntity(attribute)) {
            throw kx::CREInternalError(reerr::kTeleporterDuplicate,
                                       AnsiString("Duplicate to ID #") +
                                           AnsiString(attribute.AutoID));
        }
        InsertEntity(attribute);
        stored.identifier = attribute.AutoID;
        StampAttributeSet(set);
        value = stored;
    });
}

int32_t RoadEditorImpl::GetAttributedTeleporters(int32_t set,
                                                 std::vector<TeleporterEndsRecord>& list) {
    return Run([&] {
        RETeleporter templ;
        templ.REAttributeSetAutoID = set == 0 ? -1 : set;
        const std::vector<RETeleporter> rows = QueryEntities(templ);
        list.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            GetTeleporterNodeKeys(rows[i], list[i].from, list[i].to);
        }
    });
}

int32_t RoadEditorImpl::GetActiveTeleporterAttributes(int32_t set, int32_t time,
                                                      const UniqueGeoID& from,
                                                      const UniqueGeoID& to,
                                                      SegmentAttributeValues& list) {
    return RunInTransaction([&] {
        RETeleporter teleporter;
        if (FindStoredTeleporter(set, from, to, teleporter)) {
            SqlCondition extended;
            extended.AndText("RETeleporterAttribute.Code > 255");
            ReadAttributes<RETeleporterAttribute>(teleporter.AutoID, extended, true, time, list);
        }
    });
}

int32_t RoadEditorImpl::GetTeleporterAttributes(int32_t set, const UniqueGeoID& from,
                                                const UniqueGeoID& to,
                                                SegmentAttributeValues& list) {
    return RunInTransaction([&] {
        RETeleporter teleporter;
        if (FindStoredTeleporter(set, from, to, teleporter)) {
            ReadAttributes<RETeleporterAttribute>(teleporter.AutoID, SqlCondition(), false, 0,
                                                  list);
        }
    });
}

int32_t RoadEditorImpl::GetTeleporterAttribute(int32_t id, SegmentAttributeValue& value) {
    return Run([&] {
        if (id == 0) {
            throw Missing(reerr::kNoTeleporterAttribute);
        }
        RETeleporterAttribute templ;
        templ.AutoID = id;
        const std::vector<RETeleporterAttribute> rows = QueryEntities(templ);
        if (rows.empty()) {
            throw Missing(reerr::kNoTeleporterAttribute);
        }
        SegmentAttributeValue read;
        EntityToAttributeValue(rows.front(), rows.front().AutoID, read);
        if (!rows.front().REPeriodAutoID.isNull) {
            ReadPeriod(rows.front().REPeriodAutoID.value, read);
        }
        value = read;
    });
}

// Keeps the order of DeleteSegmentAttribute: the attribute first, then the teleporter if no
// attribute is left, then the period if unused, and the stamp last.
int32_t RoadEditorImpl::DeleteTeleporterAttribute(int32_t id) {
    if (id == 0) {
        return reerr::kOk;
    }
    return RunInTransaction([&] {
        RETeleporterAttribute templ;
        templ.AutoID = id;
        std::vector<RETeleporterAttribute> rows = QueryEntities(templ);
        if (rows.empty()) {
            return;
        }
        RETeleporterAttribute& attribute = rows.front();
        const int32_t parent = attribute.RETeleporterAutoID;
        const Nullable<int32_t> period = attribute.REPeriodAutoID;
        DeleteEntity(attribute);
        RETeleporter parentTempl;
        parentTempl.AutoID = parent;
        std::vector<RETeleporter> parents = QueryEntities(parentTempl);
        if (parents.empty()) {
            // kNoSegment also reports a missing teleporter, here and in RelocateTeleporter and
            // DeleteTeleporter.
            throw Missing(reerr::kNoSegment);
        }
        const int32_t set = parents.front().REAttributeSetAutoID;
        RETeleporterAttribute remaining;
        remaining.RETeleporterAutoID = parent;
        if (QueryEntities(remaining).empty()) {
            DeleteEntity(parents.front());
        }
        if (!period.isNull) {
            DeletePeriodIfUnused(period.value);
        }
        StampAttributeSet(set);
    });
}

// Unlike CheckSegments, it asks for one direction only and compares no positions: a row passes
// when FindTeleporter returns 0. Findings are appended to list.
int32_t RoadEditorImpl::CheckTeleporters(int32_t set, std::vector<InvalidTeleporterRecord>& list) {
    return Run([&] {
        RETeleporter templ;
        templ.REAttributeSetAutoID = set == 0 ? -1 : set;
        const std::vector<RETeleporter> rows = QueryEntities(templ);
        NetAccess net;
        net.SetMapData(m_mapData);
        for (const RETeleporter& row : rows) {
            UniqueGeoID from;
            UniqueGeoID to;
            GetTeleporterNodeKeys(row, from, to);
            from.Normalize();
            to.Normalize();
            CUniqueID ferry;
            if (net.FindTeleporter(from, to, ferry) != 0) {
                list.push_back({from, to, row.FromX, row.FromY, row.ToX, row.ToY});
            }
        }
    });
}

// When the valid pair is already stored as another row, the attributes move there and the old row
// is deleted; otherwise the old row is rewritten under its AutoID and its attributes stay
// attached.
int32_t RoadEditorImpl::RelocateTeleporter(int32_t set, const UniqueGeoID& invalidFrom,
                                           const UniqueGeoID& invalidTo,
                                           const UniqueGeoID& validFrom,
                                           const UniqueGeoID& validTo) {
    return RunInTransaction([&] {
        RefuseSetZero(set);
        ReadAttributeSet(set);
        RETeleporter stored;
        if (!FindStoredTeleporter(set, invalidFrom, invalidTo, stored)) {
            throw Missing(reerr::kNoSegment);
        }
        RETeleporter valid;
        const bool found = FindStoredTeleporter(set, validFrom, validTo, valid);
        // Without the AutoID test, equal invalid and valid pairs would find the same row twice and
        // delete it while its attributes still refer to it.
        if (found && valid.AutoID != stored.AutoID) {
            RETeleporterAttribute attributes;
            attributes.RETeleporterAutoID = stored.AutoID;
            for (RETeleporterAttribute& attribute : QueryEntities(attributes)) {
                attribute.RETeleporterAutoID = valid.AutoID;
                UpdateEntity(attribute);
            }
            DeleteEntity(stored);
        } else {
            MakeTeleporterEntity(validFrom, validTo, valid);
            valid.REAttributeSetAutoID = set;
            valid.AutoID = stored.AutoID;
            UpdateEntity(valid);
        }
        StampAttributeSet(set);
    });
}

int32_t RoadEditorImpl::DeleteTeleporter(int32_t set, const UniqueGeoID& from,
                                         const UniqueGeoID& to) {
    return RunInTransaction([&] {
        RefuseSetZero(set);
        ReadAttributeSet(set);
        RETeleporter stored;
        if (!FindStoredTeleporter(set, from, to, stored)) {
            throw Missing(reerr::kNoSegment);
        }
        RETeleporterAttribute attributes;
        attributes.RETeleporterAutoID = stored.AutoID;
        // Each attribute row is gone before its period is checked, so a period used by two
        // attributes of this teleporter alone goes with the second.
        for (RETeleporterAttribute& attribute : QueryEntities(attributes)) {
            DeleteEntity(attribute);
            if (!attribute.REPeriodAutoID.isNull) {
                DeletePeriodIfUnused(attribute.REPeriodAutoID.value);
            }
        }
        DeleteEntity(stored);
        StampAttributeSet(set);
    });
}
