// The spider search of the address monitor view: the records nearest a reference point found
// in growing squares, returned sorted by distance, shown on the map and drawn by the spider
// pass of the drawing step with a line from the reference point to each of them.
//
// Choices: the postal code, town and town part are read by their roles, so a role without a
// column gives empty text and never shifts the others; a negative result count other than the
// pair (-1, -1) answers E_INVALIDARG; a binary identifier's text uses its first 16 bytes.
//
// A pass that fails is told as "File: ..., Line: ... [SpiderSearch]: " and the reason, and the
// search goes on with the next square, also when the failure left the recordset closed.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/view/AMView.h"
#include "common/variant/VariantArray.h"
#include "kernel/layers/KernelError.h"
#include "platform/ado/Ado.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace addressmonitor {
namespace {

using BaseColumn = ViewQueries::BaseColumn;

// A record's key as an identifier text, apart from every IdentifierKey text.
std::u16string KeyText(int32_t key) {
    // The unsigned cast makes both halves plain bit patterns: 65538 is stored as 2 and 1, and -1
    // as FFFF twice.
    const auto bits = static_cast<uint32_t>(key);
    return {u'#', static_cast<char16_t>(bits & 0xFFFF), static_cast<char16_t>(bits >> 16)};
}

constexpr LONG kBlockRows = 1500;
constexpr LONG kPaintDontChangeLogicalRect = 64;
// SpiderSearch doubles this value before its first use, so the first square reaches 5000 units to
// each side of the reference point.
constexpr int32_t kFirstHalfSide = 2500;
// The order is left, top, right, bottom, with the top above the bottom because y grows upwards on
// the map.
constexpr RECT kWholeLayer{-2147483647, 2147483647, 2147483647, -2147483647};

// Empty, null and unconvertible values all give an empty text, so callers need to test only for
// that. The length comes from the BSTR, which keeps embedded null characters.
std::u16string TextOfVariant(const VARIANT& value) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return {};
    }
    OwnedVariant text;
    std::u16string out;
    if (SUCCEEDED(VariantChangeType(&text.Get(), &value, 0, VT_BSTR)) &&
        text.Get().bstrVal != nullptr) {
        out.assign(text.Get().bstrVal, SysStringLen(text.Get().bstrVal));
    }
    return out;
}

// The registry form of the GUID that the first 16 bytes of a binary array hold; empty when
// the array holds fewer.
std::u16string BinaryIdToText(SAFEARRAY* array) {
    if (array == nullptr || SafeArrayGetDim(array) != 1) {
        return {};
    }
    LONG low = 0;
    LONG high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    // The length is measured in bytes, so 16 single-byte elements and 8 two-byte elements both
    // suffice for a GUID.
    const size_t bytes = static_cast<size_t>(high - low + 1) * SafeArrayGetElemsize(array);
    if (high < low || bytes < sizeof(GUID)) {
        return {};
    }
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        return {};
    }
    GUID guid;
    // Copying the bytes out needs no assumption about the alignment of the array data and lets the
    // array be unlocked at once.
    std::memcpy(&guid, data, sizeof guid);
    SafeArrayUnaccessData(array);
    OLECHAR buffer[40] = {};
    const int length = StringFromGUID2(guid, buffer, 40);
    // StringFromGUID2 counts the terminating null, so its answer of 39 becomes a text of 38
    // characters.
    return length > 1 ? std::u16string(buffer, static_cast<size_t>(length - 1)) : std::u16string();
}

