#include "routing/lister/itinerary/ItinerarySteps.h"

#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/itinerary/RouteListBuilding.h"
#include "routing/lister/itinerary/SegmentEvaluation.h"

#include <memory>

namespace rtg {

ItineraryState& ItineraryStateOf(CRouteLister& lister) {
    // Only these steps make the lister's state, so it is always an ItineraryState.
    return static_cast<ItineraryState&>(
        lister.StepState([] { return std::make_unique<ItineraryState>(); }));
}

void ItinerarySteps::GetSegments(CRouteLister& lister, CRoute& route, int32_t alternative) {
    // A failure is reported as the lister's error info by the step itself.
    rtg::GetSegments(lister, route, alternative);
}

HRESULT ItinerarySteps::BuildRouteList(CRouteLister& lister, CRoute& route, int32_t alternative,
                                       int32_t mode) {
    // A failure is reported as the lister's error info by the caller.
    return rtg::BuildRouteList(lister, route, alternative, mode != 0);
}

void ItinerarySteps::ReadSettings(CRouteLister& lister, const ExtBSTR& mapPath) {
    ReadCountryInfoLogSetting(lister, mapPath);
    std::u16string file(mapPath.Get() != nullptr ? mapPath.Get() : u"");
    if (!file.empty() && file.back() != u'/' && file.back() != u'\\') {
        file += u'/';
    }
    file += u"Rtg.ini";
    // Read into a fresh vocabulary first: a listing meanwhile keeps the previous one whole.
    RouteListTextBuilder texts;
    texts.LoadFromIni(ProfileIniReader(ExtBSTR(file.c_str())));
    ItineraryState& state = ItineraryStateOf(lister);
    const std::lock_guard lock(state.m_lock);
    state.m_texts = std::move(texts);
}

bool ItinerarySteps::HasLanguage(CRouteLister& lister, uint16_t langId) {
    ItineraryState& state = ItineraryStateOf(lister);
    const std::lock_guard lock(state.m_lock);
    return state.m_texts.HasLanguage(langId);
}

void InstallItinerarySteps() {
    SetRouteListSteps(std::make_shared<ItinerarySteps>());
}

} // namespace rtg
