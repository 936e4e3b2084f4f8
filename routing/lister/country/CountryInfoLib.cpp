/*
 * Runs the toll library for one alternative of a route and stores its results per country and per
 * group of legs. The lister's toll state supplies the log folder and receives the library object,
 * which belongs to the map's router and is used under that map's engine lock. CalcCountryInfo
 * binds the object, passes in vehicle, route and breaks, and then reads the results back into
 * country entries that must already exist in travel order. BuildMautSum needs no library: it adds
 * up the listing's own segment values per country and reports progress to the host.
 */
#include "routing/lister/country/CountryInfoLib.h"

#include "common/bstr/LanguageCodes.h"
#include "common/component/ComponentHelpers.h"
#include "common/log/LogClient.h"
#include "common/os/ScopedLocale.h"
#include "common/sync/SyncObject.h"
#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ErrorInfo.h"
#include "platform/profile/ProfileStrings.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/ListerLog.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/country/CountryCalendar.h"
#include "routing/lister/country/CountryEntryOps.h"
#include "routing/lister/results/Route.h"
#include "routing/toll/TollCalc.h"
#include "routing/toll/TollText.h"

#include <array>
#include <cmath>
#include <string>

namespace rtg {

namespace {

constexpr int32_t kCancelled = -777;
constexpr int32_t kStationLevel = 1;
constexpr int32_t kUnknownCountry = 99;
constexpr double kOneHundredthSecond = 1.1574e-7; // days

std::string Narrow(ExtBSTR text) {
    return text.ToNarrow();
}

// A null string becomes an empty one. The stored length is used, not a terminator, so embedded
// zero characters survive.
std::u16string Wide(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string()
                                 : std::u16string(text.Get(), static_cast<size_t>(text.Length()));
}

[[noreturn]] void ThrowTollError(toll::CCountryInfo& countryInfo) {
    toll::TollError error;
    countryInfo.GetLastError(error);
    throw RtgException(E_FAIL, TollErrorText(error));
}

// Turns a nonzero library status into an exception carrying the library's last error, so the calls
// below can follow each other without branches.
void Check(toll::CCountryInfo& countryInfo, int16_t status) {
    if (status != 0) {
        ThrowTollError(countryInfo);
    }
}

// The engine lock of the lister's map, or an error when the lister has no router.
CSyncMutex& EngineLockOf(CRouteLister& lister) {
    RouterPort* router = lister.Router();
    if (router == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR(u"Failed to init CountryInfo"));
    }
    return router->EngineLock(Wide(lister.MapPath()));
}

// Every map view of the host's map presenter: the views of each of its map models.
std::vector<ComPtr<IUnknown>> MapViewsOf(IUnknown* presenter) {
    // The smart pointers keep the views referenced after the enumerators that delivered them are
    // gone.
    std::vector<ComPtr<IUnknown>> views;
    UnknownEnumerator models;
    models.ForMapModels(presenter);
    ComPtr<IUnknown> model;
    while (models.Next(model)) {
        UnknownEnumerator modelViews;
        modelViews.ForMapViews(model.Get());
        ComPtr<IUnknown> view;
        while (modelViews.Next(view)) {
            views.push_back(view);
        }
    }
    return views;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double value) {
    return static_cast<int64_t>(std::llround(value));
}

} // namespace

ExtBSTR TollErrorText(const toll::TollError& error) {
    const std::string text = error.message + "  " + error.location;
    return ExtBSTR(text.c_str());
}

void ReadCountryInfoLogSetting(CRouteLister& lister, const ExtBSTR& mapPath) {
    const ScopedLocale numbers("C");
    std::u16string file = Wide(mapPath);
    // Adds a separator only where the path lacks one, in either style. An empty path stays empty,
    // which leaves the bare file name.
    if (!file.empty() && file.back() != u'/' && file.back() != u'\\') {
        file += u'/';
    }
    file += u"Rtg.ini";
    // A map folder whose settings do not name a log folder keeps the one the lister has.
    const ExtBSTR current = lister.TollState().LogFolder();
    const std::u16string kept = Wide(current);
    std::array<char16_t, 1024> value{};
    // The kept folder is passed as the default, so it comes back when the key is absent. The
    // buffer holds 1023 characters and the terminator.
    GetPrivateProfileStringW(u"Rtg", u"CountryInfoLog", kept.c_str(), value.data(),
                             static_cast<DWORD>(value.size()), file.c_str());
    lister.TollState().SetLogFolder(ExtBSTR(value.data()));
}

