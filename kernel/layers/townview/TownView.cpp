/*
 * Draws the towns of a map layer and lets them be searched, selected and marked. OnInitPaint
 * reports the priorities that have something to draw; OnPaint gets one back and either draws the
 * selected labels itself or has the renderer draw the matching layers. ApplyRenderConfiguration
 * turns the view's thresholds and the Detail's zoom columns into town settings. put_LayerModel
 * obtains the recordset that the selected labels and the temporary mark query, so neither works
 * before a model is set. TownViewSearch takes its limits from the view's states and render
 * configuration.
 */
#include "kernel/layers/townview/TownView.h"

#include "common/coord/MercatorGrid.h"
#include "common/draw/GdiBitmap.h"
#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/geoquery/CountryTables.h"
#include "kernel/layers/LayerViewPage.h"
#include "kernel/layers/PageList.h"
#include "kernel/layers/builtin/StandardPresenters.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/OwnedVariant.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/OleColor.h"
#include "platform/gdi/Resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace townview {
namespace {

const com::ErrorSource kSource{IID_ITownView, u"CTownView", E_FAIL};
// Set and Draw belong to ITemporaryObject, so their failures are reported under that interface and
// not under ITownView.
const com::ErrorSource kTemporarySource{IID_ITemporaryObject, u"CTownView", E_FAIL};

// These numbers are Detail properties and also column indexes into TextRangeTable::categories.
// ResetTextRanges and TextRangesValid loop from the first to the last, so they must stay 0 to 3
// without a gap.
constexpr LONG kZoomHuge = 0;
constexpr LONG kZoomBig = 1;
constexpr LONG kZoomMedium = 2;
constexpr LONG kZoomSmall = 3;
// Town names of groups up to the highest category drawn at all are shown at every scale the
// renderer asks about; the others never.
constexpr double kShownTextScale = 9999.0;
constexpr double kSymbolOnlyIfNameScale = 100000.0;
constexpr int16_t kLevelDistance = 3;
constexpr int8_t kLevelOffset = 2;
// The mark of the temporary town.
constexpr COLORREF kTemporaryColour = 0x0000FF00;
constexpr int kTemporaryPenWidth = 2;
constexpr int32_t kTemporaryMinimumRadius = 8;
constexpr LONG kSelectedBlock = 10;

// Rounds half away from zero.
LONG RoundAway(double value) {
    return static_cast<LONG>(std::lround(value));
}

bool IsSpace(char16_t c) {
    return c == u' ';
}

std::u16string Trimmed(std::u16string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsSpace(text[first])) {
        ++first;
    }
    while (last > first && IsSpace(text[last - 1])) {
        --last;
    }
    return std::u16string(text.substr(first, last - first));
}

// VT_ERROR with DISP_E_PARAMNOTFOUND is the Automation convention for an optional argument that
// was left out.
VARIANT Missing() noexcept {
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return missing;
}

// Opens the recordset with a query for one use and closes it afterwards.
class OpenQuery {
public:
    OpenQuery(IGeoRecordset& recordset, const std::u16string& query) : m_recordset(recordset) {
        const ExtBSTR text(query.c_str());
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        // The VARIANT only borrows the string. It is not cleared here, because text frees the
        // string at the end of the constructor.
        source.bstrVal = text.Get();
        (void)m_recordset.Open(source, Missing(), -1, -1, -1);
    }
    ~OpenQuery() { (void)m_recordset.Close(); }
    // A copy would close the same recordset a second time, so copying is ruled out.
    OpenQuery(const OpenQuery&) = delete;
    OpenQuery& operator=(const OpenQuery&) = delete;

private:
    IGeoRecordset& m_recordset;
};

// Calls visit for each town record of a packed block (a record count, then the records back
// to back); answers the records read. A record cut short ends the block.
int32_t ForEachTown(const VARIANT& block,
                    const std::function<void(const builtinlayers::TownRecord&)>& visit) {
    // Accepts only a one-dimensional array of single bytes. Anything else, an empty VARIANT
    // included, counts as no records.
    if ((block.vt & VT_ARRAY) == 0 || block.parray == nullptr ||
        SafeArrayGetDim(block.parray) != 1 || SafeArrayGetElemsize(block.parray) != 1) {
        return 0;
    }
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(block.parray, 1, &lower);
    SafeArrayGetUBound(block.parray, 1, &upper);
    const int64_t size = static_cast<int64_t>(upper) - lower + 1;
    void* data = nullptr;
    if (size < 4 || FAILED(SafeArrayAccessData(block.parray, &data))) {
        return 0;
    }
    // Records are collected first and visited only after SafeArrayUnaccessData, so a visitor that
    // throws does not leave the array locked.
    std::vector<builtinlayers::TownRecord> records;
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        int32_t count = 0;
        std::memcpy(&count, bytes, sizeof(count));
        int64_t position = 4;
        // The stored count is only an upper limit. If it says 10 but the bytes end after 3
        // records, 3 are read and 3 is answered.
        for (int32_t read = 0; read < count && position < size; ++read) {
            builtinlayers::TownRecord record;
            const int32_t used =
                record.Deserialize(bytes + position, static_cast<int32_t>(size - position), 0);
            if (used <= 0) {
                break;
            }
            position += used;
            records.push_back(std::move(record));
        }
    }
    SafeArrayUnaccessData(block.parray);
    for (const builtinlayers::TownRecord& record : records) {
        visit(record);
    }
    return static_cast<int32_t>(records.size());
}

