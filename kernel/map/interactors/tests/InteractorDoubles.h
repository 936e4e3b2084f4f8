/*
 * Lets a test drive an interactor without a real map and read back what it did. A test fills the
 * public fields of ScriptedView, sends messages with Send, and compares the recorded strings,
 * factors and labels. Searches go through Answer, which has WriteResult turn the prepared rows
 * into the VARIANT table an interactor expects. Selections are the exception to recording: they
 * land in the selection server, where Selected reads them back by name. ScriptedViewTest holds the
 * window, the servers and the view together.
 */
#pragma once
// Doubles of the interactor tests: a scripted map view on the harness's window (its state,
// zoom delta, left-button action, navigation calls, geo searches with prepared result tables,
// quick-info label and refreshes are the test's), layer views whose selections are real
// notification sets of the selection server, and result tables built from rows per layer.

#include "common/component/ComponentHelpers.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/InteractorInterfaces.h"
#include "interfaces/map/MapSearchInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/EnumUnknown.h"
#include "kernel/tools/Transform.h"
#include "platform/com/Variant.h"
#include "testing/MapViewHost.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/MapViewDoubles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace interactortest {

using mapviewtest::FolderMapModel;
using mapviewtest::NamedLayerModel;

// The signed high and unsigned low part match the parameter types of AddHandleEx and GetHandleEx.
struct Handle {
    LONG high;
    ULONG low;
};

// One row of a search result: a layer, its hits and (for a nearest search) their distances.
struct ResultRow {
    ComPtr<ILayerModel> layer;
    std::vector<Handle> hits;
    // Matched to hits by position, and read only for a nearest search. WriteResult does not
    // compare the two lengths, so a test has to keep them equal.
    std::vector<LONG> distances;
};

inline ComPtr<IHandleSet2> MakeHandleSet(const std::vector<Handle>& handles) {
    ComPtr<IHandleSet2> set;
    EXPECT_EQ(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet2,
                               set.PutVoid()),
              S_OK);
    // Sorting is turned off before the first handle goes in, so that the hits keep the order of
    // the row, on which the pairing with the distances rests.
    set->put_Sorted(0);
    for (const Handle& h : handles) {
        set->AddHandleEx(h.high, h.low);
    }
    return set;
}

// The table a map-wide search answers: fields (layer, hits[, distances]) x records.
inline void WriteResult(const std::vector<ResultRow>& rows, bool nearest, VARIANT* out) {
    // The first index is the field and the second the record, both counted from 0. Two rows of a
    // nearest search make a 3 x 2 table; no rows make a table with no records.
    VariantArray table(*out, nearest ? 3 : 2, 0, static_cast<int32_t>(rows.size()), 0);
    for (size_t k = 0; k < rows.size(); ++k) {
        const auto record = static_cast<int32_t>(k);
        VARIANT cell;
        VariantInit(&cell);
        cell.vt = VT_UNKNOWN;
        // cell merely borrows its pointers: the row and the local hits hold the references. That
        // is why it is reused for both fields and is not cleared; clearing it would release
        // references it does not own.
        cell.punkVal = rows[k].layer.Get();
        table.SetAt(cell, 0, record);
        const ComPtr<IHandleSet2> hits = MakeHandleSet(rows[k].hits);
        cell.punkVal = hits.Get();
        table.SetAt(cell, 1, record);
        if (nearest) {
            VARIANT distances;
            VariantInit(&distances);
            {
                // The -1 in place of a second count makes this a plain list, addressed by one
                // index. The surrounding block ends the accessor's life before the finished
                // VARIANT is put into the table.
                VariantArray list(distances, static_cast<int32_t>(rows[k].distances.size()), 0, -1,
                                  0);
                for (size_t j = 0; j < rows[k].distances.size(); ++j) {
                    VARIANT value;
                    VariantInit(&value);
                    value.vt = VT_I4;
                    value.lVal = rows[k].distances[j];
                    list.SetAt(value, static_cast<int32_t>(j));
                }
            }
            table.SetAt(distances, 2, record);
            // Unlike cell, distances owns the array built for it, so it has to be cleared once per
            // record.
            VariantClear(&distances);
        }
    }
}

