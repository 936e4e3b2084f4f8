/*
 * Decodes and writes the attribute encodings and model records of building data, and reads the
 * buildings of a tile with their help. An encoding tells in which mode the value of an attribute
 * number is stored, so the encodings must be filled before model records or buildings are decoded.
 * Model records and buildings share one value list format and one pair of functions for it. For
 * each building the reader applies the list of its model first and its own list second, then reads
 * outline and heights.
 */
#include "kernel/geoaccess/records/BdgRecords.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/WriterHelper.h"
#include "kernel/geoaccess/records/StringPool.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kLastEntry = 0x40;
constexpr uint8_t kLastItem = 0x80;
constexpr size_t kMaxListItems = 128;
// ReaderHelper answers this for a value it skipped without reading; the item is then dropped.

} // namespace

// The slot index is the attribute number, so slot 0 stays empty. Number 5 in an empty table makes
// six slots, with 1 to 4 left as gaps of number 0. The table grows only to the number being
// stored, so its last slot is always filled; Serialise relies on that to mark the last entry.
int32_t BdgAttributeEncodings::Set(const AttributeEncoding& entry) {
    if (entry.number == 0 || entry.number > kMaxNumber) {
        return geoerr::UnknownAttribute;
    }
    if (m_slots.size() <= entry.number) {
        m_slots.resize(size_t{entry.number} + 1);
    }
    m_slots[entry.number] = entry;
    return 0;
}

const AttributeEncoding* BdgAttributeEncodings::Lookup(uint8_t number) const {
    // Gaps fail the mode test. Decode accepts an entry of mode 0, but it is answered here as
    // unknown too.
    if (number >= m_slots.size() || m_slots[number].mode == 0 || m_slots[number].number != number) {
        return nullptr;
    }
    return &m_slots[number];
}

// Earlier entries are dropped first. On an error the entries read before it stay in the table, and
// a repeated number replaces the earlier entry.
int32_t BdgAttributeEncodings::Decode(const uint8_t* begin, const uint8_t* end) {
    m_slots.clear();
    if (end < begin) {
        return geoerr::CannotReadBuffer;
    }
    ReaderHelper reader(begin, end);
    for (;;) {
        uint8_t flags = 0;
        AttributeEncoding entry;
        int32_t result = reader.ReadByte(flags);
        if (result == 0) {
            result = reader.ReadString(entry.name);
        }
        if (result == 0) {
            result = reader.ReadByte(entry.mode);
        }
        if (result != 0) {
            return result;
        }
        // Example: flags 0x45 is number 5 and the last entry. The mask lets 0 and 63 through,
        // which the next test refuses.
        entry.number = flags & 0x3F;
        if (entry.number == 0 || entry.number > kMaxNumber) {
            return geoerr::UnknownAttribute;
        }
        if (entry.mode > kMaxReadMode) {
            return geoerr::BadAttributeMode;
        }
        // The result can be ignored, as the number was checked above.
        Set(entry);
        if ((flags & kLastEntry) != 0) {
            return 0;
        }
    }
}

int32_t BdgAttributeEncodings::Serialise(uint8_t* begin, uint8_t* end, int32_t& size) const {
    size = 0;
    if (m_slots.empty()) {
        return geoerr::NoVectorElements;
    }
    if (end < begin) {
        return geoerr::CannotWriteBuffer;
    }
    if (begin != nullptr && end > begin) {
        std::memset(begin, 0, static_cast<size_t>(end - begin));
    }
    CWriterHelper writer(begin, end);
    int32_t result = 0;
    // A full buffer does not stop the loop: the writer goes on counting, so that size ends up as
    // the length needed. Other errors stop it.
    for (size_t i = 0; i < m_slots.size() && (result == 0 || result == geoerr::EndOfData); ++i) {
        const AttributeEncoding& slot = m_slots[i];
        if (slot.number == 0) {
            continue;
        }
        uint8_t flags = 0;
        if (slot.number <= kMaxNumber && (result == 0 || result == geoerr::EndOfData)) {
            flags = static_cast<uint8_t>(slot.number | (i + 1 == m_slots.size() ? kLastEntry : 0));
        }
        int32_t step = writer.WriteByte(flags);
        const int32_t name = writer.WriteString(slot.name);
        const int32_t mode = writer.WriteByte(slot.mode);
        // A bad mode outranks whatever the three writes answered.
        if (slot.mode == 0 || slot.mode > kMaxWriteMode) {
            step = geoerr::BadAttributeMode;
        } else if (step == 0) {
            step = name != 0 ? name : mode;
        }
        // The first error is kept, except that a real error replaces geoerr::EndOfData, which only
        // means that the buffer is too short.
        if (step != 0 && result == 0) {
            result = step;
        } else if (step != 0 && step != geoerr::EndOfData) {
            result = step;
        }
    }
    size = static_cast<int32_t>(writer.Offset());
    if (result == 0 && writer.IsPastEnd()) {
        result = geoerr::EndOfData;
    }
    return result;
}

