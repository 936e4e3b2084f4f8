#include "routing/lister/itinerary/RouteListEditing.h"

#include "common/variant/VariantArray.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/RouteLock.h"
#include "routing/base/RtgException.h"
#include "routing/lister/core/RouteLister.h"
#include "routing/lister/itinerary/ItineraryGuard.h"
#include "routing/lister/results/Route.h"
#include "routing/options/GeneralOptions.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rtg {

namespace {

constexpr double kSecondsPerDay = 86400.0;

namespace field {
constexpr int32_t Comment = 1;
constexpr int32_t Direction = 6;
constexpr int32_t Map = 8;
constexpr int32_t Route = 9;
constexpr int32_t Time = 11;
constexpr int32_t StayTime = 16;
} // namespace field

// The lister's route object of route, or null.
CRoute* Found(CRouteLister& lister, IRoute* route) {
    return lister.FindRouteInList(route);
}

// Runs work on the lister's route object of route, refused while the route is in use and with
// its data locked (the options' lock is held while the data lock is awaited, the order of every
// holder of both); S_FALSE when route is none of the lister's.
template <class Work> HRESULT OnLockedRoute(CRouteLister& lister, IRoute* route, Work&& work) {
    CRoute* found = Found(lister, route);
    if (found == nullptr) {
        return S_FALSE;
    }
    const RouteLock lock(found->m_Lock, found->m_InUse);
    CSyncLock data(found->DataLock());
    data.Lock(INFINITE);
    return work(*found);
}

void CheckAlternative(int32_t alternative, const char16_t* message) {
    if (alternative < 0 || alternative > 4) {
        throw ArgumentError(ExtBSTR(message));
    }
}

// One row of an entry variant, its value converted to what the field takes.
struct EntryRowValue {
    int32_t Field = 0;
    ExtBSTR Text;
    int32_t Number = 0;
    double Date = 0.0;
};

std::optional<OwnedVariant> Converted(const VARIANT& value, VARTYPE type) {
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.Get(), &value, 0, type))) {
        return std::nullopt;
    }
    return converted;
}

// The rows of entry that name an applied field with a value of its type. A row whose value
// cannot be read as that type is skipped: taken as 0 it would move the route to day 0 or take
// the stay away.
std::vector<EntryRowValue> ReadRows(const VARIANT& entry) {
    std::vector<EntryRowValue> rows;
    if (entry.vt != (VT_ARRAY | VT_VARIANT) || entry.parray == nullptr ||
        SafeArrayGetDim(entry.parray) != 2) {
        return rows;
    }
    VARIANT list = entry;
    VariantArray cells(list);
    for (int32_t row = 0; row < cells.Rows(); ++row) {
        const int32_t r = cells.RowLowerBound() + row;
        const VARIANT key = cells.GetAt(r, cells.ColumnLowerBound());
        const VARIANT value = cells.GetAt(r, cells.ColumnLowerBound() + 1);
        const std::optional<OwnedVariant> number = Converted(key, VT_I4);
        if (!number) {
            continue;
        }
        EntryRowValue read;
        read.Field = number->Get().lVal;
        switch (read.Field) {
        case field::Comment:
        case field::Direction:
        case field::Route:
            if (const std::optional<OwnedVariant> text = Converted(value, VT_BSTR)) {
                read.Text = ExtBSTR(text->Get().bstrVal);
                break;
            }
            continue;
        case field::Map:
        case field::StayTime:
            if (const std::optional<OwnedVariant> v = Converted(value, VT_I4)) {
                read.Number = v->Get().lVal;
                break;
            }
            continue;
        case field::Time:
            if (const std::optional<OwnedVariant> v = Converted(value, VT_R8)) {
                read.Date = v->Get().dblVal;
                break;
            }
            continue;
        default:
            continue;
        }
        rows.push_back(read);
    }
    return rows;
}

ExtBSTR StayDescription(int32_t stay) {
    std::u16string text = u"WP=0,SP=";
    for (const char c : std::to_string(stay)) {
        text += static_cast<char16_t>(c);
    }
    text += u",IP=0,BPAS=0,BASS=0,BOR=0,RPAS=0,RASS=0,ROR=0";
    return ExtBSTR(text.c_str());
}

