#include "kernel/geoquery/LeafPredicates.h"

#include "common/coord/PointArray.h"
#include "common/log/LogClient.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/GeoRecordBase.h"
#include "platform/base/Utf.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwctype>

namespace geoquery {

namespace {

constexpr double kTypeCost = 3.0;
constexpr double kTextCost = 1.0;
constexpr double kIdListCost = 0.1;
constexpr int kHalfShift = 32;

bool IsAttributeFamily(int32_t kind) noexcept {
    return kind >= epkAttribute && kind <= 5;
}

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    std::array<char, 160> buffer{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return buffer.data();
}

} // namespace

bool IsEmptyRect(const GeoRect& r) noexcept {
    return r.right < r.left || r.top < r.bottom;
}

GeoRect Intersect(const GeoRect& a, const GeoRect& b) noexcept {
    return GeoRect{std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

int32_t AttributePredicate::CombineAttributes(GeoPredicate& other) {
    auto& o = static_cast<AttributePredicate&>(other);
    const int32_t level = std::max(m_mapLevel, o.m_mapLevel);
    m_mapLevel = level;
    o.m_mapLevel = level;
    const int32_t min = std::max(m_categoryMin, o.m_categoryMin);
    const int32_t max = std::min(m_categoryMax, o.m_categoryMax);
    if (max < min) {
        return ecbExclusive;
    }
    m_categoryMin = o.m_categoryMin = min;
    m_categoryMax = o.m_categoryMax = max;
    return ecbNarrowed;
}

int32_t AttributePredicate::CombineAnd(GeoPredicate& other) {
    return IsAttributeFamily(other.Kind()) ? CombineAttributes(other) : ecbIndependent;
}

bool AttributePredicate::CategoryMatches(const GeoRecord& record) const {
    const int32_t category = record.GetType();
    return category == -1 || (category >= m_categoryMin && category <= m_categoryMax);
}

void AttributePredicate::Print(int32_t indent) {
    PrintLine(indent,
              Format("Attribute, (%d,%d), MapLevel(%d)", m_categoryMin, m_categoryMax, m_mapLevel));
}

RangePredicate::RangePredicate(const PointList& points, int32_t shape, int32_t categoryMin,
                               int32_t categoryMax, bool wholeExtent, int32_t mapLevel)
    : AttributePredicate(epkRange, categoryMin, categoryMax, mapLevel), m_points(points),
      m_wholeExtent(wholeExtent), m_shape(shape) {
    if ((shape == tokELLIPSE || shape == tokRECTANGLE) && points.size() >= 2) {
        m_boundingRect = GeoRect{points[0].x, points[0].y, points[1].x, points[1].y};
    } else if (shape == tokPOLYGON) {
        m_boundingRect =
            CPointArray(m_points.data(), static_cast<int32_t>(m_points.size())).GetBoundingRect();
    }
}

bool RangePredicate::Matches(GeoRecord& record) {
    if (!CategoryMatches(record)) {
        return false;
    }
    return m_wholeExtent || ShapeMatches(record);
}

bool RangePredicate::ShapeMatches(GeoRecord& record) {
    if (m_shape == tokRECTANGLE || m_shape == tokELLIPSE) {
        GeoRect mbr;
        record.GetMBR(mbr);
        return !IsEmptyRect(Intersect(mbr, m_boundingRect));
    }
    if (m_shape == tokPOLYGON) {
        POINT point{};
        record.GetReferencePoint(point);
        return PolygonContainsPoint(
            CPointArray(m_points.data(), static_cast<int32_t>(m_points.size())), point.x, point.y);
    }
    return true;
}

int32_t RangePredicate::CombineAnd(GeoPredicate& other) {
    const int32_t kind = other.Kind();
    if (!IsAttributeFamily(kind)) {
        return ecbIndependent;
    }
    if (kind == epkNearest) {
        auto& nearest = static_cast<NearestPredicate&>(other);
        const GeoRect limit = Intersect(nearest.SearchLimit(), m_boundingRect);
        nearest.SetSearchLimit(limit);
        return IsEmptyRect(limit) ? ecbExclusive : CombineAttributes(other);
    }
    if (kind != epkRange) {
        return CombineAttributes(other);
    }
    const int32_t code = CombineAttributes(other);
    if (code != ecbNarrowed) {
        return code;
    }
    auto& range = static_cast<RangePredicate&>(other);
    const GeoRect both = Intersect(m_boundingRect, range.m_boundingRect);
    if (IsEmptyRect(both)) {
        // Two disjoint shapes can still both touch one object.
        return (m_wholeExtent || range.m_wholeExtent) ? ecbExclusive : ecbNarrowed;
    }
    if (range.m_wholeExtent) {
        return ecbAbsorbOther;
    }
    if (m_wholeExtent) {
        return ecbAbsorbThis;
    }
    m_boundingRect = both;
    if (m_shape == tokRECTANGLE && range.m_shape == tokRECTANGLE) {
        return ecbAbsorbOther;
    }
    range.m_boundingRect = both;
    return ecbNarrowed;
}

void RangePredicate::Print(int32_t indent) {
    std::string label;
    if (m_wholeExtent) {
        label = Format("Range, TotalRect, (%d,%d), MapLevel(%d)", m_categoryMin, m_categoryMax,
                       m_mapLevel);
    } else if (m_shape == tokELLIPSE) {
        label = Format("Range, Ellipse, (%d,%d), MapLevel(%d)", m_categoryMin, m_categoryMax,
                       m_mapLevel);
    } else if (m_shape == tokPOLYGON) {
        label = Format("Range, Polygon, (%d,%d) %dPkt, MapLevel(%d)", m_categoryMin, m_categoryMax,
                       static_cast<int>(m_points.size()), m_mapLevel);
    } else if (m_shape == tokRECTANGLE) {
        label =
            Format("Range, Rect, (%d,%d), MapLevel(%d)", m_categoryMin, m_categoryMax, m_mapLevel);
    } else {
        label = Format("Range, Shape = %d, (%d,%d), MapLevel(%d)", m_shape, m_categoryMin,
                       m_categoryMax, m_mapLevel);
    }
    PrintLine(indent, label);
}

int32_t NearestPredicate::CombineAnd(GeoPredicate& other) {
    GeoRect limit;
    if (other.Kind() == epkRange) {
        auto& range = static_cast<RangePredicate&>(other);
        limit = Intersect(m_searchLimit, range.BoundingRect());
        range.SetBoundingRect(limit);
    } else if (other.Kind() == epkNearest) {
        auto& nearest = static_cast<NearestPredicate&>(other);
        limit = Intersect(m_searchLimit, nearest.m_searchLimit);
        nearest.m_searchLimit = limit;
    } else {
        return ecbIndependent;
    }
    m_searchLimit = limit;
    return IsEmptyRect(limit) ? ecbExclusive : CombineAttributes(other);
}

void NearestPredicate::Print(int32_t indent) {
    PrintLine(indent, Format("Nearest, Point(%d,%d), Elements(%d,%d)", m_point.x, m_point.y,
                             m_minElements, m_maxElements) +
                          Format(", MapLevel(%d)", m_mapLevel));
}

double TypePredicate::Cost() {
    return kTypeCost;
}

void TypePredicate::Reset() {
    m_cancelled = false;
    if (m_sourceStarted && m_allRecords) {
        m_allRecords->Reset();
    }
}

bool TypePredicate::FetchNext(GeoRecord& record) {
    if (!m_allRecords) {
        return false;
    }
    if (!m_sourceStarted) {
        m_sourceStarted = true;
        Reset();
    }
    while (m_allRecords->FetchNext(record)) {
        if (Matches(record)) {
            return true;
        }
    }
    return false;
}

void TypePredicate::Print(int32_t indent) {
    PrintLine(indent, Format("Type-Pr\xC3\xA4"
                             "dikat = (%d,%d)",
                             m_typeMin, m_typeMax));
    if (m_allRecords) {
        m_allRecords->Print(indent + 1);
    } else {
        const std::string line(static_cast<size_t>(std::max(indent + 1, 1)), ' ');
        LogText("CVN.KE", loglevel::Trace,
                (line + " Kein g\xC3\xBCltiges AllRecord-Pr\xC3\xA4"
                        "dikat")
                    .c_str());
    }
}

TextPredicate::TextPredicate(TextCondition condition) : GeoPredicate(epkText) {
    m_conditions.push_back(std::move(condition));
}

double TextPredicate::Cost() {
    return kTextCost;
}
bool TextPredicate::CanMerge() {
    return true;
}

int32_t TextPredicate::CombineAnd(GeoPredicate& other) {
    if (other.Kind() != epkText) {
        return ecbIndependent;
    }
    auto& text = static_cast<TextPredicate&>(other);
    if (!CanMerge() || !text.CanMerge()) {
        return ecbIndependent;
    }
    m_conditions.insert(m_conditions.end(), text.m_conditions.begin(), text.m_conditions.end());
    return ecbAbsorbOther;
}

void TextPredicate::Print(int32_t indent) {
    try {
        std::array<char, 64> buffer{};
        std::snprintf(buffer.data(), buffer.size(), " (%ld)TextPredicate %4.2lf",
                      static_cast<long>(m_kind), Cost());
        const std::string pad(static_cast<size_t>(std::max(indent, 1)), ' ');
        LogText("CVN.KE", loglevel::Trace, (pad + buffer.data()).c_str());
        const std::string childPad(static_cast<size_t>(std::max(indent + 1, 1)), ' ');
        for (const TextCondition& c : m_conditions) {
            const std::string line =
                childPad + " " + c.columnName + " = '" + platform::base::Utf16ToUtf8(c.value) + "'";
            LogText("CVN.KE", loglevel::Trace, line.c_str());
        }
    } catch (...) {
        // The plan dump is diagnostics only.
    }
}

std::vector<int64_t> ParseHandleText(const std::u16string& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const char16_t c : text) {
        // Only ASCII can form a number; anything else ends the list where it stands.
        narrow.push_back(c == u',' ? ' ' : (c < 0x80 ? static_cast<char>(c) : '\x01'));
    }
    std::vector<int64_t> handles;
    const char* cursor = narrow.c_str();
    for (;;) {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(cursor, &end, 10);
        if (end == cursor || errno == ERANGE ||
            (*end != 0 && std::iswspace(static_cast<wint_t>(*end)) == 0)) {
            return handles;
        }
        handles.push_back(value);
        cursor = end;
    }
}

namespace {

int64_t Combine(LONG high, ULONG low) noexcept {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << kHalfShift) |
                                low);
}

bool ReadHandleSet(IUnknown* unknown, std::vector<int64_t>& handles) {
    ComPtr<IHandleSet2> set;
    if (unknown == nullptr || FAILED(unknown->QueryInterface(IID_IHandleSet2, set.PutVoid()))) {
        return false;
    }
    LONG count = 0;
    if (FAILED(set->get_Count(&count))) {
        return false;
    }
    for (LONG position = 1; position <= count; ++position) {
        LONG high = 0;
        ULONG low = 0;
        if (FAILED(set->GetHandleEx(position, &high, &low))) {
            return false;
        }
        handles.push_back(Combine(high, low));
    }
    return true;
}

bool ReadHandleArray(SAFEARRAY* array, std::vector<int64_t>& handles) {
    if (array == nullptr || SafeArrayGetDim(array) != 2) {
        return true; // no handles
    }
    LONG first = 0;
    LONG last = -1;
    if (FAILED(SafeArrayGetLBound(array, 2, &first)) ||
        FAILED(SafeArrayGetUBound(array, 2, &last))) {
        return false;
    }
    for (LONG position = first; position <= last; ++position) {
        std::array<LONG, 2> halves{};
        for (LONG half = 0; half < 2; ++half) {
            // Element (half, position): the halves along dimension 1, the handles along 2.
            std::array<LONG, 2> index{half, position};
            void* element = nullptr;
            if (FAILED(SafeArrayPtrOfIndex(array, index.data(), &element)) || element == nullptr) {
                return false;
            }
            const auto* v = static_cast<const VARIANT*>(element);
            if (v->vt != VT_I4) {
                return false;
            }
            halves[static_cast<size_t>(half)] = v->lVal;
        }
        handles.push_back(Combine(halves[0], static_cast<ULONG>(halves[1])));
    }
    return true;
}

} // namespace