// Reads the view's text ranges back from a Detail: four columns of values.
bool ColumnValid(IDetail& detail, LONG property) {
    LONG* values = nullptr;
    LONG count = 0;
    if (FAILED(detail.get_ZoomProperty(property, &values, &count)) || values == nullptr) {
        return false;
    }
    // A column holds if it never falls, stays within -1 to 100 and does not end in -1. So {-1, 0,
    // 4} passes, {0, -1, 3} fails because it falls, and {-1, -1} fails at its end.
    bool valid = count > 0 && values[count - 1] != -1;
    for (LONG i = 0; valid && i < count; ++i) {
        valid = values[i] >= -1 && values[i] <= 100 && (i == 0 || values[i] >= values[i - 1]);
    }
    // The array came from the Detail as COM task memory and is freed here on the valid and the
    // invalid path alike.
    CoTaskMemFree(values);
    return valid;
}

} // namespace

// Breaks after a space or hyphen. A hyphen stays at the end of its line, and spaces at the ends
// are trimmed. With a minimum of 5, "Frankfurt am Main" gives "Frankfurt" and "am Main": the first
// cut is at 9, and the second space has only 5 characters left from it on, so the rest stays
// together.
std::vector<std::u16string> BreakLabelLines(std::u16string_view text, int32_t minimumCharacters) {
    const auto m = static_cast<int64_t>(minimumCharacters);
    std::vector<std::u16string> lines;
    std::u16string_view rest = text;
    while (!rest.empty()) {
        std::u16string line;
        int64_t cut = -1;
        for (;;) {
            // cut is the position within the piece just taken, not the length of the whole line. A
            // short piece therefore does not end the line, and the next piece is added to it.
            if (cut >= m) {
                break;
            }
            const size_t found = rest.find_first_of(u" -");
            // The remainder is counted from the separator on. If it is no longer than the minimum,
            // it goes on the current line so that no tiny last line arises.
            if (found == std::u16string_view::npos ||
                static_cast<int64_t>(rest.size() - found) <= m) {
                line.append(rest);
                rest = {};
                break;
            }
            cut = static_cast<int64_t>(found);
            line.append(rest.substr(0, found + 1));
            rest.remove_prefix(found + 1);
            if (rest.empty()) {
                break;
            }
        }
        lines.push_back(Trimmed(line));
    }
    return lines;
}

// Joins country text, region text and postcode with spaces. Trimmed cuts only the ends, so without
// a region the two separators in the middle both stay.
std::u16string PostcodeLabel(uint16_t countryCode, std::u16string_view postcode) {
    // The records the view reads back from its recordset carry no country table, so the texts
    // come from the country tables here.
    const uint16_t country = geoquery::CountryOfCode(countryCode);
    const uint8_t region = geoquery::RegionOfCode(countryCode);
    std::u16string text = geoquery::CountryText(country, 0);
    text += u' ';
    if (region != 0) {
        text += geoquery::RegionText(country, region, 1);
    }
    text += u' ';
    text += postcode;
    text += u' ';
    return Trimmed(text);
}

// Entry i of each column belongs to entry i of the ranges, so all five lists must keep the same
// length of 26. The ranges fall while the columns never do, and no column ends in -1; otherwise
// TextRangesValid would reject the defaults.
const TextRangeTable& DefaultTextRanges() {
    static const TextRangeTable table{
        {100000.0, 310.0, 110.0, 70.0, 50.0, 35.0, 20.0, 15.0, 11.0, 7.5,  6.0, 4.8,  4.0,
         3.5,      2.9,   1.75,  1.6,  1.4,  1.0,  0.7,  0.45, 0.3,  0.25, 0.2, 0.16, 0.13},
        {{{-1, -1, -1, -1, -1, -1, -1, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 5, 6, 7, 8, 9},
          {-1, -1, -1, -1, 0, 0, 1, 2, 2, 3, 3, 4, 4, 4, 5, 6, 6, 6, 7, 8, 9, 10, 12, 13, 14, 15},
          {-1, -1, 0, 0, 1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 16},
          {-1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12,
           13, 14, 15, 15, 15, 15, 15, 16, 16, 16, 16, 16, 16}}}};
    return table;
}

// Entry k belongs to town level k. RebuildPriorities, OnInitPaint and OnPaint all turn it into a
// paint priority by the same formula, so that formula must be changed in all three together.
const std::array<uint8_t, kRelativeTextPriorities>& DefaultRelativeTextPriorities() {
    static const std::array<uint8_t, kRelativeTextPriorities> priorities{
        20, 40, 50, 60, 70, 80, 90, 100, 110, 120, 125, 130, 135, 140, 145, 150};
    return priorities;
}

// ---- geo-search hooks ----

TownViewSearch::TownViewSearch(CTownView& view) noexcept
    : CLayerGeoSearchImpl(builtinlayers::GeoSearchKind::Town), m_view(view) {}

