#pragma once
// Stand-ins for the map-wide searches: a layer model that answers ILayerCommando searches with
// prepared tables, a layer view of chosen states that answers ILayerGeoSearch the same way, and
// a transform that records its conversions.
//
// SearchAnswers: each search answers its answer (default S_OK) and a copy of table (VT_EMPTY
// when none is set) and records the points and the maxResults it was given. Tables are built
// with the builders of RecordingGeoRecordset.h.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <string>
#include <vector>

namespace testing_fakes {

struct SearchAnswers {
    HRESULT answer = S_OK;
    VARIANT table{};
    std::vector<std::vector<POINT>> pointsSeen;
    std::vector<LONG> maxResultsSeen;

    SearchAnswers() { VariantInit(&table); }
    ~SearchAnswers() { VariantClear(&table); }
    SearchAnswers(const SearchAnswers&) = delete;
    SearchAnswers& operator=(const SearchAnswers&) = delete;

    // Takes the table over; the one held before is cleared.
    void SetTable(VARIANT value) {
        VariantClear(&table);
        table = value;
    }
    HRESULT Answer(const POINT* points, LONG count, LONG maxResults, VARIANT* out) {
        pointsSeen.emplace_back(points, points + count);
        maxResultsSeen.push_back(maxResults);
        VariantInit(out);
        VariantCopy(out, &table);
        return answer;
    }
    HRESULT Polygon(POINT* p, LONG n, VARIANT* out) { return Answer(p, n, 0, out); }
    HRESULT Ellipse(RECT r, VARIANT* out) {
        const POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        return Answer(corners, 2, 0, out);
    }
    HRESULT Nearest(POINT p, LONG maxResults, VARIANT* out) {
        return Answer(&p, 1, maxResults, out);
    }
};

#define SEARCHFAKE_GEO_SEARCH_METHODS                                                              \
    HRESULT PolygonSearch(POINT* p, LONG n, VARIANT* out) override {                               \
        return searches.Polygon(p, n, out);                                                        \
    }                                                                                              \
    HRESULT EllipseSearch(RECT r, VARIANT* out) override {                                         \
        return searches.Ellipse(r, out);                                                           \
    }                                                                                              \
    HRESULT NearestSearch(POINT p, LONG maxResults, VARIANT* out) override {                       \
        return searches.Nearest(p, maxResults, out);                                               \
    }                                                                                              \
    HRESULT IntersectionSearch(POINT* p, LONG n, VARIANT* out) override {                          \
        return searches.Polygon(p, n, out);                                                        \
    }

// A map model whose layer models are layers, enumerated in order whatever the class and name.
class SearchMapModel final : public ComObject<SearchMapModel, IMapModel> {
public:
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    CARTAVION_FAKE_NOT_USED(InsertLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerModel(ILayerModel*))
    HRESULT EnumLayerModels(GUID, BSTR, IEnumUnknown** out) override {
        return MakeEnumSnapshot(layers, out);
    }

    std::vector<ComPtr<IUnknown>> layers;
};

// A layer model in the coordinate format format whose searches answer as prepared; its
// GetMinimalBoundingRect answers rect and records the (IDHIGH, IDLOW) pairs it was asked for.
class SearchLayerModel final : public ComObject<SearchLayerModel, ILayerModel, ILayerCommando> {
public:
    explicit SearchLayerModel(ECoordFormat coordFormat = cfMERCATOR) : format(coordFormat) {}

    CARTAVION_FAKE_NOT_USED(get_ClassID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    HRESULT get_CoordFormat(ECoordFormat* out) override {
        *out = format;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))
    SEARCHFAKE_GEO_SEARCH_METHODS
    CARTAVION_FAKE_NOT_USED(TextSearch(LONG, BSTR, VARIANT*))
    HRESULT GetDescription(LONG, LONG, LONG, BSTR* out) override {
        *out = SysAllocString(u"description");
        return E_FAIL;
    }
    CARTAVION_FAKE_NOT_USED(GetReferencePoint(LONG, LONG, POINT*))
    HRESULT GetMinimalBoundingRect(VARIANT ids, RECT* out) override {
        if (ids.vt == (VT_ARRAY | VT_VARIANT)) {
            LONG at[2] = {0, 0};
            VARIANT high;
            VARIANT low;
            VariantInit(&high);
            VariantInit(&low);
            SafeArrayGetElement(ids.parray, at, &high);
            at[0] = 1;
            SafeArrayGetElement(ids.parray, at, &low);
            idsSeen.push_back({high.lVal, low.lVal});
        }
        *out = rect;
        return S_OK;
    }

    ECoordFormat format;
    SearchAnswers searches;
    RECT rect{0, 0, 0, 0};
    std::vector<std::pair<LONG, LONG>> idsSeen;
};

// A layer view of the given state flags (ELayerState bits) whose searches answer as prepared;
// its layer model is model.
class SearchLayerView final
    : public mapfakes::StubLayerViewBase<SearchLayerView, ILayerView, ILayerViewManager,
                                         ILayerGeoSearch> {
public:
    explicit SearchLayerView(int32_t stateFlags) : state(stateFlags) {}

    HRESULT get_State(ELayerState flags, char* out) override {
        *out = (state & flags) != 0 ? 1 : 0;
        return S_OK;
    }
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = ComPtr<ILayerModel>(model).Detach();
        return S_OK;
    }
    HRESULT put_LayerModel(ILayerModel* value) override {
        model = value;
        return S_OK;
    }
    SEARCHFAKE_GEO_SEARCH_METHODS

    int32_t state;
    ComPtr<ILayerModel> model;
    SearchAnswers searches;
};

#undef SEARCHFAKE_GEO_SEARCH_METHODS

// A transform that adds 1000 times the target format to x and records every call as
// (from, to, count).
class RecordingTransform final : public ComObject<RecordingTransform, ITransform> {
public:
    struct Call {
        ECoordFormat from;
        ECoordFormat to;
        LONG count;
    };
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) override {
        calls().push_back({from, to, count});
        for (LONG i = 0; i < count; ++i) {
            points[i].x += 1000 * static_cast<LONG>(to);
        }
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    static std::vector<Call>& calls() {
        static std::vector<Call> recorded;
        return recorded;
    }
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) noexcept {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        return MakeComObject<RecordingTransform>()->QueryInterface(riid, ppv);
    }
};

} // namespace testing_fakes
