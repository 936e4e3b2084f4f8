/*
 * Implements the COM side of the road editor's segment and ferry attributes. A manager call turns
 * the host's ids and VARIANTs into an edge or a pair of ferry ends plus a SegmentAttributeValue,
 * hands them to the RoadEditor core, and returns attribute objects or two-dimensional result
 * arrays. Attribute objects hold their own copy of a record, so their setters change that copy and
 * do not call the core. The managers need an attached core, and segment lookups also need map
 * data. Work that can throw runs inside Guarded. The class table at the end serves class lookup,
 * registration and unregistration.
 */
#include "roadeditor/objects/RoadEditorObjects.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/network/RtgMapData.h"
#include "platform/com/OwnedVariant.h"
#include "roadeditor/core/MapDataSnippets.h"
#include "roadeditor/core/RoadEditorImpl.h"
#include "roadeditor/objects/AttributeValidation.h"
#include "roadeditor/objects/ObjectSupport.h"
#include "roadeditor/objects/ResultArray.h"

#include <cstdio>
#include <string>

using reobjects::Guarded;

// --- attribute objects

template <typename I, typename C, const char* N> CoRoadAttribute<I, C, N>::CoRoadAttribute() {
    // Paired with the call in the destructor under the same N, so each instantiation is counted
    // under its own name.
    CountObjectLifetime(N, true);
}