// Gives each search a recordset of its own, apart from the view's m_recordset, which is opened and
// closed while drawing. The result is null when there is no model, the model has no geo connection
// or the call fails.
void TownViewSearch::GetRecordset(IGeoRecordset** out) {
    *out = nullptr;
    const ComPtr<ILayerModel>& model = m_view.LayerModel();
    ComPtr<IGeoConnection> connection;
    if (!model || FAILED(model->QueryInterface(IID_IGeoConnection, connection.PutVoid()))) {
        return;
    }
    const ExtBSTR empty(u"");
    if (FAILED(connection->Execute(empty.Get(), nullptr, -1, out))) {
        *out = nullptr;
    }
}

// The highest category a search may return. A view that is not selectable gives 0, and
// lsALLSELECTABLE gives 255. Otherwise it is the level the renderer shows at its present scale, so
// that a user selects what can be seen.
uint8_t TownViewSearch::GetMaxCategory() {
    char selectable = 0;
    char exclusive = 0;
    char all = 0;
    m_view.get_State(lsSELECTABLE, &selectable);
    m_view.get_State(lsEXCLUSIVESELECTABLE, &exclusive);
    m_view.get_State(lsALLSELECTABLE, &all);
    if (selectable == 0 && exclusive == 0) {
        return 0;
    }
    if (all != 0) {
        return 255;
    }
    const MapRendererFacade* renderer = m_view.MapRenderer();
    const CRenderConfiguration* configuration = m_view.RenderConfiguration();
    if (renderer == nullptr || configuration == nullptr) {
        return 0;
    }
    const int16_t level = configuration->Town().TownLevel(renderer->GetScaleFactor());
    // Clamped before the cast, because a negative level would otherwise wrap: -1 would become 255
    // and let every category through.
    return static_cast<uint8_t>(std::clamp<int>(level, 0, 255));
}

// Maps the smallest-text column at the current scale to a level: 16 and more gives 1, 12 to 15
// gives 2, 8 to 11 gives 3 and 4 to 7 gives 4. Lower values, or a missing Detail or map view, fall
// through to the configuration's own level.
int32_t TownViewSearch::GetMapLevel() {
    char all = 0;
    m_view.get_State(lsALLSELECTABLE, &all);
    if (all != 0) {
        return 1;
    }
    LONG c = -1;
    ComPtr<INavigate> navigate;
    if (m_view.m_detail && m_view.MapView() &&
        SUCCEEDED(m_view.MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) &&
        SUCCEEDED(m_view.m_detail->get_ZoomPropertyByScale(kZoomSmall, navigate.Get(), &c))) {
        if (c >= 16) {
            return 1;
        }
        if (c >= 12) {
            return 2;
        }
        if (c >= 8) {
            return 3;
        }
        if (c >= 4) {
            return 4;
        }
    }
    const CRenderConfiguration* configuration = m_view.RenderConfiguration();
    return configuration != nullptr ? configuration->GetLevel() : 0;
}

void TownViewSearch::GetSearchLimit(GeoRect* limit) {
    const CRenderConfiguration* configuration = m_view.RenderConfiguration();
    // Without a configuration there is no drawn area to go by, so the base class sets the limit.
    if (configuration == nullptr) {
        CLayerGeoSearchImpl::GetSearchLimit(limit);
        return;
    }
    const RECT& total = configuration->GetTotalRect();
    limit->left = coord::ScaleToMercatorOrigin(total.left);
    limit->top = coord::ScaleToMercatorOrigin(total.top);
    limit->right = coord::ScaleToMercatorOrigin(total.right);
    limit->bottom = coord::ScaleToMercatorOrigin(total.bottom);
}

void TownViewSearch::ConvertPoints(POINT* points, LONG* count) {
    ComPtr<ITransform> transform;
    if (!m_view.MapView() ||
        FAILED(m_view.MapView()->get_Transform(transform.ReleaseAndGetAddressOf())) || !transform) {
        // Thrown and not returned, since this hook has no result through which the search could
        // learn that the points are still pixels.
        throw std::runtime_error("ITransform not available");
    }
    transform->Trans(cfPIXEL, cfMERCATOR, points, *count);
}

// ---- construction ----

CTownView::CTownView() : CRenderedLayerView(&builtinlayers::CLSID_TownView), m_search(*this) {
    // The priority list has to be there before the first paint, so it is built at construction and
    // not when a model arrives.
    RebuildPriorities();
}

CTownView::~CTownView() = default;

HRESULT CTownView::FinalConstruct() {
    m_detail = nullptr;
    ComPtr<IDetail> detail;
    if (SUCCEEDED(
            CoCreateInstance(CLSID_Detail, nullptr, CLSCTX_ALL, IID_IDetail, detail.PutVoid())) &&
        detail) {
        ComPtr<IDetail3> detail3;
        detail->QueryInterface(IID_IDetail3, detail3.PutVoid());
        m_detail = detail;
    }
    // Succeeds even if no Detail could be created. The view then works without text ranges, which
    // is why the code using m_detail tests it for null first.
    return S_OK;
}