// A layer model with a name and descriptions "object <low>" for the hit menu.
class DescribedLayerModel : public ComObject<DescribedLayerModel, ILayerModel, ILayerCommando> {
public:
    explicit DescribedLayerModel(std::u16string name) : m_name(std::move(name)) {}
    // The members in this macro just complete the interface. The two with a body of their own are
    // get_Name and GetDescription, which is what the hit menu needs.
    CARTAVION_FAKE_NOT_USED(get_ClassID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    HRESULT get_Name(BSTR* out) override {
        *out = SysAllocString(m_name.c_str());
        // The string is freshly allocated, and by the BSTR convention the caller frees it.
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_CoordFormat(ECoordFormat*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))
    HRESULT GetDescription(LONG, LONG low, LONG, BSTR* description) override {
        *description = SysAllocString(ExtBSTR::Format(u"object %d", low).Get());
        // The high part of the handle is ignored: handles 0:7 and 3:7 both read "object 7", so a
        // test that tells hits apart by text needs different low parts.
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(GetReferencePoint(LONG, LONG, POINT*))
    CARTAVION_FAKE_NOT_USED(GetMinimalBoundingRect(VARIANT, RECT*))
    CARTAVION_FAKE_NOT_USED(PolygonSearch(POINT*, LONG, VARIANT*))
    CARTAVION_FAKE_NOT_USED(EllipseSearch(RECT, VARIANT*))
    CARTAVION_FAKE_NOT_USED(NearestSearch(POINT, LONG, VARIANT*))
    CARTAVION_FAKE_NOT_USED(IntersectionSearch(POINT*, LONG, VARIANT*))
    CARTAVION_FAKE_NOT_USED(TextSearch(LONG, BSTR, VARIANT*))

private:
    std::u16string m_name;
};

// A layer view of a layer model whose selection is the selection server's set "map:layer".
class SelectableLayerView
    : public mapfakes::StubLayerViewBase<SelectableLayerView, ILayerView, ILayerViewManager> {
public:
    // The view holds its selection set for its life, as the kernel's layer views do.
    SelectableLayerView(ComPtr<ILayerModel> layer, const std::u16string& qualifiedName)
        : model(std::move(layer)) {
        // The set is fetched by name, and Selected asks for it in the same way. A test therefore
        // passes the same "map:layer" string to both in order to see what an interactor selected
        // through get_Selection.
        ComPtr<INotificationManager2> manager;
        CreateNotificationManager(manager);
        manager->GetNotificationSet(ExtBSTR(qualifiedName.c_str()).Get(), nullptr,
                                    m_selection.ReleaseAndGetAddressOf());
    }
    HRESULT get_Selection(INotificationSet2** out) override {
        *out = ComPtr<INotificationSet2>(m_selection).Detach();
        // Copying the ComPtr adds a reference and Detach gives it to the caller, so the member
        // keeps its own. The other getters here that return interfaces from a ComPtr do the same.
        return S_OK;
    }
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = ComPtr<ILayerModel>(model).Detach();
        return S_OK;
    }
    // The layer is fixed at construction, because the selection set was chosen by a name that goes
    // with it.
    HRESULT put_LayerModel(ILayerModel*) override { return E_NOTIMPL; }
    ComPtr<ILayerModel> model;

private:
    ComPtr<INotificationSet2> m_selection;
};

// The map view of the select and temporary tests, on the harness's window. Its transform
// maps 800 x 600 pixels onto the logical section {0, 6000, 8000, 0} (10 units a pixel).
class ScriptedView
    : public testing_fakes::FakeMapViewBase<ScriptedView, IMapView4, INavigate2, IMapViewManager,
                                            IMapGeoSearch, IQuickInfo2> {
public:
    explicit ScriptedView(HWND window)
        : transform(MakeComObject<kernel::CTransform>()), m_window(window) {
        transform->put_PixelRect(RECT{0, 0, 800, 600}, navCHANGE);
        // The logical top is larger than the bottom, so y grows upwards on the map and downwards
        // in pixels: pixel (100, 50) is the logical point (1000, 5500).
        transform->put_LogicalRect(RECT{0, 6000, 8000, 0}, navCHANGE);
    }

    // IMapView
    HRESULT get_State(EMapState flags, char* out) override {
        *out = (state & flags) != 0 ? 1 : 0;
        // One common bit is enough for a 1. Taking msZOOMABLE out of state makes the zoom
        // interactor pass all its messages on.
        return S_OK;
    }
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return S_OK;
    }
    HRESULT get_OwnerWindow(LONG* out) override {
        *out = static_cast<LONG>(reinterpret_cast<intptr_t>(m_window));
        // Window handles have 32 significant bits even in 64-bit processes, so the narrowing to
        // LONG loses nothing that WindowFromValue would need.
        return S_OK;
    }
    HRESULT get_ZoomDelta(LONG* out) override {
        *out = zoomDelta;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_ExclusiveSelectable(ILayerView**))
    CARTAVION_FAKE_NOT_USED(put_ExclusiveSelectable(ILayerView*))
    CARTAVION_FAKE_NOT_USED(get_ScaleFactor(LONG, LONG, double*))
    CARTAVION_FAKE_NOT_USED(put_ScaleFactor(double))
    CARTAVION_FAKE_NOT_USED(Export(BSTR, EGraficFormat, BOOL*))
    CARTAVION_FAKE_NOT_USED(GraphicFormatSupported(EGraficFormat, BOOL*))
    CARTAVION_FAKE_NOT_USED(get_ExtraScaleFactor(double*))