// Reads items until one carries the last bit. On an error the list keeps the items read so far, so
// callers must not use it then; BdgModelRecords::Decode clears it.
int32_t ReadAttributeValueList(ReaderHelper& reader, const BdgAttributeEncodings& encodings,
                               BdgAttributeValueList& list) {
    list.clear();
    for (;;) {
        uint8_t head = 0;
        if (reader.ReadByte(head) != 0) {
            return geoerr::EndOfData;
        }
        const auto number = static_cast<uint8_t>(head & 0x7F);
        // The byte 0x80 ends the list without an item. A number 0 without the last bit goes on to
        // Lookup, finds no entry and is refused.
        if ((head & kLastItem) != 0 && number == 0) {
            break;
        }
        const AttributeEncoding* entry = encodings.Lookup(number);
        if (entry == nullptr) {
            return geoerr::OutOfRange;
        }
        int32_t value = 0;
        const int32_t result = reader.ReadAttribute(entry->mode, value);
        // A value that ran over the end counts as missing bytes even when the read itself reported
        // success.
        if (result == 0 && reader.IsPastEnd()) {
            return geoerr::EndOfData;
        }
        if (result == 0) {
            if (list.size() >= kMaxListItems) {
                return geoerr::BadTileData;
            }
            list.push_back(BdgAttributeValue{number, value});
        } else if (result != geoerr::ValueSkipped) {
            // The ReaderHelper of this library never answers geoerr::ValueSkipped; a reader that
            // does drops the item and goes on.
            return result;
        }
        if ((head & kLastItem) != 0) {
            break;
        }
    }
    // Repeated numbers are kept and end up side by side, the highest value last. The items (3,7),
    // (1,2), (3,4) become (1,2), (3,4), (3,7), and Apply, which goes in this order, ends with 7
    // for attribute 3.
    std::sort(list.begin(), list.end(), [](const BdgAttributeValue& a, const BdgAttributeValue& b) {
        return a.number != b.number ? a.number < b.number : a.value < b.value;
    });
    return 0;
}

// Writes the items in the order given, without sorting. As in Serialise, a short buffer does not
// stop the loop, so the offset of the writer still counts the whole list.
int32_t WriteAttributeValueList(CWriterHelper& writer, const BdgAttributeEncodings& encodings,
                                const BdgAttributeValueList& list) {
    if (list.empty()) {
        return writer.WriteByte(kLastItem);
    }
    int32_t result = 0;
    for (size_t i = 0; i < list.size() && (result == 0 || result == geoerr::EndOfData); ++i) {
        const AttributeEncoding* entry = encodings.Lookup(list[i].number);
        if (entry == nullptr) {
            return geoerr::OutOfRange;
        }
        // Example: attribute 3 as the last item gives the head 0x83.
        const auto head =
            static_cast<uint8_t>(list[i].number | (i + 1 == list.size() ? kLastItem : 0));
        int32_t step = writer.WriteByte(head);
        const int32_t value = writer.WriteAttribute(list[i].value, entry->mode);
        // An encoding error of the value outranks a short buffer met while writing the head.
        if (value != 0 && value != geoerr::EndOfData) {
            step = value;
        } else if (step == 0) {
            step = value;
        }
        if (step != 0 && (result == 0 || step != geoerr::EndOfData)) {
            result = step;
        }
    }
    return result;
}

void BdgModelRecords::Clear() {
    for (auto& list : m_lists) {
        list.clear();
    }
}

int32_t BdgModelRecords::Set(uint8_t number, BdgAttributeValueList list) {
    if (number < 2 || number >= kSlots) {
        return geoerr::OutOfRange;
    }
    m_lists[number] = std::move(list);
    return 0;
}

const BdgAttributeValueList* BdgModelRecords::Lookup(uint8_t number) const {
    // The bit test keeps the index inside the 128 slots. Slots 0 and 1 are never filled, so they
    // answer null like any empty list.
    if ((number & 0x80) != 0 || m_lists[number].empty()) {
        return nullptr;
    }
    return &m_lists[number];
}