HRESULT CTownView::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // Each interface needs its own cast, because with several base classes the pointers differ.
    // IDispatch is answered with the geo-search dispatch interface.
    if (riid == IID_ITownView || riid == IID_ITownView2_5_5_1_12 || riid == IID_ITownView2) {
        *ppv = static_cast<ITownView2*>(this);
    } else if (riid == IID_ILayerGeoSearch) {
        *ppv = static_cast<ILayerGeoSearch*>(this);
    } else if (riid == IID_ILayerGeoSearchDispatch || riid == IID_IDispatch) {
        *ppv = static_cast<ILayerGeoSearchDispatch*>(this);
    } else if (riid == IID_ITemporaryObject) {
        *ppv = static_cast<ITemporaryObject*>(this);
    } else if (riid == IID_ILayerBitmap) {
        *ppv = static_cast<ILayerBitmap*>(this);
    } else if (riid == IID_IGraphicEngine) {
        *ppv = static_cast<IGraphicEngine*>(this);
    } else if (riid == IID_ISpecifyPropertyPages) {
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    } else {
        // Returns directly, since the base call does its own reference counting; the AddRef below
        // is only for the pointers handed out here.
        return CLayerView::QueryInterface(riid, ppv);
    }
    AddRef();
    return S_OK;
}

// The view keeps a selection set and answers geo searches, so its towns can be selected.
bool CTownView::SupportsState(ELayerState capability) {
    return capability == lsSUPPORTSELECTION;
}

// ---- helpers ----

double CTownView::CurrentScale() const {
    ComPtr<INavigate> navigate;
    // Stays 0 when there is no map view or it cannot navigate. The comparisons with upper limits
    // then take it for the smallest scale.
    double scale = 0.0;
    if (MapView() && SUCCEEDED(MapView()->QueryInterface(IID_INavigate, navigate.PutVoid())) &&
        navigate) {
        navigate->get_Scale(&scale);
    }
    return scale;
}

// A missing set, a failed call and an empty set all count as no selection.
bool CTownView::SelectionPresent() {
    ComPtr<INotificationSet2> selection;
    LONG count = 0;
    return SUCCEEDED(get_Selection(selection.ReleaseAndGetAddressOf())) && selection &&
           SUCCEEDED(selection->get_Count(&count)) && count > 0;
}

void CTownView::RefreshAll() {
    (void)Refresh(layers::kAllRect);
}

// For code that cannot go on without a configuration. Code that can, such as SymbolRadius or
// LabelText, uses RenderConfiguration() and tests for null.
CRenderConfiguration& CTownView::Configuration() const {
    CRenderConfiguration* configuration = RenderConfiguration();
    if (configuration == nullptr) {
        throw com::SystemError(E_ABORT, "the map view offers no render configuration");
    }
    return *configuration;
}

CTownRenderSetup* CTownView::TownSetup() const {
    // The cast holds because put_LayerModel and put_MapView install either a CTownRenderSetup or
    // null. Another kind of set-up must not be installed in this view.
    return static_cast<CTownRenderSetup*>(RenderSetup());
}

GdiCanvas& CTownView::DrawingCanvas() {
    // A canvas lent through put_Canvas takes precedence over the view's own, for measuring as well
    // as for drawing.
    return m_lentCanvas != nullptr ? *m_lentCanvas : Canvas();
}

void CTownView::RebuildPriorities() {
    // Lists everything the view could ever paint; OnInitPaint then reports the part that applies
    // to one paint. It has to run again whenever m_relativeTextPriorities changes.
    std::vector<ULONG> list{kSelectedPriority, kSymbolPriority};
    for (const uint8_t p : m_relativeTextPriorities) {
        list.push_back(kTextPriorityBase + p * kPriorityCategoryStep);
    }
    SetPriorities(list.data(), list.size());
}

void CTownView::ResetTextRanges() {
    if (!m_detail) {
        return;
    }
    const TextRangeTable& table = DefaultTextRanges();
    // The defaults are shared and constant while the Detail takes a pointer to changeable data, so
    // it gets a copy.
    std::array<double, 26> ranges = table.ranges;
    m_detail->put_Ranges(ranges.data(), static_cast<LONG>(ranges.size()));
    for (LONG property = kZoomHuge; property <= kZoomSmall; ++property) {
        std::array<LONG, 26> column = table.categories[static_cast<size_t>(property)];
        m_detail->put_ZoomProperty(property, column.data(), static_cast<LONG>(column.size()));
    }
}

bool CTownView::TextRangesValid() {
    if (!m_detail) {
        // Without a Detail there are no ranges that could be wrong.
        return true;
    }
    for (LONG property = kZoomHuge; property <= kZoomSmall; ++property) {
        if (!ColumnValid(*m_detail, property)) {
            return false;
        }
    }
    return true;
}

int32_t CTownView::SymbolRadius(int32_t category) const {
    int32_t low = m_symbolSizeMin;
    int32_t high = m_symbolSizeMax;
    if (const CRenderConfiguration* configuration = RenderConfiguration()) {
        low = configuration->Town().GetSymbolSizeMin();
        high = configuration->Town().GetSymbolSizeMax();
    }
    // Interpolates over 16 steps in whole numbers. With sizes 4 to 20 and category 8 the size is 4
    // + 8 * 16 / 16 = 12, and a resolution factor of 1.5 makes it 18. Fractions are cut off.
    const int32_t size = low + (category * (high - low)) / 16;
    return static_cast<int32_t>(size * m_resolutionFactor);
}

double CTownView::GetDimFactor() const {
    // The base keeps the dim factor in its own canvas.
    return const_cast<CTownView*>(this)->Canvas().Brightness();
}

