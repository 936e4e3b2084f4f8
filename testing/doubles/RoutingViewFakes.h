#pragma once
// A fake map view for the routing layer's view: NavigatingMapView that also offers the
// polygon service _IKXPolygons, recording every polyline added (points, width, colour, alpha,
// priority) and removed, and every put_LogicalRect; get_Clip hands out clip (none: E_FAIL),
// get_MessageBreak answers 1 at call number breakAt (1 = first) and 0 otherwise; quick infos
// are recorded. The next ids come
// from nextId (counting up from 1); refuseAt makes the add with that running number (1 = first)
// answer id 0.
#include "interfaces/map/ClipInterfaces.h"
#include "interfaces/map/KXPolygonInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/NavigatingMapView.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_fakes {

// A clip whose occupied area is a list of rectangles the test sets: a check (with the check
// space added around the shape) answers S_FALSE when the shape meets one of them; inserts are
// recorded (and added to the taken list). text() never finds another place.
class ScriptedClip : public ComObject<ScriptedClip, IClip> {
public:
    HRESULT Clear() override {
        taken.clear();
        return S_OK;
    }
    HRESULT Rectangle(const RECT* rect, EClipFlags flags) override {
        if ((flags & clpCHECK) != 0) {
            const RECT r{rect->left - checkSpace, rect->top - checkSpace, rect->right + checkSpace,
                         rect->bottom + checkSpace};
            for (const RECT& t : taken) {
                if (r.left < t.right && t.left < r.right && r.top < t.bottom && t.top < r.bottom) {
                    return S_FALSE;
                }
            }
        }
        if ((flags & clpINSERT) != 0) {
            inserted.push_back(*rect);
            taken.push_back(*rect);
        }
        return S_OK;
    }
    HRESULT Ellipse(const RECT*, EClipFlags) override { return S_OK; }
    HRESULT Polygon(const POINT*, LONG, EClipFlags) override { return S_OK; }
    HRESULT text(const RECT*, EClipFlags, RECT*) override { return S_FALSE; }
    HRESULT get_AdditionalSpace(LONG* pixels) override {
        *pixels = additionalSpace;
        return S_OK;
    }
    HRESULT put_AdditionalSpace(LONG pixels) override {
        additionalSpace = pixels;
        return S_OK;
    }
    HRESULT get_CheckSpace(LONG* pixels) override {
        *pixels = checkSpace;
        return S_OK;
    }
    HRESULT put_CheckSpace(LONG pixels) override {
        checkSpace = pixels;
        return S_OK;
    }

    std::vector<RECT> taken;
    std::vector<RECT> inserted;
    LONG additionalSpace = 0;
    LONG checkSpace = 0;
};

class PolygonMapView : public NavigatingMapView, public _IKXPolygons, public IQuickInfo {
public:
    struct Polyline {
        std::vector<POINT> points;
        int16_t width = 0;
        ULONG colour = 0;
        int16_t alpha = 0;
        LONG priority = 0;
        LONG id = 0;
    };

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID__IKXPolygons && offersPolygons) {
            *ppv = static_cast<_IKXPolygons*>(this);
            AddRef();
            return S_OK;
        }
        if (riid == IID_IQuickInfo) {
            *ppv = static_cast<IQuickInfo*>(this);
            AddRef();
            return S_OK;
        }
        return NavigatingMapView::QueryInterface(riid, ppv);
    }
    HRESULT InsertQuickInfo(POINT point, BSTR info) override {
        quickInfos.emplace_back(point, info != nullptr ? std::u16string(info) : std::u16string());
        return S_OK;
    }
    HRESULT get_QuickInfoElapseTime(LONG* value) override {
        *value = 0;
        return S_OK;
    }
    HRESULT put_QuickInfoElapseTime(LONG) override { return S_OK; }
    ULONG AddRef() override { return NavigatingMapView::AddRef(); }
    ULONG Release() override { return NavigatingMapView::Release(); }

    HRESULT AddKXPolygon(POINT* points, LONG count, int16_t width, ULONG colour, int16_t alpha,
                         LONG priority, LONG* id) override {
        ++adds;
        const LONG answer = adds == refuseAt ? 0 : nextId++;
        added.push_back(
            {std::vector<POINT>(points, points + count), width, colour, alpha, priority, answer});
        *id = answer;
        return S_OK;
    }
    HRESULT RemoveKXPolygon(LONG id) override {
        removed.push_back(id);
        return S_OK;
    }
    HRESULT RenderKXPolygons(LONG, LONG first, LONG last) override {
        rendered.emplace_back(first, last);
        return S_OK;
    }
    // The print's output scale the view draws its symbols with (1 on the screen).
    HRESULT get_ExtraScaleFactor(double* out) override {
        *out = extraScale;
        return S_OK;
    }
    HRESULT put_LogicalRect(RECT rect, ENavigateFlags flags) override {
        logicalRects.push_back(rect);
        logicalFlags.push_back(flags);
        return S_OK;
    }

    // The map view's visible area in map units, as a test gives it.
    HRESULT get_LogicalRect(RECT* out) override {
        *out = logical;
        return S_OK;
    }

    HRESULT get_Clip(IClip** out) override {
        *out = ComPtr<IClip>(clip).Detach();
        return *out != nullptr ? S_OK : E_FAIL;
    }
    // A navigation that fails by throwing, as a faulty host's might.
    HRESULT get_Scale(double* out) override {
        if (scaleThrows) {
            throw std::runtime_error("scale");
        }
        return NavigatingMapView::get_Scale(out);
    }
    HRESULT get_MessageBreak() override {
        ++breakCalls;
        return breakCalls == breakAt ? 1 : 0;
    }

    ComPtr<IClip> clip;
    int breakAt = 0;
    int breakCalls = 0;
    bool offersPolygons = true;
    bool scaleThrows = false;
    RECT logical{0, 100000, 100000, 0};
    LONG nextId = 1;
    int adds = 0;
    int refuseAt = 0;
    double extraScale = 1.0;
    std::vector<Polyline> added;
    std::vector<LONG> removed;
    std::vector<std::pair<LONG, LONG>> rendered;
    std::vector<std::pair<POINT, std::u16string>> quickInfos;
    std::vector<RECT> logicalRects;
    std::vector<ENavigateFlags> logicalFlags;
};

} // namespace testing_fakes
