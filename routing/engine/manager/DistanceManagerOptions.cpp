// The route options of a request turned into the engine's parameter sets and the layer
// management's road attribute states.

#include "common/coord/TransformFailure.h"
#include "common/log/LogClient.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/profile/ProfileStrings.h"
#include "routing/base/EngineErrors.h"
#include "routing/base/RtgException.h"
#include "routing/engine/facade/EngineError.h"
#include "routing/engine/manager/DistanceManager.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace rtg {
namespace {

// Writes a request's options into the engine facade and the layer management, links stations to
// the road network and reworks section times once a route list exists. A loaded parameter file
// takes precedence: per-section options are then skipped, and the file's link type and linker
// parameters are used. Without one, the general options have to be set first because they begin by
// resetting the facade, and the options of each section are laid over them. Recalculation of times
// walks the sections in order, since running totals of distance and time pass from one to the
// next.
constexpr int16_t kBlocked = MalusValue::kBlocked;

// Attribute codes of the layer management's tables.
namespace code {
constexpr int32_t TollCar = 7;
constexpr int32_t TollTruck = 8;
constexpr int32_t NeedsVignette = 49;
} // namespace code

// The facade's vehicle kind of a vehicle type code.
// The public vehicle type (EVehicleType) of a vehicle record's type code.
int32_t VehicleKindOf(int32_t vehicleType) {
    // The code is matched as a whole value, not tested bit by bit, so a combination such as 3 (1
    // and 2 together) gives vtNone.
    switch (vehicleType) {
    case 1:
        return vtCar;
    case 2:
        return vtVan;
    case 4:
        return vtLorry;
    case 32:
        return vtMotorCycle;
    case 64:
        return vtBike;
    case 128:
        return vtMobilHome;
    case 512:
        return vtBus;
    default:
        return vtNone;
    }
}

// The position of a name is the index of its entry in REAttributeOptions and also the case number
// in SetOption's switch. A new option has to take the same position in all three.
const char16_t* const kAttributeStepNames[kAttributeOptionCount] = {
    u"setting eaoHeight",
    u"setting eaoWeight",
    u"setting eaoWidth",
    u"setting eaoLength",
    u"setting eaoAxleLoad",
    u"setting eaoHasHazardousToWaters",
    u"setting eaoHasHazardousGoods",
    u"setting eaoHasCombustibles",
    u"setting eaoHasTrailer",
    u"setting eaoResidentialTruckMalus",
    u"setting eaoDeliveryTruckMalus",
    u"setting eaoPublicTruckMalus",
    u"setting eaoPreferredTruckMalus",
    u"setting eaoPreferredHazardousTruckMalus",
};

// Holds large values at 32767, so they still fit a signed 16-bit field. Callers divide before
// capping: 400000 gives 32767 in full, 32767 as a tenth (40000 capped) and 4000 as a hundredth.
uint16_t Capped(int64_t value) {
    return static_cast<uint16_t>(std::min<int64_t>(value, 32767));
}

} // namespace

void CDistanceManager::SetKXIniFile(const ExtBSTR& path) {
    // A null or empty path switches back to the request's own options. Parameters and attribute
    // states loaded earlier are left as they are; only the flag that gives them precedence is
    // dropped.
    if (path.Get() == nullptr || path.Length() == 0) {
        m_bParameterFile = false;
        return;
    }
    ExtBSTR narrow(path);
    try {
        LogText(kRoutingLogChannel, loglevel::Trace,
                (std::string("CDistanceManager::SetKXIniFile:  ") + narrow.ToNarrow()).c_str());
    } catch (...) {
        // The trace line is not worth a failed calculation.
    }
    const WideString file(path.Get());
    CheckEngineResult(m_fileParameters.ReadFile(file), "CDistanceManager::SetKXIniFile");

    // Entry 0 addresses every code, so it goes first and the codes after it decide their own.
    const AttributeValueTable table = m_fileParameters.RoadEditorTable();
    // For codes 45 to 48 and 90 to 99 the file decides only whether the entry is active and what
    // its limits are; the maluses are forced to blocked. An active code 46 with malus 300 is
    // written as kBlocked, while code 49 keeps its 300.
    const auto blocking = [](int32_t c) { return (c >= 45 && c <= 48) || (c >= 90 && c <= 99); };
    for (int32_t c = 0; c < CLayerManagement::kAttributeCodes; ++c) {
        const AttributeValueEntry& seg = table.segments[static_cast<size_t>(c)];
        if (seg.active) {
            m_layers->SetSegmentAttributeState(c, blocking(c) ? kBlocked : seg.malus1,
                                               blocking(c) ? kBlocked : seg.malus2, seg.limit1,
                                               seg.limit2);
        } else {
            // Inactive entries are cleared instead of skipped, so that a state left by an earlier
            // file or by SetOption does not outlive the load.
            m_layers->ClearSegmentAttributeState(c);
        }
        const AttributeValueEntry& ferry = table.ferries[static_cast<size_t>(c)];
        if (ferry.active) {
            m_layers->SetTeleporterAttributeState(c, blocking(c) ? kBlocked : ferry.malus1,
                                                  ferry.limit1);
        } else {
            m_layers->ClearTeleporterAttributeState(c);
        }
    }
    // Set only after the file has been read and its states written. An exception before this point
    // leaves the flag at its previous value, so a half-loaded file does not newly take precedence.
    m_bParameterFile = true;

    // The returned length excludes the terminator, so it marks the end of the text exactly. A
    // missing section or key yields the default SEGMENT and therefore link type 1.
    char16_t value[1000] = {};
    const DWORD length = GetPrivateProfileStringW(u"LinkerParameter", u"LinkType", u"SEGMENT",
                                                  value, 1000, path.Get());
    std::u16string type(value, value + length);
    // Only ASCII letters are raised, which is enough for the four keywords: "MainNode" in the file
    // matches MAINNODE and gives 3. A word that matches none of them gives 0.
    for (auto& ch : type) {
        if (ch >= u'a' && ch <= u'z') {
            ch = static_cast<char16_t>(ch - u'a' + u'A');
        }
    }
    m_fileLinkType = type == u"SEGMENT"       ? 1
                     : type == u"NODE"        ? 2
                     : type == u"MAINNODE"    ? 3
                     : type == u"TOLLSTATION" ? 4
                                              : 0;
}