bool CTownView::IsVisible() const {
    char visible = 0;
    const_cast<CTownView*>(this)->get_State(lsVISIBLE, &visible);
    return visible != 0;
}

// An index outside the huge to medium range gets the small font, so a wrong index never reads
// outside the array.
LOGFONTW CTownView::GetFont(int index) const {
    return m_fonts[index >= tfHUGE && index <= tfMEDIUM ? static_cast<size_t>(index)
                                                        : size_t{tfSMALL}];
}

// ---- ILayerView, ILayerViewManager ----

HRESULT CTownView::get_Detail(IDetail** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = ComPtr<IDetail>(m_detail).Detach();
    // If no Detail was created, the caller gets S_OK together with a null pointer.
    return S_OK;
}

HRESULT CTownView::put_LayerModel(ILayerModel* model) {
    HRESULT hr = com::Guarded(kSource, [&] {
        m_recordset = nullptr;
        if (model == nullptr) {
            SetRenderSetup(nullptr);
            return S_OK;
        }
        // The set-up writes into the configuration known at this moment. If the map view comes
        // later, put_MapView replaces the set-up.
        SetRenderSetup(std::make_unique<CTownRenderSetup>(RenderConfiguration(), this));
        ComPtr<IGeoConnection> connection;
        const HRESULT found = model->QueryInterface(IID_IGeoConnection, connection.PutVoid());
        if (FAILED(found)) {
            return found;
        }
        const ExtBSTR empty(u"");
        return connection->Execute(empty.Get(), nullptr, -1, m_recordset.ReleaseAndGetAddressOf());
    });
    // A failed change leaves neither recordset nor set-up behind, and the base class is not told
    // of the new model.
    if (FAILED(hr)) {
        m_recordset = nullptr;
        SetRenderSetup(nullptr);
        return hr;
    }
    // Reached with a null model as well, so that the base class lets go of its model too.
    return CRenderedLayerView::put_LayerModel(model);
}

HRESULT CTownView::put_MapView(IUnknown* mapView) {
    // The base goes first, because RenderConfiguration() gives the new renderer's configuration
    // only afterwards.
    const HRESULT hr = CRenderedLayerView::put_MapView(mapView);
    // The render set-up writes into the configuration of the renderer the view draws with.
    if (SUCCEEDED(hr) && RenderSetup() != nullptr) {
        // A new object and not just a mark: the old one holds a pointer to the previous
        // configuration and font indexes that are valid only there. The new one starts out as
        // changed and makes its fonts again.
        SetRenderSetup(std::make_unique<CTownRenderSetup>(RenderConfiguration(), this));
    }
    return hr;
}

// ---- painting ----

HRESULT CTownView::OnInitPaint(LONG dc, LONG dcInfo, RECT updateRect, ULONG* priorities,
                               LONG* numPriorities) {
    // The base runs first; whatever it put into the priorities and their count is overwritten
    // below.
    CRenderedLayerView::OnInitPaint(dc, dcInfo, updateRect, priorities, numPriorities);
    const double scale = CurrentScale();
    // Kept for the whole paint: SymbolRadius and the label spacing use it, and so does a temporary
    // mark drawn later.
    m_resolutionFactor = DrawingCanvas().TextScale();
    LONG count = 0;
    const auto report = [&](ULONG priority) {
        // A caller may pass no array and still get the count. The array must hold the full list,
        // which is the two fixed priorities and one for each text level.
        if (priorities != nullptr) {
            priorities[count] = priority;
        }
        ++count;
    };
    if (SelectionPresent() && scale <= m_selectedTextNever) {
        report(kSelectedPriority);
    }
    report(kSymbolPriority);
    const MapRendererFacade* renderer = MapRenderer();
    const CRenderConfiguration* configuration = RenderConfiguration();
    if (scale <= m_symbolTextNever && renderer != nullptr && configuration != nullptr) {
        const int32_t n = configuration->Town().TownLevel(renderer->GetScaleFactor());
        // Level n is included, so a level of 3 reports four text priorities. A negative level
        // reports none, and the size test keeps a high level inside the table.
        for (int32_t k = 0; k <= n && static_cast<size_t>(k) < m_relativeTextPriorities.size();
             ++k) {
            report(kTextPriorityBase +
                   m_relativeTextPriorities[static_cast<size_t>(k)] * kPriorityCategoryStep);
        }
    }
    *numPriorities = count;
    return S_OK;
}

HRESULT CTownView::OnPaint(LONG dc, LONG, RECT, ITransform* transform, ULONG priority) {
    // Comes before the renderer test, because the selected labels are drawn by the view itself and
    // need no renderer.
    if (priority == kSelectedPriority) {
        DrawSelectedTowns(HandleFromLong<HDC>(dc), transform);
        return S_OK;
    }
    MapRendererFacade* renderer = MapRenderer();
    if (renderer == nullptr) {
        return S_OK;
    }
    if (priority == kSymbolPriority) {
        renderer->RenderMap(false, false, false, kFirstSymbolLayer, kLastSymbolLayer);
        return S_OK;
    }
    // Goes on after a match, so that levels sharing one priority are all drawn.
    for (size_t k = 0; k < m_relativeTextPriorities.size(); ++k) {
        if (kTextPriorityBase + m_relativeTextPriorities[k] * kPriorityCategoryStep == priority) {
            const auto layer = kFirstTextLayer + static_cast<uint32_t>(k);
            renderer->RenderMap(false, false, false, layer, layer);
        }
    }
    return S_OK;
}

