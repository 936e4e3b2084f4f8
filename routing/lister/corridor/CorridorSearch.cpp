/*
 * Turns route entries into scan points, thins what the scan found around the rests, and flattens
 * the rest into records that are handed out entry by entry. The steps share two index lists:
 * rowEntries leads from a scan row back to its entry, and restRows names the rows that are rests,
 * so both must come from the same entries that the filter gets. Rows count from 1 in the arrays
 * but from 0 in the records. The records come out in ascending row order, and the cursor depends
 * on that order.
 */
#include "routing/lister/corridor/CorridorSearch.h"

#include "common/bstr/ExtBSTR.h"
#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"

#include <cmath>
#include <map>
#include <utility>

namespace rtg {

namespace {

constexpr int32_t kRestBits = 0x10 | 0x20;
constexpr int32_t kSecondsPerDay = 86400;

// One object the filter keeps.
struct KeptObject {
    int32_t distance = 0;
    OwnedVariant text;
    OwnedVariant text2;
    OwnedVariant info;
    int32_t x = 0;
    int32_t y = 0;
    bool before = false;
};

// Converts into a separate variant, so the array's cell keeps its type. A value that cannot be
// converted counts as 0, and the VT_I4 result owns nothing that would need clearing.
int32_t IntOf(const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4))) {
        return 0;
    }
    return converted.lVal;
}

// The layer key of an object's text: its part before the first ",", trimmed.
ExtBSTR LayerKey(const VARIANT& text) {
    ExtBSTR key(text);
    // "Hotel layer, Inn" gives the key "Hotel layer"; a text without a comma is its own key as a
    // whole.
    const int32_t comma = key.FindChar(u',');
    if (comma >= 0) {
        key.KeepLeft(comma);
    }
    key.Trim();
    return key;
}

void SetInt(OwnedVariant& cell, int32_t value) {
    VARIANT* target = cell.Out();
    target->vt = VT_I4;
    target->lVal = value;
}

// A [1..k][1..6] array of the records in the scan's column order, or an empty variant.
void RowsOf(const std::vector<const KeptObject*>& records, VARIANT& out) {
    // out is overwritten without being cleared, so it must not own anything on entry. No records
    // leave it VT_EMPTY, which CorridorObjectsFromResult reads as a row without objects.
    VariantInit(&out);
    if (records.empty()) {
        return;
    }
    VariantArray rows(out, static_cast<int32_t>(records.size()), 1, 6, 1);
    OwnedVariant cell;
    int32_t row = 0;
    for (const KeptObject* record : records) {
        ++row;
        SetInt(cell, record->distance);
        rows.SetAt(cell.Get(), row, 1);
        rows.SetAt(record->text.Get(), row, 2);
        SetInt(cell, record->x);
        rows.SetAt(cell.Get(), row, 3);
        SetInt(cell, record->y);
        rows.SetAt(cell.Get(), row, 4);
        rows.SetAt(record->text2.Get(), row, 5);
        rows.SetAt(record->info.Get(), row, 6);
    }
}

} // namespace

HRESULT BuildCorridorScanPoints(const std::vector<CorridorRouteEntry>& entries, VARIANT* points,
                                std::vector<size_t>& rowEntries, std::vector<int32_t>& restRows) {
    VariantInit(points);
    rowEntries.clear();
    restRows.clear();
    // Three entries with level codes 5, 20 and 20, of which only the last is a rest, give
    // rowEntries {0, 2} and restRows {2}: the middle one is no scan point, and the rest is the
    // second row.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (IsCorridorScanPoint(entries[i])) {
            rowEntries.push_back(i);
            if (entries[i].restType != 0) {
                // The entry is already in rowEntries, so the size is its row counted from 1.
                restRows.push_back(static_cast<int32_t>(rowEntries.size()));
            }
        }
    }
    if (rowEntries.empty()) {
        return S_FALSE;
    }
    VariantArray array(*points, 2, 1, static_cast<int32_t>(rowEntries.size()), 1);
    if (!array.HasData()) {
        return E_OUTOFMEMORY;
    }
    OwnedVariant cell;
    for (size_t row = 0; row < rowEntries.size(); ++row) {
        const CorridorRouteEntry& entry = entries[rowEntries[row]];
        SetInt(cell, entry.x);
        array.SetAt(cell.Get(), 1, static_cast<int32_t>(row) + 1);
        SetInt(cell, entry.y);
        array.SetAt(cell.Get(), 2, static_cast<int32_t>(row) + 1);
    }
    return S_OK;
}