// Brings the router parameters in line with a section before it is calculated. Options are applied
// again only if the current ones carry another section number. When the options found carry a
// different number than the one asked for, as with shared ones, they are applied on every call.
void CDistanceManager::PrepareSection(int16_t section) {
    if (m_currentSection == nullptr || m_currentSection->Section != section) {
        // This path has no use for the number of alternatives, so the lowered count lands in a
        // throwaway variable.
        int32_t scratch = 0;
        SetOptionsForSections(section, scratch, m_general.OptimizeSequenceMode);
    }
    // Section s runs from station s - 1 to station s, so the flag read here belongs to the
    // destination. The override has to follow the options above, because SetOption writes the
    // speeds, the weighting and the shortest-route switch as well and would undo it.
    if (m_stations != nullptr && m_facade && section >= 0 &&
        static_cast<size_t>(section) < m_stations->size() &&
        (*m_stations)[static_cast<size_t>(section)].ferryLanding) {
        RouterParameter& p = m_facade->RouterParams();
        p.m_speedTable = SpeedTable{}; // maximum speed 255, every speed 0
        p.DistanceTimeWeighting = 90;
        p.EnforceShortestRoute = false;
    }
}

// altCount is both input and output and can only go down: with 3 coming in, a section that allows
// 1 makes it 1, and one that allows 5 leaves it at 3. Calling this for several sections with the
// same variable yields the smallest count. With a parameter file loaded neither the options nor
// altCount are touched.
void CDistanceManager::SetOptionsForSections(int32_t section, int32_t& altCount,
                                             int16_t sequenceMode) {
    if (m_bParameterFile) {
        return;
    }
    RtgRethrowing(u"SetOptionsForSections", [&] {
        // While the sequence of stations is being optimised, one set of options has to serve every
        // section, so the entry for section 0 is used whatever number was asked for.
        if (sequenceMode > 0) {
            section = 0;
        }
        const CSectionOptions& options =
            m_sections.Find(static_cast<int16_t>(section), false, true);
        // A pointer to the stored options is kept, not a copy; PrepareSection reads the section
        // number through it to tell whether they need applying again.
        m_currentSection = &options;
        SetOption(options);
        if (options.AltRoutes < altCount) {
            altCount = options.AltRoutes;
        }
    });
}