void CTownView::ApplyRenderConfiguration() {
    // Throws when there is no configuration, before any setting has been written.
    CRenderConfiguration& configuration = Configuration();
    TownConfiguration& town = configuration.Town();
    const double correction = ScaleCorrection();
    if (m_symbolTextRangesSet) {
        town.SetSymbolTextNever(m_symbolTextNever * correction);
        town.SetSymbolTextAlways(m_symbolTextAlways * correction);
    }
    town.SetSymbolsNever(m_townSymbolsNever * correction);
    town.SetSymbolOnlyIfName(m_symbolsIfTextNotVisible != 0 ? kSymbolOnlyIfNameScale : 0.0);
    if (!m_detail) {
        return;
    }
    ComPtr<INavigate> navigate;
    if (MapView()) {
        MapView()->QueryInterface(IID_INavigate, navigate.PutVoid());
    }
    LONG level = 0;
    m_detail->get_Level(&level);
    // The font classes are read at detail level 0, so raising the detail does not shift which
    // towns get the large fonts. The user's level is put back before the name limit is read.
    m_detail->put_Level(0);
    LONG huge = 0;
    LONG big = 0;
    LONG medium = 0;
    // The fonts are assigned only if all three columns could be read; after a failure the earlier
    // assignment stays.
    if (SUCCEEDED(m_detail->get_ZoomPropertyByScale(kZoomHuge, navigate.Get(), &huge)) &&
        SUCCEEDED(m_detail->get_ZoomPropertyByScale(kZoomBig, navigate.Get(), &big)) &&
        SUCCEEDED(m_detail->get_ZoomPropertyByScale(kZoomMedium, navigate.Get(), &medium)) &&
        TownSetup() != nullptr) {
        TownSetup()->AssignFontsByClass(huge, big, medium);
    }
    m_detail->put_Level(level);
    LONG shown = -1;
    if (FAILED(m_detail->get_ZoomPropertyByScale(kZoomSmall, navigate.Get(), &shown))) {
        // With -1 no class passes the test below, so all names are switched off.
        shown = -1;
    }
    if (level > 0) {
        // With a raised detail level two classes fewer get the full threshold: a value of 8
        // becomes 6, so classes 0 to 6 are named here. The offset set through SetDetail belongs to
        // the same case.
        shown -= 2;
    }
    for (int i = 0; i < TownConfiguration::kClasses; ++i) {
        town.SetNameThreshold(i, i <= shown ? kShownTextScale : 0.0);
    }
    town.SetDetail(level < 1 ? 0 : kLevelOffset);
    town.SetMaxDeltaLevel(kLevelDistance);
}

