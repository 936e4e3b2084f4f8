#pragma once
// Route-list editing by the host: changing an entry (texts, time, the stay at it), deleting
// entries and throwing the list away so that the next reader builds it anew from the segment
// records. An entry is given as the variant form of a route-list entry: a two-dimensional
// array of (field number, value) rows. Applied fields: 1 comment, 6 direction, 8 map number,
// 9 road text, 11 time (DATE), 16 stay (seconds, not negative); other numbers are skipped.
//
// A stay or time change of an entry that stands for a segment record moves the record, the
// later records' times, the alternative's durations and, for a changed time or a stay under
// an arrival time, the route's DateTime.
//
// Failures are reported as error info with the source "ROUTELISTER" and the method's name as
// location. The operations hold RouteLock (refused while the route is in use), then take the
// route's data lock: the order of the listing thread.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Variant.h"

#include <cstdint>

class IRoute;
class RouteListItem;

namespace rtg {

class CRoute;
class CRouteLister;

// Applies entry to item (an item of the alternative's list tree) and clears the alternative's
// list. S_OK; E_INVALIDARG without error info when a stay below 0 is given, or one that
// the durations cannot hold (nothing is applied then); a reported failure's code otherwise. The
// caller holds the data lock. clearList false keeps the list (an entry being added, which changes
// nothing else).
HRESULT FillRlEntryFromVariant(CRouteLister& lister, CRoute& route, RouteListItem& item,
                               const VARIANT& entry, int32_t alternative, bool clearList = true);

// Adds an entry of the host's own, filled from entry, to the alternative's list: next to the
// entry at entryId (mode 0) or as the first entry mode levels below it (1 to 3). The list's
// result of the insertion (E_FAIL when entryId names no entry); E_INVALIDARG for an
// alternative outside 0..4 ("CROUTELISTER: Value of AltRoute  is invalid."), a mode outside
// 0..3 ("CROUTELISTER: Value of Mode is invalid.") or a stay below 0 (nothing added then);
// S_FALSE when the route is not the lister's.
HRESULT AddEntry(CRouteLister& lister, IRoute* route, int32_t alternative, int32_t mode,
                 const ExtBSTR& entryId, const VARIANT& entry);

// The item at entryId of the alternative's list changed by entry: FillRlEntryFromVariant's
// result; S_FALSE when the route is not the lister's, or when no entry has the id (reported
// as "IRouteLister.SetEntry: EntryID has not a correspondant entry").
HRESULT EditEntry(CRouteLister& lister, IRoute* route, int32_t alternative, const ExtBSTR& entryId,
                  const VARIANT& entry);

// Deletes the entry at entryId (with the levels below it when asked) from the route
// description. E_NOTIMPL "Entry can only be deleted from description" unless
// onlyFromDescription; S_FALSE when the route is not the lister's.
HRESULT DeleteEntry(CRouteLister& lister, IRoute* route, int32_t alternative,
                    const ExtBSTR& entryId, bool deleteSubLevels, bool onlyFromDescription);

// Deletes the entries between startAfter and stopBefore (both kept) from the route
// description; as DeleteEntry otherwise.
HRESULT DeleteEntries(CRouteLister& lister, IRoute* route, int32_t alternative,
                      const ExtBSTR& startAfter, const ExtBSTR& stopBefore,
                      bool onlyFromDescription);

// Throws away the lists of every alternative (complete) or of one (0..4, E_INVALIDARG
// "CROUTELISTER: Value of alternative is invalid." otherwise): the evaluated mark, the toll
// results of the country list (its costs, leg tolls, error text and valid mark) and the
// corridor objects go too; the segment records stay, and so do the countries themselves. The
// countries come from the segment evaluation, which a cleared list does not run again: emptied
// (as once done), the rebuilt list would answer no country list until the route is calculated
// anew. S_FALSE when the route is not the lister's.
HRESULT ClearRouteList(CRouteLister& lister, IRoute* route, bool complete, int32_t alternative);

} // namespace rtg