// Applies one section's options in full. Many steps write a neutral value or clear a state when an
// option is off, because the facade and the layers still hold what the previous section left
// there. The order matters in two places: the toll maluses are written twice, and the weight limit
// found early in the attribute loop is used by later entries.
void CDistanceManager::SetOption(const CSectionOptions& o) {
    RtgRethrowing(u"SetOption", [&] {
        const auto step = [](const char16_t* name, auto&& body) { RtgRethrowing(name, body); };
        const GeneralOptions& g = m_general;
        CLayerManagement& lm = *m_layers;
        const auto facade = [this]() -> EngineFacade& {
            if (!m_facade) {
                throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
            }
            return *m_facade;
        };
        // Both factors must be blocked for tolls to count as excluded. If only the standard factor
        // is blocked and the extra one is 0, this is false and the two values are passed on
        // separately further down.
        const bool tollsBlocked = o.StandardTollFactor == kBlocked && o.ExtraTollFactor == kBlocked;
        const bool automatic = g.AllowAutomaticConfiguration;

        step(u"setting CostFactors", [&] {
            EngineFacade& f = facade();
            for (int i = 0; i < kNetworkClasses; ++i) {
                f.RouterParams().NetworkClassMalus[i] = o.NCFactors[static_cast<size_t>(i)].Get();
            }
            // Speeds come in two shapes. With network class factors, or a CostFactorsActive of 1,
            // a speed is given for each pair of network class and speed category, together with a
            // maximum; otherwise a flat list with one speed per road type is enough.
            if (o.UseNCFactors || o.CostFactorsActive() == 1) {
                SpeedTable table;
                table.MaximumSpeed = o.SpeedProfile.m_VMax;
                for (int c = 0; c < kNetworkClasses; ++c) {
                    for (int k = 0; k < kSpeedCategories; ++k) {
                        table.Speeds[c][k] = o.GetSpeed(c, k);
                    }
                }
                f.SetSpeedTable(table, o.WithoutAutoRoute);
            } else {
                uint8_t speeds[kRoadSpeedTypes];
                std::copy_n(o.SpeedFactor.begin(), kRoadSpeedTypes, speeds);
                f.SetSpeedProfile(speeds, o.WithoutAutoRoute);
            }
        });
        step(u"setting VehicleType", [&] {
            EngineFacade& f = facade();
            const int32_t vehicleType = o.Vehicle.m_VehicleType;
            f.SetVehicleKind(VehicleKindOf(vehicleType), g.Lkw);
            f.SetLevellingScope(g.WithoutVignette || tollsBlocked, vehicleType == 64);
            const auto timeFactor = static_cast<uint8_t>(o.TimeFactor & 0xFF);
            f.RouterParams().DistanceTimeWeighting = timeFactor;
            // The shortest route is enforced when the time factor does not exceed the threshold:
            // with a threshold of 10, a time factor of 5 turns it on and 50 turns it off.
            f.RouterParams().EnforceShortestRoute =
                static_cast<uint8_t>(g.ForceShortestTimeFactorTreshold & 0xFF) >= timeFactor;
        });
        step(u"setting HighwaySelRad",
             [&] { facade().LinkerParams().MaximumDistanceForHighways = o.HighwaySelrad; });
        step(u"setting AltRouteMalus",
             [&] { facade().SetAlternativeMalus(static_cast<uint16_t>(o.AltRouteMalus)); });
        step(u"setting BlockTollRoads", [&] {
            // The 0 written when tolls are allowed is only a starting value; the steps for
            // StandardTollFactor and ExtraTollFactor replace it below.
            facade().SetTollMalus(tollsBlocked ? kBlocked : 0);
            facade().SetExtraTollMalus(tollsBlocked ? kBlocked : 0);
        });
        // Blocks the toll code of the request's vehicle class, for trucks 8 and for cars 7, and
        // clears the other one. Without the clearing, a change from car to truck would leave code
        // 7 blocked as well. If automatic configuration is off, the toll attribute states stay as
        // they were.
        if (tollsBlocked && automatic) {
            const int32_t toll = g.Lkw ? code::TollTruck : code::TollCar;
            const int32_t other = g.Lkw ? code::TollCar : code::TollTruck;
            step(u"setting AutomaticConfiguration EnableSegmentAttribute",
                 [&] { lm.SetSegmentAttributeState(toll, kBlocked, kBlocked, 0, 0); });
            step(u"setting AutomaticConfiguration DisableSegmentAttribute",
                 [&] { lm.ClearSegmentAttributeState(other); });
            step(u"setting AutomaticConfiguration EnableFerryAttribute",
                 [&] { lm.SetTeleporterAttributeState(toll, kBlocked, 0); });
            step(u"setting AutomaticConfiguration DisableFerryAttribute",
                 [&] { lm.ClearTeleporterAttributeState(other); });
        }
        // With tolls allowed neither class may stay blocked, so both codes are cleared for
        // segments and ferries, whichever of them an earlier section had set.
        if (!tollsBlocked && automatic) {
            step(u"setting DisableSegmentAttribute PKW",
                 [&] { lm.ClearSegmentAttributeState(code::TollCar); });
            step(u"setting DisableSegmentAttribute LKW",
                 [&] { lm.ClearSegmentAttributeState(code::TollTruck); });
            step(u"setting DisableFerryAttribute PKW",
                 [&] { lm.ClearTeleporterAttributeState(code::TollCar); });
            step(u"setting DisableFerryAttribute LKW",
                 [&] { lm.ClearTeleporterAttributeState(code::TollTruck); });
        }
        if (!tollsBlocked) {
            step(u"setting StandardTollFactor",
                 [&] { facade().SetTollMalus(o.StandardTollFactor); });
            step(u"setting ExtraTollFactor",
                 [&] { facade().SetExtraTollMalus(o.ExtraTollFactor); });
        }
        // The engine malus is written in either case, but the attribute state for code 49 follows
        // only under automatic configuration. The branch that allows vignettes clears that state,
        // so a block from earlier options is lifted.
        if (g.WithoutVignette) {
            step(u"setting VignetteFactor Without", [&] { facade().SetVignetteMalus(kBlocked); });
            if (automatic) {
                step(u"setting SegmentAttribute Vignette", [&] {
                    lm.SetSegmentAttributeState(code::NeedsVignette, kBlocked, kBlocked, 0, 0);
                });
                step(u"setting FerryAttribute Vignette",
                     [&] { lm.SetTeleporterAttributeState(code::NeedsVignette, kBlocked, 0); });
            }
        } else {
            step(u"setting VignetteFactor With", [&] { facade().SetVignetteMalus(0); });
            if (automatic) {
                step(u"disabling SegmentAttribute Vignette",
                     [&] { lm.ClearSegmentAttributeState(code::NeedsVignette); });
                step(u"disabling FerryAttribute Vignette",
                     [&] { lm.ClearTeleporterAttributeState(code::NeedsVignette); });
            }
        }
        {
            EngineFacade& f = facade();
            f.SetUrbanMalus(o.UrbanFactor);
            f.RouterParams().MinimumUrbanNetworkClass = static_cast<uint8_t>(o.MinUrbanNC & 0xFF);
            f.SetFerryMalus(o.FerryFactor);
            f.SetPiggyBackMalus(o.PiggyBackFactor);
            f.SetRampMalus(o.RampFactor);
            f.SetResidentialMalus(o.ResidentsOnlyFactor);
            f.SetForbiddenGreenZoneMalus(o.LEZFactor);
            // Banned turns count only if the manager and the section both ask for them; either one
            // alone can switch them off.
            f.RouterParams().ConsiderBannedTurns = m_bUseBannedTurns && o.RespectBannedTurns;
        }
        step(u"setting UseBlockingInfo", [&] { facade().SetUseBlockingInfo(o.RespectBlockings); });
        step(u"setting EmergencyFactor",
             [&] { facade().SetFreeForEmergencyMalus(o.EmergencyFactor); });
        step(u"setting WinterFactor", [&] { facade().SetBlockedInWinterMalus(o.WinterFactor); });
        step(u"setting TimeBlockingFactor",
             [&] { facade().SetBlockedTimeDependentMalus(o.TimeBlockingFactor); });
        step(u"setting DeliveryFactor",
             [&] { facade().SetFreeForDeliveryMalus(o.DeliveryFactor); });
        {
            EngineFacade& f = facade();
            f.RouterParams().IgnoreFreeForAuthorizedVehiclesBannedTurns =
                o.IgnoreAuthorizedVehiclesBannedTurn;
            f.RouterParams().IgnoreFreeForProjectBannedTurns = o.IgnoreFreeForProjectBannedTurns;
            f.SetFreeForProjectMalus(o.FreeForProjectSegmentsMalus);
            f.SetBlockedForProjectMalus(o.BlockedForProjectSegmentsMalus);
            f.RouterParams().FreeForProjectBannedTurnsCost =
                static_cast<uint16_t>(o.FreeForProjectBannedTurnCosts);
        }
        step(u"setting DynamicSpeedProfile",
             [&] { lm.SetDynamicSpeedProfile(o.DynamicSpeedProfile.data(), o.DynamicCutSpeeds); });

        // Road-editor attribute options, in index order; w is the weight in hundredths.
        uint16_t w = 0;
        const auto seg = [&](int32_t k, int16_t a, int16_t b, uint16_t d, uint16_t e) {
            lm.SetSegmentAttributeState(k, a, b, d, e);
        };
        const auto tel = [&](int32_t k, int16_t a, uint16_t d) {
            lm.SetTeleporterAttributeState(k, a, d);
        };
        const auto clearSeg = [&](int32_t k) { lm.ClearSegmentAttributeState(k); };
        const auto clearTel = [&](int32_t k) { lm.ClearTeleporterAttributeState(k); };
        // The maluses of an active state again, else the given default for both.
        const auto malusesOf = [&](int32_t k, int16_t fallback) {
            bool active = false;
            int16_t m1 = 0;
            int16_t m2 = 0;
            uint16_t l1 = 0;
            uint16_t l2 = 0;
            lm.GetSegmentAttributeState(k, active, m1, m2, l1, l2);
            // Keeps maluses that were configured elsewhere. If code 61 is active with 1200 and
            // 1300, those two come back; if it is inactive, the result is 2500 and 2500 with the
            // fallback of entry 9.
            return active ? std::pair{m1, m2} : std::pair{fallback, fallback};
        };
        // A longer list is cut off so that the name table is not read past its end. With a shorter
        // list the attributes of the absent entries keep their present state.
        const size_t count = std::min<size_t>(o.REAttributeOptions.size(), kAttributeOptionCount);
        for (size_t i = 0; i < count; ++i) {
            const REAttributeOption& entry = o.REAttributeOptions[i];
            step(kAttributeStepNames[i], [&] {
                const bool set = entry.m_Set != 0;
                const int64_t x = entry.m_Value;
                const uint16_t full = Capped(x);
                const uint16_t tenth = Capped(x / 10);
                const uint16_t hundredth = Capped(x / 100);
                const bool flag = (entry.m_Value & 0xFF) != 0;
                // The limit entries: plain code, directional code, the two values and the
                // teleporter's value.
                const auto limit = [&](int32_t plain, int32_t dir, uint16_t v1, uint16_t v2,
                                       uint16_t tv) {
                    if (set) {
                        seg(plain, 0, 0, v1, v1);
                        seg(dir, 0, 0, v2, v2);
                        tel(plain, 0, tv);
                    } else {
                        clearSeg(plain);
                        clearSeg(dir);
                        clearTel(plain);
                    }
                };
                // The goods entries: blocked code with its teleporter, and the malus limit.
                const auto goods = [&](int32_t blockCode, int32_t malusCode, bool teleporter) {
                    // Unlike the limit and truck entries, one that is not set leaves the states
                    // alone; only an entry that is set with a zero flag clears them.
                    if (!set) {
                        return;
                    }
                    if (flag) {
                        // With a teleporter counterpart the segment state is active but carries no
                        // malus; without one, as for the trailer, the segment itself is blocked.
                        // The second code is blocked in both cases, with the vehicle weight as its
                        // limit.
                        seg(blockCode, teleporter ? 0 : kBlocked, teleporter ? 0 : kBlocked, 0, 0);
                        seg(malusCode, kBlocked, kBlocked, w, w);
                        if (teleporter) {
                            tel(blockCode, 0, 1);
                        }
                    } else {
                        clearSeg(blockCode);
                        clearSeg(malusCode);
                        if (teleporter) {
                            clearTel(blockCode);
                        }
                    }
                };
                const auto truckMalus = [&](int32_t first, int32_t second, int16_t fallback) {
                    if (set) {
                        // The present maluses are read before the state is written, as the write
                        // replaces maluses and limits together. The first code gets no limit, the
                        // second is bound to the weight in w.
                        const auto [m1, m2] = malusesOf(first, fallback);
                        seg(first, m1, m2, 0, 0);
                        const auto [n1, n2] = malusesOf(second, fallback);
                        seg(second, n1, n2, w, w);
                    } else {
                        clearSeg(first);
                        clearSeg(second);
                    }
                };
                switch (i) {
                case 0:
                    limit(20, 40, full, tenth, full);
                    break;
                case 1:
                    if (set) {
                        // A weight of 7500 gives w = 75. The limits below become 750 for code 21
                        // and its teleporter and 75 for code 41.
                        w = hundredth;
                    }
                    limit(21, 41, tenth, hundredth, tenth);
                    break;
                case 2:
                    limit(22, 42, full, tenth, full);
                    break;
                case 3:
                    limit(23, 43, full, tenth, full);
                    break;
                case 4:
                    limit(24, 44, tenth, hundredth, full);
                    break;
                case 5:
                    goods(45, 73, true);
                    break;
                case 6:
                    goods(46, 71, true);
                    break;
                case 7:
                    goods(47, 72, true);
                    break;
                case 8:
                    goods(60, 70, false);
                    break;
                case 9:
                    truckMalus(61, 74, 2500);
                    break;
                case 10:
                    truckMalus(62, 75, 2500);
                    break;
                case 11:
                    truckMalus(63, 76, 2500);
                    break;
                case 12:
                    truckMalus(64, 77, 0);
                    break;
                // Reached only with index 13, the preferred malus for hazardous trucks, since the
                // loop ends at the number of known options.
                default:
                    truckMalus(65, 78, 0);
                    break;
                }
            });
        }
        // Runs once, after the last attribute change of the section, so the layers are updated
        // with the complete set of states instead of after each entry.
        step(u"calling Update", [&] { lm.Update(); });
    });
}

