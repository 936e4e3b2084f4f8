/*
 * Works out the bytes, length and dynamic layer results that apply to one link of a tile. Moving
 * to a tile takes the country's routing data in use and attaches the tile's record; selecting a
 * link then copies its bytes from that record, lays the override list over a copy and asks the
 * dynamic layers last, so the move has to come before the selection. Link bytes, length and toll
 * flags each have their own walk over an override list. The road editor functions need no iterator
 * and go from country to tile to decoder.
 */
#include "kernel/network/NetLinkIterator.h"

#include "kernel/geoaccess/cache/CachePointer.h"
#include "kernel/geoaccess/tiles/TileSet2.h"
#include "kernel/network/DynamicLayerAccess.h"
#include "kernel/network/LayerError.h"
#include "kernel/network/RoadEditorLinkData.h"

#include <algorithm>

namespace {

// An override entry is a code byte followed by a 16-bit value, low byte first; the walks below
// step by this size until they meet the end code.
constexpr size_t kEntrySize = 3;
constexpr uint16_t kW1CarBits = 0x3000;
constexpr uint16_t kW1TruckBits = 0xC000;
constexpr uint16_t kW2Urban = 0x0800;
constexpr uint16_t kW2Ramp = 0x1000;
constexpr uint8_t kB4Toll = 0x40;
// Byte positions of the link's fields: W0 0-1, W1 2-3, B4 4, W2 5-6.
constexpr size_t kB4 = 4;
constexpr size_t kW1 = 2;
constexpr size_t kW2 = 5;

// Joins two bytes low byte first, so 0x34 0x12 reads as 0x1234. Going byte by byte also copes with
// the odd position of W2.
uint16_t Word(const LinkBytes& link, size_t at) {
    return static_cast<uint16_t>(link[at] | (link[at + 1] << 8));
}

void SetWord(LinkBytes& link, size_t at, uint16_t value) {
    link[at] = static_cast<uint8_t>(value & 0xFF);
    link[at + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t EntryValue(const uint8_t* entry) {
    return static_cast<uint16_t>(entry[1] | (entry[2] << 8));
}

void SetBit(uint16_t& word, uint16_t bit, bool on) {
    word = static_cast<uint16_t>(on ? (word | bit) : (word & ~bit));
}

// Two blocking bits of W1 from the low and the high byte of the value.
void SetBlocking(LinkBytes& link, uint16_t value, uint16_t lowBit, uint16_t highBit) {
    // For a value of 0x0100 the low byte is zero and the high byte is not, so lowBit ends up clear
    // and highBit set; the other bits of W1 keep their state.
    uint16_t w1 = Word(link, kW1);
    w1 = static_cast<uint16_t>(w1 & ~(lowBit | highBit));
    SetBit(w1, lowBit, (value & 0xFF) != 0);
    SetBit(w1, highBit, (value >> 8) != 0);
    SetWord(link, kW1, w1);
}

// Linear search that returns the first entry with the code. Null data and null entries are
// tolerated, so callers need to test just the result.
const RoadEditorCountry* FindCountry(const RoadEditorLinkData* data, uint16_t code) {
    if (data == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < data->GetCountryCount(); ++i) {
        const RoadEditorCountry* country = data->GetCountry(i);
        if (country != nullptr && country->countryCode == code) {
            return country;
        }
    }
    return nullptr;
}

} // namespace

// Takes the whole word, including bits 12-15 that CopyFrom leaves out. The entry must have 3
// readable bytes.
LinkTollFlags LinkTollFlags::Decode(const uint8_t* entry) {
    LinkTollFlags value;
    value.word = static_cast<uint16_t>(entry[0] | (entry[1] << 8));
    value.flags = entry[2];
    return value;
}

NetLinkIterator::NetLinkIterator(const CUniqueID& id, bool applyOverrides, const RtgMapData* set,
                                 const layer::DynamicLayerRequest* request)
    : m_pSet(set), m_nCountryCode(id.code), m_bApply(applyOverrides), m_pRequest(request) {
    // A null set hands on null data, which ends in a detached record and an invalid link. The code
    // that SetLink returns is dropped here but stays available through DynamicCode().
    MoveTo(m_pSet != nullptr ? m_pSet->FindRtgDataByCountry(id.code) : nullptr, id.number);
    SetLink(id.index);
}

NetLinkIterator::~NetLinkIterator() {
    // The record is let go while the routing data it was read through is still in use.
    m_holder.Release();
    if (m_pData != nullptr) {
        RtgTileSetUse::Unaccess(m_pData);
    }
}

// Drops the old record before anything else, because the attached record points into bytes it does
// not own. A failure is not reported: the record is left detached and SetLink then finds no link.
void NetLinkIterator::MoveTo(CRtgDataAccess* data, uint32_t tile) {
    m_holder.Release();
    m_record = NetworkTileRecord();
    // Moving within the same country keeps the existing use and skips a needless release and
    // renewal.
    if (data != m_pData) {
        if (m_pData != nullptr) {
            RtgTileSetUse::Unaccess(m_pData);
        }
        // The pointer is kept only if Access succeeded, so a non-null m_pData stands for exactly
        // one use that has to be given back.
        m_pData = data != nullptr && RtgTileSetUse::Access(data) == 0 ? data : nullptr;
    }
    m_accessor.Set(m_pData, tile);
    // The tests run left to right: the record is read only for an existing entry with a non-zero
    // tile number, and attached only after a successful read.
    if (m_pData == nullptr || !m_accessor.HasEntry() || m_accessor.TileNumber() == 0 ||
        RtgTileData::ReadNetworkRecord(m_accessor, m_holder) != 0 ||
        AttachNetworkRecord(m_accessor, m_holder, m_record) != 0) {
        m_record = NetworkTileRecord();
    }
}

int32_t NetLinkIterator::SetLink(uint16_t link) {
    // Everything derived from the previous link is reset before the validity test, so an invalid
    // link keeps its number but has zero bytes and no override list.
    m_nDynamicCode = 0;
    m_nLink = link;
    m_pOverrides = nullptr;
    m_bOverridden = false;
    m_stored = {};
    m_pModifier = m_pSet != nullptr ? m_pSet->GetLinkModifier() : nullptr;
    const uint8_t* bytes = m_record.IsAttached() ? m_record.LinkAddress(link) : nullptr;
    m_bLinkValid = bytes != nullptr;
    if (!m_bLinkValid) {
        return 0;
    }
    std::copy(bytes, bytes + netrecord::kLinkSize, m_stored.begin());
    if (m_bApply && m_pModifier != nullptr) {
        m_pOverrides = m_pModifier->GetOverrides(CountryCode(), TileNumber(), link);
        // The pointer that ApplyOverrides sets is not kept; AppliedLink() chooses between the two
        // buffers by m_bOverridden.
        const LinkBytes* applied = &m_stored;
        m_bOverridden = ApplyOverrides(m_pOverrides, m_pModifier, m_stored, m_copy, applied);
    }
    // Comes last because the access receives this iterator and may ask it for the link's bytes,
    // which must be final by then.
    m_nDynamicCode = ApplyDynamicLayers();
    return m_nDynamicCode;
}

int32_t NetLinkIterator::ApplyDynamicLayers() {
    // Cleared before the early returns, so a failed or skipped request does not leave the previous
    // link's results marked as present.
    m_bForward = false;
    m_bBackward = false;
    if (!m_bApply || m_pRequest == nullptr) {
        return 0;
    }
    layer::DynamicLayerAccess* access = layer::GetDynamicLayerAccess();
    if (access == nullptr) {
        return layererr::NoStore;
    }
    if (const int32_t code = access->GetSegmentValue(*m_pRequest); code != 0) {
        return code;
    }
    if (const int32_t code = access->GetLinkValue(*m_pRequest, *this, 0, m_forward, m_backward);
        code != 0) {
        return code;
    }
    // A result may have slots and still hold nothing; it counts as present once one slot has a
    // value.
    const auto holds = [](const layer::ActionResult& result) {
        return std::any_of(result.begin(), result.end(),
                           [](const std::vector<int32_t>& slot) { return !slot.empty(); });
    };
    m_bForward = holds(m_forward);
    m_bBackward = holds(m_backward);
    return 0;
}

void NetLinkIterator::Assign(const NetLinkIterator& other) {
    if (&other == this) {
        return;
    }
    // These members are taken before SetLink, which reads the modifier from the set and the
    // request from the iterator. Link data is derived again instead of being copied.
    m_bApply = other.m_bApply;
    m_pRequest = other.m_pRequest;
    m_pSet = other.m_pSet;
    m_nCountryCode = other.m_nCountryCode;
    // This iterator takes its own use of the routing data, so either of the two may be destroyed
    // first.
    MoveTo(other.m_pData, other.TileNumber());
    SetLink(m_record.IsAttached() ? other.m_nLink : 0);
}

uint16_t NetLinkIterator::Length() const {
    uint16_t length = 0;
    // An invalid link or a failed lookup counts as length 0, which an override can still replace.
    if (m_bLinkValid && m_record.LinkLength(m_nLink, length) != 0) {
        length = 0;
    }
    if (!m_bApply || m_pOverrides == nullptr || m_pModifier == nullptr) {
        return length;
    }
    for (const uint8_t* entry = m_pOverrides; entry[0] != LinkModifier::kListEnd;
         entry += kEntrySize) {
        // The walk does not stop at a match, so the last of several active length entries wins.
        if (entry[0] == netre::codeLength && m_pModifier->IsActive(entry[0])) {
            length = EntryValue(entry);
        }
    }
    return length;
}

bool NetLinkIterator::ApplyOverrides(const uint8_t* list, const LinkModifier* modifier,
                                     const LinkBytes& stored, LinkBytes& copy,
                                     const LinkBytes*& applied) {
    applied = &stored;
    if (list == nullptr || modifier == nullptr) {
        return false;
    }
    copy = stored;
    bool changed = false;
    for (const uint8_t* entry = list; entry[0] != LinkModifier::kListEnd; entry += kEntrySize) {
        const uint8_t code = entry[0];
        if (!modifier->IsActive(code)) {
            continue;
        }
        const uint16_t value = EntryValue(entry);
        switch (code) {
        case netre::codeUrban:
        case netre::codeRamp: {
            uint16_t w2 = Word(copy, kW2);
            // Bit 0 of the value decides: a ramp entry with value 1 sets 0x1000 in W2, and one
            // with value 2 clears it. The entry counts as a change even if the bit already had
            // that state.
            SetBit(w2, code == netre::codeUrban ? kW2Urban : kW2Ramp, (value & 1) != 0);
            SetWord(copy, kW2, w2);
            changed = true;
            break;
        }
        case netre::codeBlocksCar:
        case netre::codeBlocksTruck: {
            const uint16_t bits = code == netre::codeBlocksCar ? kW1CarBits : kW1TruckBits;
            const uint16_t low = code == netre::codeBlocksCar ? 0x1000 : 0x4000;
            SetBlocking(copy, value, low, static_cast<uint16_t>(low << 1));
            // Blocking counts as a change only if it differs from the stored bits: with both car
            // bits stored, a value of 0x0101 changes nothing.
            if ((Word(copy, kW1) & bits) != (Word(stored, kW1) & bits)) {
                changed = true;
            }
            break;
        }
        case netre::codeTollCar:
        case netre::codeTollTruck:
        case netre::codeVignette:
            // Three codes share this one bit, so a zero value leaves it as it is and does not undo
            // what another entry has set.
            if (value != 0) {
                copy[kB4] = static_cast<uint8_t>(copy[kB4] | kB4Toll);
            }
            changed = true;
            break;
        default:
            break;
        }
    }
    if (changed) {
        applied = &copy;
    }
    return changed;
}

bool NetLinkIterator::ApplyTollOverrides(const uint8_t* list, const LinkModifier* modifier,
                                         const LinkTollFlags& flags, LinkTollFlags& out) {
    out.CopyFrom(flags);
    if (list == nullptr || modifier == nullptr) {
        return false;
    }
    // Changes are gathered in a local copy; without a matching entry, out keeps the flags copied
    // above.
    LinkTollFlags changedValue = out;
    bool changed = false;
    for (const uint8_t* entry = list; entry[0] != LinkModifier::kListEnd; entry += kEntrySize) {
        const uint8_t code = entry[0];
        if (!modifier->IsActive(code)) {
            continue;
        }
        uint8_t bit = 0;
        if (code == netre::codeTollCar) {
            bit = LinkTollFlags::bitTollCar;
        } else if (code == netre::codeTollTruck) {
            bit = LinkTollFlags::bitTollTruck;
        } else if (code == netre::codeVignette) {
            bit = LinkTollFlags::bitVignetteCar;
        } else {
            continue;
        }
        // Here a zero does clear its bit, as each code has one of its own: flags 0x03 with a truck
        // toll entry of value 0 become 0x01.
        const bool on = (entry[1] & 1) != 0;
        changedValue.flags =
            static_cast<uint8_t>(on ? (changedValue.flags | bit) : (changedValue.flags & ~bit));
        changed = true;
    }
    if (changed) {
        out = changedValue;
    }
    return changed;
}

// Answers for the country as a whole; GetLinkFlags can still report NoData for a single tile.
bool RoadEditorLinks::HasLinkData(const RoadEditorLinkData* data, uint16_t countryCode) {
    const RoadEditorCountry* country = FindCountry(data, countryCode);
    return country != nullptr && !country->disabled && country->itemCount != 0;
}

int32_t RoadEditorLinks::GetLinkFlags(const RoadEditorLinkData* data, const CUniqueID& id,
                                      uint8_t (&out)[7]) {
    const RoadEditorCountry* country = FindCountry(data, id.code);
    if (country == nullptr || country->tileSet == nullptr || country->decoder == nullptr) {
        return netre::NoData;
    }
    TileSet2& tiles = *country->tileSet;
    const PagedVectorPosition position = tiles.FindTile(id.number);
    // The number at the position is compared with the one asked for, so a position that belongs to
    // another tile counts as no data.
    if (position.IsNull() || tiles.GetTileNumberAt(position) != id.number) {
        return netre::NoData;
    }
    CachePointer pointer;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    int32_t result = tiles.ReadTileData(position, pointer, begin, end);
    if (result == 0) {
        result = country->decoder->SetRecord(begin, end);
        if (result == 0) {
            result = country->decoder->GetLinkFlags(id.index, out);
        }
    }
    // The decoder works on the bytes behind this pointer, so it is released only after the flags
    // are read, and also when reading or decoding failed.
    tiles.ReleaseTilePointer(pointer);
    return result;
}

int32_t RoadEditorLinks::GetTollFlags(const RoadEditorLinkData* data, const CUniqueID& id,
                                      LinkTollFlags& out) {
    uint8_t bytes[7] = {};
    const int32_t result = GetLinkFlags(data, id, bytes);
    uint8_t flags = 0;
    for (uint8_t i = 0; i < 7; ++i) {
        if (bytes[i] != 0) {
            flags = static_cast<uint8_t>(flags | (1u << i));
        }
    }
    // Bit 7 of out survives while bits 0-6 are replaced, even when the lookup found no data and
    // the bytes are still zero. Non-zero bytes 0 and 4 give flags 0x11.
    out.flags = static_cast<uint8_t>((out.flags & ~LinkTollFlags::kFlagMask) | flags);
    return result;
}
