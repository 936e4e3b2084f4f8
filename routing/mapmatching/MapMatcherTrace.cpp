/*
 * Turns positions, match results and messages into text and writes it to up to six files. Open
 * settles which files exist; after that each public write method consults the switches in the
 * shared m_config, and Write skips a file that is not open. Text is gathered in memory first, so a
 * whole record list or drawing goes out in one write and one flush. Headers has to run before
 * OutputRecords for the same position, because both append to the output log and the header should
 * stand above its records.
 */
#include "routing/mapmatching/MapMatcherTrace.h"

#include "common/coord/GeoLib.h"
#include "routing/mapmatching/TextFormat.h"

#include <cmath>
#include <ctime>

namespace mapmatch {

namespace {

// Mercator metres per map unit. Together with kOrigin it gives metres = units * kUnit - kOrigin,
// so map unit 0 lies at -20015087 m on both axes.
constexpr double kUnit = 4.809543;
constexpr double kOrigin = 20015087.0;
constexpr const char* kSeparator = "---------------------------------------";

// enabled is both input and result: it stays true only if the file was really opened. When it is
// false on entry the path is not touched, so an existing file there keeps its content.
platform::base::StdioFile OpenIf(bool& enabled, const std::string& path) {
    if (!enabled) {
        return {};
    }
    platform::base::StdioFile file = platform::base::OpenStdioFile(path.c_str(), "w");
    if (!file) {
        enabled = false;
    }
    return file;
}

// Shifts to Mercator metres first, then adds 0.5 and truncates toward zero. Unit 0 gives
// trunc(-20015086.5) = -20015086, whereas NodeCoordinate(0) gives -20015087, so the two functions
// are not interchangeable.
int32_t MatchedCoordinate(double units) {
    return static_cast<int32_t>(std::trunc(units * kUnit - kOrigin + 0.5));
}

// Rounds before the shift: grid 1 gives trunc(4.809543 + 0.5) = 5, then 5 - 20015087 = -20015082.
// The origin is a whole number, so the final cast drops nothing.
int32_t NodeCoordinate(int32_t grid) {
    return static_cast<int32_t>(std::trunc(grid * kUnit + 0.5) - kOrigin);
}

// One drawing line. Point(12, -7, "0,0,255", 3661, "left") gives
// "point;12,-7;0,0,255;10;;1:1:1;left" and a newline; the empty field between the two semicolons
// is part of the format.
std::string Point(int32_t x, int32_t y, const char* colour, int64_t time, const char* side) {
    return FormatText("point;%d,%d;%s;10;;%s;%s\n", x, y, colour, TimeOfDay(time).c_str(), side);
}

// The newline belongs to the word: callers append it to a line they left open with a tab. Any
// value other than 1 gives the second word.
const char* Direction(uint8_t direction) {
    return direction == 1 ? "Opposite\n" : "Deposite\n";
}

} // namespace

std::string TimeOfDay(int64_t time) {
    const auto seconds = static_cast<std::time_t>(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return FormatText("%d:%d:%d", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Closes first, so calling it again releases the old files before the same paths may be truncated.
// The given switches are copied to locals because OpenIf changes them.
void MapMatcherTrace::Open(const MapMatcherConfig& given) {
    Close();
    // The switches of the configuration given decide; a file that fails is switched off in
    // the matcher's copy.
    bool log = given.m_bLogging;
    bool input = given.m_bInputLogging;
    bool output = given.m_bOutputLogging;
    bool raw = given.m_bRawPositionsLogging;
    bool matched = given.m_bMapMatchedPositionsLogging;
    bool special = given.m_bSpecialCasesPositionsLogging;
    m_log = OpenIf(log, given.m_sLoggingpath);
    m_input = OpenIf(input, given.m_sInputLoggingpath);
    m_output = OpenIf(output, given.m_sOutputLoggingpath);
    m_raw = OpenIf(raw, given.m_sRawPositionsLoggingpath);
    m_matched = OpenIf(matched, given.m_sMapMatchedPositionsLoggingpath);
    m_special = OpenIf(special, given.m_sSpecialCasesPositionsLoggingpath);
    // The copy's switches are only ever cleared here, never set: a switch stays on only if it was
    // on already and its file opened. One that is off in the given configuration therefore ends up
    // off in the copy too.
    m_config.m_bLogging = m_config.m_bLogging && log;
    m_config.m_bInputLogging = m_config.m_bInputLogging && input;
    m_config.m_bOutputLogging = m_config.m_bOutputLogging && output;
    m_config.m_bRawPositionsLogging = m_config.m_bRawPositionsLogging && raw;
    m_config.m_bMapMatchedPositionsLogging = m_config.m_bMapMatchedPositionsLogging && matched;
    m_config.m_bSpecialCasesPositionsLogging = m_config.m_bSpecialCasesPositionsLogging && special;
}

void MapMatcherTrace::Close() {
    m_log.reset();
    m_input.reset();
    m_output.reset();
    m_raw.reset();
    m_matched.reset();
    m_special.reset();
}

void MapMatcherTrace::Write(platform::base::StdioFile& file, const std::string& text) {
    // The switch alone is not enough: a later configuration can turn it on for a file that Open
    // never opened, and then the handle is empty.
    if (file) {
        std::fwrite(text.data(), 1, text.size(), file.get());
        std::fflush(file.get());
    }
}

// Entry i counts only if it lies below both the configured counter and the real size, and equals
// exactly 1. With a counter of 2, entry 2 is off even if the list holds three. Drawings uses 0 for
// local records, 1 for records marked special and 2 for failed matchings.
bool MapMatcherTrace::SpecialSwitch(size_t i) const {
    return i < m_config.m_nSpecialCasesCounter && i < m_config.m_pSpecialCases.size() &&
           m_config.m_pSpecialCases[i] == 1;
}

void MapMatcherTrace::Log(const std::string& text) {
    if (Logging()) {
        Write(m_log, text);
    }
}

void MapMatcherTrace::Input(int32_t counter, const MapMatcherInput& input) {
    if (!m_config.m_bInputLogging) {
        return;
    }
    // The first field is always 0 and the position's counter comes second. Small integer fields
    // are widened to int to fit %d.
    Write(m_input, FormatText("%d,%d,%.10f,%.10f,%f,%f,%d,%d,%d,%d\n", 0, counter, input.longitude,
                              input.latitude, input.heading, input.speed,
                              static_cast<int>(input.odometerIncrement), int{input.gpsQuality},
                              input.time, int{input.tunnel}));
}

void MapMatcherTrace::Headers(int32_t counter, const MapMatcherInput& input) {
    const std::string time = TimeOfDay(input.time);
    if (Logging()) {
        std::string text = std::string(kSeparator) + kSeparator + kSeparator + "\n\n";
        // This header ends in a tab, not a newline, so the next Log text continues on the same
        // line. The output log's header below ends its line.
        AppendFormat(text, "%d. Pearl: Timestamp: %s\t%d, VehicleSpeed: %f\t, GPS-Quality: %d\t",
                     counter, time.c_str(), input.time, input.speed, int{input.gpsQuality});
        Write(m_log, text);
    }
    if (m_config.m_bOutputLogging) {
        std::string text = std::string(kSeparator) + kSeparator + kSeparator + "\n\n";
        AppendFormat(text, "%d. Pearl: Timestamp %s\t%d\n", counter, time.c_str(), input.time);
        Write(m_output, text);
    }
}

void MapMatcherTrace::RawPosition(double x, double y, int32_t time) {
    if (m_config.m_bRawPositionsLogging) {
        Write(m_raw, Point(static_cast<int32_t>(std::trunc(x + 0.5)),
                           static_cast<int32_t>(std::trunc(y + 0.5)), "0,0,255", time, "left"));
    }
}

void MapMatcherTrace::OutputRecords(const MapMatcherOutput& output) {
    if (!m_config.m_bOutputLogging) {
        return;
    }
    std::string text;
    for (const MatchedRecord& record : output.records) {
        const MatchedSegment& segment = record.segment;
        AppendFormat(text, "\nSegmentInformations: (%d,%d,%d)->(%d,%d,%d)\t", segment.from.offset.x,
                     segment.from.offset.y, segment.from.offset.n, segment.to.offset.x,
                     segment.to.offset.y, segment.to.offset.n);
        text += Direction(segment.direction);
        double longitude = 0.0;
        double latitude = 0.0;
        int32_t scale = 10;
        // The matched point is held in map units; in degrees it can be compared with the GPS
        // position printed beside it.
        GeoLib::Convert(GeoLib::ckGRID, GeoLib::ckDEGREES, segment.matchedX, segment.matchedY,
                        &longitude, &latitude, &scale, nullptr);
        AppendFormat(text,
                     "GPSRaw(x,y): \t(%f,%f)\nMatched(x,y): \t(%f,%f)\nFlightDist: %f, SegID: %d, "
                     "Tollinfo: %s, StrNr: %s, SegLength: %d, DistToSegStartNode: %d, "
                     "DistToSegEndNode: %d\nQuality: %f, Propability: %d\n\n",
                     record.gpsLongitude, record.gpsLatitude, longitude, latitude,
                     record.flightDistance, int{segment.segmentNumber}, segment.tollInfo.c_str(),
                     segment.streetNumber.c_str(), segment.length, segment.distanceToStart,
                     segment.distanceToEnd, record.rating, int{record.probability});
        text += "Traversed Segments: \n";
        for (const TraversedSegment& traversed : record.traversed) {
            AppendFormat(text, "(%d,%d,%d)->(%d,%d,%d)\t", traversed.from.offset.x,
                         traversed.from.offset.y, traversed.from.offset.n, traversed.to.offset.x,
                         traversed.to.offset.y, traversed.to.offset.n);
            text += Direction(traversed.direction);
        }
        text += "AreaInformations:\n";
        AppendFormat(text, "NumberOfMatchedAreas: %d\n", static_cast<int>(record.areas.size()));
        for (const MatchedArea& area : record.areas) {
            // Unlike the matched point above, the area's lookup point is printed unconverted, in
            // map units.
            AppendFormat(text, "Matched(x,y): (%f,%f), AreaID: %d ,AreaTollInfo: %s\n", area.x,
                         area.y, int{area.areaNumber}, area.tollInfo.c_str());
        }
    }
    Write(m_output, text);
}

// Builds both drawings in one pass, whichever of them is switched on, and lets the switches decide
// at the end what is written. A code other than 0 draws one point at the raw position and ignores
// the records; code 0 draws the records.
void MapMatcherTrace::Drawings(int32_t code, uint8_t failedMatchings, double rawX, double rawY,
                               int32_t time, const MapMatcherOutput& output) {
    const bool matched = m_config.m_bMapMatchedPositionsLogging;
    const bool special = m_config.m_bSpecialCasesPositionsLogging;
    if (!matched && !special) {
        return;
    }
    std::string matchedText;
    std::string specialText;
    if (code != 0) {
        const auto x = static_cast<int32_t>(std::trunc(rawX));
        const auto y = static_cast<int32_t>(std::trunc(rawY));
        // A failed matching gets its own colour and side and can also go to the special cases;
        // otherwise the position is drawn in the colour and side that RawPosition uses.
        if (failedMatchings > 0) {
            const std::string point = Point(x, y, "165,134,12", time, "right");
            matchedText += point;
            if (SpecialSwitch(2)) {
                specialText += point;
            }
        } else {
            matchedText += Point(x, y, "0,0,255", time, "left");
        }
    } else {
        for (size_t i = 0; i < output.records.size(); ++i) {
            const MatchedRecord& record = output.records[i];
            const int32_t x = MatchedCoordinate(record.segment.matchedX);
            const int32_t y = MatchedCoordinate(record.segment.matchedY);
            if (record.local == 1) {
                const std::string point = Point(x, y, "255,0,0", record.time, "right");
                matchedText += point;
                if (SpecialSwitch(0)) {
                    specialText += point;
                }
                // A local record ends here: it gets no traversed lines, and its special mark is
                // not looked at, so it enters the special cases through entry 0 or not at all.
                continue;
            }
            // The newest end of the drawing stands out: three records that are not local give
            // black, black, white. If the last record is local, no white point is drawn.
            const bool last = i + 1 == output.records.size();
            matchedText += Point(x, y, last ? "255,255,255" : "0,0,0", record.time, "left");
            for (const TraversedSegment& traversed : record.traversed) {
                int32_t fx = 0;
                int32_t fy = 0;
                int32_t tx = 0;
                int32_t ty = 0;
                traversed.from.GetXY(fx, fy);
                traversed.to.GetXY(tx, ty);
                AppendFormat(matchedText, "line;%d,%d;%d,%d;0,255,0;10;.\n", NodeCoordinate(fx),
                             NodeCoordinate(fy), NodeCoordinate(tx), NodeCoordinate(ty));
            }
            if (SpecialSwitch(1) && record.special != 0) {
                specialText += Point(x, y, "0,0,0", record.time, "right");
            }
        }
    }
    if (matched) {
        Write(m_matched, matchedText);
    }
    if (special) {
        Write(m_special, specialText);
    }
}

} // namespace mapmatch
