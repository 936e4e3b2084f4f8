/*
 * Turns a caller's two-row array of ids and values into a MapObjectRecord and renders the record's
 * points as text. ReadObjectArray checks the array's shape, normalizes its values, then walks the
 * entries from left to right. ObjectArray hands out cells, AsLong and AsText convert them, and
 * SetAttribute stores the plain attributes. Object type, reference point and point list are
 * handled in the loop itself, since they change defaults or consume the entries after them. The
 * flag, the text colour default and the bounding box are settled after the loop, when the entries
 * have been read.
 */
#include "mapeditor/store/MapObjectRecord.h"

#include "mapeditor/view/MapEditSettings.h"
#include "platform/base/Utf.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

constexpr int32_t kFullCircle = 360;

// The cells of one two-row array, read without copying.
class ObjectArray {
public:
    explicit ObjectArray(SAFEARRAY* array) : m_array(array) {}

    // Must succeed before the bounds mean anything; until then First is 0 and Last is -1, an empty
    // range. Dimension 1 must hold exactly two rows, whatever its lower bound: 0 to 1 and 1 to 2
    // both pass.
    bool Open() {
        if (SafeArrayGetDim(m_array) != 2 || FAILED(SafeArrayGetLBound(m_array, 1, &m_row)) ||
            FAILED(SafeArrayGetLBound(m_array, 2, &m_first)) ||
            FAILED(SafeArrayGetUBound(m_array, 2, &m_last))) {
            return false;
        }
        LONG rowLast = 0;
        return SUCCEEDED(SafeArrayGetUBound(m_array, 1, &rowLast)) && rowLast - m_row == 1;
    }
    LONG First() const { return m_first; }
    LONG Last() const { return m_last; }
    // The row is counted from 0 relative to the array's lower bound, while the entry is an
    // absolute index between First and Last. The pointer leads into the array's own memory, so it
    // is good only as long as the array is. An index outside the bounds gives null, which AsLong
    // and AsText accept as no value.
    const VARIANT* Cell(LONG row, LONG entry) const {
        std::array<LONG, 2> index{m_row + row, entry};
        void* cell = nullptr;
        if (FAILED(SafeArrayPtrOfIndex(m_array, index.data(), &cell))) {
            return nullptr;
        }
        return static_cast<const VARIANT*>(cell);
    }

private:
    SAFEARRAY* m_array;
    LONG m_row = 0;
    LONG m_first = 0;
    LONG m_last = -1;
};

std::optional<int32_t> AsLong(const VARIANT* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->vt == VT_I4) {
        return value->lVal;
    }
    // Needs no VariantClear, because a VT_I4 result owns nothing. VT_EMPTY is refused before the
    // conversion, which would otherwise turn it into 0 and overwrite a default.
    VARIANT n;
    VariantInit(&n);
    if (value->vt == VT_EMPTY || value->vt == VT_NULL ||
        FAILED(VariantChangeType(&n, value, 0, VT_I4))) {
        return std::nullopt;
    }
    return n.lVal;
}

// Takes strings only; a number is not turned into text. A null BSTR counts as the empty string, so
// it clears an attribute instead of leaving it alone.
std::optional<std::u16string> AsText(const VARIANT* value) {
    if (value == nullptr || value->vt != VT_BSTR) {
        return std::nullopt;
    }
    return value->bstrVal == nullptr ? std::u16string()
                                     : std::u16string(value->bstrVal, SysStringLen(value->bstrVal));
}

// A negative length means no limit; the test also keeps it from becoming a huge size_t.
std::u16string Cut(std::u16string text, int32_t length) {
    if (length >= 0) {
        platform::base::CutUtf16(text, static_cast<size_t>(length));
    }
    return text;
}