// The text under which an identifier is remembered during one search: two identifiers are
// equal when they have the same variant type and the same value (texts compared exactly,
// other values as numbers). None for a value that equals nothing, not even itself (one
// that does not convert to a number, or NaN).
std::optional<std::u16string> IdentifierKey(const VARIANT& id) {
    const std::u16string type = std::u16string(1, static_cast<char16_t>(id.vt)) + u':';
    // A null BSTR counts as an empty text, for which SysStringLen gives 0.
    if (id.vt == VT_BSTR) {
        return type +
               std::u16string(id.bstrVal == nullptr ? u"" : id.bstrVal, SysStringLen(id.bstrVal));
    }
    if (id.vt == VT_EMPTY || id.vt == VT_NULL) {
        return type;
    }
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &id, 0, VT_R8)) || std::isnan(number.dblVal)) {
        return std::nullopt;
    }
    // -0 and 0 are one value.
    const double value = number.dblVal == 0.0 ? 0.0 : number.dblVal;
    // The 64 bits of the number become four characters. Comparing bit patterns avoids the rounding
    // of a decimal text, and the variant type in front keeps an integer 1 apart from a
    // floating-point 1.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::u16string key = type;
    for (int shift = 0; shift < 64; shift += 16) {
        key += static_cast<char16_t>((bits >> shift) & 0xFFFF);
    }
    return key;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
LONG RoundAway(double value) {
    return static_cast<LONG>(std::lround(value));
}

} // namespace

// Rebuilds the key list that DrawSymbols uses to recognise spider results. Code that changes
// m_spiderResults has to call this afterwards, or the next paint works with the old keys.
void CAMView::SyncSpiderKeys() {
    std::vector<int32_t>& keys = m_queries.SpiderKeys();
    keys.clear();
    for (const SpiderResult& result : m_spiderResults) {
        keys.push_back(result.key);
    }
}

// The keys are synchronised before the repaint is asked for, so that the paint already sees the
// new results.
void CAMView::RefreshSpiderResults() {
    SyncSpiderKeys();
    Refresh(kWholeLayer);
}

// Repaints only if there were results to remove, so resetting an idle view costs no drawing. The
// spider mode goes back to own symbols in either case.
HRESULT CAMView::ResetSpiderSearch() {
    if (!m_spiderResults.empty()) {
        m_spiderResults.clear();
        m_spiderResults.shrink_to_fit();
        RefreshSpiderResults();
    }
    m_queries.SpiderKeys().clear();
    m_spiderOwnSymbol = true;
    return S_OK;
}