template <typename I, typename C, const char* N> CoRoadAttribute<I, C, N>::~CoRoadAttribute() {
    CountObjectLifetime(N, false);
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::get_ID(LONG* id) {
    // Null out pointers are answered before any work in the getters, outside Guarded, so they give
    // a plain E_POINTER.
    if (id == nullptr) {
        return E_POINTER;
    }
    *id = m_record.identifier;
    return S_OK;
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::get_Code(C* code) {
    if (code == nullptr) {
        return E_POINTER;
    }
    *code = static_cast<C>(m_record.code);
    return S_OK;
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::put_Code(C code) {
    // Taken without a check: the validation of code and values sits in the managers' add methods.
    // Only this object's record changes.
    m_record.code = code;
    return S_OK;
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::get_ValueDirection1(VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return Guarded(I::kIid, [&] {
        // The conversion writes straight into the caller's VARIANT, which the caller then owns and
        // clears.
        reobjects::FromAttributeValue(m_record.first, *value);
        return S_OK;
    });
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::put_ValueDirection1(VARIANT value) {
    return Guarded(I::kIid, [&] {
        // The conversion runs before the assignment, so a VARIANT that cannot be converted leaves
        // the old value in place. The argument stays the caller's to clear.
        m_record.first = reobjects::ToAttributeValue(value);
        return S_OK;
    });
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::get_ValueDirection2(VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return Guarded(I::kIid, [&] {
        reobjects::FromAttributeValue(m_record.second, *value);
        return S_OK;
    });
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::put_ValueDirection2(VARIANT value) {
    return Guarded(I::kIid, [&] {
        // As for direction 1, a failed conversion leaves the second value as it was; the two
        // directions are set independently.
        m_record.second = reobjects::ToAttributeValue(value);
        return S_OK;
    });
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::get_ValidityTime(ITimePeriod2** period) {
    if (period == nullptr) {
        return E_POINTER;
    }
    return Guarded(I::kIid, [&] {
        // The period object is made on first demand and then kept, so later gets return the same
        // object and a host sees its own changes to it. SetPeriod runs before the object is
        // stored, so a failure there leaves nothing half filled in m_period.
        if (!m_period) {
            ComPtr<CoTimePeriod> made = MakeComObject<CoTimePeriod>();
            made->SetPeriod(PeriodOfValue(m_record));
            m_period = made.Get();
        }
        // CopyTo adds a reference for the caller, who must release it; the attribute keeps its
        // own.
        return m_period.CopyTo(period);
    });
}

template <typename I, typename C, const char* N>
HRESULT CoRoadAttribute<I, C, N>::put_ValidityTime(ITimePeriod2* period) {
    // Null releases the held object, so the next get makes one from the record's period.
    m_period = period;
    // The object is held as given and m_record keeps its own period, so the two may differ from
    // here on.
    return S_OK;
}

// Loads a record into the object, as the managers do right after making one. A period object
// already held is updated in place rather than replaced, so a host that holds it sees the new
// period. One that AsTimePeriod does not recognise is left as it is.
template <typename I, typename C, const char* N>
void CoRoadAttribute<I, C, N>::Fill(const SegmentAttributeValue& record) {
    m_record = record;
    if (!m_period) {
        // The temporary lives until the end of the statement, so m_period has taken its own
        // reference before the temporary gives up its one.
        m_period = MakeComObject<CoTimePeriod>().Get();
    }
    if (CoTimePeriod* own = AsTimePeriod(m_period.Get())) {
        own->SetPeriod(PeriodOfValue(record));
    }
}

// The member definitions are in this source file, so other sources can link only against the
// instantiations named here. A further attribute type needs its own line.
template class CoRoadAttribute<ISegmentAttribute, ESegmentAttributeCode, kSegmentAttributeName>;
template class CoRoadAttribute<IFerryAttribute, EFerryAttributeCode, kFerryAttributeName>;

// --- helpers of the managers

namespace {

// An edge as the debugger lines write it: "(tile|(x,y,n)->(x,y,n))".
std::string EdgeText(const CUniqueEdge& edge) {
    // Large enough for the longest text: seven ints of at most 11 characters make 77, the
    // punctuation adds 13 and the terminator 1, 91 in all. snprintf would cut a longer text rather
    // than overrun.
    char text[96];
    std::snprintf(text, sizeof text, "(%d|(%d,%d,%d)->(%d,%d,%d))",
                  static_cast<int>(edge.tileNumber), edge.from.x, edge.from.y, edge.from.n,
                  edge.to.x, edge.to.y, edge.to.n);
    return text;
}

// The record of an add method: code, both values and the period of the time period object.
SegmentAttributeValue MakeRecord(int32_t code, const VARIANT& first, const VARIANT& second,
                                 ITimePeriod2* validityTime) {
    // The identifier is not set here. Without a time period object the record keeps the period it
    // was constructed with.
    SegmentAttributeValue record;
    record.code = code;
    record.first = reobjects::ToAttributeValue(first);
    record.second = reobjects::ToAttributeValue(second);
    if (validityTime != nullptr) {
        // The period is read through the module's own class, not through the interface, so another
        // implementation of ITimePeriod2 is rejected instead of being stored without its times.
        const CoTimePeriod* period = AsTimePeriod(validityTime);
        if (period == nullptr) {
            throw reobjects::ArgumentError("A time period of this module expected");
        }
        SetValuePeriod(record, period->Period());
    }
    return record;
}

// A period counts as present when its begin, end or recurrence is non-zero. The tag is not looked
// at: a period with tag 7 and zeros elsewhere is listed as having no validity time, with a null
// period ID.
bool HasValidityTime(const SegmentAttributeValue& value) {
    return value.period.begin != 0 || value.period.end != 0 || value.period.recurrent != 0;
}

// The attribute list of one segment or ferry: ESegmentAttributeFields / EFerryAttributeFields.
void AttributeList(const SegmentAttributeValues& values, VARIANT& out) {
    // The list is built in a local VARIANT and copied to the caller's only at the end, so an
    // exception on the way leaves the output untouched. It is not initialised here and relies on
    // MakeResultArray to fill it, also for an empty list.
    VARIANT result;
    auto array = MakeResultArray(result, 6, static_cast<int32_t>(values.size()));
    // One row per attribute and six columns. The esaf constants index the columns for ferries too,
    // so EFerryAttributeFields has to number them the same way. With no array the loop writes
    // nothing.
    for (size_t i = 0; array && i < values.size(); ++i) {
        const auto row = static_cast<int32_t>(i);
        const SegmentAttributeValue& value = values[i];
        OwnedVariant owned;
        VARIANT& v = owned.Get();
        v.vt = VT_I4;
        v.lVal = value.identifier;
        array->SetAt(v, esafID, row);
        v.vt = VT_I2;
        // The code column is 16 bits wide although the record holds the code as a wider integer;
        // larger codes would be cut.
        v.iVal = static_cast<SHORT>(value.code);
        array->SetAt(v, esafCode, row);
        reobjects::FromAttributeValue(value.first, v);
        array->SetAt(v, esafValueDirection1, row);
        owned = OwnedVariant(); // the text goes before the cell is used again
        reobjects::FromAttributeValue(value.second, v);
        array->SetAt(v, esafValueDirection2, row);
        owned = OwnedVariant(); // the text goes before the cell is used again
        // The cell held no text since the last reset, so from here on changing vt and the value is
        // enough.
        const bool has = HasValidityTime(value);
        v.vt = VT_BOOL;
        v.boolVal = has ? VARIANT_TRUE : VARIANT_FALSE;
        array->SetAt(v, esafHasValidityTime, row);
        if (has) {
            v.vt = VT_I4;
            v.lVal = value.period.tag;
        } else {
            v.vt = VT_NULL;
        }
        array->SetAt(v, esafPeriodID, row);
    }
    // The array accessor is given up before the VARIANT goes to the caller.
    array.reset();
    out = result;
}

void SetLong(VariantArray& array, int32_t field, int32_t row, LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    array.SetAt(v, field, row);
}

} // namespace

// Reverses PackFerry. Bit 15 of the high part says that both ends lie in one tile; the low part
// then holds the offsets and kxOffsets is ignored. Otherwise the low part is the second tile and
// kxOffsets holds the offsets. Example: high 0x80058003 and low 0x01020304 give tile 0x00050003
// for both ends, from offset (1,2) to offset (3,4).
void UnpackFerry(LONG segmentIDHi, LONG segmentIDLo, LONG kxOffsets, LONG countryCodeFrom,
                 LONG countryCodeTo, UniqueGeoID& from, UniqueGeoID& to) {
    const auto hi = static_cast<uint32_t>(segmentIDHi);
    // Clears bits 31 and 15, the two marks PackFerry sets, to get the plain tile number back.
    const uint32_t firstTile = hi & 0x7FFF7FFFu;
    const bool sameTile = (hi & 0x8000u) != 0;
    const auto offsets = static_cast<uint32_t>(sameTile ? segmentIDLo : kxOffsets);
    const uint32_t secondTile = sameTile ? firstTile : static_cast<uint32_t>(segmentIDLo);
    // The offsets are four bytes, from x, from y, to x and to y, highest first; the casts to
    // uint8_t drop the bytes above the wanted one. Country codes are cut to 16 bits.
    from =
        UniqueGeoID(static_cast<int16_t>(countryCodeFrom), firstTile,
                    static_cast<uint8_t>(offsets >> 24), static_cast<uint8_t>(offsets >> 16), 255);
    to = UniqueGeoID(static_cast<int16_t>(countryCodeTo), secondTile,
                     static_cast<uint8_t>(offsets >> 8), static_cast<uint8_t>(offsets), 255);
}

// Packs two ferry ends into the three numbers a host passes back to UnpackFerry. Example: tiles
// 0x00050003 and 0x00050004 with offsets (1,2) and (3,4) give high 0x80050003, low 0x00050004 and
// kxOffsets 0x01020304. The first tile must have bits 15 and 31 clear, since they carry the marks.
// Country codes are not packed and travel separately.
void PackFerry(const UniqueGeoID& from, const UniqueGeoID& to, LONG& segmentIDHi, LONG& segmentIDLo,
               LONG& kxOffsets) {
    const uint32_t offsets = uint32_t{from.offset.x} << 24 | uint32_t{from.offset.y} << 16 |
                             uint32_t{to.offset.x} << 8 | uint32_t{to.offset.y};
    const uint32_t fromTile = from.tileNumber;
    const uint32_t toTile = to.tileNumber;
    // Filled in both cases, though UnpackFerry reads it only when the tiles differ.
    kxOffsets = static_cast<LONG>(offsets);
    if (fromTile == toTile) {
        segmentIDHi = static_cast<LONG>(fromTile | 0x80000000u | 0x8000u);
        segmentIDLo = static_cast<LONG>(offsets);
    } else {
        segmentIDHi = static_cast<LONG>(fromTile | 0x80000000u);
        segmentIDLo = static_cast<LONG>(toTile);
    }
}

// --- CoSegmentAttributeManager

RoadEditor& CoSegmentAttributeManager::Core() {
    // Throws instead of returning null, so callers can use the result directly. They call it
    // inside Guarded's lambda, where the exception belongs.
    if (m_core == nullptr) {
        throw reobjects::NotAttached();
    }
    return *m_core;
}

// Turns the two halves of a host's id into an edge of the map data, or throws. Missing map data
// and an unknown segment give the same error text.
CUniqueEdge CoSegmentAttributeManager::FindSegment(LONG segmentIDHi, LONG segmentIDLo) const {
    // Each half goes through uint32_t first, because a negative LONG would be sign-extended over
    // the other half: high 1 and low -2 must give 0x00000001FFFFFFFE, not 0xFFFFFFFFFFFFFFFE.
    const uint64_t id =
        uint64_t{static_cast<uint32_t>(segmentIDHi)} << 32 | static_cast<uint32_t>(segmentIDLo);
    CUniqueEdge edge;
    edge.SetKey(id);
    if (m_mapData == nullptr) {
        throw reobjects::ArgumentError("Failed to find segment");
    }
    // An edge key first; else the id as a route lists its segments (the routing network's
    // link), so that a host can change a segment it took from a calculated route.
    if (!ResolveSegmentInMapData(edge, *m_mapData) &&
        !ResolveRouteSegmentInMapData(id, *m_mapData, edge)) {
        throw reobjects::ArgumentError("Failed to find segment");
    }
    return edge;
}

// Looks up the segment, builds and validates the record, then stores it through the core. The
// segment and the values are checked before the core's add is called, so a bad argument adds
// nothing.
HRESULT CoSegmentAttributeManager::AddSegmentAttributeDirect(
    LONG segmentIDHi, LONG segmentIDLo, ESegmentAttributeCode code, VARIANT valueDir1,
    VARIANT valueDir2, ITimePeriod2* validityTime, LONG attrSetID, ISegmentAttribute** newAttr) {
    // This line shows the raw arguments, since no edge is known yet; the resolved edge is written
    // once FindSegment has succeeded.
    const auto line = [&] {
        reobjects::DebugLine(
            "CoSegmentAttributeManager::AddSegmentAttributeDirect: " + std::to_string(segmentIDHi) +
            "/" + std::to_string(segmentIDLo) + " - " + std::to_string(static_cast<int32_t>(code)));
    };
    return Guarded(IID_ISegmentAttributeManager, line, [&] {
        RoadEditor& core = Core();
        const CUniqueEdge edge = FindSegment(segmentIDHi, segmentIDLo);
        reobjects::DebugLine("CoSegmentAttributeManager::AddSegmentAttributeDirect: " +
                             EdgeText(edge));
        SegmentAttributeValue record = MakeRecord(code, valueDir1, valueDir2, validityTime);
        if (ValidateSegmentAttribute(record.code, record.first, record.second) != 0) {
            throw std::runtime_error("invalid attribute value");
        }
        reobjects::CheckCore(core.AddSegmentAttribute(attrSetID, edge, record));
        // The attribute object is optional: with a null newAttr the attribute is still added. The
        // object is made only after CheckCore has returned, and Detach passes its reference to the
        // caller.
        if (newAttr != nullptr) {
            ComPtr<CoSegmentAttribute> object = MakeComObject<CoSegmentAttribute>();
            object->Fill(record);
            *newAttr = object.Detach();
        }
        return S_OK;
    });
}

HRESULT CoSegmentAttributeManager::GetSegmentAttribute(LONG id, ISegmentAttribute** attribute) {
    if (attribute == nullptr) {
        return E_POINTER;
    }
    const auto line = [&] {
        reobjects::DebugLine("CoSegmentAttributeManager::GetSegmentAttribute - ID: " +
                             std::to_string(id));
    };
    return Guarded(IID_ISegmentAttributeManager, line, [&] {
        SegmentAttributeValue record;
        // The record is read completely before an object is made, so a failed read never yields an
        // empty attribute.
        reobjects::CheckCore(Core().GetSegmentAttribute(id, record));
        ComPtr<CoSegmentAttribute> object = MakeComObject<CoSegmentAttribute>();
        object->Fill(record);
        *attribute = object.Detach();
        return S_OK;
    });
}

HRESULT CoSegmentAttributeManager::GetSegmentAttributes(LONG segmentIDHi, LONG segmentIDLo,
                                                        LONG attrSetID, VARIANT* attributes) {
    if (attributes == nullptr) {
        return E_POINTER;
    }
    const auto line = [&] {
        // The key is written as one signed 64-bit number and then as its halves, so an id with its
        // top bit set appears negative in the first line.
        const auto key = static_cast<int64_t>(uint64_t{static_cast<uint32_t>(segmentIDHi)} << 32 |
                                              static_cast<uint32_t>(segmentIDLo));
        reobjects::DebugLine("CoSegmentAttributeManager::GetSegmentAttributes: " +
                             std::to_string(key));
        reobjects::DebugLine("CoSegmentAttributeManager::GetSegmentAttributes: " +
                             std::to_string(segmentIDHi) + "/" + std::to_string(segmentIDLo));
    };
    return Guarded(IID_ISegmentAttributeManager, line, [&] {
        RoadEditor& core = Core();
        const CUniqueEdge edge = FindSegment(segmentIDHi, segmentIDLo);
        reobjects::DebugLine("CoSegmentAttributeManager::GetSegmentAttributes: " + EdgeText(edge));
        SegmentAttributeValues values;
        reobjects::CheckCore(core.GetSegmentAttributes(attrSetID, edge, values));
        // Runs after the core call has been checked, so the caller's VARIANT is written only for a
        // successful read.
        AttributeList(values, *attributes);
        return S_OK;
    });
}

HRESULT CoSegmentAttributeManager::GetAttributedSegments(LONG attrSetID, VARIANT* segments) {
    if (segments == nullptr) {
        return E_POINTER;
    }
    const auto line = [&] {
        reobjects::DebugLine("CoSegmentAttributeManager::GetAttributedSegments - AttrSetID: " +
                             std::to_string(attrSetID));
    };
    return Guarded(IID_ISegmentAttributeManager, line, [&] {
        std::vector<CUniqueEdge> keys;
        reobjects::CheckCore(Core().GetAttributedSegments(attrSetID, keys));
        VARIANT result;
        auto array = MakeResultArray(result, 2, static_cast<int32_t>(keys.size()));
        for (size_t i = 0; array && i < keys.size(); ++i) {
            // A copy, because Normalize changes the edge and the list is const in use here only by
            // habit of reading; the key is taken after normalising, not before.
            CUniqueEdge edge = keys[i];
            edge.Normalize();
            const uint64_t key = edge.GetKey();
            // The key is split so that FindSegment can join it again: 0x0000000280000001 becomes
            // high 2 and low -2147483647.
            SetLong(*array, easifSegmentIDHi, static_cast<int32_t>(i),
                    static_cast<LONG>(static_cast<uint32_t>(key >> 32)));
            SetLong(*array, easifSegmentIDLo, static_cast<int32_t>(i),
                    static_cast<LONG>(static_cast<uint32_t>(key)));
        }
        array.reset();
        *segments = result;
        return S_OK;
    });
}

HRESULT CoSegmentAttributeManager::DeleteSegmentAttribute(LONG id) {
    const auto line = [&] {
        reobjects::DebugLine("CoSegmentAttributeManager::DeleteSegmentAttribute - ID: " +
                             std::to_string(id));
    };
    return Guarded(IID_ISegmentAttributeManager, line, [&] {
        // Needs only the attribute's id, so neither map data nor an attribute set is involved.
        reobjects::CheckCore(Core().DeleteSegmentAttribute(id));
        return S_OK;
    });
}

// --- CoFerryAttributeManager

RoadEditor& CoFerryAttributeManager::Core() {
    // The same rule as in the segment manager: no core, no call.
    if (m_core == nullptr) {
        throw reobjects::NotAttached();
    }
    return *m_core;
}

// Unlike the segment version this resolves nothing in map data: the ends are computed from the
// arguments alone, so the host must pass tiles, offsets and country codes just as
// GetAttributedFerrys lists them.
HRESULT CoFerryAttributeManager::AddFerryAttributeDirect(
    LONG segmentIDHi, LONG segmentIDLo, LONG kxOffsets, LONG countryCodeFrom, LONG countryCodeTo,
    EFerryAttributeCode code, VARIANT valueDir1, VARIANT valueDir2, ITimePeriod2* validityTime,
    LONG attrSetID, IFerryAttribute** newAttr) {
    return Guarded(IID_IFerryAttributeManager, [&] {
        RoadEditor& core = Core();
        UniqueGeoID from;
        UniqueGeoID to;
        UnpackFerry(segmentIDHi, segmentIDLo, kxOffsets, countryCodeFrom, countryCodeTo, from, to);
        SegmentAttributeValue record = MakeRecord(code, valueDir1, valueDir2, validityTime);
        // Ferries have their own validation, and it runs before the core is asked to store
        // anything.
        if (ValidateFerryAttribute(record.code, record.first, record.second) != 0) {
            throw std::runtime_error("invalid attribute value");
        }
        reobjects::CheckCore(core.AddTeleporterAttribute(attrSetID, from, to, record));
        if (newAttr != nullptr) {
            ComPtr<CoFerryAttribute> object = MakeComObject<CoFerryAttribute>();
            object->Fill(record);
            *newAttr = object.Detach();
        }
        return S_OK;
    });
}

HRESULT CoFerryAttributeManager::GetFerryAttribute(LONG id, IFerryAttribute** attribute) {
    if (attribute == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IFerryAttributeManager, [&] {
        SegmentAttributeValue record;
        reobjects::CheckCore(Core().GetTeleporterAttribute(id, record));
        ComPtr<CoFerryAttribute> object = MakeComObject<CoFerryAttribute>();
        object->Fill(record);
        *attribute = object.Detach();
        return S_OK;
    });
}

HRESULT CoFerryAttributeManager::GetFerryAttributes(LONG segmentIDHi, LONG segmentIDLo,
                                                    LONG kxOffsets, LONG countryCodeFrom,
                                                    LONG countryCodeTo, LONG attrSetID,
                                                    VARIANT* attributes) {
    if (attributes == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IFerryAttributeManager, [&] {
        RoadEditor& core = Core();
        UniqueGeoID from;
        UniqueGeoID to;
        // The ends are rebuilt from the same five numbers as in the add method, so both must be
        // given the same values to address the same ferry.
        UnpackFerry(segmentIDHi, segmentIDLo, kxOffsets, countryCodeFrom, countryCodeTo, from, to);
        SegmentAttributeValues values;
        reobjects::CheckCore(core.GetTeleporterAttributes(attrSetID, from, to, values));
        AttributeList(values, *attributes);
        return S_OK;
    });
}

HRESULT CoFerryAttributeManager::GetAttributedFerrys(LONG attrSetID, VARIANT* ferries) {
    if (ferries == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IFerryAttributeManager, [&] {
        std::vector<TeleporterEndsRecord> list;
        reobjects::CheckCore(Core().GetAttributedTeleporters(attrSetID, list));
        VARIANT result;
        auto array = MakeResultArray(result, 5, static_cast<int32_t>(list.size()));
        for (size_t i = 0; array && i < list.size(); ++i) {
            const auto row = static_cast<int32_t>(i);
            LONG hi = 0;
            LONG lo = 0;
            LONG offsets = 0;
            // Gives the three numbers UnpackFerry expects; with the two country codes below, a row
            // holds all that the other ferry methods need to address it.
            PackFerry(list[i].from, list[i].to, hi, lo, offsets);
            SetLong(*array, eafifSegmentIDHi, row, hi);
            SetLong(*array, eafifSegmentIDLo, row, lo);
            SetLong(*array, eafifKXOffsets, row, offsets);
            VARIANT v;
            VariantInit(&v);
            // Country codes are unsigned 16-bit cells, unlike the three 32-bit ones before. A
            // level of -1 is listed as 65535, and the int16_t cast in UnpackFerry turns that back
            // into -1.
            v.vt = VT_UI2;
            v.uiVal = static_cast<USHORT>(list[i].from.level);
            array->SetAt(v, eafifCountryCodeFrom, row);
            v.uiVal = static_cast<USHORT>(list[i].to.level);
            array->SetAt(v, eafifCountryCodeTo, row);
        }
        array.reset();
        *ferries = result;
        return S_OK;
    });
}

HRESULT CoFerryAttributeManager::DeleteFerryAttribute(LONG id) {
    return Guarded(IID_IFerryAttributeManager, [&] {
        reobjects::CheckCore(Core().DeleteTeleporterAttribute(id));
        return S_OK;
    });
}

// --- the module's classes

namespace {

// One entry per creatable class: its CLSID, the function that makes an instance and its
// registration data. Lookup, registration and unregistration all read this table, so a class added
// here reaches all three.
const ClassEntry kClasses[] = {
    {&CLSID_AttributeSetManager, &CreateComInstance<CoAttributeSetManager>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RoadEditor.AttributeSetManager",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_AttributeSet, &CreateComInstance<CoAttributeSet>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RoadEditor.AttributeSet",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_SegmentAttributeManager, &CreateComInstance<CoSegmentAttributeManager>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RoadEditor.SegmentAttributeManager",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_SegmentAttribute, &CreateComInstance<CoSegmentAttribute>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RoadEditor.SegmentAttribute",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_FerryAttributeManager, &CreateComInstance<CoFerryAttributeManager>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RoadEditor.FerryAttributeManager",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_FerryAttribute, &CreateComInstance<CoFerryAttribute>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RoadEditor.FerryAttribute",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
    {&CLSID_TimePeriod, &CreateComInstance<CoTimePeriod>,
     ClassRegistration{nullptr,
                       u"Cartavion5.RoadEditor.TimePeriod",
                       nullptr,
                       nullptr,
                       u"Apartment",
                       nullptr,
                       {}}},
};

} // namespace

// The table has static storage, so the span stays valid after the call.
std::span<const ClassEntry> RoadEditorClasses() noexcept {
    return kClasses;
}

HRESULT RegisterRoadEditorServer(const void* anchor) noexcept {
    // The settings are written first, but their failure must not keep the classes from being
    // registered. The function is noexcept, so an exception leaving this block would end the
    // process.
    try {
        RegisterRoadEditorSettings();
    } catch (...) { // NOLINT(bugprone-empty-catch): the template then uses its default password
    }
    return ModuleReregisterServer(kClasses, anchor);
}

HRESULT UnregisterRoadEditorServer() noexcept {
    // Works on the same table as registration; no counterpart of RegisterRoadEditorSettings is
    // called here.
    return ModuleUnregisterServer(kClasses);
}