int32_t CDistanceManager::CalendarTimeOf(double oleDate) {
    // Days since 30 December 1899 as the wall-clock time they name, then that local time as
    // calendar seconds.
    const double seconds = std::floor((oleDate - 25569.0) * 86400.0 + 0.5);
    const auto wall = static_cast<time_t>(seconds);
    std::tm parts{};
    gmtime_r(&wall, &parts);
    // The fields were split without any time zone and are now read as local time; -1 lets the
    // library decide whether daylight saving applies. Noon on 1 January 1970 becomes 39600 where
    // local time is one hour ahead of UTC.
    parts.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&parts));
}

void CDistanceManager::SetGeneralOptions() {
    RtgRethrowing(u"SetGeneralOptions", [&] {
        if (!m_facade) {
            throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
        }
        EngineFacade& f = *m_facade;
        const GeneralOptions& g = m_general;
        // The reset has to precede everything below, or it would discard the values just written.
        // For the same reason this method belongs before the section options, not after them.
        f.ResetDefaults();
        std::vector<uint16_t> countries;
        for (const auto& entry : g.BlockedCountries) {
            // An entry in the list blocks its country only if it is marked as set; the others are
            // passed over.
            if (entry.m_Set != 0) {
                countries.push_back(static_cast<uint16_t>(entry.m_Country));
            }
        }
        f.SetCountryLists(countries, g.BlockedCountriesPL);
        f.RouterParams().UTurnCost = g.UTurnMalus;
        f.RouterParams().VehicleGreenZoneType = g.VehicleLEZClass;
        // The sign selects the unit: zero and positive values are multiplied by 1000, negative
        // ones are taken as they stand without the sign. So 5 becomes 5000 and -250 becomes 250.
        const auto distance =
            static_cast<uint16_t>(g.MaxLinkRad >= 0 ? g.MaxLinkRad * 1000 : -g.MaxLinkRad);
        f.SetMaximumLinkDistance(distance);
        // Looks at the default options, as no section has been chosen yet. The highway distance
        // set here holds until SetOption writes the section's own HighwaySelrad over it.
        if (m_sections.Defaults().Vehicle.m_VehicleType == 64) {
            f.LinkerParams().SetMinimumNetworkClass(1);
            f.LinkerParams().SetMaximumNetworkClass(7);
            f.LinkerParams().MaximumDistanceForHighways = 100;
        }
        // The added fraction of a day is about a hundredth of a second. It lifts a start time that
        // lies a hair below a half second, so that CalendarTimeOf rounds it up.
        f.RouterParams().m_nStartTime = CalendarTimeOf(g.StartDateTime + 1.1574e-7);
        f.SetListerLanguage(g.LanguageId);
        f.RouterParams().AstarAggressiveness = g.AStarAggressiveness;
        f.RouterParams().m_calculateDynamicTravelTimeStepCount =
            static_cast<uint32_t>(g.TravelIntervalCount);
        f.RouterParams().m_calculateDynamicTravelTimeStepSize =
            static_cast<uint32_t>(g.TravelInterval);
        f.SetDynamicTravelTime(g.EnableTravelTimeCalculation);
        f.SetTrafficMaluses(g.TIShortJamFactor, g.TILongJamFactor, g.TIBlockingFactor);
        f.SetConsiderLinkFlags(g.IgnoreLinkFlags);
        f.RouterParams().SpeedForLinkDistance = static_cast<uint8_t>(g.SpeedForLinkDistance & 0xFF);
    });
}