HRESULT FilterCorridorObjects(VARIANT& found, const std::vector<CorridorRouteEntry>& entries,
                              const std::vector<size_t>& rowEntries,
                              const std::vector<int32_t>& restRows, int32_t maxDistance,
                              int32_t searchMode, const CorridorRouteLength& routeLength,
                              const CorridorProgress& progress, VARIANT* filtered) {
    VariantInit(filtered);
    // One of the two rest bits is enough to filter: mode 0x13 leaves 0x10 and goes on, mode 0x3
    // leaves 0 and copies the answer as it is. The copy is deep, so found and filtered are cleared
    // independently.
    if (found.vt == VT_EMPTY || (searchMode & kRestBits) == 0) {
        return VariantCopy(filtered, &found);
    }
    VariantArray rows(found);
    if (!rows.HasData()) {
        return E_FAIL;
    }
    const int32_t lowest = rows.RowLowerBound();
    const int32_t highest = lowest + rows.Rows() - 1;
    const int32_t scanPoints = static_cast<int32_t>(rowEntries.size());
    // Owned until it is handed to the caller: a failure on the way frees it.
    OwnedVariant result;
    {
        // The block ends this accessor before result gives up its array. out takes the bounds of
        // found, so a row number means the same in both.
        VariantArray out(result.Get(), rows.Rows(), lowest, -1, 0);
        if (!out.HasData()) {
            return E_OUTOFMEMORY;
        }
        if (progress) {
            progress(u"%18", 0);
        }
        const auto distanceOf = [&](size_t entry) { return entries[entry].routeDistance; };
        // Row numbers start at the array's lower bound: with lowest 1, row 1 reads rowEntries[0].
        const auto entryOfRow = [&](int32_t row) {
            return rowEntries[static_cast<size_t>(row - lowest)];
        };
        // The windows first: the progress runs once over the objects of all of them.
        struct Window {
            int32_t rest;
            int32_t rowBefore;
            int32_t first;
            int32_t last;
            size_t start;
            size_t end;
        };
        std::vector<Window> windows;
        int32_t total = 0;
        for (const int32_t rest : restRows) {
            // A rest in the last scan row gets no window: with 5 scan points, row 5 is skipped.
            // The other two tests keep the row inside the bounds of the answer.
            if (rest >= scanPoints || rest < lowest || rest > highest) {
                continue;
            }
            const size_t restEntry = entryOfRow(rest);
            int32_t first = rest;
            int32_t last = rest;
            size_t start = restEntry;
            size_t end = restEntry;
            // The distance is tested before the step, so the window ends at the first entry that
            // reaches maxDistance, not the last one below it. With maxDistance 500 and entries at
            // 0, 400 and 800, a rest at 800 steps to 400 and, as 400 is still below 500, on to 0.
            while (distanceOf(restEntry) - distanceOf(start) < maxDistance && first > lowest &&
                   start > 0) {
                --start;
                --first;
            }
            while (distanceOf(end) - distanceOf(restEntry) < maxDistance && last < highest &&
                   end + 1 < entries.size()) {
                ++end;
                ++last;
            }
            // For a rest in the lowest row both results go to the same row. Nothing is lost,
            // because first cannot lie below lowest, so no object counts as before the rest.
            const int32_t rowBefore = rest > lowest ? rest - 1 : rest;
            for (int32_t b = first; b <= last; ++b) {
                const VARIANT element = rows.GetAt(b);
                if ((element.vt & VT_ARRAY) != 0) {
                    // A plain struct copy, made because the accessor wants a variant it may
                    // change. It shares the row's array, so clearing it would free that array
                    // under the row.
                    VARIANT copy = element;
                    const VariantArray objects(copy);
                    // Windows may overlap; an object is then counted once per window, just as done
                    // counts it below, so the two end equal.
                    total += std::max(0, objects.Rows());
                }
            }
            windows.push_back({rest, rowBefore, first, last, start, end});
        }
        int32_t done = 0;
        int32_t lastPercent = 0;
        for (const Window& window : windows) {
            const int32_t rest = window.rest;
            const int32_t rowBefore = window.rowBefore;
            const int32_t first = window.first;
            const int32_t last = window.last;
            const size_t start = window.start;
            const size_t end = window.end;
            // Despite its name this is the route's own length between the window's ends; the
            // detour of an object is the length through it minus this value.
            const int32_t detour = distanceOf(end) - distanceOf(start);
            std::vector<KeptObject> kept;
            for (int32_t b = first; b <= last; ++b) {
                VARIANT* element = rows.Element(b);
                if (element == nullptr || element->vt == VT_EMPTY) {
                    continue;
                }
                // The result is still held by its owner here, so the caller's variant stays empty
                // on this failure.
                if ((element->vt & VT_ARRAY) == 0) {
                    return E_FAIL;
                }
                const VariantArray objects(*element);
                for (int32_t o = 0; o < objects.Rows(); ++o) {
                    const int32_t row = objects.RowLowerBound() + o;
                    ++done;
                    // With 8 objects in total the fourth gives 50. The max guards the division,
                    // and the comparison below reports a percentage only when it rises.
                    const int32_t percent =
                        static_cast<int32_t>(std::lround(done * 100.0 / std::max(total, 1)));
                    if (percent > lastPercent && progress) {
                        lastPercent = percent;
                        progress(u"%18", percent);
                    }
                    const int32_t x = IntOf(objects.GetAt(row, objects.ColumnLowerBound() + 2));
                    const int32_t y = IntOf(objects.GetAt(row, objects.ColumnLowerBound() + 3));
                    const POINT line[3] = {{entries[start].x, entries[start].y},
                                           {x, y},
                                           {entries[end].x, entries[end].y}};
                    int32_t length = 0;
                    // Without a length function no object can be judged, so all are skipped and
                    // the rests' rows are stored empty.
                    if (!routeLength || FAILED(routeLength(line, &length))) {
                        continue;
                    }
                    // With 11000 m between the ends and maxDistance 1000, a line of 12300 m is a
                    // detour of 1300 and drops the object; 12000 m is exactly 1000 and stays.
                    if (length - detour > maxDistance) {
                        continue;
                    }
                    KeptObject& record = kept.emplace_back();
                    // The detour takes the place of the distance the scan measured, and the layer
                    // choice below compares it.
                    record.distance = length - detour;
                    objects.CopyAt(&record.text.Get(), row, objects.ColumnLowerBound() + 1);
                    objects.CopyAt(&record.text2.Get(), row, objects.ColumnLowerBound() + 4);
                    objects.CopyAt(&record.info.Get(), row, objects.ColumnLowerBound() + 5);
                    record.x = x;
                    record.y = y;
                    record.before = b < rest;
                }
            }
            std::vector<const KeptObject*> ordered;
            // Both low bits must be set: mode 0x13 thins by layer, 0x11 does not. The choice
            // covers the whole window before it is split, so a layer yields one object per rest,
            // not one on each side. The pointers into kept are taken only now, when it no longer
            // grows.
            if ((searchMode & 0x3) == 0x3 && kept.size() > 1) {
                // The nearest object of each layer, ordered by the layer key.
                std::map<std::u16string, const KeptObject*> nearest;
                for (const KeptObject& record : kept) {
                    const ExtBSTR key = LayerKey(record.text.Get());
                    const std::u16string name =
                        key.Get() == nullptr ? std::u16string() : std::u16string(key.Get());
                    auto [it, inserted] = nearest.emplace(name, &record);
                    // On equal detours the object found first stays.
                    if (!inserted && record.distance < it->second->distance) {
                        it->second = &record;
                    }
                }
                for (const auto& [name, record] : nearest) {
                    ordered.push_back(record);
                }
            } else {
                for (const KeptObject& record : kept) {
                    ordered.push_back(&record);
                }
            }
            std::vector<const KeptObject*> before;
            std::vector<const KeptObject*> others;
            // The split keeps the order within both lists. Objects of the rest's own row belong to
            // the others.
            for (const KeptObject* record : ordered) {
                (record->before ? before : others).push_back(record);
            }
            OwnedVariant cell;
            RowsOf(before, *cell.Out());
            // This row must be written before the rest's row: where both are the same, the second
            // write has to win.
            out.SetAt(cell.Get(), rowBefore);
            RowsOf(others, *cell.Out());
            out.SetAt(cell.Get(), rest);
        }
    }
    if (progress) {
        progress(u"%18", -1);
    }
    *filtered = result.Release();
    return S_OK;
}