// Whether the stay the rows give the record at index (the last stay row counts) keeps the
// durations (tenths of a second) and the later records' times in 32 bits. A host's stay near
// the limit would otherwise overflow them.
bool StayFits(const AlternativeRouteData& data, size_t index, int32_t oldStay,
              const std::vector<EntryRowValue>& rows) {
    int64_t stay = oldStay;
    for (const EntryRowValue& row : rows) {
        if (row.Field == field::StayTime) {
            stay = row.Number;
        }
    }
    const int64_t change = stay - oldStay;
    const auto fits = [](int64_t value) {
        return value >= std::numeric_limits<int32_t>::min() &&
               value <= std::numeric_limits<int32_t>::max();
    };
    if (!fits(int64_t{data.TotalDuration} + change * 10)) {
        return false;
    }
    for (const int32_t dynamic : data.DynamicDurations) {
        if (!fits(int64_t{dynamic} + change * 10)) {
            return false;
        }
    }
    for (size_t i = index + 1; i < data.Entries.size(); ++i) {
        if (!fits(int64_t{data.Entries[i].m_Value2} + change)) {
            return false;
        }
    }
    return true;
}

} // namespace

HRESULT FillRlEntryFromVariant(CRouteLister& lister, CRoute& route, RouteListItem& item,
                               const VARIANT& entry, int32_t alternative, bool clearList) {
    return ItineraryGuarded(lister, u"FillRlEntryFromVariant", IID_IRouteLister, [&]() -> HRESULT {
        const std::vector<EntryRowValue> rows = ReadRows(entry);
        // Every row is checked before any is applied, so a refused edit changes nothing.
        for (const EntryRowValue& row : rows) {
            if (row.Field == field::StayTime && row.Number < 0) {
                return E_INVALIDARG;
            }
        }
        AlternativeRouteData& data = route.Alternative(alternative);
        CSyncLock options(route.m_Lock);
        options.Lock(INFINITE);
        GeneralOptions& general = route.m_General;
        RouteListEntry* record = nullptr;
        if (item.Kind == RouteListItem::kRouteEntry && item.Index >= 0 &&
            static_cast<size_t>(item.Index) < data.Entries.size()) {
            record = &data.Entries[static_cast<size_t>(item.Index)];
        }
        RouteCorridorObject* object = nullptr;
        if (item.Kind == RouteListItem::kCorridorObject && item.Index >= 0 &&
            static_cast<size_t>(item.Index) < data.CorridorObjects.size()) {
            object = &data.CorridorObjects[static_cast<size_t>(item.Index)];
        }
        int32_t oldStay = 0;
        ExtBSTR restText;
        double time = 0.0;
        if (record != nullptr) {
            oldStay = record->m_StayTime;
            if (!StayFits(data, static_cast<size_t>(item.Index), oldStay, rows)) {
                return E_INVALIDARG;
            }
            restText = record->m_BreakDescription;
            double start = general.StartDateTime;
            if (!general.IsTimeStartTime) {
                start -= (data.TotalDuration / 10.0) / kSecondsPerDay;
            }
            time = start + record->m_Value2 / kSecondsPerDay;
        }
        const double oldTime = time;
        int32_t stay = oldStay;
        ExtBSTR comment;
        for (const EntryRowValue& row : rows) {
            switch (row.Field) {
            case field::Comment:
                comment = row.Text;
                break;
            case field::Direction:
                item.Direction = row.Text;
                break;
            case field::Map:
                if (record != nullptr) {
                    record->m_Map = row.Number;
                }
                break;
            case field::Route:
                item.Route = row.Text;
                break;
            case field::Time:
                time = row.Date;
                break;
            case field::StayTime:
                stay = row.Number;
                if (restText.Length() != 0) {
                    restText = StayDescription(stay);
                }
                break;
            default:
                break;
            }
        }
        if (record != nullptr) {
            const int32_t change = stay - oldStay;
            if (!general.IsTimeStartTime && change != 0) {
                time -= change / kSecondsPerDay;
            }
            const double delta = time - oldTime;
            if (delta != 0.0) {
                general.StartDateTime += delta;
            }
            // The durations are held in tenths of a second.
            data.TotalDuration += change * 10;
            for (int32_t& dynamic : data.DynamicDurations) {
                dynamic += change * 10;
            }
            if (change != 0) {
                record->m_StayTime = stay;
                if (restText.Length() != 0) {
                    record->m_BreakDescription = restText;
                }
                for (size_t i = static_cast<size_t>(item.Index) + 1; i < data.Entries.size(); ++i) {
                    data.Entries[i].m_Value2 += change;
                }
            }
            record->m_Comment = comment;
            lister.RaiseCalculated(route, alternative);
        } else if (object != nullptr) {
            object->Text = comment;
            object->StayTime = stay;
        }
        if (clearList) {
            route.Tree(alternative).Clear();
        }
        return S_OK;
    });
}