// The record's attribute of an id (0 to 17 and 23) set from a value; a value that does not
// convert leaves it as it was.
void SetAttribute(MapObjectRecord& r, int32_t id, const VARIANT* value, int32_t descriptionLength,
                  int32_t textOutLength) {
    const auto number = AsLong(value);
    switch (id) {
    case ftPENCOLOR:
        r.penColor = number.value_or(r.penColor);
        break;
    case ftBRUSHCOLOR:
        r.brushColor = number.value_or(r.brushColor);
        break;
    case ftPENWIDTH:
        r.penWidth = number.value_or(r.penWidth);
        break;
    case ftPENSTYLE:
        r.penStyle = number.value_or(r.penStyle);
        break;
    case ftFILLSTYLE:
        r.fillStyle = number.value_or(r.fillStyle);
        break;
    case ftBKCOLOR:
        r.bkColor = number.value_or(r.bkColor);
        break;
    case ftTEXTALIGN:
        r.textAlign = number.value_or(r.textAlign);
        break;
    case ftSTRETCH:
        r.stretch = number.value_or(r.stretch);
        break;
    case ftLAYER:
        r.layer = number.value_or(r.layer);
        break;
    case ftOBJECTALIGN:
        if (number) {
            // Keeps the low byte only: 0x101 is stored as 1.
            r.objectAlign = static_cast<uint8_t>(static_cast<uint32_t>(*number) & 0xFFU);
        }
        break;
    case ftTEXTCOLOR:
        // AsLong gives nothing for VT_NULL, so without this branch an explicit null could not take
        // back a colour set by an earlier entry.
        if (value != nullptr && value->vt == VT_NULL) {
            r.textColor = -1;
        } else {
            r.textColor = number.value_or(r.textColor);
        }
        break;
    case ftROTATIONANGLE:
        if (number) {
            // Angles outside 0 to 359 become 0 and are not wrapped: 360, 400 and -90 all give 0.
            r.note = *number < 0 || *number >= kFullCircle ? 0 : *number;
        }
        break;
    case ftOBJECTGROUP:
        r.objectGroup = AsText(value).value_or(r.objectGroup);
        break;
    case ftTEXTFONT:
        r.textFont = AsText(value).value_or(r.textFont);
        break;
    case ftIMAGEFILE:
        r.imagefile = AsText(value).value_or(r.imagefile);
        break;
    case ftDESCRIPTION:
        if (auto text = AsText(value)) {
            r.description = Cut(std::move(*text), descriptionLength);
        }
        break;
    case ftTEXTOUT:
        if (auto text = AsText(value)) {
            r.textOut = Cut(std::move(*text), textOutLength);
        }
        break;
    default: // ftID and ftGEOFLAG: the writers decide those
        break;
    }
}

} // namespace

std::u16string MapObjectRecord::Koo() const {
    std::string text;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += std::to_string(points[i]);
    }
    // Digits, signs and commas are ASCII, so widening char by char is exact.
    return std::u16string(text.begin(), text.end());
}