toll::SCIOptions CountryInfoOptions(CRouteLister& lister) {
    toll::SCIOptions options;
    const ExtBSTR logFolder = lister.TollState().LogFolder();
    // The folder doubles as the switch: without one, the library's logging options keep their
    // defaults.
    if (logFolder.Length() > 0) {
        options.m_Logging = true;
        options.m_LogPath = Narrow(logFolder);
    }
    options.m_MapRootPath = Narrow(lister.MapPath());
    options.m_CommonPath = options.m_MapRootPath;
    const auto language = static_cast<uint16_t>(lister.LanguageId());
    // The lister's language id is translated in two steps, first to a textual code and from that
    // to the library's own id.
    options.m_Language =
        static_cast<uint16_t>(toll::LanguageIdOf(Narrow(LanguageIdToCode(language))));
    return options;
}

// CalcCountryInfo calls this while already holding the same lock, so the mutex has to let its
// owner enter again.
toll::CCountryInfo* InitCountryInfoLib(CRouteLister& lister) {
    CSyncLock lock(EngineLockOf(lister));
    lock.Lock(INFINITE);
    RTG_LISTER_LOG("InitCountryInfoLib BEGIN");
    // Router() needs no null test here because EngineLockOf has already thrown for a lister
    // without one.
    toll::CCountryInfo* countryInfo = lister.Router()->CountryInfo(Wide(lister.MapPath()));
    // Stored before the test, so a failed binding also replaces an earlier pointer with null.
    lister.TollState().countryInfo = countryInfo;
    if (countryInfo == nullptr) {
        try {
            LogFormat(kRoutingLogChannel, 300, "%s", "CRouteLister::InitCountryInfoLib 1 error");
        } catch (...) {
            // Logging never stops the binding.
        }
        throw RtgException(E_FAIL, ExtBSTR(u"Failed to init CountryInfo"));
    }
    // Set on each binding, not just the first, so a changed language or log folder reaches an
    // object that already exists.
    Check(*countryInfo, countryInfo->SetOptions(CountryInfoOptions(lister)));

    if (const ComPtr<IUnknown> presenter = lister.MapPresenter()) {
        for (const ComPtr<IUnknown>& view : MapViewsOf(presenter.Get())) {
            ComPtr<_ICvn5> rendering;
            // Views that do not offer the interface are passed over, and a failing view does not
            // stop the binding. The object travels as a plain integer, so no reference is counted
            // for it.
            if (SUCCEEDED(view->QueryInterface(IID__ICvn5, rendering.PutVoid())) && rendering) {
                rendering->put_CountryInfo(reinterpret_cast<intptr_t>(countryInfo));
            }
        }
    }
    RTG_LISTER_LOG("InitCountryInfoLib END");
    return countryInfo;
}

// Copies what the toll calculation needs while the route's lock is held, so that the calculation
// can work from the copy.
TollRouteSettings ReadTollRouteSettings(CRoute& route) {
    TollRouteSettings settings;
    CSyncLock lock(route.m_Lock);
    lock.Lock(INFINITE);
    settings.vehicle = route.m_Sections.Find(0, false, true).Vehicle;
    settings.dateTime = route.m_General.StartDateTime;
    settings.isStartTime = route.m_General.IsTimeStartTime;
    settings.evaluation = route.m_General.EvaluationFlag;
    settings.countryList = route.m_General.AddCountryInfo;
    settings.extendedList = route.m_General.UseTollCostExtension;
    // One radius per station in station order; CalcCountryInfo looks them up by station number to
    // find where a group of legs ends.
    for (const tStation& station : route.Stations()) {
        settings.viaRadii.push_back(station.ViaRadius);
    }
    return settings;
}