void CDistanceManager::SetTrafficSates(uint16_t section) {
    RtgRethrowing(u"SetTrafficSates", [&] {
        const GeneralOptions& g = m_general;
        // Without detailed information only sections 0 and 1 get past this check, and they take
        // the records regardless of place and time. With it, each section makes its own choice
        // from its own starting point.
        if (!g.UseTrafficInformation || (section > 1 && !g.DetailedTrafficInformation) ||
            m_stations == nullptr || !m_facade) {
            return;
        }
        const bool detailed = g.DetailedTrafficInformation;
        POINT start{};
        double time = g.StartDateTime;
        ComPtr<ITransform2> transform;
        if (detailed) {
            // Section s starts at station s - 1, so section 0 has no start to measure from, and a
            // number beyond the station count has none either.
            if (section == 0 || section > m_stations->size()) {
                return;
            }
            const StationPosition& p = (*m_stations)[section - 1U];
            start = POINT{p.x, p.y};
            if (g.IsTimeStartTime) {
                int32_t elapsed = 0;
                m_facade->GetRouterCounters(elapsed);
                // The counter is taken as seconds and turned into a part of a day, so 21600 moves
                // the time on by 0.25. Records are then judged by when the vehicle reaches this
                // section, not by when the trip began.
                time += static_cast<double>(static_cast<uint32_t>(elapsed)) / 86400.0;
            }
            // Every record is kept or left out by its distance: without the transform that
            // measures it the section's traffic information cannot be chosen, and the route
            // fails rather than be calculated without it.
            ITransform2* created = nullptr;
            HRESULT made = CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_ITransform2, reinterpret_cast<void**>(&created));
            // Success with a null pointer is treated as a failure too, so that the pointer
            // attached below can be used without another test.
            if (SUCCEEDED(made) && created == nullptr) {
                made = E_NOINTERFACE;
            }
            if (FAILED(made)) {
                throw RtgException(made,
                                   ExtBSTR(u"the traffic information cannot be chosen: ") +
                                       ExtBSTR(coord::TransformCreationFailure(made).c_str()));
            }
            transform.Attach(created);
        }
        for (const TrafficInfoRecord& r : m_trafficInfo.Records()) {
            // The type is read as a signed byte, so 0 and everything from 128 to 255 is left out;
            // 200, for example, reads as -56.
            if (static_cast<int8_t>(r.type) <= 0) {
                continue;
            }
            if (detailed) {
                const double limit = g.IncludeTIUpToXMeter;
                // Starts just outside the limit, so a record would count as too far away if the
                // call succeeded without filling in a distance.
                double distance = limit + 1.0;
                if (const HRESULT measured = transform->Distance(start, POINT{r.x, r.y}, &distance);
                    FAILED(measured)) {
                    throw RtgException(
                        measured,
                        ExtBSTR(u"the distance to the traffic information cannot be measured: ") +
                            ExtBSTR(coord::TransformFailureReason(measured).c_str()));
                }
                // Both time bounds are exclusive: a record that begins or ends exactly at the time
                // in question is left out. Because the whole condition is negated, a distance that
                // is not a number also rejects the record.
                if (!(distance <= limit && r.validFrom < time && r.validTo > time)) {
                    continue;
                }
            }
            std::vector<ExceptionNodePosition> links;
            links.reserve(r.segments.size());
            for (const UniqueGeoID& id : r.segments) {
                links.push_back(ExceptionNodePosition{static_cast<uint16_t>(id.level),
                                                      id.tileNumber, id.offset.x, id.offset.y,
                                                      id.offset.n});
            }
            m_facade->AddSectionException(section, links, r.type);
        }
    });
}