HRESULT ReadObjectArray(VARIANT& data, int32_t descriptionLength, int32_t textOutLength,
                        MapObjectRecord& record) {
    if (data.vt != (VT_ARRAY | VT_VARIANT) || data.parray == nullptr) {
        return E_FAIL;
    }
    ObjectArray array(data.parray);
    if (!array.Open()) {
        return E_FAIL;
    }
    // Runs after the shape checks, so an array refused above is left unconverted.
    NormalizeInputData(data);
    if (FAILED(SafeArrayLock(data.parray))) {
        return E_FAIL;
    }
    record = MapObjectRecord{};
    bool hasType = false;
    bool marksText = false;
    HRESULT result = S_OK;
    // A failed entry ends the loop through result, not through a return, so that the unlock below
    // is still reached.
    for (LONG j = array.First(); j <= array.Last() && SUCCEEDED(result); ++j) {
        const auto id = AsLong(array.Cell(0, j)).value_or(ftNONE);
        const VARIANT* value = array.Cell(1, j);
        switch (id) {
        case ftOBJECTTYPE: {
            const auto type = AsLong(value);
            if (!type) {
                break;
            }
            hasType = true;
            record.objectType = *type;
            // These defaults overwrite whatever earlier entries set, so the type has to come
            // before the attributes it affects: a ftTEXTOUT after fsTEXT wins, one before it is
            // replaced by kUnsetTextOut.
            if (*type == fsARROW) {
                record.brushColor = 0;
            } else if (*type == fsPOINT) {
                record.stretch = 5;
            } else if (*type == fsTEXT || *type == fsTEXTBOX) {
                record.textOut = kUnsetTextOut;
            }
            marksText = *type == fsTEXT || *type == fsTEXTBOX || *type == fsPUSHPIN;
            break;
        }
        case ftOBJECTPOINT: {
            const auto x = j + 1 <= array.Last() ? AsLong(array.Cell(1, j + 1)) : std::nullopt;
            const auto y = j + 2 <= array.Last() ? AsLong(array.Cell(1, j + 2)) : std::nullopt;
            if (!x || !y) {
                result = E_FAIL;
                break;
            }
            record.hasReferencePoint = true;
            record.referenceX = *x;
            record.referenceY = *y;
            // Steps over both coordinates: with the id at entry 4, x is read from 5, y from 6, and
            // the loop goes on at 7.
            j += 2;
            break;
        }
        case ftNUMBEROFPOINTS: {
            const auto n = AsLong(value);
            const int64_t available = static_cast<int64_t>(array.Last()) - j;
            // Doubled in 64 bits, as a count of 2000000000 would overflow 32. With the id at entry
            // 5 and the last entry 9, four values are available: a count of 2 passes, 3 fails.
            // Checking first also bounds the reserve below.
            if (!n || *n < 0 || static_cast<int64_t>(*n) * 2 > available) {
                result = E_FAIL;
                break;
            }
            std::vector<int32_t> points;
            points.reserve(static_cast<size_t>(*n) * 2);
            for (int64_t k = 1; k <= static_cast<int64_t>(*n) * 2; ++k) {
                const auto coordinate = AsLong(array.Cell(1, static_cast<LONG>(j + k)));
                if (!coordinate) {
                    result = E_FAIL;
                    // Leaves the inner loop only; the partial list is still stored, but result
                    // makes the whole call fail.
                    break;
                }
                points.push_back(*coordinate);
            }
            record.numberOfPoints = *n;
            record.points = std::move(points);
            j += static_cast<LONG>(*n) * 2;
            break;
        }
        default:
            if ((id >= ftID && id <= ftLAYER) || id == ftROTATIONANGLE) {
                SetAttribute(record, id, value, descriptionLength, textOutLength);
            }
            break;
        }
    }
    SafeArrayUnlock(data.parray);
    if (FAILED(result) || !hasType) {
        return E_FAIL;
    }
    // Derived from the reference point alone; a ftGEOFLAG entry has no effect.
    record.geoFlag = record.hasReferencePoint ? 1 : 0;
    // For these types an explicit null colour ends up as 0 too.
    if (marksText && record.textColor == -1) {
        record.textColor = 0;
    }
    // The reference point takes precedence: the box shrinks to it even when a point list was
    // given.
    if (record.hasReferencePoint) {
        record.left = record.right = record.referenceX;
        record.top = record.bottom = record.referenceY;
    } else {
        // The box starts inverted, so the first point sets all four sides. Points 10,20,-5,40 give
        // left -5, right 10, bottom 20, top 40; without points the box stays inverted.
        for (size_t i = 0; i + 1 < record.points.size(); i += 2) {
            record.left = std::min(record.left, record.points[i]);
            record.right = std::max(record.right, record.points[i]);
            record.bottom = std::min(record.bottom, record.points[i + 1]);
            record.top = std::max(record.top, record.points[i + 1]);
        }
    }
    return S_OK;
}