HRESULT AddEntry(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t mode,
                 const ExtBSTR& entryId, const VARIANT& entry) {
    return ItineraryGuarded(lister, u"AddEntry", IID_IRouteLister, [&]() -> HRESULT {
        CheckAlternative(alternative, u"CROUTELISTER: Value of AltRoute  is invalid.");
        if (mode < 0 || mode > 3) {
            throw ArgumentError(ExtBSTR(u"CROUTELISTER: Value of Mode is invalid."));
        }
        return OnLockedRoute(lister, route, [&](CRoute& object) -> HRESULT {
            LevelKey key = CRoute::EntryKeyOf(entryId);
            // The host's entry stands for no record of the route.
            auto item = std::make_unique<RouteListItem>();
            item->Index = -1;
            // The list is kept: the entry goes into it, and emptied first the list would hold no
            // entry at entryId to place it by, so that no addition could ever succeed.
            const HRESULT filled =
                FillRlEntryFromVariant(lister, object, *item, entry, alternative, false);
            if (filled < 0) {
                return filled;
            }
            ExtBSTR error;
            return object.Tree(alternative).AddEntry(key, mode, item, error);
        });
    });
}

HRESULT EditEntry(CRouteLister& lister, IRoute* route, int32_t alternative, const ExtBSTR& entryId,
                  const VARIANT& entry) {
    return ItineraryGuarded(lister, u"EditEntry", IID_IRouteLister2, [&]() -> HRESULT {
        CheckAlternative(alternative, u"CROUTELISTER: Value of AltRoute is invalid.");
        CRoute* found = Found(lister, route);
        if (found == nullptr) {
            return S_FALSE;
        }
        CRoute& object = *found;
        // Refused while the lister works on a calculation, of this route or another, as every
        // call of the lister is. The call lock is not held across the edit: the edit raises
        // OnCalculated, and a host that starts a calculation from that handler would wait on it.
        if (lister.IsBusy()) {
            throw RtgException(ExtBSTR(), rtgcode::RouteInUse, ExtBSTR(u"RouteLister is busy!"));
        }
        // Refused while the route is in use; the options' lock is held while the data lock is
        // awaited, the order of every holder of both.
        const RouteLock lock(object.m_Lock, object.m_InUse);
        CSyncLock data(object.DataLock());
        data.Lock(INFINITE);
        const LevelKey key = CRoute::EntryKeyOf(entryId);
        TreeElement* element = nullptr;
        ExtBSTR error;
        if (!object.Tree(alternative).FindTreeElement(key, element, error) || !element->Item) {
            // Logged and told as every reported failure is: from the host program, for IRoute.
            kernel::ReportComError(
                ExtBSTR(u"IRouteLister.SetEntry: EntryID has not a correspondant entry"),
                IID_IRoute, kRoutingLogChannel);
            return S_FALSE;
        }
        return FillRlEntryFromVariant(lister, object, *element->Item, entry, alternative);
    });
}

HRESULT DeleteEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                    const ExtBSTR& entryId, bool deleteSubLevels, bool onlyFromDescription) {
    return ItineraryGuarded(lister, u"DeleteEntry", IID_IRouteLister, [&]() -> HRESULT {
        if (!onlyFromDescription) {
            throw RtgException(E_NOTIMPL, ExtBSTR(u"Entry can only be deleted from description"));
        }
        return OnLockedRoute(lister, route, [&](CRoute& object) {
            return object.DeleteEntry(alternative, entryId, deleteSubLevels);
        });
    });
}

HRESULT DeleteEntries(CRouteLister& lister, IRoute* route, int32_t alternative,
                      const ExtBSTR& startAfter, const ExtBSTR& stopBefore,
                      bool onlyFromDescription) {
    return ItineraryGuarded(lister, u"DeleteEntries", IID_IRouteLister, [&]() -> HRESULT {
        if (!onlyFromDescription) {
            throw RtgException(E_NOTIMPL, ExtBSTR(u"Entry can only be deleted from description"));
        }
        return OnLockedRoute(lister, route, [&](CRoute& object) {
            return object.DeleteEntries(alternative, startAfter, stopBefore);
        });
    });
}

HRESULT ClearRouteList(CRouteLister& lister, IRoute* route, bool complete, int32_t alternative) {
    return ItineraryGuarded(lister, u"ClearRouteList", IID_IRouteLister2, [&]() -> HRESULT {
        return OnLockedRoute(lister, route, [&](CRoute& object) -> HRESULT {
            if (!complete) {
                CheckAlternative(alternative, u"CROUTELISTER: Value of alternative is invalid.");
            }
            const int32_t first = complete ? 0 : alternative;
            const int32_t last = complete ? 4 : alternative;
            for (int32_t alt = first; alt <= last; ++alt) {
                AlternativeRouteData& results = object.Alternative(alt);
                results.RouteEvaluated = false;
                // The countries stay (see the header); the next build costs them again.
                CountryInfoList& countries = object.CountryInfo(alt);
                countries.ClearTollResults();
                countries.Error = ExtBSTR();
                countries.Valid = false;
                results.CorridorObjects.clear();
                object.Tree(alt).Clear();
            }
            return S_OK;
        });
    });
}

} // namespace rtg
