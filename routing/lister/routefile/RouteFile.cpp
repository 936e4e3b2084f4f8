/*
 * Writes a route as one sequential stream and reads it back, along with the .rtr file that holds
 * it. The body carries no field names, so ReadRouteBody has to take every value in the order and
 * width in which WriteRouteBody added it. Saving creates the file, writes the body and closes it;
 * loading opens the file, checks its version and modification time and then reads the body
 * straight into the caller's route. Both directions handle the alternatives under the route's data
 * lock and set the continuation number only after giving that lock back.
 */
#include "routing/lister/routefile/RouteFile.h"

#include "platform/base/Utf.h"
#include "platform/com/OwnedBstr.h"
#include "routing/base/RtgException.h"
#include "routing/lister/results/Route.h"
#include "routing/lister/routefile/RouteFileRecords.h"
#include "routing/lister/routefile/RtgFile.h"

#include <sys/stat.h>

namespace rtg {

namespace {

// The last argument of the stream calls is the first file version that has the field; this value
// marks a field without such a limit.
constexpr int32_t kAlways = RtgStream::kAlways;
// Bits 0 and 1 are set. The reader tests bit 0 only and refuses a file without it as one for a
// different map.
constexpr int16_t kFlagsWritten = 3;
constexpr int32_t kSaveMode = 1;

// A null text becomes an empty string, so the comparisons and the path building below need no null
// case.
std::u16string U(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : std::u16string();
}

void WriteRect(RtgStream& stream, const GeoRect& rect) {
    stream.AddLong(rect.left, kAlways);
    stream.AddLong(rect.top, kAlways);
    stream.AddLong(rect.right, kAlways);
    stream.AddLong(rect.bottom, kAlways);
}

void ReadRect(RtgStream& stream, GeoRect& rect) {
    stream.ReadLong(rect.left, kAlways);
    stream.ReadLong(rect.top, kAlways);
    stream.ReadLong(rect.right, kAlways);
    stream.ReadLong(rect.bottom, kAlways);
}

ExtBSTR MapNameOption(CRoute& route) {
    OwnedBstr name;
    route.get_MapName(name.Out());
    ExtBSTR out(name.Get());
    return out;
}

[[noreturn]] void DifferentMap() {
    throw RtgException(routefile::kDifferentMap, ExtBSTR(u"The route is for a different map."));
}

// Saving builds the route list of every saved alternative, so the records a file holds are
// evaluated already: a loaded alternative is listed from them as they stand. Evaluating them
// again would not give the same records (the itinerary preparation turns the sign of the map
// of a window that ends near the destination, and a stay edited by the host would be
// scheduled anew), so the loaded route would list and save differently from the saved one.
void MarkEvaluated(CRoute& route, int32_t alternative) {
    AlternativeRouteData& data = route.Alternative(alternative);
    data.SegmentsEvaluated = true;
    data.RouteEvaluated = true;
    // The block does not store Stays, so the list is rebuilt from the entries, each stay with its
    // entry's index. Stay times 0, 600, 0, 300 give {600, 1} and {300, 3}.
    data.Stays.clear();
    for (size_t i = 0; i < data.Entries.size(); ++i) {
        const int32_t stay = data.Entries[i].m_StayTime;
        if (stay > 0) {
            data.Stays.push_back({stay, static_cast<int32_t>(i)});
        }
    }
    // Adds this alternative's bit and keeps the others: mask 1 with alternative 2 becomes 5.
    route.SetEvaluatedMask(route.EvaluatedMask() | (1 << alternative));
}

// A further alternative calculation continues behind the last alternative a file holds. Set
// under the options' lock, after the data lock is given back (the route's lock order).
void ContinueBehind(CRoute& route, int32_t lastAlternative) {
    // -1 means that no alternative was written or read; the continuation number then keeps its
    // value.
    if (lastAlternative < 0) {
        return;
    }
    CSyncLock options(route.m_Lock);
    options.Lock(INFINITE);
    route.m_General.AltRouteToContinue = lastAlternative + 1;
}

} // namespace

// A path without a slash of either kind is returned whole, and one that ends in a slash gives an
// empty name.
ExtBSTR FileNameOfPath(const ExtBSTR& path) {
    const std::u16string text = U(path);
    const auto slash = text.find_last_of(u"/\\");
    const std::u16string name = slash == std::u16string::npos ? text : text.substr(slash + 1);
    return ExtBSTR(name.c_str());
}

void WriteRouteBody(CRoute& route, RtgStream& stream, int32_t mask) {
    try {
        stream.AddString(FileNameOfPath(MapNameOption(route)), kAlways);
        stream.AddShort(kFlagsWritten, kAlways);
        stream.AddLong(kSaveMode, kAlways);
        // The mask is stored as the caller gave it, even with bits of alternatives that are not
        // calculated. The reader works out which blocks follow by combining it with the calculated
        // mask stored further on.
        stream.AddShort(static_cast<int16_t>(mask), kAlways);
        route.Stations().Write(stream);
        stream.AddChar(route.StationsChanged() ? 1 : 0, kAlways);
        route.WriteRouteFileOptions(stream);
        int32_t written = -1;
        {
            CSyncLock lock(route.DataLock());
            lock.Lock(INFINITE);
            WriteRect(stream, route.RouteRect());
            WriteRect(stream, route.CorridorRect());
            const int32_t calculated = route.CalculatedMask();
            stream.AddLong(calculated, kAlways);
            for (int32_t i = 0; i < kAlternatives; ++i) {
                // With mask 7 and calculated 5, blocks are written for alternatives 0 and 2, and
                // written ends as 2.
                if ((mask & calculated & (1 << i)) != 0) {
                    WriteAlternativeBlock(stream, route.Alternative(i), route.CountryInfo(i));
                    written = i;
                }
            }
        }
        ContinueBehind(route, written);
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"WriteToStream"));
        throw;
    }
}