// Queries the selected towns by their handle set and draws a label for each. Anything missing on
// the way ends it quietly, so the rest of the paint is not disturbed.
void CTownView::DrawSelectedTowns(HDC dc, ITransform* transform) {
    if (!m_recordset || transform == nullptr) {
        return;
    }
    ComPtr<IGeoParameter> parameter;
    if (FAILED(m_recordset->QueryInterface(IID_IGeoParameter, parameter.PutVoid())) || !parameter) {
        return;
    }
    ComPtr<INotificationSet2> selection;
    ComPtr<IHandleSet> handles;
    ComPtr<IHandleSet2> handles2;
    if (FAILED(get_Selection(selection.ReleaseAndGetAddressOf())) || !selection ||
        FAILED(selection->get_Set(handles.ReleaseAndGetAddressOf())) || !handles ||
        FAILED(handles->QueryInterface(IID_IHandleSet2, handles2.PutVoid()))) {
        return;
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UNKNOWN;
    // Borrowed from handles2, which lives to the end of the method, so the VARIANT is not cleared.
    value.punkVal = handles2.Get();
    parameter->put_Value(value);

    // Opened after the parameter is set, since the query refers to it as @p. The destructor closes
    // the recordset on every way out, so m_recordset is free for the next query.
    const OpenQuery query(*m_recordset, u"SELECT * WHERE ID IS \"@p\";");
    ComPtr<IClip> clip;
    if (FAILED(CoCreateInstance(CLSID_Clip, nullptr, CLSCTX_ALL, IID_IClip, clip.PutVoid())) ||
        !clip) {
        return;
    }
    EClipFlags flags = clpINSERT;
    // Up to this scale labels are only entered into the clip. Above it they are also checked, with
    // extra spacing in scaled pixels, so a label may be turned down.
    if (CurrentScale() > m_selectedTextAlways) {
        flags = static_cast<EClipFlags>(clpCHECK | clpINSERT);
        clip->put_AdditionalSpace(RoundAway(m_selectedTextAdditionalSpace * m_resolutionFactor));
        clip->put_CheckSpace(RoundAway(m_selectedTextCheckSpace * m_resolutionFactor));
    }
    m_recordset->MoveFirst();
    VARIANT_BOOL eof = VARIANT_TRUE;
    while (SUCCEEDED(m_recordset->get_EOF(&eof)) && eof != VARIANT_TRUE) {
        // Fetches blocks of kSelectedBlock rows, so a large selection is never held in memory as a
        // whole.
        OwnedVariant rows;
        if (FAILED(m_recordset->GetRows(kSelectedBlock, Missing(), Missing(), &rows.Get()))) {
            break;
        }
        const int32_t read = ForEachTown(rows.Get(), [&](const builtinlayers::TownRecord& town) {
            POINT at{town.m_x, town.m_y};
            if (FAILED(transform->Trans(cfMERCATOR, cfPIXEL, &at, 1))) {
                // Leaves out only this town; the visitor is called for the next one.
                return;
            }
            try {
                DrawLabel(dc, *clip, town, at, flags, true);
            } catch (const std::exception&) {
                // A label that fails is left out; the others are drawn.
            }
        });
        rows = OwnedVariant();
        // A block without a readable record ends the loop. Otherwise a recordset that never
        // reports its end would keep the paint going forever.
        if (read == 0) {
            break;
        }
    }
}

std::u16string CTownView::LabelText(const builtinlayers::TownRecord& town) const {
    // Tested before the postcode setting, so these records show the bare postcode even when the
    // others get the country and region in front.
    if (town.m_objectType == 1 && town.m_category >= 14) {
        return std::u16string(town.m_postcode.View());
    }
    const CRenderConfiguration* configuration = RenderConfiguration();
    if (configuration != nullptr && configuration->Town().GetShowPostcode()) {
        return PostcodeLabel(town.m_countryCode, town.m_postcode.View());
    }
    // The district is the more precise name and is preferred; the town name is used only when
    // there is none.
    if (!town.m_district.View().empty()) {
        return std::u16string(town.m_district.View());
    }
    return std::u16string(town.m_town.View());
}

void CTownView::DrawLabel(HDC dc, IClip& clip, const builtinlayers::TownRecord& town, POINT at,
                          EClipFlags flags, bool selected) {
    GdiCanvas& canvas = DrawingCanvas();
    // The medium font is used for each label, whatever the town's category.
    HFONT font = canvas.CreateFontIndirect(m_fonts[tfMEDIUM], 1.0);
    HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    struct FontScope {
        HDC dc;
        HFONT font;
        HGDIOBJ previous;
        ~FontScope() {
            if (font != nullptr) {
                // A font must not be deleted while it is selected into a device context, so the
                // previous one goes back first. As a destructor this also covers the early returns
                // and exceptions below.
                SelectObject(dc, previous);
                DeleteObject(font);
            }
        }
    } scope{dc, font, previousFont};

    int32_t minimum = 5;
    if (const CRenderConfiguration* configuration = RenderConfiguration()) {
        minimum = configuration->Town().GetMinimumCharacters();
    }
    const std::vector<std::u16string> lines = BreakLabelLines(LabelText(town), minimum);
    std::vector<SIZE> extents;
    LONG width = 0;
    LONG height = 0;
    // The lines are measured with the font selected above. The widest line sets the block's width
    // and the heights add up.
    for (const std::u16string& line : lines) {
        SIZE size{0, 0};
        GdiCanvas::GetTextExtent(dc, line, size);
        extents.push_back(size);
        width = std::max(width, size.cx);
        height += size.cy;
    }
    const int32_t r = SymbolRadius(town.m_category);
    RECT text{at.x, at.y, at.x + width, at.y + height};
    // Half the symbol radius in whole pixels, as the symbols are drawn.
    const int32_t halfRadiusPixels = r / 2;
    const auto halfRadius = static_cast<double>(halfRadiusPixels);
    // Centres the block under the town, just below the symbol. With a radius of 12 and a factor of
    // 1 it moves down by 2 + 6 = 8 pixels. With clpARRANGE the block keeps its corner at the
    // point.
    if ((flags & clpARRANGE) == 0) {
        const LONG down = RoundAway(2 * m_resolutionFactor + halfRadius);
        text.left -= width / 2;
        text.right -= width / 2;
        text.top += down;
        text.bottom += down;
    }
    const LONG q = RoundAway(halfRadius + m_resolutionFactor);
    const RECT symbol{at.x - q, at.y - q, at.x + q, at.y + q};
    // The clip gets the text rectangle by pointer, so the drawing below reads its position from
    // text again and not from the town's point.
    const HRESULT placed = clip.text(&symbol, flags, &text);
    if (FAILED(placed) || placed == S_FALSE) {
        return;
    }
    if (!selected && (flags & clpINSERT) == 0) {
        return;
    }
    const LONG anchorX = (text.left + text.right) / 2;
    LONG y = text.top;
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT);
    const COLORREF colour = selected ? m_selectedTextColor : m_symbolTextColor;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line is centred on its own around the middle of the block.
        canvas.TextOutHalo(dc, colour, anchorX - extents[i].cx / 2, y, lines[i], true);
        y += extents[i].cy;
    }
}

// ---- ITemporaryObject ----