int32_t BdgModelRecords::Decode(const uint8_t* begin, const uint8_t* end) {
    Clear();
    if (end < begin) {
        return geoerr::CannotReadBuffer;
    }
    if (m_pEncodings == nullptr) {
        return geoerr::OutOfRange;
    }
    ReaderHelper reader(begin, end);
    uint8_t count = 0;
    if (reader.ReadByte(count) != 0) {
        return geoerr::EndOfData;
    }
    // The table ends at slot 127: more records than slots 2..127 cannot be kept.
    if (count > kMaxRecords) {
        return geoerr::OutOfRange;
    }
    int32_t result = 0;
    int32_t number = 2;
    // Model numbers are not stored but follow from the position: a count of 3 fills slots 2, 3 and
    // 4.
    for (; number < count + 2; ++number) {
        result =
            ReadAttributeValueList(reader, *m_pEncodings, m_lists[static_cast<size_t>(number)]);
        if (result != 0) {
            break;
        }
    }
    // The failing list and the ones above it stay empty.
    for (int32_t above = number; above < kSlots; ++above) {
        m_lists[static_cast<size_t>(above)].clear();
    }
    return result;
}

int32_t BdgModelRecords::Serialise(uint8_t* begin, uint8_t* end, int32_t& size) const {
    size = 0;
    if (end < begin) {
        return geoerr::CannotWriteBuffer;
    }
    if (m_pEncodings == nullptr) {
        return geoerr::OutOfRange;
    }
    if (begin != nullptr && end > begin) {
        std::memset(begin, 0, static_cast<size_t>(end - begin));
    }
    // Starting at 1 makes the count byte 0 when no list is filled. With lists at 2 and 5 the count
    // is 4, and the empty lists 3 and 4 are written as 0x80 so that 5 keeps its position.
    int32_t highest = 1;
    for (int32_t number = kSlots - 1; number >= 2; --number) {
        if (!m_lists[static_cast<size_t>(number)].empty()) {
            highest = number;
            break;
        }
    }
    CWriterHelper writer(begin, end);
    int32_t result = writer.WriteByte(static_cast<uint8_t>(highest - 1));
    for (int32_t number = 2; number <= highest && (result == 0 || result == geoerr::EndOfData);
         ++number) {
        const int32_t step =
            WriteAttributeValueList(writer, *m_pEncodings, m_lists[static_cast<size_t>(number)]);
        if (step != 0 && (result == 0 || step != geoerr::EndOfData)) {
            result = step;
        }
    }
    size = static_cast<int32_t>(writer.Offset());
    return result;
}

CBdgRecordReader_v0::CBdgRecordReader_v0(StringPool* pool, const BdgModelRecords* models,
                                         const BdgAttributeEncodings* encodings)
    : m_pPool(pool), m_pModels(models), m_pEncodings(encodings) {}

// Reads the first building at once, so a caller uses the getters before the first ReadNext of its
// own.
int32_t CBdgRecordReader_v0::SetTileData(const uint8_t* begin, const uint8_t* end) {
    if (end < begin) {
        return geoerr::CannotReadBuffer;
    }
    m_reader = ReaderHelper(begin, end);
    return ReadNext();
}

// Copies the known attributes into the members; a number without a case is ignored. Attributes
// absent from the list keep their value, which lets a building's own list override just parts of
// its model.
void CBdgRecordReader_v0::Apply(const BdgAttributeValueList& list) {
    for (const BdgAttributeValue& item : list) {
        switch (item.number) {
        case 1:
            m_nAttribute1 = static_cast<uint8_t>(item.value);
            break;
        case 2:
            m_bAttribute2 = item.value != 0;
            break;
        case 3:
            m_nNameOffset = item.value;
            // The offset is kept even when there is no text to fetch for it.
            if (item.value == kNoName || m_pPool == nullptr) {
                m_name.Clear();
            } else {
                m_name.Set(m_pPool->GetString(item.value));
            }
            break;
        case 4:
            m_nAttribute4 = static_cast<int16_t>(item.value);
            break;
        default:
            break;
        }
    }
}