// Returns one break for each stay, in the same order. A stay whose record index is out of range
// keeps node -1 but still passes on its duration.
std::vector<toll::TollBreak> BreaksOfStays(const CRoute& route, int32_t alternative,
                                           const EngineRouteList& engine,
                                           const std::vector<StayRecord>& stays) {
    const std::vector<RouteListEntry>& records =
        const_cast<CRoute&>(route).Alternative(alternative).Entries;
    // The engine segment of each record: its own, or for a station the one before it. A
    // station after the first that has a polygon of its own is the last segment of its leg,
    // which the listing marks with the station it reaches: it stands for that segment too, or
    // every break behind it would fall one segment early per station passed.
    std::vector<int32_t> segmentOfRecord(records.size(), -1);
    int32_t segment = -1;
    for (size_t i = 0; i < records.size(); ++i) {
        const RouteListEntry& record = records[i];
        // For the records station, segment, segment, station with polygon, segment, the numbers
        // become -1, 0, 1, 2, 3. Without the polygon the second station would share number 1 and
        // the last segment would be 2.
        if (record.m_Importance != kStationLevel || (i > 0 && !record.m_Polygon.empty())) {
            ++segment;
        }
        segmentOfRecord[i] = segment;
    }
    std::vector<toll::TollBreak> breaks;
    breaks.reserve(stays.size());
    for (const StayRecord& stay : stays) {
        toll::TollBreak item;
        item.duration = stay.seconds;
        item.nodeIndex = -1;
        if (!engine.segments.empty() && stay.segmentIndex >= 0 &&
            static_cast<size_t>(stay.segmentIndex) < records.size()) {
            const int32_t s = segmentOfRecord[static_cast<size_t>(stay.segmentIndex)];
            // No segment precedes this record, so the stay is at the start and takes the route's
            // first node.
            if (s < 0) {
                item.nodeIndex = engine.segments.front().firstNode;
            } else {
                // Limited to the last engine segment in case the listing counts further than the
                // engine's list. The break sits on the segment's last node: first node 10 with 4
                // nodes gives 13.
                const auto& entry =
                    engine.segments[std::min(static_cast<size_t>(s), engine.segments.size() - 1)];
                item.nodeIndex = entry.firstNode + entry.nodeCount - 1;
            }
        }
        breaks.push_back(item);
    }
    return breaks;
}