HRESULT CTownView::Set(LONG IDHigh, LONG IDLow) {
    return com::Guarded(kTemporarySource, [&] {
        // Cleared first, so that a failed Set leaves no mark and Draw answers E_ABORT instead of
        // showing the previous town.
        m_temporaryCategory = -1;
        if (!m_recordset) {
            return E_ABORT;
        }
        // The low half is the handle's low 32 bits as they were cut into a LONG: taken as
        // unsigned, or a handle whose low half is 2^31 or more would name another town.
        const int64_t id =
            static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(IDHigh)) << 32) |
                                 static_cast<uint32_t>(IDLow));
        // The query wants the handle as one decimal number. The halves 1 and -1 give 2^32 +
        // 4294967295 = 8589934591.
        const std::string digits = std::to_string(id);
        const std::u16string text =
            u"SELECT * WHERE ID IS \"" + std::u16string(digits.begin(), digits.end()) + u"\";";
        const OpenQuery query(*m_recordset, text);
        OwnedVariant rows;
        bool found = false;
        if (SUCCEEDED(m_recordset->GetRows(1, Missing(), Missing(), &rows.Get()))) {
            ForEachTown(rows.Get(), [&](const builtinlayers::TownRecord& town) {
                // Only the first record counts, even if the block should hold more.
                if (!found) {
                    m_temporaryPoint = POINT{town.m_x, town.m_y};
                    m_temporaryCategory = town.m_category;
                    found = true;
                }
            });
        }
        return found ? S_OK : E_ABORT;
    });
}

HRESULT CTownView::Reset() {
    m_temporaryCategory = -1;
    return S_OK;
}

HRESULT CTownView::Draw(LONG dc) {
    // A category of -1 means that no town is set; it is the state after Reset or a failed Set.
    if (m_temporaryCategory < 0 || !MapView()) {
        return E_ABORT;
    }
    return com::Guarded(kTemporarySource, [&] {
        ComPtr<ITransform> transform;
        if (FAILED(MapView()->get_Transform(transform.ReleaseAndGetAddressOf())) || !transform) {
            return E_FAIL;
        }
        // Works on a copy, because Trans overwrites the point and m_temporaryPoint has to stay in
        // Mercator units for the next Draw.
        POINT at = m_temporaryPoint;
        const HRESULT converted = transform->Trans(cfMERCATOR, cfPIXEL, &at, 1);
        if (FAILED(converted)) {
            return converted;
        }
        HDC context = HandleFromLong<HDC>(dc);
        // Twice the symbol radius, so the circle lies outside the symbol, but at least 8: a radius
        // of 3 would give only 6.
        const int32_t r = std::max(2 * SymbolRadius(m_temporaryCategory), kTemporaryMinimumRadius);
        HPEN pen = CreatePen(PS_SOLID, kTemporaryPenWidth, kTemporaryColour);
        HGDIOBJ previousPen = SelectObject(context, pen);
        HGDIOBJ previousBrush = SelectObject(context, GetStockObject(NULL_BRUSH));
        // With an XOR pen a second identical Draw removes the mark again. That works only while
        // the map position, the category and the symbol sizes stay the same between the two calls.
        const int previousMode = SetROP2(context, R2_XORPEN);
        Rectangle(context, at.x - 1, at.y - 1, at.x + 1, at.y + 1);
        Ellipse(context, at.x - r, at.y - r, at.x + r, at.y + r);
        SetROP2(context, previousMode);
        // The brush and pen go back before the pen is deleted. The null brush is a stock object
        // and is not deleted.
        SelectObject(context, previousBrush);
        SelectObject(context, previousPen);
        DeleteObject(pen);
        return S_OK;
    });
}

// ---- ILayerBitmap, IGraphicEngine, ISpecifyPropertyPages ----

HRESULT CTownView::get_Bitmap(ULONG* hBitmap) {
    if (hBitmap == nullptr) {
        return E_POINTER;
    }
    *hBitmap = 0;
    return com::Guarded(kSource, [&] {
        HBITMAP bitmap = platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(kBitmapResource));
        if (bitmap == nullptr) {
            return E_FAIL;
        }
        *hBitmap = static_cast<ULONG>(reinterpret_cast<uintptr_t>(bitmap));
        return S_OK;
    });
}

HRESULT CTownView::put_Canvas(intptr_t canvas) {
    // Only the pointer is kept, so the lender must take it back by passing 0 before the canvas
    // goes away. After that the view's own canvas is used again.
    m_lentCanvas = reinterpret_cast<GdiCanvas*>(canvas);
    return S_OK;
}

HRESULT CTownView::GetPages(CAUUID* pPages) {
    static constexpr CLSID kPages[] = {CLSID_LayerViewPropertyPage, CLSID_TownViewPropertyPage,
                                       CLSID_TownViewPropertyPage2};
    return ListPropertyPages(kPages, pPages);
}

// ---- ILayerGeoSearch ----

HRESULT CTownView::PolygonSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    // The four searches are passed on to m_search, which asks this view through the TownViewSearch
    // hooks for the recordset, the category limit and the search area.
    return m_search.PolygonSearch(polyPoints, numPoints, vResult);
}

HRESULT CTownView::EllipseSearch(RECT boundingRect, VARIANT* vResult) {
    return m_search.EllipseSearch(boundingRect, vResult);
}

HRESULT CTownView::NearestSearch(POINT referencePoint, LONG maxResults, VARIANT* vResult) {
    return m_search.NearestSearch(referencePoint, maxResults, vResult);
}

HRESULT CTownView::IntersectionSearch(POINT* polyPoints, LONG numPoints, VARIANT* vResult) {
    return m_search.IntersectionSearch(polyPoints, numPoints, vResult);
}

} // namespace townview
