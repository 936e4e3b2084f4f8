#include "routing/lister/itinerary/ItinerarySteps.h"

#include "common/log/LogClient.h"
#include "kernel/layers/KernelError.h"
#include "platform/base/Utf.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "routing/lister/emission/EmissionSetup.h"
#include "routing/lister/itinerary/ListedEngineRoute.h"
#include "routing/lister/itinerary/RouteListBuilding.h"
#include "routing/lister/itinerary/RouteListEditing.h"
#include "routing/lister/itinerary/SectionQueries.h"
#include "routing/lister/itinerary/SegmentEvaluation.h"

#include <memory>
#include <string>

namespace rtg {

ListBuildSteps EngineRouteSteps() {
    ListBuildSteps steps;
    steps.Toll = [](CRouteLister& lister, CRoute& route, int32_t alternative) {
        const AlternativeRouteData& data = route.Alternative(alternative);
        const std::shared_ptr<const ListedEngineRoute> engine = data.EngineRoute;
        if (!engine) {
            return ExtBSTR();
        }
        std::vector<StayRecord> stays;
        stays.reserve(data.Stays.size());
        for (const AlternativeStay& stay : data.Stays) {
            stays.push_back({stay.Seconds, stay.SegmentIndex});
        }
        CalcCountryInfo(lister, route, static_cast<int16_t>(alternative),
                        ReadTollRouteSettings(route), engine->toll, stays);
        return ExtBSTR();
    };
    steps.Emission = [](CRouteLister& lister, CRoute& route, int32_t alternative) {
        const std::shared_ptr<const ListedEngineRoute> engine =
            route.Alternative(alternative).EngineRoute;
        if (!engine) {
            return ExtBSTR();
        }
        // The caller holds the route's options lock, which the step reads under.
        return EmissionStep(lister, route, alternative, engine->emission);
    };
    return steps;
}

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
    return rtg::BuildRouteList(lister, route, alternative, mode != 0, EngineRouteSteps());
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
    const auto unreadable = std::make_shared<DWORD>(ERROR_SUCCESS);
    texts.LoadFromIni(ProfileIniReader(ExtBSTR(file.c_str()), unreadable));
    if (*unreadable != ERROR_SUCCESS) {
        // A file that is there and could not be read at every key would mix its texts with the
        // built-in ones: the built-in texts stand whole, and the log names the file.
        texts.LoadFromIni([](const ExtBSTR&, const ExtBSTR&, const ExtBSTR& defaultValue) {
            return defaultValue;
        });
        std::u16string text = u"IRouteLister.put_Path: ";
        text += file;
        text += *unreadable == ERROR_TOO_MANY_OPEN_FILES ? u": cannot be read: too many open files"
                                                         : u": cannot be read";
        text += u"; the built-in texts are used";
        kernel::ReportComError(ExtBSTR(text.c_str()), IID_IRouteLister, kRoutingLogChannel);
    }
    // A table that lacks keys (a truncated file, a lost line) mixes its texts with the
    // fallbacks: the log says which keys of which table of which file.
    for (const RouteListTextBuilder::LackingTable& table : texts.LackingTables()) {
        std::u16string line = file + u": [" + table.section + u"] lacks the keys ";
        for (size_t i = 0; i < table.keys.size(); ++i) {
            line += (i == 0 ? u"" : u", ") + table.keys[i];
        }
        line += u"; their fallback texts are used";
        LogText(kRoutingLogChannel, loglevel::Warning, platform::base::Utf16ToUtf8(line).c_str());
    }
    ItineraryState& state = ItineraryStateOf(lister);
    const std::lock_guard lock(state.m_lock);
    state.m_texts = std::move(texts);
}

bool ItinerarySteps::HasLanguage(CRouteLister& lister, uint16_t langId) {
    ItineraryState& state = ItineraryStateOf(lister);
    const std::lock_guard lock(state.m_lock);
    return state.m_texts.HasLanguage(langId);
}

HRESULT ItinerarySteps::GetSectionInfo(CRouteLister& lister, IRoute* route, int32_t alternative,
                                       int32_t section, VARIANT* result) {
    return rtg::GetSectionInfo(lister, route, alternative, section, result);
}

HRESULT ItinerarySteps::GetPauseInfo(CRouteLister& lister, IRoute* route, int32_t alternative,
                                     int32_t* buffer, int32_t* prescribed, int32_t* respite) {
    return rtg::GetPauseInfo(lister, route, alternative, buffer, prescribed, respite);
}

HRESULT ItinerarySteps::AddEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                                 int32_t mode, const ExtBSTR& entryId, const VARIANT& entry) {
    return rtg::AddEntry(lister, route, alternative, mode, entryId, entry);
}

HRESULT ItinerarySteps::EditEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                                  const ExtBSTR& entryId, const VARIANT& entry) {
    return rtg::EditEntry(lister, route, alternative, entryId, entry);
}

HRESULT ItinerarySteps::DeleteEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                                    const ExtBSTR& entryId, bool deleteSubLevels,
                                    bool onlyFromDescription) {
    return rtg::DeleteEntry(lister, route, alternative, entryId, deleteSubLevels,
                            onlyFromDescription);
}

HRESULT ItinerarySteps::DeleteEntries(CRouteLister& lister, IRoute* route, int32_t alternative,
                                      const ExtBSTR& startAfter, const ExtBSTR& stopBefore,
                                      bool onlyFromDescription) {
    return rtg::DeleteEntries(lister, route, alternative, startAfter, stopBefore,
                              onlyFromDescription);
}

HRESULT ItinerarySteps::ClearRouteList(CRouteLister& lister, IRoute* route, bool complete,
                                       int32_t alternative) {
    return rtg::ClearRouteList(lister, route, complete, alternative);
}

void InstallItinerarySteps() {
    SetRouteListSteps(std::make_shared<ItinerarySteps>());
}

} // namespace rtg