HRESULT CorridorObjectsFromResult(VARIANT& filtered, int32_t evaluation,
                                  std::vector<RouteCorridorObject>& records) {
    if (filtered.vt == VT_EMPTY) {
        return S_OK;
    }
    const VariantArray rows(filtered);
    if (!rows.HasData()) {
        return E_FAIL;
    }
    // Entry is counted from 0 whatever the array's lower bound is: row 3 of an array that starts
    // at 1 gives Entry 2.
    for (int32_t k = 0; k < rows.Rows(); ++k) {
        VARIANT* element = rows.Element(rows.RowLowerBound() + k);
        if (element == nullptr || element->vt == VT_EMPTY) {
            continue;
        }
        if ((element->vt & VT_ARRAY) == 0) {
            return E_FAIL;
        }
        const VariantArray objects(*element);
        const int32_t c = objects.ColumnLowerBound();
        for (int32_t o = 0; o < objects.Rows(); ++o) {
            const int32_t row = objects.RowLowerBound() + o;
            RouteCorridorObject record;
            record.Entry = k;
            record.Distance = IntOf(objects.GetAt(row, c));
            record.Text = ExtBSTR(objects.GetAt(row, c + 1));
            record.X = IntOf(objects.GetAt(row, c + 2));
            record.Y = IntOf(objects.GetAt(row, c + 3));
            record.Text2 = ExtBSTR(objects.GetAt(row, c + 4));
            if (evaluation >= 2) {
                record.Info = ExtBSTR(objects.GetAt(row, c + 5));
            }
            records.push_back(std::move(record));
        }
    }
    return S_OK;
}