// Returns true if the position links with link flags disregarded, and then leaves point as it was.
// Otherwise it links again with the flags considered, moves point to the linked position and
// returns false. The facade's link request is replaced by this single waypoint, so stations set
// earlier have to be set again.
bool CDistanceManager::CheckConnection(LinkPoint& point, int16_t direction, int32_t selector) {
    return RtgRethrowing(u"CheckConnection", [&] {
        if (!m_facade) {
            throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
        }
        int32_t type = 0;
        // Directions 0, 1 and 2 map to the engine's types 0, 2 and 3; there is no direction that
        // yields 1.
        switch (direction) {
        case 0:
            type = 0;
            break;
        case 1:
            type = 2;
            break;
        case 2:
            type = 3;
            break;
        default:
            throw RtgException(E_INVALIDARG, ExtBSTR("unknown direction"));
        }
        EngineFacade& f = *m_facade;
        f.ResetLinkRequest(1);
        f.SetWaypoint(0, point.x, point.y, selector, type, true);
        f.LinkerParams().ConsiderLinkFlags = false;
        try {
            if (f.LinkWaypoints(false)) {
                return true;
            }
        } catch (...) {
            // An exception from the first attempt normally counts as not linked and leads to the
            // second one. If the request ignores link flags, a retry that considers them is no
            // answer, so the exception goes to the caller.
            if (m_general.IgnoreLinkFlags) {
                throw;
            }
        }
        // Not linked without the link flags: link with them and hand out where it linked.
        f.LinkerParams().ConsiderLinkFlags = true;
        f.LinkWaypoints(false);
        point = f.GetLinkedPosition();
        return false;
    });
}

} // namespace rtg