// Map name, flags and save mode are checked before anything is stored in the route, so a file
// refused on these grounds leaves it as it was. From the stations on, a failure leaves it partly
// filled.
void ReadRouteBody(CRoute& route, RtgStream& stream, const ExtBSTR& listerMapPath) {
    try {
        ExtBSTR mapName;
        stream.ReadString(mapName, kAlways);
        // Only file names are compared, so the map's folder may differ between saving and loading.
        // The comparison is exact: a difference in case alone counts as another map.
        if (U(mapName) != U(FileNameOfPath(listerMapPath))) {
            DifferentMap();
        }
        int16_t flags = 0;
        stream.ReadShort(flags, kAlways);
        if ((flags & 1) == 0) {
            DifferentMap();
        }
        int32_t mode = 0;
        stream.ReadLong(mode, kAlways);
        if (mode != kSaveMode) {
            throw RtgException(routefile::kWrongMode,
                               ExtBSTR(u"The wrong save-mode is taken, only mode=1 is valid."));
        }
        try {
            int16_t mask = 0;
            stream.ReadShort(mask, kAlways);
            route.Stations().Read(stream);
            uint8_t changed = 0;
            stream.ReadChar(changed, kAlways);
            route.ReadRouteFileOptions(stream);
            int32_t read = -1;
            {
                CSyncLock lock(route.DataLock());
                lock.Lock(INFINITE);
                GeoRect routeRect;
                GeoRect corridorRect;
                ReadRect(stream, routeRect);
                ReadRect(stream, corridorRect);
                route.SetRects(routeRect, corridorRect);
                int32_t calculated = 0;
                stream.ReadLong(calculated, kAlways);
                for (int32_t i = 0; i < kAlternatives; ++i) {
                    // This must stay the same condition as in WriteRouteBody, or blocks would be
                    // read that were never written.
                    if ((mask & calculated & (1 << i)) != 0) {
                        AlternativeRouteData& data = route.Alternative(i);
                        ReadAlternativeBlock(stream, data, route.CountryInfo(i));
                        read = i;
                        // The flag inside the block decides: an alternative stored with the flag
                        // at 0 gets its data but is not marked as evaluated.
                        route.SetCalculated(i, data.Calculated);
                        if (data.Calculated) {
                            MarkEvaluated(route, i);
                        }
                    }
                }
                route.SetStationsChanged(changed != 0);
            }
            ContinueBehind(route, read);
        } catch (const RtgException& error) {
            // A new exception takes the place of the caught one, so locations gathered further
            // down are dropped. Other codes go on unchanged.
            if (error.Code() == E_FAIL || error.Code() == routefile::kDamaged) {
                throw RtgException(routefile::kDamaged, ExtBSTR(u"Damaged route file."));
            }
            throw;
        }
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"ReadFromStream"));
        throw;
    }
}

std::string RouteFilePath(const ExtBSTR& folder, const ExtBSTR& name) {
    std::u16string path = U(folder);
    // An empty folder gets the slash too, so name "a" then gives "/a.rtr".
    if (path.empty() || (path.back() != u'/' && path.back() != u'\\')) {
        path += u'/';
    }
    path += U(name);
    path += u".rtr";
    return platform::base::Utf16ToUtf8(path);
}

void SaveRouteFile(CRoute& route, const ExtBSTR& folder, const ExtBSTR& name, int32_t mask) {
    try {
        auto file = RtgFile::Create(RouteFilePath(folder, name));
        WriteRouteBody(route, *file, mask);
        file->Close();
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"SaveRouteToFile"));
        throw;
    }
}

void LoadRouteFile(CRoute& route, const ExtBSTR& folder, const ExtBSTR& name,
                   const ExtBSTR& listerMapPath) {
    try {
        const std::string path = RouteFilePath(folder, name);
        auto file = RtgFile::Open(path, 0);
        // If stat fails, the time stays 0, which lies before the limit that CheckRouteFileVersion
        // sets for version 515, so the version alone decides.
        std::time_t modified = 0;
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            modified = status.st_mtime;
        }
        // Has to come before the body, whose set of fields depends on the version.
        CheckRouteFileVersion(file->Version(), modified);
        ReadRouteBody(route, *file, listerMapPath);
    } catch (RtgException& error) {
        error.AddLocation(ExtBSTR(u"LoadRouteFromFile"));
        throw;
    }
}

} // namespace rtg
