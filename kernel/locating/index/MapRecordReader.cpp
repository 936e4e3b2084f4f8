/*
 * Moves typed record cursors over a map data set, either straight to a 64-bit handle or from
 * record to record. SetSource comes first, since the other calls hand its source to a cursor that
 * has none. A full walk is First and then Next until EndOfRecords; both also answer EndOfRecords
 * on an access error, so only the log tells the two apart, while GetRecord and SetSource return
 * the error itself.
 */
#include "kernel/locating/index/MapRecordReader.h"

#include "common/log/LogClient.h"
#include "common/text/WideString.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/IndexRecords.h"
#include "kernel/locating/index/LocatingError.h"

namespace {
constexpr const char* kChannel = "ZudoradaZev";
// The whole tile range of a data set, as the cursors take it.
constexpr int32_t kRangeLeft = 0;
constexpr int32_t kRangeTop = 65535;
constexpr int32_t kRangeRight = 65535;
constexpr int32_t kRangeBottom = 1;
} // namespace

template <typename Cursor>
int32_t MapRecordReader<Cursor>::SetSource(const std::string& path, int32_t /*flag*/,
                                           GeoAccessSource* source) {
    // A given source is taken as it is: it is not opened here and the path is ignored.
    if (source != nullptr) {
        m_pSource = source;
        return locerr::NoError;
    }
    if (m_pSource == nullptr) {
        LogFormat(kChannel, loglevel::Error, "Error: Couldn't set GeoAccess Source. Path: %s",
                  path.c_str());
        return locerr::Unspecified;
    }
    // Without a new source, the one already held is reopened on the path.
    if (m_pSource->IsOpen()) {
        m_pSource->Close();
    }
    const int32_t result =
        ReportGeoAccessError(m_pSource->Open(WideString::FromUtf8(path.c_str())));
    if (result != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "Error: Couldn't set GeoAccess Source. Path: %s",
                  path.c_str());
    }
    return result;
}

template <typename Cursor> void MapRecordReader<Cursor>::Bind(Cursor& cursor) {
    // A cursor that has a source keeps it, even after SetSource has changed m_pSource.
    if (cursor.GetSource() == nullptr) {
        cursor.SetSource(m_pSource);
    }
}

template <typename Cursor>
int32_t MapRecordReader<Cursor>::GetRecord(uint64_t handle, Cursor& cursor) {
    Bind(cursor);
    // Succeeds without moving the cursor, so NoError alone doesn't mean that it stands on the
    // requested record.
    if (handle == kNoneGeoAccessHandle) {
        return locerr::NoError;
    }
    // The low half of the handle goes first, the high half second: 0x0000000200000005 is passed as
    // 5 and 2.
    const int32_t result = ReportGeoAccessError(cursor.MoveToRecord(
        static_cast<uint32_t>(handle), static_cast<int32_t>(static_cast<uint32_t>(handle >> 32))));
    if (result != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "GeoAccess Error: Couldn't get record. Handle: %lld",
                  static_cast<long long>(handle));
    }
    return result;
}

template <typename Cursor> int32_t MapRecordReader<Cursor>::First(Cursor& cursor) {
    Bind(cursor);
    const int32_t result = ReportGeoAccessError(
        cursor.SelectTileRange(kRangeLeft, kRangeTop, kRangeRight, kRangeBottom));
    // An empty range ends here too, although its result is NoError.
    if (result != locerr::NoError || cursor.IsAtEnd()) {
        LogFormat(kChannel, loglevel::Error, "Couldn't retrieve first record. GeoAccessError: %s",
                  LocatingErrorText(result).CStr());
        return locerr::EndOfRecords;
    }
    return locerr::NoError;
}

template <typename Cursor> int32_t MapRecordReader<Cursor>::Next(Cursor& cursor) {
    Bind(cursor);
    if (cursor.IsAtEnd()) {
        LogFormat(kChannel, loglevel::Error, "Last record already reached");
        return locerr::EndOfRecords;
    }
    const int32_t code = cursor.MoveNext();
    // Tested before the code is reported, so that running off the last record is a normal end and
    // not logged as an error.
    if (cursor.IsAtEnd()) {
        return locerr::EndOfRecords;
    }
    const int32_t result = ReportGeoAccessError(code);
    if (result != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "Couldn't retrieve next record. GeoAccessError: %s",
                  LocatingErrorText(result).CStr());
        return locerr::EndOfRecords;
    }
    return locerr::NoError;
}

// The member templates are defined in this source file, so a further cursor type needs its own
// line here to link.
template class MapRecordReader<RegionRecordCursor>;
template class MapRecordReader<CityRecordCursor>;
template class MapRecordReader<LineRecordCursor>;