double CorridorObjectCursor::InsertCorresponding(std::vector<RouteCorridorObject>& records,
                                                 int32_t& entryCounter, int32_t evaluation,
                                                 int32_t& itemCount, double& time,
                                                 int32_t routeDistance, GeoRect& bounds,
                                                 const InsertItem& insert) {
    double staySum = 0.0;
    // Only the record at the cursor is compared, so records must ascend by Entry and the counter
    // must not skip an entry that has records. With entries 0, 0, 2 the counter values 0, 1 and 2
    // hand out two, none and one; a skipped record would hold up the ones behind it.
    while (m_next < records.size() && records[m_next].Entry == entryCounter) {
        RouteCorridorObject& record = records[m_next];
        // insert sees the time before the record's own stay and a RouteDistance that has not been
        // set by this call yet.
        if (insert) {
            insert(record, time, itemCount);
        }
        if (evaluation >= 2) {
            record.RouteDistance = routeDistance;
        }
        bounds.ExtendByPoint(record.X, record.Y);
        // The cast makes this a floating-point division: a stay of 43200 seconds is 0.5 days and
        // moves a time of 2.0 to 2.5.
        const double stay = static_cast<double>(record.StayTime) / kSecondsPerDay;
        staySum += stay;
        time += stay;
        ++m_next;
        ++itemCount;
    }
    // Also advanced when no record matched, so the counter keeps step with the entries the builder
    // walks.
    ++entryCounter;
    return staySum;
}

} // namespace rtg