    // IMapViewManager
    HRESULT EnumLayerViews(IEnumUnknown** out) override {
        return MakeEnumSnapshot(layerViews, out);
    }
    HRESULT ChangeMapInteractor(IMapInteractor*, ULONG priority) override {
        // Just the priority is noted. The interactor is neither kept nor given a reference, so the
        // view does not prolong its life.
        priorities.push_back(priority);
        return S_OK;
    }

    // INavigate2
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_TotalRect(RECT))
    HRESULT get_LogicalRect(RECT* out) override { return transform->get_LogicalRect(out); }
    CARTAVION_FAKE_NOT_USED(get_TrueLogicalRect(RECT*))
    HRESULT put_LogicalRect(RECT rect, ENavigateFlags flags) override {
        // The call is noted but not applied: get_LogicalRect goes on answering the transform's
        // section. The flags end the entry as a decimal number, as in "LogicalRect 0,6000,8000,0 "
        // followed by the number.
        navigation.push_back("LogicalRect " + Text(rect) + " " + std::to_string(flags));
        return S_OK;
    }
    HRESULT put_LogicalRectByPixelRect(RECT rect, ENavigateFlags flags) override {
        navigation.push_back("PixelRect " + Text(rect) + " " + std::to_string(flags));
        return S_OK;
    }
    HRESULT get_PixelRect(RECT* out) override { return transform->get_PixelRect(out); }
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_MaxPixelsPerUnit(double*))
    CARTAVION_FAKE_NOT_USED(put_MaxPixelsPerUnit(double))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_Center(POINT*))
    CARTAVION_FAKE_NOT_USED(put_Center(POINT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_Scale(double*))
    CARTAVION_FAKE_NOT_USED(put_Scale(double, ENavigateFlags))
    HRESULT Zoom(double factor, ENavigateFlags) override {
        // The factor is recorded and the transform stays as it is. In ZoomAtCursor the point under
        // the cursor is thus the same before and after, the shift is 0, and the section put
        // afterwards is the unchanged 0,6000,8000,0.
        zooms.push_back(factor);
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(ZoomTotal(ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(Scroll(LONG, LONG, char, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(History(LONG, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_HistorySteps(LONG*))
    CARTAVION_FAKE_NOT_USED(put_HistorySteps(LONG))
    CARTAVION_FAKE_NOT_USED(put_LeftMouseButtonAction(ELeftMouseButtonAction))
    HRESULT get_LeftMouseButtonAction(ELeftMouseButtonAction* out) override {
        // Thrown as a C++ exception rather than returned as an HRESULT, so that a test can see how
        // an interactor's WindowProc copes with it. The zoom interactor makes this call inside
        // AnswerGuarded.
        if (leftActionFaults) {
            throw std::runtime_error("the view's navigation broke down");
        }
        *out = leftAction;
        return S_OK;
    }

    // IMapGeoSearch: records the call and answers the prepared rows.
    HRESULT PolygonSearch(POINT* points, LONG count, VARIANT* result) override {
        // Text for points puts a space before each one, so the word needs none: "Polygon 10,20
        // 30,40". Text for a RECT does not, hence the space in "Ellipse ".
        searches.push_back("Polygon" + Text(points, count));
        return Answer(false, result);
    }
    HRESULT EllipseSearch(RECT rect, VARIANT* result) override {
        searches.push_back("Ellipse " + Text(rect));
        return Answer(false, result);
    }
    HRESULT NearestSearch(POINT point, LONG, VARIANT* result) override {
        // The LONG argument is left out of the record, so a test cannot check it here.
        searches.push_back("Nearest" + Text(&point, 1));
        return Answer(true, result);
    }
    HRESULT IntersectionSearch(POINT* points, LONG count, VARIANT* result) override {
        searches.push_back("Intersection" + Text(points, count));
        return Answer(false, result);
    }

    // IQuickInfo2: records Draw and Undraw.
    CARTAVION_FAKE_NOT_USED(InsertQuickInfo(POINT, BSTR))
    CARTAVION_FAKE_NOT_USED(get_QuickInfoElapseTime(LONG*))
    CARTAVION_FAKE_NOT_USED(put_QuickInfoElapseTime(LONG))
    HRESULT Draw(POINT point, BSTR info, EQuickInfoAlign align) override {
        // A null BSTR is an empty string by convention, and building a u16string from a null
        // pointer is undefined, so null is recorded as empty text.
        labels.push_back({point, std::u16string(info != nullptr ? info : u""), align});
        return S_OK;
    }
    HRESULT Undraw() override {
        ++undraws;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_BkColor(ULONG))
    CARTAVION_FAKE_NOT_USED(get_BkColor(ULONG*))
    CARTAVION_FAKE_NOT_USED(put_TextColor(ULONG))
    CARTAVION_FAKE_NOT_USED(get_TextColor(ULONG*))

    static std::string Text(const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    static std::string Text(const POINT* points, LONG count) {
        std::string text;
        for (LONG i = 0; i < count; ++i) {
            text += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        }
        return text;
    }

    struct Label {
        POINT point;
        std::u16string text;
        EQuickInfoAlign align;
    };

    EMapState state = static_cast<EMapState>(msZOOMABLE | msSCROLLABLE);
    // The interactor compares the larger side with "less than", so a side of exactly 10 pixels
    // already zooms and 9 does not.
    LONG zoomDelta = 10;
    ELeftMouseButtonAction leftAction = lmbZOOMING;
    bool leftActionFaults = false; // asking for the left-button action throws: a fault inside
    ComPtr<kernel::CTransform> transform;
    std::vector<ComPtr<ILayerView>> layerViews;
    std::vector<ResultRow> rows; // what every search answers
    // Just a failure code has an effect here. Any success value is replaced by the S_OK or S_FALSE
    // that Answer derives from rows.
    HRESULT searchAnswer = S_OK;
    std::vector<std::string> searches;
    std::vector<std::string> navigation;
    std::vector<double> zooms;
    std::vector<ULONG> priorities;
    std::vector<Label> labels;
    // A bare count: how the Undraw calls interleave with the entries in labels is not kept.
    int undraws = 0;

private:
    HRESULT Answer(bool nearest, VARIANT* result) {
        // A failing search leaves the caller's VARIANT untouched.
        if (FAILED(searchAnswer)) {
            return searchAnswer;
        }
        WriteResult(rows, nearest, result);
        // Without rows the answer is S_FALSE, yet the result still holds a table, with no records
        // in it.
        return rows.empty() ? S_FALSE : S_OK;
    }
    HWND m_window;
};

// A map model "map" in a folder, with the map views the test lists and an optional presenter.
class NamedMapModel : public ComObject<NamedMapModel, IMapModel, IMapModelManager> {
public:
    explicit NamedMapModel(std::string folder) : m_folder(std::move(folder)) {}
    HRESULT get_Path(BSTR* pVal) override {
        *pVal = SysAllocString(ExtBSTR(m_folder.c_str()).Get());
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    HRESULT get_Name(BSTR* out) override {
        *out = SysAllocString(u"map");
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    CARTAVION_FAKE_NOT_USED(InsertLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(EnumLayerModels(GUID, BSTR, IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertMapView(IMapView*))
    CARTAVION_FAKE_NOT_USED(RemoveMapView(IMapView*))
    HRESULT EnumMapViews(IEnumUnknown** out) override { return MakeEnumSnapshot(views, out); }
    HRESULT get_MapPresenter(IMapPresenter** pVal) override {
        *pVal = ComPtr<IMapPresenter>(presenter).Detach();
        // Without a presenter the caller gets a null pointer together with E_FAIL, so a test
        // covers that case by leaving the field unset.
        return presenter != nullptr ? S_OK : E_FAIL;
    }
    CARTAVION_FAKE_NOT_USED(put_MapPresenter(IMapPresenter*))

    // The test clears the list at its end: the views hold the model too.
    std::vector<ComPtr<IMapView>> views;
    ComPtr<IMapPresenter> presenter;

private:
    std::string m_folder;
};

// The handles of the selection server's set of the name, as "high:low" in set order.
inline std::string Selected(const char16_t* name) {
    ComPtr<INotificationManager2> manager;
    CreateNotificationManager(manager);
    ComPtr<INotificationSet2> set;
    manager->GetNotificationSet(ExtBSTR(name).Get(), nullptr, set.ReleaseAndGetAddressOf());
    ComPtr<IHandleSet> handles;
    set->get_Set(handles.ReleaseAndGetAddressOf());
    ComPtr<IHandleSet2> handles2;
    // get_Set hands out the older interface, while the two-part handles are read through
    // IHandleSet2.
    handles->QueryInterface(IID_IHandleSet2, handles2.PutVoid());
    LONG count = 0;
    handles2->get_Count(&count);
    std::string text;
    // Positions in a handle set count from 1 here, so the loop includes count. Handles 0:7 and 0:9
    // give "0:7 0:9"; an empty set gives an empty string.
    for (LONG i = 1; i <= count; ++i) {
        LONG high = 0;
        ULONG low = 0;
        handles2->GetHandleEx(i, &high, &low);
        text += (text.empty() ? "" : " ") + std::to_string(high) + ":" + std::to_string(low);
    }
    return text;
}

// Sends one message to an interactor as the view hands it on: the host window's handle,
// the message, wParam and the packed client point.
inline HRESULT Send(IMapInteractor* interactor, HWND window, UINT message, WPARAM wParam,
                    POINT point = {0, 0}) {
    // MAKELPARAM packs x into the low and y into the high 16 bits: (100, 50) becomes 0x00320064,
    // so coordinates must fit a signed 16-bit word. The point does not move the cursor; for
    // zooming at the cursor a test calls CursorAt first.
    return interactor->WindowProc(static_cast<LONG>(reinterpret_cast<intptr_t>(window)),
                                  static_cast<LONG>(message), static_cast<LONG>(wParam),
                                  static_cast<LONG>(MAKELPARAM(point.x, point.y)));
}

// The harness with the selection server and the kernel's enumerator served in process.
class ScriptedViewTest : public ::testing::Test {
protected:
    ScriptedViewTest() : m_host(Options()) {
        // The host gets an empty callback. The view is made afterwards, in the body, because it
        // takes the host's window.
        m_host.Attach([](HWND) {});
        view = MakeComObject<ScriptedView>(m_host.Window());
    }
    // Static, because it is called in the initializer list, before m_host exists.
    static fixtures::MapViewHostOptions Options() {
        fixtures::MapViewHostOptions options;
        return options;
    }
    HWND Window() const { return m_host.Window(); }
    // Moves the virtual cursor to the client point (the interactors read it).
    void CursorAt(POINT point) { m_host.Move(point); }

    // Members are destroyed in reverse order: the view goes first, then the window, and the class
    // registration and the selection server last, so both still serve while the view lets go of
    // its objects. Keep this order when adding members.
    testing_fakes::SelectionServerInProcess m_selection;
    mapfakes::ClassRegistration m_enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    fixtures::MapViewHost m_host;
    ComPtr<ScriptedView> view;
};

} // namespace interactortest