IdListPredicate::IdListPredicate(void* layerData, IGeoParameter* parameter,
                                 const std::u16string& value, const std::string& columnName,
                                 int32_t columnToken)
    : TextPredicate(TextCondition{value, columnName, columnToken, 0}), m_layerData(layerData) {
    std::u16string upper = value;
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    if (upper != u"%P" && upper != u"@P") {
        m_handles = ParseHandleText(value);
        m_ready = true;
        return;
    }
    if (parameter == nullptr) {
        return;
    }
    OwnedVariant answer;
    bool ok = SUCCEEDED(parameter->get_Value(answer.Out()));
    const VARIANT& v = answer.Get();
    std::vector<int64_t> handles;
    if (ok && v.vt == VT_UNKNOWN) {
        ok = ReadHandleSet(v.punkVal, handles);
    } else if (ok && v.vt == (VT_ARRAY | VT_VARIANT)) {
        ok = ReadHandleArray(v.parray, handles);
    }
    if (ok) {
        m_handles = std::move(handles);
        m_ready = true;
    }
}

double IdListPredicate::Cost() {
    return kIdListCost;
}
bool IdListPredicate::CanMerge() {
    return false;
}
bool IdListPredicate::LoadRecord(int64_t /*handle*/, GeoRecord& /*record*/) {
    return false;
}

void IdListPredicate::Reset() {
    m_cancelled = false;
    if (m_ready) {
        m_cursor = 0;
    }
}

bool IdListPredicate::FetchNext(GeoRecord& record) {
    while (m_cursor < m_handles.size()) {
        const int64_t handle = m_handles[m_cursor++];
        if (LoadRecord(handle, record)) {
            return true;
        }
    }
    return false;
}

bool IdListPredicate::Matches(GeoRecord& record) {
    return std::find(m_handles.begin(), m_handles.end(), record.GetID()) != m_handles.end();
}

} // namespace geoquery