// Fills the alternative's existing country entries and replaces its section tolls. Without engine
// segments, or when the library finds no country, both stay as they were. An exception from a
// later library call leaves the entries filled so far in place.
void CalcCountryInfo(CRouteLister& lister, CRoute& route, int16_t alternative,
                     const TollRouteSettings& settings, const EngineRouteList& engine,
                     const std::vector<StayRecord>& stays) {
    RTG_LISTER_LOG("CalcCountryInfo BEGIN");
    if (engine.segments.empty()) {
        return;
    }
    // Held to the end, because the library object is shared through the map's router and keeps
    // vehicle, route and results between the calls below.
    CSyncLock lock(EngineLockOf(lister));
    lock.Lock(INFINITE);
    toll::CCountryInfo& countryInfo = *InitCountryInfoLib(lister);
    Check(countryInfo, countryInfo.SetVehicleParameters(ToTollVehicle(settings.vehicle)));

    const std::vector<toll::TollBreak> breaks = BreaksOfStays(route, alternative, engine, stays);

    double start = settings.dateTime;
    // The given time is the arrival, so the travel time is taken off. The duration is in tenths of
    // a second: 36000 is 3600 seconds, or 1/24 day.
    if (!settings.isStartTime) {
        start -= route.Alternative(alternative).TotalDuration / 10.0 / 86400.0;
    }
    // OleDateToCalendar cuts off fractions of a second, and a full second stored as a day fraction
    // can lie slightly below its true value. The added hundredth keeps 12:00:00 from turning into
    // 11:59:59.
    const auto startTime = static_cast<int64_t>(ToLocalTimeT(start + kOneHundredthSecond));

    Check(countryInfo, countryInfo.SetRouteList(
                           startTime, engine.nodes.data(), engine.segments.data(),
                           static_cast<uint32_t>(engine.segments.size()), engine.waypoints.data(),
                           static_cast<uint32_t>(engine.waypoints.size()), engine.manoeuvres.data(),
                           static_cast<uint32_t>(engine.manoeuvres.size()), breaks.data(),
                           static_cast<uint32_t>(breaks.size())));
    uint16_t count = 0;
    Check(countryInfo, countryInfo.CalculateCountryInfo(
                           count, lister.TollState().autoSelectScenarioOnRouting.load()));
    if (count == 0) {
        return;
    }
    // GetCountryList receives only a pointer, so the vector must already have the size the
    // calculation reported.
    std::vector<toll::SCountry> results(count);
    Check(countryInfo, countryInfo.GetCountryList(results.data()));
    std::vector<std::pair<uint16_t, int32_t>> classes;
    Check(countryInfo, countryInfo.GetVehicleClassList(classes));
    toll::CiToll* calculation = nullptr;
    Check(countryInfo, countryInfo.GetIToll(calculation));
    if (calculation == nullptr) {
        throw RtgException(E_FAIL, ExtBSTR(u"Failed to init CountryInfo"));
    }

    CountryInfoList& list = route.CountryInfo(alternative);
    // Entries and results are walked in parallel, and k moves on only after a match. With entries
    // 1, 2, 3 and results 1, 3, entry 2 is skipped and entry 3 takes the second result. This needs
    // the results in the order of the entries.
    size_t k = 0;
    for (CountryEntry& entry : list.Countries) {
        if (k >= results.size()) {
            break;
        }
        const toll::SCountry& result = results[k];
        if (entry.CountryCode != static_cast<int32_t>(result.countryCode)) {
            continue;
        }
        AssignCountryResult(entry, result);
        if (result.tollSectionCount > 0) {
            std::vector<toll::STollSection> sections(result.tollSectionCount);
            // The library is asked by the result's index k, which falls behind the entry's index
            // once an entry has been skipped.
            Check(countryInfo,
                  calculation->GetTollPerCountry(static_cast<uint16_t>(k), sections.data()));
            for (const toll::STollSection& section : sections) {
                POINT position{0, 0};
                // As an unsigned number, a negative index becomes very large and fails the range
                // test, which leaves the position at 0, 0.
                const auto startIndex = static_cast<uint32_t>(section.entryRouteListIndex);
                if (startIndex < engine.segments.size()) {
                    const int32_t node = engine.segments[startIndex].firstNode;
                    // The prepared positions are preferred; where they do not reach this node, the
                    // coordinates come from the node's own id.
                    if (node >= 0 && static_cast<size_t>(node) < engine.nodePositions.size()) {
                        position = engine.nodePositions[static_cast<size_t>(node)];
                    } else if (node >= 0 && static_cast<size_t>(node) < engine.nodes.size()) {
                        int32_t x = 0;
                        int32_t y = 0;
                        engine.nodes[static_cast<size_t>(node)].GeoId().GetXY(x, y);
                        position = POINT{x, y};
                    }
                }
                // Added for each section, even when no node was found, so that positions and
                // sections keep the same indexes.
                entry.SectionPositions.push_back(position);
            }
            // Moved only now because the loop above still reads the sections.
            entry.TollSections = std::move(sections);
        }
        // The class list covers the countries together, so each entry picks out its own.
        for (const auto& [country, classId] : classes) {
            if (static_cast<int32_t>(country) == entry.CountryCode) {
                entry.VehicleClasses.push_back(static_cast<uint16_t>(classId));
            }
        }
        ++k;
    }

    // The toll of each leg: the route sections up to the next stop.
    struct Group {
        int32_t tollDistance = 0;
        std::vector<toll::LegPrice> prices;
    };
    // Starts with one group so that back() is valid; a route without legs thus still gets one
    // empty toll record.
    std::vector<Group> groups(1);
    const std::vector<toll::RouteLegToll>& legs = calculation->GetLegList();
    for (size_t i = 0; i < legs.size(); ++i) {
        Group& group = groups.back();
        group.tollDistance += static_cast<int32_t>(legs[i].tollDistance);
        for (const toll::LegPrice& price : legs[i].prices) {
            toll::MergeLegPrice(group.prices, price);
        }
        toll::MergeLegPrices(group.prices);
        const size_t endStation = i + 1;
        // Leg i ends at station i + 1, and a radius of 0 there closes the group. Radii 0, 500, 0,
        // 0 with three legs give two groups: legs 0 and 1, then leg 2. The last leg opens no
        // further group, which would stay empty.
        if (i + 1 < legs.size() && endStation < settings.viaRadii.size() &&
            settings.viaRadii[endStation] == 0) {
            groups.emplace_back();
        }
    }
    list.SectionTolls.clear();
    list.SectionTolls.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        SectionTollRecord& record = list.SectionTolls[g];
        // Key carries the group's toll distance here, not an identifier.
        record.Key = groups[g].tollDistance;
        const toll::LegPrice* previous = nullptr;
        for (const toll::LegPrice& price : groups[g].prices) {
            // Compares with the preceding price only, so prices of one country and currency share
            // an item just when they are neighbours. The first price has no predecessor and
            // creates an item, which makes back() below valid.
            if (previous == nullptr || previous->country != price.country ||
                previous->currency != price.currency) {
                SectionTollItem item;
                item.OriginalCurrency = price.currency;
                item.CountryCode = price.country;
                record.Items.push_back(item);
            }
            SectionTollItem& item = record.Items.back();
            const bool standard = price.tollType == 1 || price.tollType == 8 ||
                                  price.tollType == 9 || price.tollType == 10;
            (standard ? item.StandardCosts : item.ExtraCosts) += price.price;
            previous = &price;
        }
    }
    // Comes after the groups have been copied, since legs refers to the library's own list.
    Check(countryInfo, countryInfo.ClearCountryList(true));
    RTG_LISTER_LOG("CalcCountryInfo END");
}

