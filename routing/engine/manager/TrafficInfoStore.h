#pragma once
// The traffic information the host last set (closures and slow-downs, each matched to road
// segments and valid for a period), kept in the binary file "tis" of the map folder so that it
// survives a restart.
//
// File layout (little-endian, packed): version int32 (302), an int16 written as 42 and skipped
// on reading, the record count int32; then per record: valid from and valid to (double, OLE
// automation dates), type and direction (one byte each), x and y (int32), the segment count m
// (int32) and m segment ids of 9 bytes (level int16, tile number uint32, offsets x, y, n).
// Whatever follows the last record is ignored. A file of version 301 or lower, or above 302,
// loads no record; the next save writes version 302.
//
// Failures leave as _com_error with the Win32 error of the file operation. A missing file is
// no failure: the store is empty, and no file is created until a save. A save that cannot
// create or write its file fails and keeps the store modified, so the host's data is not lost
// silently. The store takes no lock: one thread drives it.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rtg {

// Kinds of traffic message; 0 marks a record that the traffic states skip.
enum ETrafficInfoType : uint8_t {
    etitNone = 0,
    etitShort = 1,
    etitLong = 2,
    etitClosure = 3,
    etitAll = 4,
};

struct TrafficInfoRecord {
    double validFrom = 0.0;
    double validTo = 0.0;
    uint8_t type = etitNone;
    uint8_t direction = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::vector<UniqueGeoID> segments;

    bool operator==(const TrafficInfoRecord&) const = default;
};

class TrafficInfoStore {
public:
    static constexpr int32_t kVersion = 302;

    TrafficInfoStore() = default;
    // Saves modified contents to the file; every failure is swallowed.
    ~TrafficInfoStore();
    TrafficInfoStore(const TrafficInfoStore&) = delete;
    TrafficInfoStore& operator=(const TrafficInfoStore&) = delete;

    bool HasFile() const noexcept { return !m_path.empty(); }
    // The path in the system's form ("\" and "/" alike), empty while the store has no file.
    const std::string& File() const noexcept { return m_path; }
    // Closes the current file (saving modified contents; a failure there leaves the store as
    // it was), then loads the file at path: a version 302 file's records replace the list.
    // When loading fails the store has no file, and the records read before the failure stay
    // until the next load, Clear or Close. A store without a file (its last load failed)
    // drops its records and its modified mark first: they are not carried to the new file.
    void SetFile(const std::u16string& path);
    void Add(const TrafficInfoRecord& record);
    // Removes every record; on an empty store nothing happens and modified keeps its value.
    void Clear();
    void SaveIfModified();
    void Save();
    // Saves when modified, then forgets the file and the records.
    void Close();

    const std::vector<TrafficInfoRecord>& Records() const noexcept { return m_records; }
    bool IsModified() const noexcept { return m_bModified; }
    int32_t VersionRead() const noexcept { return m_versionRead; }

    // The file image of the records (the layout above).
    static std::string Serialize(const std::vector<TrafficInfoRecord>& records);

private:
    void Load();

    std::vector<TrafficInfoRecord> m_records;
    std::string m_path;
    int32_t m_versionRead = 0;
    bool m_bModified = false;
};

} // namespace rtg