// Decodes the next building into the members step by step. A failure can leave them partly
// updated, so the getters describe a building only after a result of 0.
int32_t CBdgRecordReader_v0::ReadNext() {
    if (m_reader.ReadByte(m_nModel) != 0) {
        return geoerr::EndOfData;
    }
    if (m_nModel >= 2) {
        const BdgAttributeValueList* model =
            m_pModels != nullptr ? m_pModels->Lookup(m_nModel) : nullptr;
        if (model == nullptr) {
            LogFormat("GeoAccess", loglevel::Error, "Unkown ModelRecord %u", unsigned{m_nModel});
            return geoerr::UnknownModelRecord;
        }
        // Must come before the own list: if the model sets attribute 4 to 10 and the building sets
        // it to 12, the result is 12.
        Apply(*model);
    }
    if (m_pEncodings == nullptr) {
        return geoerr::OutOfRange;
    }
    int32_t result = ReadAttributeValueList(m_reader, *m_pEncodings, m_values);
    if (result != 0) {
        return result;
    }
    Apply(m_values);

    uint8_t shape = 0;
    if (m_reader.ReadByte(shape) != 0) {
        return geoerr::EndOfData;
    }
    uint32_t count = shape & 0x3F;
    // 63 is the escape value, so an outline of exactly 63 points also needs the long count.
    if (count == 63 && (result = m_reader.ReadUnsignedLeb(count)) != 0) {
        return result;
    }
    const int32_t form = shape >> 6;
    uint16_t baseX = 0;
    uint16_t baseY = 0;
    if ((result = m_reader.ReadUInt16Pair(baseX, baseY)) != 0) {
        return result;
    }
    // The count comes from the file: its points and heights must fit the bytes left before
    // anything is sized for them (a point takes form + 1 bytes, a height at least one).
    const uint64_t perPoint = (form == 0 ? 0 : form + 1) + (m_bAttribute2 ? 0 : 1);
    // With form 3 and separate heights a point costs 4 + 1 bytes, so 23 bytes left allow 4 points.
    // Form 0 with equal heights costs nothing per point; the tile size then serves as the limit,
    // which also avoids a division by zero.
    const uint64_t limit = perPoint == 0 ? m_reader.Size() : m_reader.Remaining() / perPoint;
    if (count > limit) {
        // Moves past the end, so that IsEOF is true and a loop on it stops.
        m_reader.Skip(m_reader.Remaining() + 1);
        return geoerr::EndOfData;
    }
    m_outline.assign(count, BdgPoint{baseX, baseY});
    for (uint32_t i = 0; i < count && form != 0; ++i) {
        uint16_t dx = 0;
        uint16_t dy = 0;
        if (form == 1) {
            uint8_t x = 0;
            uint8_t y = 0;
            result = m_reader.ReadBytePair(x, y);
            dx = x;
            dy = y;
        } else if (form == 2) {
            result = m_reader.Read12BitPair(dx, dy);
        } else {
            result = m_reader.ReadUInt16Pair(dx, dy);
        }
        if (result != 0) {
            return result;
        }
        // Added in 32 bits, so 65000 + 1000 stays 66000 and does not wrap.
        m_outline[i] = BdgPoint{int32_t{baseX} + dx, int32_t{baseY} + dy};
    }
    if (form == 0) {
        // No point bytes are stored: the points stay at zero.
        m_outline.assign(count, BdgPoint{});
    }
    // Needs the final outline, so it comes after form 0 has reset the points.
    ComputeBorderFlag();

    uint32_t baseHeight = 0;
    if ((result = m_reader.ReadUnsignedLeb(baseHeight)) != 0) {
        return result;
    }
    m_nBaseHeight = static_cast<int32_t>(baseHeight);
    if (m_bAttribute2) {
        // No single heights are stored in this case, so nothing more is read and the record ends
        // with the base height.
        m_heights.assign(count, static_cast<uint16_t>(baseHeight));
        return 0;
    }
    m_heights.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t height = 0;
        if ((result = m_reader.ReadUnsignedLeb(height)) != 0) {
            return result;
        }
        // The sum keeps its low 16 bits: 65000 + 1000 is stored as 464.
        m_heights[i] = static_cast<uint16_t>(baseHeight + height);
    }
    return 0;
}

// Sets the flag when an edge of the outline runs along a tile border, at coordinate 0 or kBorder.
// The edge from (0,10) to (0,50) counts; one that only touches the border with an end does not,
// nor does an edge of no length. Coordinates are compared by their low 16 bits.
void CBdgRecordReader_v0::ComputeBorderFlag() {
    m_bBorder = false;
    const size_t n = m_outline.size();
    if (n < 2) {
        return;
    }
    const auto onBorder = [](uint16_t value) { return value == 0 || value == kBorder; };
    for (size_t i = 0; i < n; ++i) {
        const BdgPoint& a = m_outline[i];
        const BdgPoint& b = m_outline[(i + 1) % n]; // the last edge closes the outline
        const auto ax = static_cast<uint16_t>(a.x);
        const auto ay = static_cast<uint16_t>(a.y);
        const auto bx = static_cast<uint16_t>(b.x);
        const auto by = static_cast<uint16_t>(b.y);
        if ((ax == bx && onBorder(ax) && ay != by) || (ay == by && onBorder(ay) && ax != bx)) {
            m_bBorder = true;
            return;
        }
    }
}

void CBdgRecordReader_v0::GetNameText(int32_t language, Utf8String& text, bool* found) const {
    bool hit = false;
    int32_t languageOut = 0;
    text = m_name.GetText(language, hit, languageOut);
    if (found != nullptr) {
        *found = hit;
    }
}