// Returns 0 when done, -777 when cancelled and E_FAIL after an exception, none of which leaves
// this function. The sums go into the existing country entries, in order.
int32_t BuildMautSum(CRouteLister& lister, CRoute& route, int32_t alternative, int32_t firstSegment,
                     int32_t spare, bool withProgress, const TollRouteSettings& settings,
                     std::vector<StayRecord>* stays) {
    static_cast<void>(spare);
    try {
        AlternativeRouteData& data = route.Alternative(alternative);
        CountryInfoList& list = route.CountryInfo(alternative);
        const auto count = static_cast<int64_t>(data.Entries.size());
        const int64_t base = RoundHalfAway(lister.TollState().progressBase.load());
        int64_t last = base;
        bool proceed = true;
        // A refusal by the host is only noted here; the loop acts on it at its next turn, or the
        // test behind the loop does.
        const auto progress = [&](const char16_t* task, int64_t value) {
            VARIANT_BOOL answer = VARIANT_TRUE;
            const ExtBSTR text(task);
            lister.OnNotifyProgress(text.Get(), static_cast<LONG>(value), &answer);
            if (answer == VARIANT_FALSE) {
                proceed = false;
            }
        };
        // A cancelled run leaves no partial list behind: records, countries and both lists of
        // stays are emptied.
        const auto cancel = [&]() {
            data.Entries.clear();
            list.Countries.clear();
            data.Stays.clear();
            if (stays != nullptr) {
                stays->clear();
            }
            if (withProgress) {
                progress(u"", 0);
            }
            return kCancelled;
        };
        if (withProgress) {
            progress(u"%6", base);
        }
        // With an empty country list nothing is summed, which keeps the accesses to
        // Countries[entry] valid.
        const bool countries = settings.countryList && !list.Countries.empty();
        size_t entry = 0;
        int64_t sum = 0;
        int64_t k = 0;
        for (int64_t j = std::max<int64_t>(firstSegment, 0); j < count; ++j) {
            if (!proceed) {
                return cancel();
            }
            // Leaves the loop only; the test behind it sees the same request and does the
            // clearing.
            if (lister.CancelRequested()) {
                break;
            }
            ++k;
            if (countries) {
                const RouteListEntry& record = data.Entries[static_cast<size_t>(j)];
                int32_t code = 0;
                if (settings.evaluation == 1 || settings.evaluation == 3) {
                    code = static_cast<uint16_t>(record.m_CountryCode);
                } else if (settings.evaluation == 2) {
                    code = static_cast<uint16_t>(record.m_SegmentCountryCode);
                }
                // A code of 0 or 99 never changes the country, so such segments count for the
                // current one. Codes 1, 1, 99, 2 with values 5, 3, 4, 7 give 12 and 7. The last
                // entry has no successor and takes everything that remains.
                if (code != 0 && code != kUnknownCountry &&
                    code != list.Countries[entry].CountryCode &&
                    entry + 1 < list.Countries.size()) {
                    list.Countries[entry].SegmentTollSum = sum;
                    ++entry;
                    sum = 0;
                }
                // Added after the switch, so the first segment with a new code counts for the new
                // country.
                sum += record.m_SpareValue;
            }
            // The loop's share of the progress is five steps above base. With 200 records, record
            // 20 gives 0.5, rounded to 1; the host is told only when the value rises.
            const int64_t p =
                base + RoundHalfAway(5.0 * static_cast<double>(k) / static_cast<double>(count));
            if (withProgress && p > last) {
                last = p;
                progress(u"", p);
            }
        }
        if (!proceed || lister.CancelRequested()) {
            return cancel();
        }
        if (countries) {
            // The loop stores a sum only on a change of country, so the last one is written here.
            list.Countries[entry].SegmentTollSum = sum;
        }
        if (withProgress) {
            progress(u"", -1);
        }
        return 0;
    } catch (...) {
        ReportErrorInfo(E_FAIL, IID_IRouteLister, u"IRouteLister",
                        u"IRouteLister.BuildMautSum: Unknown error");
        return E_FAIL;
    }
}

} // namespace rtg
