// The drawing step of the address monitor view: the records of the update rectangle (or the
// selection, or the spider results) fetched in blocks and drawn as symbols with labels.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/view/AMView.h"
#include "addressmonitor/view/SymbolConditions.h"
#include "addressmonitor/view/SymbolDrawing.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/KernelError.h"
#include "platform/ado/Ado.h"
#include "platform/com/ComError.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <memory>
#include <string>

namespace addressmonitor {

namespace {

// DrawSymbols polls the map's message break before each block, so this size also bounds how many
// records are handled between two polls.
constexpr LONG kBlockRows = 1500;
// These values are single bits tested against m_paintMode and can be combined: 2 + 32 = 34
// suppresses the labels of the ordinary pass and fills m_visible.
constexpr LONG kPaintNoLabels = 2;
constexpr LONG kPaintNoSpiderLines = 4;
constexpr LONG kPaintDrawSpiderLabels = 16;
constexpr LONG kPaintCacheObjects = 32;
constexpr LONG kPaintNoDefaultShape = 128;
constexpr LONG kPaintNoSpiderSelected = 256;
constexpr LONG kPaintNoSymbol = 512;
constexpr LONG kPaintOnlyDefaultShapeIfInvisible = 1024;

using BaseColumn = ViewQueries::BaseColumn;

HDC ContextOf(LONG handle) {
    return HandleFromLong<HDC>(handle);
}

// A green circle of size 10, since a COLORREF keeps red in its low byte. DrawSymbols starts each
// record from this symbol and may return to it in the spider pass.
SymbolProperties DefaultSymbol() {
    SymbolProperties p;
    p.color = 0x00FF00;
    p.size = 10;
    p.shape = fsCircle;
    p.stretch = false;
    return p;
}

// Colour -1, a size of zero or less, or the shape fsNone each make a symbol undrawable.
// DrawSymbols skips such a record before it can count as a repeat at its point.
bool Visible(const SymbolProperties& p) {
    return p.color != -1 && p.size > 0 && p.shape != fsNone;
}

// The colon is part of the set so that a drive-relative name such as D:pin.bmp also counts as
// having a folder.
bool HasFolder(const std::u16string& name) {
    return name.find_first_of(u"/\\:") != std::u16string::npos;
}

} // namespace

// The priority picks the pass: kPriorities[1] draws the selection, kPriorities[3] the spider
// results, another value the ordinary records. The pass decides the query, the clearing of
// m_visible and the branch taken in DrawRecord. The answer is E_FAIL without a recordset, S_FALSE
// when the message break cut the drawing short, and otherwise S_OK, also after an exception that
// was caught and reported.
HRESULT CAMView::OnPaint(LONG dc, LONG, RECT updateRect, ITransform* transform, ULONG priority) {
    std::u16string query;
    const bool selectionPass = priority == kPriorities[1];
    const bool spiderPass = priority == kPriorities[3] && !selectionPass;
    bool built = false;
    if (selectionPass) {
        // This query takes no rectangle, so updateRect has no part in it. DrawSymbols later drops
        // the rows whose key is not in the selection's handle set.
        built = BuildSelectionQuery(query, false);
    } else {
        built = m_queries.BuildRectangleQuery(updateRect, query, false, spiderPass);
    }
    ComPtr<IUnknown> rows;
    OwnedBstr text =
        OwnedBstr::Adopt(SysAllocStringLen(query.data(), static_cast<UINT>(query.size())));
    // Without a query or a model, hr becomes E_FAIL without a call, so these cases leave through
    // the same exit as a failed query.
    const HRESULT hr =
        built && m_amModel
            ? m_amModel->GetRecordSetByQuery(text.Get(), rows.ReleaseAndGetAddressOf())
            : E_FAIL;
    ComPtr<_Recordset> recordset;
    if (FAILED(hr) || !rows || FAILED(rows->QueryInterface(IID__Recordset, recordset.PutVoid()))) {
        FireAMError(u"Paint", u"AMModel ADOError", m_amModel.Get());
        return E_FAIL;
    }
    HDC hdc = ContextOf(dc);
    SetBkMode(hdc, OPAQUE);
    // m_clip is a member but serves a single paint: it is fetched here, used by DrawRecord and
    // released at the end. If it stays null, symbols are still drawn but labels are not.
    m_clip.Reset();
    if (MapView() && SUCCEEDED(MapView()->get_Clip(m_clip.ReleaseAndGetAddressOf())) && m_clip) {
        m_clip->put_AdditionalSpace(0);
        m_clip->put_CheckSpace(0);
    }
    ComPtr<IHandleSet> selected;
    // If the selection or its set cannot be had, selected stays null, InHandleSet answers false
    // for each key and this pass draws nothing.
    if (selectionPass) {
        ComPtr<INotificationSet2> selection;
        if (SUCCEEDED(get_Selection(selection.ReleaseAndGetAddressOf())) && selection) {
            selection->get_Set(selected.ReleaseAndGetAddressOf());
        }
    } else if (!spiderPass) {
        // The spider pass adds to the list that the ordinary pass left, so clearing it in that
        // pass would lose the ordinary records.
        m_visible.clear();
    }
    ComPtr<IQuickInfo> quickInfo;
    if (QuickInfoShown()) {
        // MapView() needs no test here because QuickInfoShown answers true only when there is a
        // map view.
        MapView()->QueryInterface(IID_IQuickInfo, quickInfo.PutVoid());
    }
    bool broken = false;
    // Exceptions end here so that they do not cross the HRESULT interface and the cleanup below
    // runs after a failure too.
    try {
        broken = DrawSymbols(hdc, *transform, *recordset, selectionPass, spiderPass, selected.Get(),
                             quickInfo.Get());
    } catch (const _com_error& error) {
        // A component's error while the rows are read or drawn is told in its own words.
        const std::u16string description =
            error.Description().empty() ? u"unknown error" : error.Description();
        kernel::ReportComError(
            ExtBSTR(ErrorText(__FILE__, __LINE__, u"DrawSymbols", description).c_str()),
            IID_IAMView, kAMLogChannel);
        FireAMError(u"DrawSymbols", description, m_amModel.Get());
    } catch (...) {
        ReportInternalError(u"Paint");
        FireAMError(u"Paint", u"Internal error", m_amModel.Get());
    }
    // The pictures gathered during this paint are dropped, so a SymbolEntry pointer is meant for
    // use within one paint.
    m_symbols.Clear();
    m_clip.Reset();
    return broken ? S_FALSE : S_OK;
}

std::unique_ptr<SymbolSurface> CAMView::NewSymbolSurface(HDC dc) {
    return std::make_unique<GdiSymbolSurface>(dc, Canvas());
}

// Both the layer and the map must have quick info switched on. The flags start at 0 and a failed
// get_State counts as off.
bool CAMView::QuickInfoShown() {
    char layerShows = 0;
    char mapShows = 0;
    return SUCCEEDED(get_State(lsSHOWQUICKINFO, &layerShows)) && layerShows != 0 && MapView() &&
           SUCCEEDED(MapView()->get_State(msSHOWQUICKINFO, &mapShows)) && mapShows != 0;
}

// Copies each row into the shared query columns, filters it, settles its symbol and passes it to
// DrawRecord. EvaluateRecord, QuickInfoText, DescriptionText and the labels read those shared
// columns, so they speak of the current row and must be called before the next one is copied.
// Returns true only when the message break ended the loop.
bool CAMView::DrawSymbols(HDC dc, ITransform& transform, _Recordset& recordset, bool selectionPass,
                          bool spiderPass, IHandleSet* selected, IQuickInfo* quickInfo) {
    const std::unique_ptr<SymbolSurface> ownSurface = NewSymbolSurface(dc);
    SymbolSurface& surface = *ownSurface;
    POINT previous{0, 0};
    int32_t repeats = 1;
    bool first = true;
    std::vector<QueryColumn>& columns = m_queries.SelectList();
    const auto& descriptions = m_queries.DescriptionColumns();
    const std::vector<int32_t>& spiderKeys = m_queries.SpiderKeys();
    const bool spiderShown = !spiderKeys.empty() && (m_paintMode & kPaintIgnoreSpiderResults) == 0;
    // Tells the other passes to leave out the symbol of a spider result. It takes spider keys that
    // the paint mode does not ignore, plus m_spiderOwnSymbol or one of the three listed bits. Such
    // a record still reaches DrawRecord, with shown false, for its selection ring or its entry in
    // m_visible.
    const bool leaveToSpider =
        spiderShown &&
        (m_spiderOwnSymbol || (m_paintMode & (kPaintOnlyDefaultShapeIfInvisible |
                                              kPaintNoDefaultShape | kPaintNoSymbol)) != 0);
    while (!recordset.GetEOF()) {
        if (MapView() && MapView()->get_MessageBreak() == S_FALSE) {
            return true;
        }
        ado::OwnedVariant block = recordset.GetRows(kBlockRows);
        // The block is read in place; the array is only locked while it is read.
        auto& data = const_cast<VARIANT&>(block.Get());
        if ((data.vt & VT_ARRAY) == 0) {
            break;
        }
        // GetRows delivers fields by records, so dimension 2 counts the records. The starting
        // bounds 0 and -1 describe an empty range.
        LONG low = 0;
        LONG high = -1;
        SafeArrayGetLBound(data.parray, 2, &low);
        SafeArrayGetUBound(data.parray, 2, &high);
        VariantArray cells(data);
        for (LONG row = low; row <= high; ++row) {
            // The running index has to match the column order of the query: the select list first,
            // then the descriptions. Both groups are copied before the first test because the
            // later steps read them through m_queries.
            int32_t index = 0;
            for (QueryColumn& column : columns) {
                cells.CopyAt(column.value->Out(), index++, row);
            }
            for (const QueryColumn& column : descriptions) {
                cells.CopyAt(column.value->Out(), index++, row);
            }
            const int32_t flags = ToLong(m_queries.BaseValue(BaseColumn::geoflags), 0);
            if (flags == 0) {
                continue;
            }
            const int32_t x = ToLong(m_queries.BaseValue(BaseColumn::x), 0);
            const int32_t y = ToLong(m_queries.BaseValue(BaseColumn::y), 0);
            const int32_t key = ToLong(m_queries.BaseValue(BaseColumn::key), 0);
            if (selectionPass && !InHandleSet(selected, key)) {
                continue;
            }
            // An active filter with an empty key list hides every record; showing them all takes
            // the flag being off.
            if (m_paintFilterActive &&
                std::find(m_paintFilter.begin(), m_paintFilter.end(), key) == m_paintFilter.end()) {
                continue;
            }
            const bool isSpiderResult =
                std::find(spiderKeys.begin(), spiderKeys.end(), key) != spiderKeys.end();
            if (spiderPass && !isSpiderResult) {
                continue;
            }
            bool shown = true;
            SymbolProperties symbol = DefaultSymbol();
            // Without m_spiderOwnSymbol, the no-default-shape bit has the conditions evaluated
            // with ignoreScale set. Otherwise m_spiderOwnSymbol or the only-if-invisible bit has
            // them evaluated with the scale respected. In the remaining case the green default
            // stands.
            if (spiderPass) {
                if (!m_spiderOwnSymbol && (m_paintMode & kPaintNoDefaultShape) != 0) {
                    symbol = EvaluateRecord(symbol, selectionPass, true);
                } else if ((m_paintMode & kPaintOnlyDefaultShapeIfInvisible) != 0 ||
                           m_spiderOwnSymbol) {
                    symbol = EvaluateRecord(symbol, selectionPass, false);
                }
                // The default returns in two cases: an own symbol is visible but the mode has the
                // no-symbol bit, or there is no own symbol, the conditions hid the record and the
                // mode wants the default then. An own symbol that is invisible stays so, and the
                // record is skipped below.
                if (m_spiderOwnSymbol && Visible(symbol) && (m_paintMode & kPaintNoSymbol) != 0) {
                    symbol = DefaultSymbol();
                } else if (!m_spiderOwnSymbol && !Visible(symbol) &&
                           (m_paintMode & kPaintOnlyDefaultShapeIfInvisible) != 0) {
                    symbol = DefaultSymbol();
                }
            } else {
                shown = !(leaveToSpider && isSpiderResult);
                // The conditions can be left out only when there is no current filter and the
                // no-default-shape bit is clear.
                if (!(m_currentFilter.empty() && (m_paintMode & kPaintNoDefaultShape) == 0)) {
                    symbol = EvaluateRecord(symbol, selectionPass, false);
                }
            }
            if (!Visible(symbol)) {
                continue;
            }
            // Only neighbouring rows are compared, so records at one point count together only if
            // the query returns them in succession. Three such rows get the counts 1, 2 and 3, and
            // m_showNumbers turns the second and third into number symbols. The flag first keeps a
            // record at (0, 0) from matching the initial value of previous.
            if (!first && x == previous.x && y == previous.y) {
                ++repeats;
                if (m_showNumbers) {
                    symbol.shape = fsNumber;
                }
            } else {
                repeats = 1;
                previous = POINT{x, y};
            }
            first = false;
            SymbolEntry* picture = nullptr;
            if (symbol.shape == fsPicture) {
                std::u16string path = symbol.imageFile;
                // A bare file name is sought in the image folder: with C:\icons, pin.bmp becomes
                // C:\icons/pin.bmp. The separator is added only where the folder does not end in
                // one.
                if (!HasFolder(path) && !m_imageFolder.empty()) {
                    std::u16string joined = m_imageFolder;
                    if (joined.back() != u'\\' && joined.back() != u'/') {
                        joined += u'/';
                    }
                    joined += path;
                    path = std::move(joined);
                }
                picture = m_symbols.Get(path, &Canvas(), static_cast<COLORREF>(m_transparentColor));
                if (picture == nullptr) {
                    // The question mark is looked up like any symbol: a QM.bmp file takes the
                    // view's transparent colour, the built-in its own magenta.
                    std::u16string fallback = u"QM";
                    picture = m_symbols.Get(fallback, &Canvas(),
                                            static_cast<COLORREF>(m_transparentColor));
                }
                // With no question mark either, the record is left out entirely, so it gets no
                // quick info and no entry in m_visible.
                if (picture == nullptr) {
                    continue;
                }
                // An unstretched picture keeps its own dimensions, so the longer side replaces the
                // size from the conditions, 24 for a picture of 16 by 24. The ring and the label
                // are laid out from this value.
                if (!symbol.stretch) {
                    symbol.size = std::max(picture->width, picture->height);
                }
            }
            POINT pixel{x, y};
            transform.Trans(cfMERCATOR, cfPIXEL, &pixel, 1);
            if (quickInfo != nullptr) {
                const std::u16string text = QuickInfoText();
                OwnedBstr info = OwnedBstr::Adopt(
                    SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
                const HRESULT inserted = quickInfo->InsertQuickInfo(pixel, info.Get());
                // The first answer other than S_OK ends quick info for the rest of this paint. The
                // pointer is a local copy, so the next paint tries again.
                if (inserted != S_OK) {
                    quickInfo = nullptr;
                }
            }
            DrawRecord(surface, dc, transform, pixel, symbol, picture, repeats, shown,
                       selectionPass, spiderPass, key, x, y);
        }
    }
    return false;
}

// Positions in a handle set run from 1 to the count. If the count cannot be read it stays 0 and
// the answer is false; a handle that cannot be read is passed over.
bool CAMView::InHandleSet(IHandleSet* set, int32_t key) {
    if (set == nullptr) {
        return false;
    }
    LONG count = 0;
    set->get_Count(&count);
    for (LONG position = 1; position <= count; ++position) {
        LONG handle = 0;
        if (SUCCEEDED(set->GetHandle(position, &handle)) && handle == key) {
            return true;
        }
    }
    return false;
}

// Applies the symbol conditions to the row now in the query columns. The view's own defaults
// replace the colour, size, shape, image and stretch of the fallback beforehand; the unchanged
// fallback comes back only when the evaluation throws.
SymbolProperties CAMView::EvaluateRecord(const SymbolProperties& fallback, bool selectionPass,
                                         bool ignoreScale) {
    SymbolProperties defaults = fallback;
    defaults.color = m_defaultColor;
    defaults.size = m_defaultSize;
    defaults.shape = m_defaultShape;
    defaults.imageFile = m_defaultImageFile;
    defaults.stretch = m_defaultStretch;
    // Pointers into the shared columns are enough, because the evaluation is over before the next
    // row overwrites them.
    TestedValues tested;
    for (const QueryColumn& column : m_queries.SelectList()) {
        if (column.kind == 0) {
            tested.color = &column.value->Get();
        } else if (column.kind == 1) {
            tested.size = &column.value->Get();
        } else if (column.kind == 2) {
            tested.shape = &column.value->Get();
        }
    }
    try {
        return EvaluateSymbolConditions(m_conditions.Get(), defaults, tested, m_mapScale,
                                        selectionPass, ignoreScale);
    } catch (...) {
        FireAMError(u"GetSymbolPropertiesByCondition", u"Internal error", nullptr);
        return fallback;
    }
}

// Selection pass: the symbol if shown, then a ring. Spider pass: symbol, label and line, each
// governed by its own paint bit. Ordinary pass: symbol and label if shown, then the entry in
// m_visible. Here x and y are the map position to be remembered, while pixel is the same point on
// the device.
void CAMView::DrawRecord(SymbolSurface& surface, HDC dc, ITransform& transform, POINT pixel,
                         const SymbolProperties& symbol, SymbolEntry* picture, int32_t repeats,
                         bool shown, bool selectionPass, bool spiderPass, int32_t key, int32_t x,
                         int32_t y) {
    // Symbols take part in clipping only when m_fineScale is set, whereas labels use m_clip
    // regardless of it.
    IClip* fineClip = m_fineScale ? m_clip.Get() : nullptr;
    const LOGFONTW& countFont = m_mapScale < m_scales[4] ? m_bigFont : m_smallFont;
    const std::string digits = std::to_string(repeats);
    const std::u16string count(digits.begin(), digits.end());
    SymbolStyle style;
    style.shape = symbol.shape;
    style.size = symbol.size;
    style.fill = static_cast<COLORREF>(symbol.color);
    const auto drawSymbol = [&] {
        if (symbol.shape == fsPicture && picture != nullptr) {
            DrawPicture(dc, *picture, pixel, symbol.size, symbol.stretch, fineClip);
        } else {
            DrawSymbol(surface, fineClip, pixel.x, pixel.y, style, count, countFont);
        }
    };
    const double f = surface.Factor();
    // For a picture the ring size is divided by the surface factor: size 20 and factor 1.5 give 30
    // / 1.5 = 20, while another shape of that size gets 30. The test f > 0 prevents a division by
    // zero.
    const int haloSize = symbol.shape == fsPicture && f > 0 ? NearestInteger((symbol.size + 10) / f)
                                                            : symbol.size + 10;
    // R2_MASKPEN combines the drawn colour with the pixels beneath by a bitwise AND, so the grey
    // disc tints the symbol instead of covering it. The lambda leaves this mode set and returns
    // the former one, which the caller must restore.
    const auto halo = [&](COLORREF pen, int width) {
        const int previousRop = SetROP2(dc, R2_MASKPEN);
        SymbolStyle ring;
        ring.shape = fsCircle;
        ring.size = haloSize;
        ring.fill = 0xD2D2D2;
        ring.pen = pen;
        ring.penWidth = width;
        DrawSymbol(surface, fineClip, pixel.x, pixel.y, ring, u"", countFont);
        return previousRop;
    };
    const auto label = [&] {
        // Number symbols get no label, so repeats drawn as numbers do not pile further labels on
        // the first record's point.
        if (m_clip && m_mapScale < m_scales[1] && symbol.shape != fsNumber) {
            LabelStyle labelStyle;
            labelStyle.font = m_mapScale < m_scales[4] ? m_bigFont : m_smallFont;
            labelStyle.text = static_cast<COLORREF>(m_colorObjectText);
            labelStyle.background = static_cast<COLORREF>(m_colorObjectTextBK);
            const std::array<std::u16string, 3> lines = {m_queries.GetColumnText(m_textfields[0]),
                                                         m_queries.GetColumnText(m_textfields[1]),
                                                         m_queries.GetColumnText(m_textfields[2])};
            DrawLabel(surface, *m_clip, pixel.x, pixel.y, symbol.size, lines,
                      LabelLineCount(m_mapScale, m_scales[2], m_scales[3]), labelStyle);
        }
    };
    if (selectionPass) {
        if (shown) {
            drawSymbol();
        }
        // The argument is evaluated first: the ring is drawn in mask mode, then the outer call
        // puts the former mode back.
        SetROP2(dc, halo(0xFF0000, 1));
        return;
    }
    if (spiderPass) {
        if ((m_paintMode & kPaintNoSpiderSelected) == 0) {
            drawSymbol();
        }
        if ((m_paintMode & kPaintDrawSpiderLabels) != 0) {
            label();
        }
        if ((m_paintMode & kPaintNoSpiderLines) == 0) {
            // The mask mode stays on until the line is drawn, so the line blends with the map in
            // the same way as the ring.
            const int previousRop = halo(0x606060, 2);
            POINT centre = m_spiderCentre;
            transform.Trans(cfMERCATOR, cfPIXEL, &centre, 1);
            POINT line[2] = {SpiderLineEnd(pixel, centre, haloSize), centre};
            HPEN pen = Canvas().CreatePen(PS_SOLID, 2, 0x606060);
            HGDIOBJ old = ::SelectObject(dc, pen);
            Canvas().DrawPolyline(dc, line, 2);
            ::SelectObject(dc, old);
            // A GDI pen must not be deleted while it is selected into a context, hence the old
            // object goes back first.
            DeleteObject(pen);
            SetROP2(dc, previousRop);
            // The ordinary pass may already have entered this key, so it is added only when
            // absent. This happens inside the line branch: with spider lines switched off, the
            // spider pass adds nothing.
            if ((m_paintMode & kPaintCacheObjects) != 0 &&
                std::none_of(m_visible.begin(), m_visible.end(),
                             [&](const VisibleObject& o) { return o.key == key; })) {
                m_visible.push_back(VisibleObject{key, x, y, DescriptionText()});
            }
        }
        return;
    }
    if (shown) {
        drawSymbol();
        if ((m_paintMode & kPaintNoLabels) == 0) {
            label();
        }
    }
    // A record whose symbol was left to the spider pass is entered as well, so the list is not
    // limited to what this pass drew.
    if ((m_paintMode & kPaintCacheObjects) != 0) {
        m_visible.push_back(VisibleObject{key, x, y, DescriptionText()});
    }
}

// Centres the picture on the pixel. Except on a printer, the dimensions are multiplied by the text
// scale: a width of 16 at 1.5 becomes 24, and the left edge lies 12 pixels left of the point.
void CAMView::DrawPicture(HDC dc, SymbolEntry& picture, POINT pixel, int32_t size, bool stretch,
                          IClip* clip) {
    int w = stretch ? size : picture.width;
    int h = stretch ? size : picture.height;
    if (!Canvas().IsPrinter()) {
        w = NearestInteger(w * Canvas().TextScale());
        h = NearestInteger(h * Canvas().TextScale());
    }
    const int left = pixel.x - w / 2;
    const int top = pixel.y - h / 2;
    picture.bitmap.TransparentDraw(dc, left, top, w, h, picture.transparent);
    // The rectangle reported to the clip is the scaled one just drawn, not the bitmap's own size.
    if (clip != nullptr) {
        const RECT rect{left, top, left + w, top + h};
        clip->Rectangle(&rect, clpINSERT);
    }
}

// Joins the current row's description values with commas and skips the empty ones, so "A", "" and
// "B" give "A,B".
std::u16string CAMView::DescriptionText() const {
    std::u16string text;
    for (const QueryColumn& column : m_queries.DescriptionColumns()) {
        const std::u16string value = ToText(column.value->Get(), u"");
        if (value.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += u",";
        }
        text += value;
    }
    return text;
}

// Uses the same values as DescriptionText but separates them with " | " and doubles each
// ampersand, the usual Windows escape where a single one marks an accelerator: "Bed & Breakfast"
// becomes "Bed && Breakfast".
std::u16string CAMView::QuickInfoText() const {
    std::u16string text;
    for (const QueryColumn& column : m_queries.DescriptionColumns()) {
        const std::u16string value = ToText(column.value->Get(), u"");
        if (value.empty()) {
            continue;
        }
        if (!text.empty()) {
            text += u" | ";
        }
        for (const char16_t c : value) {
            text += c;
            if (c == u'&') {
                text += u'&';
            }
        }
    }
    return text;
}

} // namespace addressmonitor