// Runs one square of the search. Records within limit metres that are not yet in found are
// appended to m_spiderResults, which is then sorted again. The set found is shared by the passes
// of one search, because a larger square returns the earlier records once more. Failures are
// reported and not passed on, so results gathered before a failure remain.
void CAMView::SpiderPass(const RECT& rect, POINT centre, ITransform2& transform, int64_t limit,
                         bool testFilter, std::unordered_set<std::u16string>& found) {
    std::u16string query;
    if (!m_queries.BuildRectangleQuery(rect, query, true, false) || !m_amModel) {
        return;
    }
    ComPtr<IUnknown> rows;
    OwnedBstr text =
        OwnedBstr::Adopt(SysAllocStringLen(query.data(), static_cast<UINT>(query.size())));
    const HRESULT hr = m_amModel->GetRecordSetByQuery(text.Get(), rows.ReleaseAndGetAddressOf());
    ComPtr<_Recordset> recordset;
    if (FAILED(hr) || !rows || FAILED(rows->QueryInterface(IID__Recordset, recordset.PutVoid()))) {
        FireAMError(u"SpiderSearch", u"AMModel ADOError", m_amModel.Get());
        return;
    }
    std::vector<QueryColumn>& columns = m_queries.SelectList();
    const auto& descriptions = m_queries.DescriptionColumns();
    const std::array<bool, 3> present = m_queries.AddressColumnsPresent();
    const bool hasIdColumn = m_queries.HasBaseColumn(BaseColumn::id);
    try {
        while (!recordset->GetEOF()) {
            ado::OwnedVariant block = recordset->GetRows(kBlockRows);
            auto& data = const_cast<VARIANT&>(block.Get());
            if ((data.vt & VT_ARRAY) == 0) {
                break;
            }
            LONG low = 0;
            LONG high = -1;
            SafeArrayGetLBound(data.parray, 2, &low);
            SafeArrayGetUBound(data.parray, 2, &high);
            VariantArray cells(data);
            for (LONG row = low; row <= high; ++row) {
                // The index runs on through select list, descriptions and, further down, the
                // address columns, so it must not be advanced for anything else in between.
                int32_t index = 0;
                for (QueryColumn& column : columns) {
                    cells.CopyAt(column.value->Out(), index++, row);
                }
                for (const QueryColumn& column : descriptions) {
                    cells.CopyAt(column.value->Out(), index++, row);
                }
                if (ToLong(m_queries.BaseValue(BaseColumn::geoflags), 0) == 0) {
                    continue;
                }
                const POINT position{ToLong(m_queries.BaseValue(BaseColumn::x), 0),
                                     ToLong(m_queries.BaseValue(BaseColumn::y), 0)};
                const int32_t key = ToLong(m_queries.BaseValue(BaseColumn::key), 0);
                double metres = 0.0;
                transform.Distance(centre, position, &metres);
                // The distance is cut to whole metres before the comparison: with a limit of
                // 20000, a record at 20000.9 metres still belongs to the result.
                if (static_cast<int64_t>(metres) > limit) {
                    continue;
                }
                // A record that the symbol conditions would hide is no result either. Only colour
                // and shape are tested here, not the size. Without a current filter the conditions
                // are not consulted.
                if (testFilter && !m_currentFilter.empty()) {
                    SymbolProperties fallback;
                    const SymbolProperties symbol = EvaluateRecord(fallback, false, false);
                    if (symbol.color == -1 || symbol.shape == fsNone) {
                        continue;
                    }
                }
                // The identifier is held by a shared pointer, so moving results about while
                // sorting does not copy the variant.
                auto identifier = std::make_shared<OwnedVariant>();
                const VARIANT& id = m_queries.BaseValue(BaseColumn::id);
                if (id.vt == (VT_ARRAY | VT_UI1) || id.vt == (VT_ARRAY | VT_UI2) ||
                    id.vt == (VT_ARRAY | VT_BOOL)) {
                    const std::u16string guid = BinaryIdToText(id.parray);
                    // The fresh variant takes ownership of the new BSTR and frees it with the last
                    // result that refers to it.
                    identifier->Get().vt = VT_BSTR;
                    identifier->Get().bstrVal =
                        SysAllocStringLen(guid.data(), static_cast<UINT>(guid.size()));
                } else if (FAILED(VariantCopy(&identifier->Get(), &id))) {
                    throw std::bad_alloc();
                }
                // Records found by an earlier, smaller square come again in every later one.
                // Without an identifier column every identifier is empty: the records are
                // then told apart by their keys, or all but the first would be dropped.
                const std::optional<std::u16string> identifierKey =
                    hasIdColumn ? IdentifierKey(identifier->Get())
                                : std::optional<std::u16string>(KeyText(key));
                if (identifierKey && found.count(*identifierKey) != 0) {
                    continue;
                }
                // This is the same key filter that DrawSymbols applies, so the search does not
                // return records the drawing would leave out.
                if (m_paintFilterActive && std::find(m_paintFilter.begin(), m_paintFilter.end(),
                                                     key) == m_paintFilter.end()) {
                    continue;
                }
                SpiderResult result;
                result.identifier = identifier;
                result.key = key;
                // The stored distance is the truncated value, and it is also the one the results
                // are sorted by.
                result.distance = static_cast<int32_t>(metres);
                result.x = position.x;
                result.y = position.y;
                for (const QueryColumn& column : descriptions) {
                    const std::u16string value = TextOfVariant(column.value->Get());
                    if (value.empty()) {
                        continue;
                    }
                    if (!result.text.empty()) {
                        result.text += u" | ";
                    }
                    result.text += value;
                }
                std::u16string* targets[3] = {&result.postalCode, &result.town, &result.townPart};
                // Only the roles that are present take up a column. With postal code and town part
                // but no town, the town part is read from the column right after the postal code,
                // and the town stays empty.
                for (int role = 0; role < 3; ++role) {
                    if (!present[role]) {
                        continue;
                    }
                    OwnedVariant value;
                    if (SUCCEEDED(cells.CopyAt(&value.Get(), index++, row))) {
                        *targets[role] = TextOfVariant(value.Get());
                    }
                }
                m_spiderResults.push_back(std::move(result));
                if (identifierKey) {
                    // The key is recorded only after the record has passed the filters and has
                    // been stored.
                    found.insert(*identifierKey);
                }
            }
        }
    } catch (const _com_error& error) {
        const std::u16string description =
            error.Description().empty() ? u"unknown error" : error.Description();
        kernel::ReportComError(
            ExtBSTR(ErrorText(__FILE__, __LINE__, u"SpiderSearch", description).c_str()),
            IID_IAMView, kAMLogChannel);
        FireAMError(u"SpiderSearch", description, nullptr);
    } catch (...) {
        kernel::ReportComError(ExtBSTR(ErrorText(__FILE__, __LINE__, u"SpiderSearch",
                                                 u"error while drawing address monitor objects")
                                           .c_str()),
                               IID_IAMView, kAMLogChannel);
        FireAMError(u"SpiderSearch", u"Internal error", nullptr);
    }
    // A pass that failed may have left the recordset closed already: the search goes on, and
    // the pass's report stays the thread's error info.
    LONG state = adStateClosed;
    if (SUCCEEDED(recordset->get_State(&state)) && (state & adStateOpen) != 0) {
        (void)recordset->raw_Close();
    }
    // The sort is stable, so records with the same whole-metre distance keep the order in which
    // they were found. SpiderSearch relies on this order when it cuts the list to its first
    // entries.
    std::stable_sort(
        m_spiderResults.begin(), m_spiderResults.end(),
        [](const SpiderResult& a, const SpiderResult& b) { return a.distance < b.distance; });
}

