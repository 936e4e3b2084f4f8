// Building the route list hosts read from a scripted route-list response of 10 000 segments
// over three stations, with manoeuvres, names and polygons; once without and once with
// road-editor attributes (three per segment, one of them a text). Entries per second.

#include "routing/engine/facade/RouteListBuilder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace rtg;

// MakeRouteList fabricates a lister response with an engine route and stations to go with it, and
// BuildList times BuildRouteList on them. The inputs are made before the timed loop and stay
// constant, while an iteration fills an output of its own. Both registered cases share this path
// and differ in whether the sources carry an attribute reader or a null pointer. Segments refer to
// their points, nodes and strings by index into the response's tables, so those tables have to
// grow in step.
constexpr int32_t kSegments = 10000;

struct Scripted {
    lister::RouteListResponse response;
    CEngineRoute route;
    CStationVector stations;
};

Scripted MakeRouteList() {
    Scripted s;
    lister::RouteListResponse& r = s.response;
    for (int i = 0; i < 50; ++i) {
        // The literal is split after \x9F because a hex escape takes in as many hex digits as
        // follow, and the e would otherwise count as one.
        r.strings.push_back(Utf8String::FromUtf8(("Stra\xC3\x9F"
                                                  "e " +
                                                  std::to_string(i))
                                                     .c_str()));
    }
    for (int32_t k = 0; k < kSegments; ++k) {
        lister::RouteListSegment segment;
        segment.length = 120 * (k + 1);
        segment.time = 9 * (k + 1);
        segment.networkClass = static_cast<uint8_t>(k % 5);
        segment.secondClass = static_cast<uint8_t>(k % 8);
        // The bits come in a mix: segment 7 has bit 15, segment 2 bit 22, segment 14 both and
        // segment 1 neither.
        segment.attributes.flags = (k % 7 == 0 ? 1U << 15 : 0U) | (k % 2 == 0 ? 1U << 22 : 0U);
        segment.country = 49;
        // Taken before the points are appended, so it indexes the segment's own first point:
        // segment 3 gets 12 and owns points 12 to 15.
        segment.firstPoint = static_cast<int32_t>(r.points.size());
        segment.pointCount = 4;
        for (int p = 0; p < 4; ++p) {
            r.points.push_back({1000 + 40 * k + 10 * p, 2000 + (k % 13)});
        }
        segment.firstNode = static_cast<int32_t>(r.geoNodeIds.size());
        segment.nodeCount = 2;
        for (int n = 0; n < 2; ++n) {
            r.geoNodeIds.push_back({49, static_cast<uint32_t>(k), 1, 1, static_cast<uint8_t>(n)});
            // A listed segment adds two engine segments with the same 49 and k as its node ids, so
            // the route ends up with 20 000.
            s.route.m_pSegments.push_back(
                CRouteSegment{.id = {49, static_cast<uint32_t>(k), static_cast<uint16_t>(n)}});
        }
        segment.name = k % 50;
        segment.number = k % 3 == 0 ? (k + 7) % 50 : lister::kNone;
        segment.attributes.attributes.push_back({1, 44, k % 3, 0});
        segment.attributes.attributes.push_back({1, 92, 1, 0});
        r.segments.push_back(segment);
        lister::Manoeuvre m;
        m.segment = k;
        m.nextSegment = k + 1;
        m.kind = k % 12;
        m.side = k % 3;
        // 7 and 80 share no factor, so the level runs through all 80 values before it repeats; k =
        // 12 gives 84 % 80 = 4.
        m.detailLevel = (k * 7) % 80;
        m.locationType = k % 5;
        m.signText = k % 50;
        m.directionText = (k + 1) % 50;
        r.manoeuvres.push_back(m);
    }
    // The first two stations start at segments 0 and 5000; the last has no segment after it and
    // carries kNone.
    const int32_t starts[] = {0, kSegments / 2, lister::kNone};
    s.route.m_RouteLinks.resize(3);
    for (int i = 0; i < 3; ++i) {
        lister::Waypoint w;
        w.segmentIndex = starts[i];
        w.x = 1000.0 + 20000.0 * i;
        w.y = 2000.0;
        w.linkValue1 = 1000 + 20000 * i;
        w.linkValue2 = 2001;
        r.waypoints.push_back(w);
        tStation station;
        station.Description = ExtBSTR(("Station " + std::to_string(i)).c_str());
        station.Index = i;
        s.stations.push_back(std::move(station));
        s.route.m_RouteLinks[static_cast<size_t>(i)].approachLength = 30;
        s.route.m_RouteLinks[static_cast<size_t>(i)].approachTime = 4;
    }
    return s;
}

// The lister's attributes and one text attribute (an alias street name) per segment.
class AliasReader : public RouteAttributeReader {
public:
    AliasReader() {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(ExtBSTR("Alte Allee").Get());
        m_alias = RouteAttribute(300, text);
        // Frees the string from SysAllocString, so it has to come after m_alias is built from the
        // variant.
        VariantClear(&text);
    }
    std::vector<DirectedRouteAttribute> Read(const lister::RouteListSegment& segment) override {
        std::vector<DirectedRouteAttribute> out = m_listed.Read(segment);
        DirectedRouteAttribute alias;
        alias.code = 300;
        alias.first = m_alias;
        alias.second = m_alias;
        out.push_back(std::move(alias));
        return out;
    }
    int32_t TruckRestrictionKind() const override { return 1; }

private:
    ListedAttributeReader m_listed;
    RouteAttribute m_alias;
};

void BuildList(benchmark::State& state, bool withAttributes) {
    const Scripted s = MakeRouteList();
    AliasReader reader;
    RouteListSources sources;
    sources.response = &s.response;
    sources.route = &s.route;
    sources.attributes = withAttributes ? &reader : nullptr;
    size_t entries = 0;
    for (auto _ : state) {
        // Made anew per iteration, so the builder starts from an empty list; its destruction is
        // timed too.
        BuiltRouteList out;
        benchmark::DoNotOptimize(BuildRouteList(sources, s.stations, out));
        entries += out.entries.size();
    }
    // kIsRate divides by the elapsed time, so entries has to be the sum over the iterations, not
    // the size of one list.
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
}

void BM_BuildRouteList(benchmark::State& state) {
    BuildList(state, false);
}
void BM_BuildRouteListWithRoadEditorAttributes(benchmark::State& state) {
    BuildList(state, true);
}

} // namespace

BENCHMARK(BM_BuildRouteList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildRouteListWithRoadEditorAttributes)->Unit(benchmark::kMillisecond);