namespace rtg {

// Station i becomes waypoint i, and the request is sized for all of them before the first is set.
// The type argument is applied to every station given by a single position; stations with several
// candidate points carry their own link types and do not use it.
bool CDistanceManager::LinkStations(const CStationVector& stations, int32_t type, bool quiet) {
    if (!m_facade) {
        throw RtgException(E_FAIL, ExtBSTR("map not initialized"));
    }
    EngineFacade& facade = *m_facade;
    facade.ResetLinkRequest(static_cast<uint32_t>(stations.size()));
    for (size_t i = 0; i < stations.size(); ++i) {
        const tStation& station = stations[i];
        const auto index = static_cast<uint32_t>(i);
        if (!station.MultiPoints.empty()) {
            std::vector<std::pair<LinkPoint, int32_t>> candidates;
            candidates.reserve(station.MultiPoints.size());
            for (const tMultiPoint& point : station.MultiPoints) {
                LinkPoint position{};
                position.x = point.X;
                position.y = point.Y;
                candidates.emplace_back(position, point.LinkType);
            }
            facade.SetWaypointCandidates(index, candidates);
            // Candidate points replace the single position entirely, so the coordinates, node hint
            // and via radius of such a station are not looked at, with or without a parameter
            // file.
            continue;
        }
        // The parameter file's link type replaces that of each single-position station, and the
        // check below then skips node hints and via radii too.
        const int32_t selector = m_bParameterFile ? m_fileLinkType : station.LinkType;
        facade.SetWaypoint(index, station.XCoord, station.YCoord, selector, type, true);
        if (m_bParameterFile) {
            continue;
        }
        // A node hint wins over a via radius: a station that has both is tied to the node and its
        // radius is not used.
        if (station.LinkHint && station.LinkHint->useNode != 0) {
            facade.SetWaypointNode(index, station.LinkHint->node);
        } else if (station.ViaRadius > 0) {
            facade.SetFuzzyVia(index, station.ViaRadius);
        }
    }
    return facade.LinkWaypoints(quiet, m_bParameterFile ? &m_fileParameters.Linker().Parameter()
                                                        : nullptr);
}

} // namespace rtg