// Searches in squares that double in size until enough records are found or the extent is passed,
// then fills pvarResult, may move the map and repaints. Bit 1 of iMode switches off the test
// against the symbol conditions and own symbols; bit 2 limits the search to a visible layer. Most
// internal failures still answer S_OK, so the caller has to look at the result itself.
HRESULT CAMView::SpiderSearch(POINT ptReference, LONG lMaxRadius, LONG lMaxResult, SHORT iMode,
                              VARIANT* pvarResult) {
    // The pair (-1, -1) starts no search. It sets the centre and the symbol mode for the spider
    // pass, leaves the present results alone and does not look at pvarResult. It has to come
    // before the test for a negative count.
    if (lMaxRadius == -1 && lMaxResult == -1) {
        m_spiderCentre = ptReference;
        m_spiderOwnSymbol = (iMode & 1) == 0;
        return S_OK;
    }
    if (lMaxResult < 0) {
        return E_INVALIDARG;
    }
    // A state that cannot be read counts as invisible. This exit comes before pvarResult is
    // checked or cleared, so the caller's variant keeps its old content.
    if ((iMode & 2) != 0) {
        char visible = 0;
        get_State(lsVISIBLE, &visible);
        if (visible == 0) {
            return S_OK;
        }
    }
    if (pvarResult == nullptr) {
        return E_POINTER;
    }
    // The caller's previous value is ours to release before the answer goes in.
    VariantClear(pvarResult);
    ComPtr<ITransform> transform;
    ComPtr<ITransform2> distances;
    ComPtr<INavigate> navigate;
    if (!MapView() || FAILED(MapView()->get_Transform(transform.ReleaseAndGetAddressOf())) ||
        !transform || FAILED(transform->QueryInterface(IID_ITransform2, distances.PutVoid())) ||
        FAILED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid()))) {
        ReportInternalError(u"SpiderSearch");
        FireAMError(u"SpiderSearch", u"Internal error", nullptr);
        return S_OK;
    }
    // The extent E of the squares and the distance limit in metres.
    int64_t extent = 0;
    int64_t limit = 0;
    if (lMaxRadius > 0) {
        POINT geographic = ptReference;
        transform->Trans(cfLOGICAL, cfGEODECIMAL, &geographic, 1);
        // The latitude in whole degrees, truncated.
        const LONG wholeDegrees = geographic.y / 100000;
        const auto latitude = static_cast<double>(wholeDegrees);
        // The radius is given in kilometres, and Mercator stretches lengths by 1 / cos(latitude).
        // For 20 km at 50 degrees, 20 / 0.6428 = 31.1 is cut to 31, giving 31000 map units. The
        // factor 1.4143, just above the root of 2, widens this to an extent of 43843. The limit
        // stays at 20000 true metres.
        const double radius = std::fabs(
            std::trunc(lMaxRadius / std::cos(latitude * 3.14159265358979323846 / 180.0)) * 1000.0);
        extent = std::llround(radius * 1.4143);
        limit = static_cast<int64_t>(lMaxRadius) * 1000;
    } else {
        // With a radius of zero or less the whole map is searched. The extent is its longer side,
        // and the limit is the true length along that side cut to full kilometres, so 123456.7
        // metres become 123000.
        RECT total{};
        navigate->get_TotalRect(&total);
        const int64_t width = static_cast<int64_t>(total.right) - total.left;
        const int64_t height = static_cast<int64_t>(total.top) - total.bottom;
        extent = std::max(width, height);
        const POINT corner{total.left, total.top};
        const POINT across =
            width > height ? POINT{total.right, total.top} : POINT{total.left, total.bottom};
        double metres = 0.0;
        distances->Distance(corner, across, &metres);
        limit = static_cast<int64_t>(metres * 0.001) * 1000;
    }
    m_spiderResults.clear();
    std::unordered_set<std::u16string> found;
    m_spiderCentre = ptReference;
    const bool testFilter = (iMode & 1) == 0;
    int64_t half = kFirstHalfSide;
    bool complete = false;
    // With an extent of 43843 the half sides are 5000, 10000, 20000, 40000 and 80000: the test
    // follows the pass, so the last square reaches beyond the extent.
    do {
        half *= 2;
        // The corners are computed in 64 bits and then limited, because a large square around a
        // point near the edge would overflow a LONG.
        const auto clampLong = [](int64_t v) {
            return static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
        };
        const RECT square{clampLong(ptReference.x - half), clampLong(ptReference.y + half),
                          clampLong(ptReference.x + half), clampLong(ptReference.y - half)};
        SpiderPass(square, ptReference, *distances, limit, testFilter, found);
        // Once enough records are found, one more square is searched if the extent allows it. In a
        // square of half side 5000 a corner record lies about 7071 away, while a nearer one at
        // 5100 straight to the side is still outside. The doubled square covers that whole circle.
        if (complete) {
            break;
        }
        complete = m_spiderResults.size() >= static_cast<size_t>(lMaxResult);
    } while (half <= extent);
    // The list is sorted by distance after each pass, so cutting off its end removes the farthest
    // records.
    if (m_spiderResults.size() > static_cast<size_t>(lMaxResult)) {
        m_spiderResults.erase(m_spiderResults.begin() + lMaxResult, m_spiderResults.end());
    }
    if (m_spiderResults.empty()) {
        return ResetSpiderSearch();
    }
    // A failure while the result is built or the map is moved ends the search silently.
    const HRESULT built = com::QuietGuarded(E_FAIL, [&] {
        // The answer has nine fields in the first dimension and one column per result in the
        // second, the same layout GetRows uses. Callers find the fields by position, so the
        // numbers 0 to 8 below must not be rearranged.
        VariantArray array(*pvarResult, 9, 0, static_cast<int32_t>(m_spiderResults.size()), 0);
        // The bounds start inside out, so the first point included sets all four sides.
        RECT bounds{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
        const auto include = [&bounds](POINT p) {
            bounds.left = std::min(bounds.left, p.x);
            bounds.right = std::max(bounds.right, p.x);
            bounds.bottom = std::min(bounds.bottom, p.y);
            bounds.top = std::max(bounds.top, p.y);
        };
        for (size_t i = 0; i < m_spiderResults.size(); ++i) {
            const SpiderResult& r = m_spiderResults[i];
            const auto column = static_cast<int32_t>(i);
            const auto setLong = [&](int32_t field, int32_t value) {
                VARIANT v;
                v.vt = VT_I4;
                v.lVal = value;
                array.SetAt(v, field, column);
            };
            const auto setText = [&](int32_t field, const std::u16string& value) {
                OwnedVariant v;
                v.Get().vt = VT_BSTR;
                v.Get().bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
                array.SetAt(v.Get(), field, column);
            };
            array.SetAt(r.identifier->Get(), 0, column);
            setLong(1, r.distance);
            setLong(2, r.x);
            setLong(3, r.y);
            setText(4, r.text);
            setText(5, r.postalCode);
            setText(6, r.town);
            setText(7, r.townPart);
            setLong(8, r.key);
            include(POINT{r.x, r.y});
        }
        m_spiderOwnSymbol = testFilter;
        // Unless the mode forbids it, the map is moved to show the results together with the
        // reference point, so both ends of the spider lines are in view. An eighth is added on
        // each side: a width of 8000 gives 1000 left and right.
        if ((m_paintMode & kPaintDontChangeLogicalRect) == 0) {
            include(ptReference);
            const double width = static_cast<double>(bounds.right) - bounds.left;
            const double height = static_cast<double>(bounds.top) - bounds.bottom;
            const RECT shown{
                bounds.left - RoundAway(width * 0.125), bounds.top + RoundAway(height * 0.125),
                bounds.right + RoundAway(width * 0.125), bounds.bottom - RoundAway(height * 0.125)};
            navigate->put_LogicalRect(shown, static_cast<ENavigateFlags>(0));
        }
        return S_OK;
    });
    // Leaving here skips the repaint and the update of the key list.
    if (FAILED(built)) {
        return S_OK;
    }
    RefreshSpiderResults();
    return S_OK;
}

