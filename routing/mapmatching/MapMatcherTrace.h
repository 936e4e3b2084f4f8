#pragma once
// The six trace files of the map matcher: the matching trace, the input log, the output log
// and the raw-position, map-matched and special-cases drawings. Open opens, for writing and
// truncating, each file whose switch is set in the configuration given; a file that cannot be
// opened is not written to and its switch is cleared in the matcher's copy of the
// configuration, and matching goes on. Writes check the switch in the matcher's copy, so a
// later SetConfig turns writing off and on for files that were opened; every write is flushed.
// Writing never changes a matching result. One thread.

#include "platform/base/StdioFile.h"
#include "routing/mapmatching/MapMatcherConfig.h"
#include "routing/mapmatching/MapMatcherTypes.h"

#include <cstdint>
#include <string>

namespace mapmatch {

// "%d:%d:%d" hour, minute and second of a time (seconds since 1970) in UTC.
std::string TimeOfDay(int64_t time);

class MapMatcherTrace {
public:
    // config: the matcher's own copy, whose switches the writes read (borrowed).
    explicit MapMatcherTrace(MapMatcherConfig& config) : m_config(config) {}

    void Open(const MapMatcherConfig& given);
    void Close();

    bool Logging() const { return m_config.m_bLogging && m_log; }
    // The matching trace.
    void Log(const std::string& text);
    // The input log line of a position.
    void Input(int32_t counter, const MapMatcherInput& input);
    // The per-position headers of the matching trace and of the output log.
    void Headers(int32_t counter, const MapMatcherInput& input);
    // The raw-position point (Mercator metres).
    void RawPosition(double x, double y, int32_t time);
    // The output log's records.
    void OutputRecords(const MapMatcherOutput& output);
    // The map-matched and special-cases drawings at the end of a call.
    void Drawings(int32_t code, uint8_t failedMatchings, double rawX, double rawY, int32_t time,
                  const MapMatcherOutput& output);

private:
    static void Write(platform::base::StdioFile& file, const std::string& text);
    bool SpecialSwitch(size_t i) const;

    MapMatcherConfig& m_config; // borrowed: the matcher's copy
    platform::base::StdioFile m_log;
    platform::base::StdioFile m_input;
    platform::base::StdioFile m_output;
    platform::base::StdioFile m_raw;
    platform::base::StdioFile m_matched;
    platform::base::StdioFile m_special;
};

} // namespace mapmatch