namespace rtg {

CDistanceManager::SpeedFactors
CDistanceManager::SpeedFactorsOf(const std::array<std::array<uint8_t, 8>, 8>& speeds,
                                 int32_t maximumSpeed) noexcept {
    SpeedFactors factors{};
    for (size_t i = 0; i < speeds.size(); ++i) {
        for (size_t j = 0; j < speeds[i].size(); ++j) {
            // The maximum is applied before the lower bound, so even a maximum of 0 ends up as
            // speed 1 and the division below cannot fail.
            int32_t v = std::min<int32_t>(speeds[i][j], maximumSpeed);
            v = std::max(v, 1); // no speed: the slowest finite one
            // Rounds 3600 / v to the nearest whole number, the seconds per kilometre for a speed
            // in km/h. At 130 this is (65 + 3600) / 130 = 28, where plain division would give 27.
            // The largest factor is 3600 at speed 1, which fits 16 bits.
            factors[i][j] = static_cast<uint16_t>((v / 2 + 3600) / v);
        }
    }
    return factors;
}

// distance and time are totals since the start of the route, read on entry and moved on by each
// segment, so the caller can hand them to the next section. Cumulative distances must not fall
// below the incoming distance, because the subtraction is unsigned.
void CDistanceManager::RecalcSectionTimes(const SpeedFactors& factors,
                                          std::vector<TimedSegment>& segments, size_t first,
                                          size_t end, uint32_t& distance, uint32_t& time) {
    end = std::min(end, segments.size());
    for (size_t k = first; k < end; ++k) {
        TimedSegment& segment = segments[k];
        // The remainder keeps both classes within the 8 by 8 table, so at() does not throw for a
        // larger class value.
        const uint32_t factor = factors.at(segment.networkClass % 8).at(segment.speedClass % 8);
        const uint32_t x = factor * (segment.cumulativeDistance - distance);
        // Seconds per kilometre times metres gives thousandths of a second, rounded here to whole
        // seconds for each segment. A factor of 28 over 1500 metres is 42000 and adds 42 seconds.
        time += static_cast<uint32_t>((x + 500.5) / 1000);
        segment.cumulativeTime = time;
        distance = segment.cumulativeDistance;
    }
}

namespace {

// The route list segments [first, end) of section s: a section starts at the segment where
// the waypoint before it was reached and ends where its own waypoint is reached; the first
// section starts at the route's start, the last ends with the route.
std::pair<size_t, size_t> SectionSegments(const CRouteListResponse& list, int16_t section) {
    const size_t count = list.segments.size();
    const auto segmentAt = [&](size_t waypoint, size_t otherwise) {
        // A waypoint that is absent or was not reached has no segment. The callers pass the
        // segment count for this case, so a section with no known start becomes empty and one with
        // no known end runs to the end of the list.
        if (waypoint >= list.waypoints.size() || list.waypoints[waypoint].segmentIndex < 0) {
            return otherwise;
        }
        return std::min(static_cast<size_t>(list.waypoints[waypoint].segmentIndex), count);
    };
    const auto s = static_cast<size_t>(section);
    // With 12 segments and waypoints at segments 0, 4 and 9, section 1 covers 0 to 3. Section 2 is
    // the last and covers 4 to 11, past its waypoint's index of 9.
    const size_t first = s <= 1 ? 0 : segmentAt(s - 1, count);
    const size_t end = s + 1 >= list.waypoints.size() ? count : segmentAt(s, count);
    // The end is never put before the start, so that callers can subtract the two without wrapping
    // below zero.
    return {first, std::max(first, end)};
}

} // namespace

// Recalculates one section with the speeds now in the router parameters, so the caller must put
// the section's speeds there first. The segments are copied into the plain form the other overload
// works on, and only the resulting times are written back.
void CDistanceManager::RecalcSectionTimes(int16_t section, uint32_t& distance, uint32_t& time) {
    if (!m_facade || section < 1) {
        return;
    }
    const SpeedTable& table = m_facade->RouterParams().m_speedTable;
    std::array<std::array<uint8_t, 8>, 8> speeds{};
    for (size_t c = 0; c < speeds.size(); ++c) {
        for (size_t k = 0; k < speeds[c].size(); ++k) {
            speeds[c][k] = table.Speeds[c][k];
        }
    }
    const SpeedFactors factors = SpeedFactorsOf(speeds, table.MaximumSpeed);
    CRouteListResponse& list = m_facade->RouteListResponse();
    const auto [first, end] = SectionSegments(list, section);
    std::vector<TimedSegment> timed;
    timed.reserve(end - first);
    for (size_t k = first; k < end; ++k) {
        const lister::RouteListSegment& segment = list.segments[k];
        // The list's length is the distance from the start of the route, not that of the single
        // segment, which is why it goes in as the cumulative distance.
        timed.push_back(
            {segment.networkClass, segment.secondClass, static_cast<uint32_t>(segment.length), 0});
    }
    RecalcSectionTimes(factors, timed, 0, timed.size(), distance, time);
    for (size_t k = first; k < end; ++k) {
        list.segments[k].time = static_cast<int32_t>(timed[k - first].cumulativeTime);
    }
}

// Sections are handled in ascending order because each one starts from the totals of the one
// before. Nothing happens unless section times were requested and there are at least two stations,
// the least that form a section.
void CDistanceManager::RecalculateSectionTimes(const CStationVector& stations) {
    if (!m_bSectionTimes || stations.size() < 2) {
        return;
    }
    if (!m_facade) {
        throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
    }
    uint32_t distance = 0;
    uint32_t time = 0;
    const CRouteListResponse& list = m_facade->RouteListResponse();
    for (size_t s = 1; s < stations.size(); ++s) {
        const auto section = static_cast<int16_t>(s);
        const CSectionOptions& options = m_sections.Find(section, false, true);
        if (options.CostFactorsActive() != 0) {
            // The engine's times stand; the next section runs on from this one's end.
            const auto [first, end] = SectionSegments(list, section);
            // An empty section has no last segment to take totals from, so those of the previous
            // section carry on.
            if (end > first) {
                distance = static_cast<uint32_t>(list.segments[end - 1].length);
                time = static_cast<uint32_t>(list.segments[end - 1].time);
            }
            continue;
        }
        // This is the router's own table, not a copy: RecalcSectionTimes reads its speeds from
        // there, and those of the last recalculated section remain in it afterwards.
        SpeedTable& table = m_facade->RouterParams().m_speedTable;
        table.MaximumSpeed = options.SpeedProfile.m_VMax;
        for (int c = 0; c < kNetworkClasses; ++c) {
            for (int k = 0; k < kSpeedCategories; ++k) {
                table.Speeds[c][k] = options.GetSpeed(c, k);
            }
        }
        RecalcSectionTimes(section, distance, time);
    }
}

} // namespace rtg
