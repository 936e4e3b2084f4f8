/*
 * Turns a calculated route into toll costs per country and per route leg. calculateToll resets the
 * calculator, RouteLoop feeds it the route as a row of segments, and PriceCountry then prices the
 * sections it found and adds them up. Tariff factors and country data come from m_reader; m_status
 * carries the first failure back through the callers, which add their own location. m_vehicle is
 * the vehicle being priced and is swapped for a while when legs have their own vehicles.
 * GetTollPerCountry reads the sections left by the last calculateToll, and the trace methods write
 * the same data to log files and the log client.
 */
#include "routing/toll/CountryInfo.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "platform/base/StdioFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>

namespace toll {

namespace {

constexpr const char* kLogChannel = "CountryInfoLib";
constexpr int32_t kTraceLevel = 300;
constexpr uint16_t kNoManoeuvre = 0xFFFF;

std::string Where(const char* method) {
    return std::string("At CiToll::") + method + ". ";
}

// The 16-bit methods return just the low half of the code, so 0x00018001 comes back as 0x8001,
// which is -32767. The whole code stays in m_status.
int16_t Low16(int32_t code) {
    return static_cast<int16_t>(code & 0xFFFF);
}

TollVehicle VehicleOf(const TollVehicleParameter& parameter) {
    TollVehicle vehicle;
    vehicle.parameter = parameter;
    return vehicle;
}

// A sum of amounts or distances stops at the ends of its 32 bits: the toll file's prices and
// factors are taken as they stand.
void AddSaturated(int32_t& sum, int64_t value) {
    // The addition runs in 64 bits and is clamped before it is narrowed: 2147483000 plus 1000
    // gives 2147483647 instead of wrapping to a negative total.
    sum = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sum} + value,
                                                   std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// Vehicles of type 2 or 4 take the toll and vignette bits of the second set of attributes.
uint8_t FlagsOf(uint32_t attributes, const TollVehicle& vehicle) {
    const bool truck = vehicle.IsVehicleType2Or4();
    const bool toll =
        (attributes & (truck ? routeattribute::kTruckToll : routeattribute::kCarToll)) != 0;
    uint8_t flags = 0;
    // The regional bit does not mean a toll by itself; it changes the kind of toll. With the
    // vehicle's toll bit set it gives kMandatoryToll in place of kStdToll, and without that bit
    // neither flag is set.
    if ((attributes & routeattribute::kRegionalToll) != 0) {
        flags |= toll ? tollflag::kMandatoryToll : 0;
    } else {
        flags |= toll ? tollflag::kStdToll : 0;
    }
    if ((attributes & (truck ? routeattribute::kTruckVignette : routeattribute::kCarVignette)) !=
        0) {
        flags |= tollflag::kVignette;
    }
    if ((attributes & routeattribute::kExtraToll) != 0) {
        flags |= tollflag::kExtraToll;
    }
    if ((attributes & routeattribute::kTollGap) != 0) {
        flags |= tollflag::kTollGap;
    }
    return flags;
}

// Map units to Mercator metres: (v x 4.809543 + 0.5) truncated, minus 20015087.
int32_t UnitsToMercator(int32_t units) {
    // Unit 0 gives -20015087, and unit 1 gives 5.309543, cut to 5, so -20015082.
    return static_cast<int32_t>(std::trunc(units * 4.809543 + 0.5)) - 20015087;
}

// Appends the text to the file behind a byte order mark written when the file was opened.
void AppendFile(const std::string& path, const std::string& text) {
    if (path.empty()) {
        return;
    }
    platform::base::StdioFile file(std::fopen(path.c_str(), "ab"));
    if (!file) {
        return; // a trace file that cannot be opened is skipped
    }
    std::fwrite(text.data(), 1, text.size(), file.get());
}

void OpenWithMark(const std::string& path) {
    // Append mode creates a missing file and keeps what an existing one holds. If the file cannot
    // be opened, nothing is written and the run goes on.
    platform::base::StdioFile file(std::fopen(path.c_str(), "ab"));
    if (file) {
        static const unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
        std::fwrite(kMark, 1, sizeof kMark, file.get());
    }
}

} // namespace

// calculateToll asks this at the start of each run and passes the answer to the calculator, so
// switching the log on or off takes effect with the next run.
bool LogClientTraceSink::Enabled() {
    return LogIsEnabled() != 0;
}

void LogClientTraceSink::Write(const std::string& text) {
    LogText(kLogChannel, kTraceLevel,
            ("COUNTRY INFO LIB TRACE BEGIN\n\n" + text + "COUNTRY INFO LIB TRACE END").c_str());
}

// m_calc is built from *m_reader, so m_reader must be declared before m_calc in the class: members
// are made in order of declaration, not in the order of this list. A null currency is allowed;
// PriceCountry then adds amounts without converting them. The clock is a member function object,
// and the log file names take their time from it.
CiToll::CiToll(TollError& status, CCurrency* currency, CTypes* types,
               CDataAccessManager_Impl* manager)
    : m_status(status), m_currency(currency), m_types(types),
      m_reader(std::make_unique<CCountryReader>(manager)),
      m_calc(std::make_unique<TollCalc>(m_vehicle, *m_reader)),
      m_clock([] { return std::time(nullptr); }) {}

CiToll::~CiToll() = default;

// Tells the caller how many rows GetTollFactorTable will write, as both read the factors of
// kEveryCountry. The size is 0 after a failure.
int16_t CiToll::GetTollFactorTableSize(int16_t& size) {
    size = 0;
    std::vector<TollFactorRecord> rows;
    if (!m_reader->GetTollFactors(kEveryCountry, rows, m_status)) {
        m_status.AppendLocation(Where("GetTollFactorTableSize"));
        return Low16(m_status.code);
    }
    size = static_cast<int16_t>(rows.size());
    return 0;
}

// The caller's array needs room for the whole table; its length is not passed in. A null array
// skips the copy and the descriptions. Rows are copied one at a time, so when a description fails
// the earlier rows have already been written.
int16_t CiToll::GetTollFactorTable(TollFactorRecord* rows) {
    std::vector<TollFactorRecord> table;
    if (!m_reader->GetTollFactors(kEveryCountry, table, m_status)) {
        m_status.AppendLocation(Where("GetTollFactorTable"));
        return Low16(m_status.code);
    }
    if (rows != nullptr) {
        for (size_t k = 0; k < table.size(); ++k) {
            if (!m_reader->GetVehicleCatDescription(table[k], m_types, m_status)) {
                m_status.AppendLocation(Where("GetTollFactorTable"));
                return Low16(m_status.code);
            }
            rows[k] = table[k];
        }
    }
    // Building the names replaces all four, so the table goes to a cost factor file stamped with
    // the time of this call.
    if (m_reader->Options().m_Logging) {
        BuildFileNames();
        OpenWithMark(m_fileNames[2]);
        std::string text;
        for (const TollFactorRecord& row : table) {
            text += TollFormat("Country: %3d; Class ID: %4d; Extra parameters: %d; Is writable: "
                               "%d; Class description: %hhs\n",
                               row.country, row.classId, row.extraParameterMask, row.writable,
                               row.description.c_str());
        }
        AppendFile(m_fileNames[2], text);
    }
    return 0;
}

// The factor is set to 0 first, so a failed lookup leaves 0 and not the caller's old value.
int16_t CiToll::GetRawTariffFactor(uint16_t country, uint16_t classId, float& factor) {
    factor = 0.0f;
    TollFactorRecord row;
    if (!m_reader->GetTollFactor(country, classId, row, m_status)) {
        m_status.AppendLocation(Where("GetRawTariffFactor"));
        return Low16(m_status.code);
    }
    factor = row.factor;
    return 0;
}

int16_t CiToll::GetTariffFactor(uint16_t country, int32_t tariffId, double& factor) {
    float raw = 0.0f;
    const int16_t result = GetRawTariffFactor(country, static_cast<uint16_t>(tariffId), raw);
    // Rounds the float to six decimals: 0.15f is about 0.150000006, becomes 150000 after the
    // floor, and returns as 0.15 plus a tiny addend. After a failed lookup raw is 0 and the factor
    // comes out as 1e-15, not 0, so a caller must test the result and not the factor.
    factor = std::floor(static_cast<double>(raw) * 1000000.0 + 0.5) * 0.000001 + 1e-15;
    if (result != 0) {
        m_status.AppendLocation(Where("GetTariffFactor"));
    }
    return result;
}

int16_t CiToll::SetTollFactor(uint16_t country, uint16_t classId, float factor) {
    if (!m_reader->SetTollFactor(country, classId, factor, m_status)) {
        m_status.AppendLocation(Where("SetTollFactor"));
        return Low16(m_status.code);
    }
    return 0;
}

// Goes through SetTollFactor, so a failure here carries that method's location.
int16_t CiToll::ResetTollFactors() {
    return SetTollFactor(kEveryCountry, 0xFFFF, 0.0f);
}

// countryIndex is the zero-based place in the result of the last calculateToll, not a country
// code. The array needs room for that country's tollSectionCount rows. After a failed calculation
// the list is empty and any index ends in kEndOfBlock.
int16_t CiToll::GetTollPerCountry(uint16_t countryIndex, TollSectionResult* rows) {
    if (countryIndex >= m_sections.size()) {
        m_status.Set(codes::kEndOfBlock, Where("GetTollPerCountry"),
                     "The index does not contain a toll list for a country. ");
        return Low16(m_status.code);
    }
    if (rows != nullptr) {
        std::copy(m_sections[countryIndex].begin(), m_sections[countryIndex].end(), rows);
    }
    return 0;
}

// Finds the lowest factor among the country's tariffs that fit m_vehicle, then applies the extra
// parameters of that row. The three outputs are written only when a row fits, so the caller must
// preset them. 0.0 means either that no row fits or that a step failed; m_status tells the two
// apart.
double CiToll::GetTollFactor(uint16_t country, int32_t& currency, int32_t& tariffId,
                             uint16_t& mask) {
    std::vector<TollFactorRecord> rows;
    if (!m_reader->GetTollFactors(country, rows, m_status)) {
        m_status.AppendLocation(Where("GetTollFactor"));
        return 0.0;
    }
    // A country without factor rows ends here with 0.0 and no error, and its file is not opened.
    // The location is added only if opening the file failed.
    if (rows.empty() || !m_reader->OpenFileAccess(country, kCurrentScenario, m_status)) {
        if (!m_status.Ok()) {
            m_status.AppendLocation(Where("GetTollFactor"));
        }
        return 0.0;
    }
    const TollFactorRecord* best = nullptr;
    int32_t bestTariff = -1;
    for (const TollFactorRecord& row : rows) {
        int32_t tariff = row.tariffId;
        const bool meets = m_reader->IsVehicleTariff(m_vehicle, tariff, m_status);
        if (!m_status.Ok()) {
            m_status.AppendLocation(Where("GetTollFactor"));
            return 0.0;
        }
        // A strict comparison keeps the earlier of two equal rows: of the factors 0.20, 0.15 and
        // 0.15 the second row is taken. The tariff is remembered as it stands after the check, not
        // read again from the row.
        if (meets && (best == nullptr || row.factor < best->factor)) {
            best = &row;
            bestTariff = tariff;
        }
    }
    if (best == nullptr) {
        return 0.0;
    }
    currency = best->currency;
    tariffId = bestTariff;
    mask = best->extraParameterMask;
    return ApplyExtraParameters(best->factor, mask, m_vehicle.parameter);
}

// Trace ----------------------------------------------------------------------------------------

void CiToll::BuildFileNames() {
    // The log path is a prefix and gets no slash of its own, so "logs" gives names that begin with
    // "logs_CountryInfoLib_". The four names share one time stamp, and the rest of the class uses
    // them by index: 0 trace, 1 segment list, 2 cost factors, 3 map layer.
    const std::time_t now = m_clock();
    std::tm local{};
    localtime_r(&now, &local);
    std::string stem = m_reader->Options().m_LogPath;
    std::replace(stem.begin(), stem.end(), '\\', '/');
    stem += TollFormat("_CountryInfoLib_%4.4d%2.2d%2.2d_%2.2d%2.2d%2.2d", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    m_fileNames = {stem + ".log", stem + "_SegmentList.log", stem + "_CostFactor.log",
                   stem + "_VsnLayer.txt"};
}

std::string CiToll::OptionsBlock() const {
    const SCIOptions& o = m_reader->Options();
    return TollFormat("OPTIONS\n  Language           : %d\n  Map root path      : %hhs\n  Common "
                      "path        : %hhs\n  Currency file      : %hhs\n  Types file         : "
                      "%hhs\n  Cost factor file   : %hhs\n  Log activated      : %d\n  Log path  "
                      "         : %hhs\n\n",
                      o.m_Language, o.m_MapRootPath.c_str(), o.m_CommonPath.c_str(),
                      o.m_CurrenciesFile.c_str(), o.m_TypesFile.c_str(),
                      o.m_CostFactorsFile.c_str(), o.m_Logging ? 1 : 0, o.m_LogPath.c_str());
}

std::string CiToll::VehicleBlock() const {
    const TollVehicleParameter& v = m_vehicle.parameter;
    return TollFormat(
        "VEHICLE PARAMETERS\n  Vehicle type             : %d\n  Total weight             : "
        "%d\n  Trailer weight           : %d\n  Axle load                : %d\n  Number of axles "
        "         : %d\n  Emission Class           : %d\n  Height                   : %d\n  "
        "Length                   : %d\n  Width                    : %d\n  Cylinder capacity    "
        "    : %d\n  Max number of passengers : %d\n\n",
        v.vehicleType, v.totalWeight, v.trailerWeight, v.axleLoad, v.axles, v.emissionClass,
        v.height, v.length, v.width, v.cylinderCapacity, v.maxPassengers);
}

std::string CiToll::ErrorBlock() const {
    return TollFormat("ERROR\n  Error code        : %d\n  Error description : %hhs\n  Error "
                      "location    : %hhs\n\n",
                      m_status.code, m_status.message.c_str(), m_status.location.c_str());
}

// The country is read from the level of the end node, as unsigned 16 bits. The tile number is
// printed whole and as its two halves, so 0x00120034 shows as (18, 52). The region is looked up
// only for a mandatory toll and is 0 otherwise.
std::string CiToll::SegmentLine(int32_t position, const TollSegment& item) const {
    const uint8_t f = item.tollFlags;
    const int32_t region =
        (f & tollflag::kMandatoryToll) != 0 ? TollCalc::MandatoryTollRegion(item) : 0;
    return TollFormat("  %5d  Country: %3d - NC: %d - TileID: %d (%5d, %5d) - CoordOffset %3d, "
                      "%3d, %d - StdToll %d - ExtraToll %d - MandatoryToll(Region) %d(%d) - "
                      "Vignette %d - StreetNbIdx %d\n",
                      position, static_cast<uint16_t>(item.toNode.level), item.networkClass,
                      static_cast<int32_t>(item.toNode.tileNumber),
                      static_cast<int32_t>(item.toNode.tileNumber >> 16),
                      static_cast<int32_t>(item.toNode.tileNumber & 0xFFFF), item.toNode.offset.x,
                      item.toNode.offset.y, item.toNode.offset.n, (f & tollflag::kStdToll) ? 1 : 0,
                      (f & tollflag::kExtraToll) ? 1 : 0, (f & tollflag::kMandatoryToll) ? 1 : 0,
                      region, (f & tollflag::kVignette) ? 1 : 0, item.streetIndex);
}

// Draws a line from the end of the previous call to the end node of this segment and then
// remembers that end. The calls must therefore follow the route order, once per segment.
std::string CiToll::LayerLine(const TollSegment& item, int32_t manoeuvre) {
    int32_t x = 0;
    int32_t y = 0;
    item.toNode.GetXY(x, y);
    x = UnitsToMercator(x);
    y = UnitsToMercator(y);
    // The first segment has no predecessor, so it starts at its own end point. This also drops the
    // position left by an earlier route.
    if (item.routeListIndex < 2) {
        m_lastX = x;
        m_lastY = y;
    }
    int32_t highlight = 0;
    int32_t red = 128;
    int32_t green = 0;
    // A manoeuvre takes precedence over a toll in the colouring. Highlight, red and green are 0,
    // 128, 0 without either, 0, 32, 128 for a manoeuvre, 255, 32, 64 for a standard toll and 255,
    // 32, 128 for other toll flags.
    if (manoeuvre != kNoManoeuvre) {
        red = 32;
        green = 128;
    } else if (item.tollFlags != 0) {
        highlight = 255;
        red = 32;
        green = (item.tollFlags & tollflag::kStdToll) != 0 ? 64 : 128;
    }
    const uint8_t nc = item.networkClass;
    // Lower network classes get wider lines: 0 and 1 give 5, 2 gives 4, 3 and 4 give 3, and higher
    // ones 2.
    const int32_t width = nc <= 1 ? 5 : nc == 2 ? 4 : nc <= 4 ? 3 : 2;
    std::string label;
    // Every tenth segment shows its number and a manoeuvre adds M: segment 20 with a manoeuvre
    // reads "20M", segment 21 with one reads "M", and segment 21 without one has no label.
    if (item.routeListIndex % 10 == 0) {
        label = std::to_string(item.routeListIndex);
    }
    if (manoeuvre != kNoManoeuvre) {
        label += "M";
    }
    std::string line = TollFormat("LINE;%d;%d;%d;%d;%d;%d;%d;%d;%hhs;\n", m_lastX, m_lastY, x, y,
                                  highlight, red, green, width, label.c_str());
    m_lastX = x;
    m_lastY = y;
    return line;
}

// Reads m_sections by the index of the country, so it must run after calculateToll has filled one
// section list per country. The leg part comes from m_legs and covers the whole route.
std::string CiToll::ResultReport(const std::vector<SCountry>& countries) const {
    std::string text = "TOLL CALC RESULT\n";
    const int32_t n = static_cast<int32_t>(countries.size());
    for (int32_t k = 0; k < n; ++k) {
        const SCountry& c = countries[static_cast<size_t>(k)];
        int32_t scenario = m_reader->GetCurrentScenario(c.countryCode);
        if (scenario == kNoScenario) {
            scenario = 0;
        }
        text += TollFormat("COUNTRY %d/%d\n  Country ID     : %7d\n  Scenario ID    : %7d\n  "
                           "Currency       : %7d\n  Total Time     : %7d\n  Total distance : "
                           "%7d\n\n",
                           k + 1, n, c.countryCode, scenario, c.currency, c.totalDuration,
                           c.totalDistance);
        text += "  TOLL DISTANCE, DISTANCE AND DURATION PER NETWORK CLASS\n";
        for (int32_t nc = 0; nc < kNetworkClasses; ++nc) {
            text += TollFormat(
                "  Network class %d: Toll distance:%7d -- Distance:%7d -- Duration:%7d\n", nc,
                c.tollDistanceByClass[nc], c.distance[nc], c.duration[nc]);
        }
        text += "\n";
        // Slot 1 is the national total, 2 the city toll and 0 the total of the special charges,
        // whose parts are slots 3 to 7 and are printed indented below it. PriceCountry fills the
        // slots this way.
        const int32_t* d = c.distanceByTollType;
        const int32_t* m = c.costsByTollType;
        text += TollFormat(
            "  National toll                distance: %7d -- cost: %7d\n  City toll               "
            "     distance: %7d -- cost: %7d\n  Special charge               distance: %7d -- "
            "cost: %7d\n    Bridge toll                distance: %7d -- cost: %7d\n    Tunnel "
            "toll                distance: %7d -- cost: %7d\n    Ferry toll (internal)      "
            "distance: %7d -- cost: %7d\n    Ferry toll (international) distance: %7d -- cost: "
            "%7d\n    Mountain pass toll         distance: %7d -- cost: %7d\n\n",
            d[1], m[1], d[2], m[2], d[0], m[0], d[3], m[3], d[4], m[4], d[5], m[5], d[6], m[6],
            d[7], m[7]);
        const std::vector<TollSectionResult>& sections = m_sections[static_cast<size_t>(k)];
        for (size_t j = 0; j < sections.size(); ++j) {
            const TollSectionResult& s = sections[j];
            std::string fromName = s.fromName;
            std::string toName = s.toName;
            const size_t fromLength =
                static_cast<size_t>(Utf8String::FromUtf8(fromName.c_str()).Length());
            const size_t toLength =
                static_cast<size_t>(Utf8String::FromUtf8(toName.c_str()).Length());
            // The shorter name gets blanks until both have the same length, so the text behind the
            // names lines up in the two rows: lengths 4 and 9 add five blanks to the first.
            if (fromLength < toLength) {
                fromName.append(toLength - fromLength, ' ');
            } else {
                toName.append(fromLength - toLength, ' ');
            }
            const std::tm in = [&] {
                const std::time_t t = static_cast<std::time_t>(s.entryTime);
                std::tm r{};
                localtime_r(&t, &r);
                return r;
            }();
            const std::tm out = [&] {
                const std::time_t t = static_cast<std::time_t>(s.exitTime);
                std::tm r{};
                localtime_r(&t, &r);
                return r;
            }();
            text += TollFormat("%3d From toll location ID %6d ", static_cast<int32_t>(j), s.fromId);
            text += "\"" + fromName + "\"";
            text += TollFormat(" - Type %d - Manoeuvre %d - Route list index %6d - Time "
                               "%02d/%02d/%04d  %02d:%02d:%02d\n    To   toll location ID %6d ",
                               s.fromType, s.fromManoeuvre, s.entryRouteListIndex, in.tm_mday,
                               in.tm_mon + 1, in.tm_year + 1900, in.tm_hour, in.tm_min, in.tm_sec,
                               s.toId);
            text += "\"" + toName + "\"";
            text += TollFormat(" - Type %d - Manoeuvre %d - Route list index %6d - Time "
                               "%02d/%02d/%04d  %02d:%02d:%02d\n    Toll section ID %d ",
                               s.toType, s.toManoeuvre, s.exitRouteListIndex, out.tm_mday,
                               out.tm_mon + 1, out.tm_year + 1900, out.tm_hour, out.tm_min,
                               out.tm_sec, s.sectionId);
            text += "\"" + s.sectionName + "\"" + " - Street name " + "\"" + s.streetName + "\"";
            text += TollFormat("\n    toll section type  : %6d\n    distance           : %6d\n "
                               "   price              : %6d\n    currency           : %6d\n    "
                               "vehicle tarif ID   : %6d\n    regional reduction : %f\n",
                               s.type, s.distance, s.price, s.currency, s.vehicleTariffId,
                               s.regionalReductionFactor);
        }
        text += " TOLL: COUNTRYCOSTLIST/MANOEUVRELIST:\n";
        for (size_t j = 0; j < sections.size(); ++j) {
            const TollSectionResult& s = sections[j];
            text += TollFormat(" %3d, From LocationID/Manoeuvre: %5d/%d, To LocationID/Manoeuvre: "
                               "%5d/%d, Distance: %6d, Price: %5d, Street/Sect.Name: ",
                               static_cast<int32_t>(j), s.fromId, s.fromManoeuvre, s.toId,
                               s.toManoeuvre, s.distance, s.price);
            text += "\"" + s.streetName + "\"\n";
        }
        text += "\n";
    }
    text += "\nROUTE LEG INFO INFO\n";
    text += "=====================\n\n";
    text += TollFormat("\tThe current route has %d route leg(s)\n\n",
                       static_cast<int32_t>(m_legs.size()));
    for (size_t l = 0; l < m_legs.size(); ++l) {
        text += TollFormat("\t\tROUTE-LEG: %d\n", static_cast<int32_t>(l));
        text += "\t\t==============\n";
        text += TollFormat("\t\tROUTE-LEG TOLL DISTANCE %f km\n", m_legs[l].tollDistance * 0.001);
        text += "\t\tPRICE INFO:\n";
        for (const LegPrice& price : m_legs[l].prices) {
            text += TollFormat("\t\t\tType: %d in country: %d\n", price.tollType, price.country);
            // Prices are kept in hundredths, so 1250 prints as 12.5 followed by the currency
            // number. The leg distance above is scaled in the same way, 12500 printing as 12.5 km.
            text += TollFormat("\t\t\tTOLL PRICE: %f %d\n", price.price * 0.01, price.currency);
        }
        text += "\n";
    }
    return text;
}

// Calculation ----------------------------------------------------------------------------------

bool CiToll::RouteLoop() {
    const TollRouteInput& in = m_input;
    const bool logActivated = m_reader->Options().m_Logging;
    const bool tracing = m_calc->TracingActive();
    uint32_t nextManoeuvre = 0;
    // Waypoint 0 is the start of the route, so the cursor names the waypoint ahead and cursor - 1
    // is the current leg, counted from 0.
    uint32_t waypointCursor = 1;
    const auto waypointAt = [&](uint32_t cursor) {
        // Past the end it gives INT32_MAX, which lies beyond the last node of an entry, so the
        // waypoint loop below needs no bounds check of its own.
        return cursor < in.waypointCount ? in.waypoints[cursor] : INT32_MAX;
    };
    uint32_t breakCursor = 0;
    int64_t breakTime = 0;
    int64_t previousTime = 0;
    uint16_t previousCountry = 0;
    for (uint32_t i = 0; i < in.entryCount; ++i) {
        const TollRouteListEntry& entry = in.entries[i];
        // The vehicle follows the leg. When the list is shorter than the number of legs, the last
        // vehicle set stays in force. calculateToll restores the original m_vehicle after the
        // loop.
        if (!in.vehicles.empty() && waypointCursor - 1 < in.vehicles.size()) {
            m_vehicle = VehicleOf(in.vehicles[waypointCursor - 1]);
        }
        TollSegment item;
        item.legIndex = static_cast<int32_t>(waypointCursor) - 1;
        // An entry with first node 10 and 3 nodes ends at node 12. An entry without nodes ends at
        // its first node.
        const int32_t lastNode = entry.firstNode + (entry.nodeCount > 0 ? entry.nodeCount - 1 : 0);
        item.routeListIndex = static_cast<int32_t>(i) + 1;
        int32_t manoeuvre = kNoManoeuvre;
        // The manoeuvres must be sorted by position, and an entry takes at most one. Because the
        // test is >=, a second manoeuvre at the same position goes to the following entry instead
        // of being lost.
        if (nextManoeuvre < in.manoeuvreCount &&
            static_cast<int32_t>(i) >= in.manoeuvres[nextManoeuvre].position) {
            manoeuvre = in.manoeuvres[nextManoeuvre].value;
            ++nextManoeuvre;
        }
        item.rank = manoeuvre == kNoManoeuvre ? 65535 : manoeuvre;
        // Each break counts once, from the entry at whose last node or before it is taken.
        while (breakCursor < in.breakCount && in.breaks[breakCursor].nodeIndex <= lastNode) {
            breakTime += in.breaks[breakCursor].duration;
            ++breakCursor;
        }
        // Entry times are running totals, and the breaks so far are added before the difference is
        // taken. With totals of 600 and 900 and a break of 1800 at the second entry, t is 600 and
        // then 2700, so the second duration is 2100 and includes the break.
        const int64_t t = int64_t{entry.cumulativeTime} + breakTime;
        item.time = in.startTime + t;
        item.duration = static_cast<int32_t>(t - previousTime);
        previousTime = t;
        item.tollFlags = FlagsOf(entry.attributes, m_vehicle);
        item.distance =
            entry.cumulativeDistance - (i == 0 ? 0 : in.entries[i - 1].cumulativeDistance);
        item.networkClass = entry.networkClass;
        item.streetIndex = entry.streetNameIndex;
        item.fromNode = in.nodes[entry.firstNode].GeoId();
        item.toNode = in.nodes[lastNode].GeoId();
        // Moves to the next leg when this entry reaches the waypoint ahead. The leg index was set
        // before, so the entry that holds a waypoint still belongs to the leg it ends. With
        // waypoints 0, 12 and 30, reaching node 12 makes the cursor 2, and node 30 leaves it
        // there, so the last leg index is 1.
        while (waypointAt(waypointCursor) <= lastNode) {
            const int32_t taken = waypointAt(waypointCursor);
            item.viaStation = taken;
            if (waypointCursor + 1 < in.waypointCount) {
                ++waypointCursor;
            }
            // Ends the loop at the last waypoint, where the cursor no longer moves; without this
            // it would not terminate. Of two waypoints on the same node the second is likewise
            // left for the next entry.
            if (waypointAt(waypointCursor) == taken) {
                break;
            }
        }
        // At the start and at each change of country the calculator first gets a segment without
        // length or duration that ends at the first usable node of the new country. It carries the
        // start time of the real segment and the index before it: for i = 7 the border has 7 and
        // the item 8. Without a matching node no border is sent.
        if (i == 0 || entry.country != previousCountry) {
            TollSegment border = item;
            border.routeListIndex = static_cast<int32_t>(i);
            border.time = item.time - item.duration;
            border.duration = 0;
            border.distance = 0;
            bool found = false;
            for (int32_t node = entry.firstNode; node <= lastNode; ++node) {
                if (in.nodes[node].country == entry.country && in.nodes[node].n != 0xFF) {
                    border.toNode = in.nodes[node].GeoId();
                    found = true;
                    break;
                }
            }
            if (found) {
                if (logActivated) {
                    m_segmentText += SegmentLine(static_cast<int32_t>(i), border);
                }
                if (!m_calc->setNextSegment(border, m_status)) {
                    // The reason is in m_status, which calculateToll checks; it does not use the
                    // returned value.
                    return false;
                }
            }
        }
        previousCountry = entry.country;
        if (logActivated) {
            m_segmentText += SegmentLine(static_cast<int32_t>(i), item);
        }
        if (m_layerOpen) {
            m_layerText += LayerLine(item, manoeuvre);
        }
        if (!m_calc->setNextSegment(item, m_status)) {
            return false;
        }
    }
    (void)tracing;
    return true;
}

// Works in three passes: find the country's currency and national factor, price the sections that
// lack a price and drop those left at 0, then link the remaining sections and add them to the
// country and leg totals. On an error it returns early with the country half filled, and
// calculateToll then discards the whole result.
void CiToll::PriceCountry(size_t k, SCountry& country, std::vector<TollSectionResult>& sections) {
    CountryDataRecord data;
    if (!m_reader->GetCountryData(country.countryCode, data, m_status)) {
        m_status.code = codes::kNoDefaultCurrency;
        m_status.AppendMessage("Default currency for country " +
                               std::to_string(country.countryCode) + " was not found. ");
        return;
    }
    double factor = 0.0;
    int32_t factorCurrency = 0;
    int32_t factorTariff = -1;
    uint16_t mask = 0;
    // -1 asks for the national factor; otherwise factor stays 0 and factorCurrency 0. A factor in
    // another currency than the one the country already has marks the country as mixed.
    if (country.nationalCostMarker == -1) {
        country.nationalCostMarker = 0;
        factor = GetTollFactor(country.countryCode, factorCurrency, factorTariff, mask);
        if (!m_status.Ok()) {
            return;
        }
        if (factorCurrency != 0) {
            if (country.currency != 0 && factorCurrency != country.currency) {
                country.mixedCurrencies = 1;
            } else {
                country.currency = factorCurrency;
            }
        }
    }
    // A mixed country, or one without a currency, is totalled in this currency: the factor's own,
    // or else the country's default. If the country has 5 and the factor 7, the totals are kept in
    // 7. Sections without a currency get the same one below.
    const int32_t c = factorCurrency != 0 ? factorCurrency : data.defaultCurrency;
    if (country.mixedCurrencies != 0 || country.currency == 0) {
        country.currency = c;
    }
    std::vector<TollSectionResult> kept;
    for (TollSectionResult& s : sections) {
        if (s.currency == 0) {
            s.currency = c;
        }
        // A section that already has a price keeps it. The others need a factor: types 8 to 10
        // without a tariff use the national one, and sections with a tariff use that tariff's own.
        // A section that gets neither stays at 0 and is dropped.
        if (s.distance != 0 && s.price == 0) {
            double f = 0.0;
            bool price = false;
            if (s.vehicleTariffId == -1 && s.type >= 8 && s.type <= 10) {
                f = factor;
                int32_t tariff = factorTariff;
                if (s.legIndex >= 0 && !m_input.vehicles.empty() &&
                    static_cast<size_t>(s.legIndex) < m_input.vehicles.size()) {
                    // GetTollFactor prices m_vehicle, so the vehicle of the section's leg is put
                    // there for the call. It is restored before the status check so that the early
                    // return does not leave the wrong vehicle behind.
                    const TollVehicle saved = m_vehicle;
                    m_vehicle = VehicleOf(m_input.vehicles[static_cast<size_t>(s.legIndex)]);
                    int32_t legCurrency = 0;
                    uint16_t legMask = 0;
                    f = GetTollFactor(country.countryCode, legCurrency, tariff, legMask);
                    m_vehicle = saved;
                    if (!m_status.Ok()) {
                        return;
                    }
                }
                s.vehicleTariffId = static_cast<int16_t>(tariff);
                price = true;
            } else if (s.vehicleTariffId != -1) {
                if (GetTariffFactor(country.countryCode, s.vehicleTariffId, f) != 0) {
                    // A tariff without a factor must not fail the whole calculation, so the error
                    // is cleared and the section is dropped for having no price.
                    m_status.Reset();
                    f = 0.0;
                } else {
                    price = true;
                }
            }
            if (price) {
                // Distance times reduction times factor, divided by ten and rounded to whole
                // hundredths: 12500 at a reduction of 1.0 and a factor of 0.2 gives 250, that is
                // 2.50.
                const double amount = std::floor(
                    static_cast<uint32_t>(s.distance) * s.regionalReductionFactor * f * 0.1 + 0.5);
                // A factor of the file that prices beyond an amount gives the largest amount;
                // one that is no number prices nothing.
                s.price = std::isnan(amount) ? 0
                          : amount >= static_cast<double>(std::numeric_limits<int32_t>::max())
                              ? std::numeric_limits<int32_t>::max()
                          : amount <= static_cast<double>(std::numeric_limits<int32_t>::min())
                              ? std::numeric_limits<int32_t>::min()
                              : static_cast<int32_t>(amount);
            }
        }
        if (s.price != 0) {
            kept.push_back(s);
        }
    }
    sections = std::move(kept);
    country.tollSectionCount = static_cast<uint16_t>(sections.size());
    // Remembers the index of the latest section of each type, so that a section can be linked to
    // the one before it of the same type even when other types lie between them.
    int32_t lastOfType[kTollTypes];
    std::fill(std::begin(lastOfType), std::end(lastOfType), -1);
    for (size_t j = 0; j < sections.size(); ++j) {
        TollSectionResult& s = sections[j];
        // The price is reduced to its size here, and the sign lives on in signedPrice, which the
        // totals below test.
        const int32_t signedPrice = s.price;
        // The size of the lowest amount is one above the largest: it stops there.
        s.price = static_cast<int32_t>(std::min<int64_t>(std::llabs(int64_t{signedPrice}),
                                                         std::numeric_limits<int32_t>::max()));
        // Links sections of one type into chains: 4 starts a chain, 5 ends it and 0 continues it.
        // For three sections of one type where the second adjoins the first and the third stands
        // apart, the from and to values are 4/0, 0/5 and 4/5. kManoeuvreExit is kept and is also
        // copied to the end of the earlier section.
        s.toManoeuvre = 5;
        const bool typed = s.type >= 0 && s.type < kTollTypes;
        const int32_t earlier = typed ? lastOfType[s.type] : -1;
        if (earlier == -1) {
            s.fromManoeuvre = 4;
        } else {
            TollSectionResult& before = sections[static_cast<size_t>(earlier)];
            if (before.exitRouteListIndex == s.entryRouteListIndex || s.connectedFlag != 0) {
                if (s.fromManoeuvre != kManoeuvreExit) {
                    s.fromManoeuvre = 0;
                }
                before.toManoeuvre = s.fromManoeuvre;
            } else {
                s.fromManoeuvre = 4;
            }
        }
        if (typed) {
            lastOfType[s.type] = static_cast<int32_t>(j);
        }
        int32_t amount = s.price;
        // Converts in two steps through the euro, which has the number 1 and needs no step of its
        // own. Only this local amount changes; the section and its leg price keep their own
        // currency.
        if (s.currency != country.currency && m_currency != nullptr) {
            if (s.currency != 1) {
                m_currency->CurrencyToEur(s.currency, amount);
            }
            if (country.currency != 1) {
                m_currency->EurToCurrency(country.currency, amount);
            }
        }
        if (typed) {
            // Each section counts in the slot of its type and often in a group total too: types 8
            // and above also in slot 1, types 3 to 7 also in slot 0. A type 4 section of price 300
            // and distance 2000 adds both numbers to slots 4 and 0.
            AddSaturated(country.costsByTollType[s.type], amount);
            if (signedPrice >= 1) {
                AddSaturated(country.distanceByTollType[s.type], s.distance);
                if (s.type >= 8) {
                    AddSaturated(country.distanceByTollType[1], s.distance);
                }
            }
            if (s.type >= 8) {
                AddSaturated(country.costsByTollType[1], amount);
            }
            if (s.type >= 3 && s.type <= 7) {
                AddSaturated(country.costsByTollType[0], amount);
                // A negative price moves money from the national toll to the special charges. With
                // 500 in slot 9 and 800 in slot 1, a type 4 price of -200 adds 200 to slots 4 and
                // 0 and leaves 300 and 600, so the country's total stays the same. It is done only
                // if slot 9 has gathered enough by now, so the order of the sections matters.
                if (signedPrice < 0 && country.costsByTollType[9] >= amount) {
                    AddSaturated(country.costsByTollType[1], -int64_t{amount});
                    AddSaturated(country.costsByTollType[9], -int64_t{amount});
                } else if (signedPrice >= 0) {
                    AddSaturated(country.distanceByTollType[0], s.distance);
                }
            }
        }
        // A section whose leg index lies outside the route still counts for the country but for no
        // leg.
        if (s.legIndex >= 0 && static_cast<size_t>(s.legIndex) < m_legs.size()) {
            RouteLegToll& leg = m_legs[static_cast<size_t>(s.legIndex)];
            if (country.byTypeFlag != 0) {
                leg.tollDistance += static_cast<uint32_t>(s.distance);
            }
            MergeLegPrice(leg.prices, {s.price, s.currency, country.countryCode, s.type});
            // The leg list gets the same shift as the country: the size under the section's own
            // type and the negative amount under type 1.
            if (signedPrice < 0) {
                MergeLegPrice(leg.prices, {signedPrice, s.currency, country.countryCode, 1});
            }
        }
    }
    // The distance comes from the type totals when the flag is set and from the distances per
    // network class otherwise.
    if (country.byTypeFlag != 0) {
        country.tollDistance = 0;
        for (const int32_t type : {1, 2, 0}) {
            AddSaturated(country.tollDistance, country.distanceByTollType[type]);
        }
    } else {
        country.tollDistance = 0;
        for (const int32_t distance : country.tollDistanceByClass) {
            AddSaturated(country.tollDistance, distance);
        }
    }
    country.tollCosts = 0;
    // Slots 1, 2 and 0 are enough, as types 3 to 7 are already in slot 0 and types 8 and above in
    // slot 1. Adding the other slots would count those sections twice.
    for (const int32_t type : {1, 2, 0}) {
        AddSaturated(country.tollCosts, country.costsByTollType[type]);
    }
    (void)k;
}

// Runs the whole calculation on m_input and returns the full 32-bit code. On a failure the count
// is 0 and both the countries and m_sections are empty, so a caller does not see partly priced
// countries.
int32_t CiToll::calculateToll(uint16_t& countryCount, std::vector<SCountry>& countries) {
    countryCount = 0;
    countries.clear();
    m_sections.clear();
    // A leg lies between two waypoints, so three waypoints give two legs. The test for 0 keeps the
    // unsigned subtraction from wrapping to a huge size.
    m_legs.assign(m_input.waypointCount > 0 ? m_input.waypointCount - 1 : 0, RouteLegToll());
    const bool logActivated = m_reader->Options().m_Logging;
    m_calc->SetTraceFlag(m_sink->Enabled());
    const bool tracing = logActivated || m_calc->TraceFlag();
    m_calc->ClearTrace();
    m_calc->resetTollChangeDetector();
    m_segmentText.clear();
    m_layerText.clear();
    m_layerOpen = false;
    if (logActivated) {
        // The names must be built before the files are opened and stay the same until the texts
        // are appended at the end of the run. Index 2 is left out because GetTollFactorTable
        // writes that file.
        BuildFileNames();
        OpenWithMark(m_fileNames[0]);
        OpenWithMark(m_fileNames[1]);
        OpenWithMark(m_fileNames[3]);
        m_layerOpen = true;
    }
    if (tracing) {
        m_calc->AppendTrace(OptionsBlock());
        m_calc->AppendTrace(VehicleBlock());
    }
    std::vector<TollVehicle> legVehicles;
    for (const TollVehicleParameter& parameter : m_input.vehicles) {
        legVehicles.push_back(VehicleOf(parameter));
    }
    m_calc->SetLegVehicles(legVehicles);
    if (m_calc->resetResultLists(m_status)) {
        // RouteLoop replaces m_vehicle leg by leg. The copy goes back only after the closing
        // segment, so that segment is still handled with the vehicle of the last leg.
        const TollVehicle saved = m_vehicle;
        try {
            RouteLoop();
        } catch (const std::exception&) {
            // An exception from the loop becomes an error code here, so the steps that restore the
            // vehicle and write the logs still run.
            m_status.Set(codes::kIterationFailed, "",
                         "The iteration on the routelist failed with exeption. ");
        }
        // A closing segment whose country is kEndOfRoute tells the calculator that the route is
        // over. It is sent even when the loop stopped early.
        TollSegment flush;
        flush.routeListIndex = 0;
        flush.toNode.level = static_cast<int16_t>(kEndOfRoute);
        flush.rank = 65535;
        m_calc->setNextSegment(flush, m_status);
        m_vehicle = saved;
    }
    if (!m_status.Ok()) {
        m_status.AppendLocation(Where("calculateToll"));
    } else {
        // The country results are copied out, and the cost lists are read in the loop, before
        // resetResultLists empties the calculator again.
        std::vector<SCountry> results = m_calc->CountryResults();
        const size_t n = results.size();
        countries.assign(n, SCountry());
        m_sections.assign(n, {});
        m_calc->AddLegTollDistances(m_legs);
        // Stops at the first country that cannot be priced; the status check after the loop then
        // clears what was filled so far.
        for (size_t k = 0; k < n && m_status.Ok(); ++k) {
            countries[k] = results[k];
            std::vector<TollSectionResult> sections = m_calc->CountryCostList(k);
            PriceCountry(k, countries[k], sections);
            m_sections[k] = std::move(sections);
        }
        // The clean-up gets a status of its own, so it cannot overwrite an error from the pricing.
        TollError ignored;
        m_calc->resetResultLists(ignored);
        if (!m_status.Ok()) {
            m_status.AppendLocation(Where("calculateToll"));
            countries.clear();
            m_sections.clear();
        } else {
            countryCount = static_cast<uint16_t>(n);
        }
    }
    if (tracing && countryCount > 0) {
        m_calc->AppendTrace(ResultReport(countries));
    }
    // The error block is added even when tracing is off, so the text passed to the sink below
    // still names the failure.
    if (!m_status.Ok()) {
        m_calc->AppendTrace(ErrorBlock());
    }
    if (logActivated) {
        AppendFile(m_fileNames[0], m_calc->Trace());
        AppendFile(m_fileNames[1], m_segmentText);
        AppendFile(m_fileNames[3], m_layerText);
    }
    m_sink->Write(m_calc->Trace());
    m_calc->resetTollChangeDetector();
    m_layerOpen = false;
    return m_status.code;
}

} // namespace toll
