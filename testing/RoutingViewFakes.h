#pragma once
// A fake map view for the routing layer's view: NavigatingMapView that also offers the
// polygon service _IKXPolygons, recording every polyline added (points, width, colour, alpha,
// priority) and removed, and every put_LogicalRect. The next ids come from nextId (counting
// up from 1); refuseAt makes the add with that running number (1 = first) answer id 0.
#include "interfaces/map/KXPolygonInterfaces.h"
#include "testing/NavigatingMapView.h"

#include <vector>

namespace testing_fakes {

class PolygonMapView : public NavigatingMapView, public _IKXPolygons {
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
        return NavigatingMapView::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return NavigatingMapView::AddRef(); }
    ULONG Release() override { return NavigatingMapView::Release(); }

    HRESULT AddKXPolygon(POINT* points, LONG count, int16_t width, ULONG colour, int16_t alpha,
                         LONG priority, LONG* id) override {
        ++adds;
        const LONG answer = adds == refuseAt ? 0 : nextId++;
        added.push_back({std::vector<POINT>(points, points + count), width, colour, alpha,
                         priority, answer});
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
    HRESULT put_LogicalRect(RECT rect, ENavigateFlags flags) override {
        logicalRects.push_back(rect);
        logicalFlags.push_back(flags);
        return S_OK;
    }

    bool offersPolygons = true;
    LONG nextId = 1;
    int adds = 0;
    int refuseAt = 0;
    std::vector<Polyline> added;
    std::vector<LONG> removed;
    std::vector<std::pair<LONG, LONG>> rendered;
    std::vector<RECT> logicalRects;
    std::vector<ENavigateFlags> logicalFlags;
};

} // namespace testing_fakes