// Clears the former results first, also for the pair (-1, -1), and answers S_OK whatever the inner
// search returns. Keys set through put_AdditionalSpiderIDs are lost by this call, so they must be
// handed in after it.
HRESULT CAMView::SpiderSearch(LONG lXRefCoord, LONG lYRefCoord, LONG lMaxRadius, LONG lMaxResult,
                              SHORT iMode, VARIANT* vResult) {
    ResetSpiderSearch();
    SpiderSearch(POINT{lXRefCoord, lYRefCoord}, lMaxRadius, lMaxResult, iMode, vResult);
    return S_OK;
}

// Appends the caller's keys to the present results so that the spider pass draws those records
// too. Null, empty or VT_NULL input answers S_FALSE and changes nothing; another type than an
// array of variants answers E_FAIL and is left uncleared. Keys are not checked for duplicates.
HRESULT CAMView::put_AdditionalSpiderIDs(VARIANT* pvarIDs, signed char fRefresh) {
    if (pvarIDs == nullptr || pvarIDs->vt == VT_EMPTY || pvarIDs->vt == VT_NULL) {
        return S_FALSE;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (pvarIDs->vt != (VT_ARRAY | VT_VARIANT) || pvarIDs->parray == nullptr) {
            return E_FAIL;
        }
        LONG low = 0;
        LONG high = -1;
        SafeArrayGetLBound(pvarIDs->parray, 1, &low);
        SafeArrayGetUBound(pvarIDs->parray, 1, &high);
        for (LONG index = low; index <= high; ++index) {
            OwnedVariant element;
            // SafeArrayGetElement delivers a copy, which element frees. An entry that cannot be
            // read or converted to a 32-bit integer is passed over, and the rest still count.
            if (FAILED(SafeArrayGetElement(pvarIDs->parray, &index, &element.Get()))) {
                continue;
            }
            VARIANT key;
            VariantInit(&key);
            const bool read = SUCCEEDED(VariantChangeType(&key, &element.Get(), 0, VT_I4));
            element = OwnedVariant();
            if (!read) {
                continue;
            }
            // The key is enough for drawing, because DrawSymbols takes the position from the
            // record itself. The identifier is set to the integer 0 and carries no information
            // here.
            SpiderResult result;
            result.identifier->Get().vt = VT_I4;
            result.identifier->Get().lVal = 0;
            result.key = key.lVal;
            m_spiderResults.push_back(std::move(result));
        }
        // The keys the caller handed in are ours to empty once they are read.
        VariantClear(pvarIDs);
        // The keys are synchronised even without a refresh, so a later paint shows the added
        // records anyway.
        SyncSpiderKeys();
        if (fRefresh != 0) {
            Refresh(kWholeLayer);
        }
        return S_OK;
    });
}

} // namespace addressmonitor
