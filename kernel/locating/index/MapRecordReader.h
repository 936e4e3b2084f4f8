#pragma once
// The readers through which an address level walks or addresses its objects in the map data:
// region records, city records (City and City2) and line records (Street and HNr). A reader
// binds to the database's open map data set (borrowed) and drives a cursor that the caller
// owns: to the first record, to the next, or to the record of a 64-bit object handle. Every
// operation first binds a cursor that has no source to the reader's source. Map data codes
// go through ReportGeoAccessError (-1000 becomes -4300) and failures are logged on
// "ZudoradaZev" at level 20.
//
// Results: 0; -4401 at the end of a walk (also for a failed step: the log line tells them
// apart); the mapped code of a failed positioning or source open; -4111 for the slots the
// readers do not support. One thread at a time per reader and cursor.

#include <cstdint>
#include <string>

#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"

class GeoAccessSource;

template <typename Cursor> class MapRecordReader {
public:
    virtual ~MapRecordReader() = default;

    // Binds the source (borrowed) and returns 0. Without one: reopens the bound source from
    // the path; the mapped result.
    int32_t SetSource(const std::string& path, int32_t flag, GeoAccessSource* source);
    virtual int32_t SetSource(const std::string& path, int32_t flag) {
        return SetSource(path, flag, nullptr);
    }
    // The none handle (low word -1, high word 0) gives 0 and leaves the cursor alone.
    virtual int32_t GetRecord(uint64_t handle, Cursor& cursor);
    virtual int32_t First(Cursor& cursor);
    virtual int32_t Next(Cursor& cursor);
    GeoAccessSource* GetSource() const { return m_pSource; }

private:
    void Bind(Cursor& cursor);

    GeoAccessSource* m_pSource = nullptr; // borrowed from the database
};

using RegionRecordReader = MapRecordReader<RegionRecordCursor>;
using CityRecordReader = MapRecordReader<CityRecordCursor>;
using LineRecordReader = MapRecordReader<LineRecordCursor>;

extern template class MapRecordReader<RegionRecordCursor>;
extern template class MapRecordReader<CityRecordCursor>;
extern template class MapRecordReader<LineRecordCursor>;
