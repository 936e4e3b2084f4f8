/*
 * Turns the alternatives of a route into stream records and back: the route data with its list
 * entries and emissions, then the countries with their tolls, then the corridor objects.
 * WriteAlternativeBlock and ReadAlternativeBlock drive the other functions, which come in pairs
 * that must handle the same fields in the same order. The version passed with a field is the first
 * one that stores it, so the same code serves older and newer files. Counts read from a file are
 * checked against the bytes left before a vector is sized by them. The checks of a route's name
 * and of a file's version stand apart from the records.
 */
#include "routing/lister/routefile/RouteFileRecords.h"

#include "platform/base/Utf.h"
#include "routing/base/RtgException.h"
#include "routing/base/RtgStream.h"
#include "routing/lister/results/Route.h"

#include <array>
#include <string>

namespace rtg {

namespace {

constexpr int32_t kAlways = RtgStream::kAlways;

[[noreturn]] void Damaged() {
    throw RtgException(routefile::kDamaged, ExtBSTR(u"Damaged route file."));
}

// The toll structures hold their texts as UTF-8, while the stream takes wide texts; Narrow is the
// way back. The result starts as an empty text, not a null one, and is filled by length.
ExtBSTR Wide(const std::string& utf8) {
    const std::u16string text = platform::base::Utf8ToUtf16(utf8);
    ExtBSTR out(u"");
    out.AppendChars(text.data(), static_cast<int32_t>(text.size()));
    return out;
}

// A null text gives an empty string.
std::string Narrow(const ExtBSTR& text) {
    return text.Get() != nullptr
               ? platform::base::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()))
               : std::string();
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

// The stored order of an emission record's values, by kind.
constexpr std::array<int32_t, 15> kHbefa21Order{4, 0, 8, 9, 5, 2, 3, 6, 7, 1, 10, 12, 14, 13, 11};
constexpr std::array<int32_t, 16> kHbefa31Order{4, 0, 8,  9,  5,  2,  3,  6,
                                                7, 1, 11, 10, 12, 13, 14, 15};
constexpr std::array<int32_t, 5> kCenOrder{2, 3, 0, 1, 4};
// The first version that stores the fifth value of a CEN record, the one at index 4.
constexpr int32_t kCenLastValueVersion = 535;

// Calls visit with the value indexes in the order in which the file stores them. Writer and reader
// both go through here, so their orders cannot drift apart. For kResultHbefa21 the first stored
// number belongs to index 4 and the second to index 0. A kind that is neither of the two HBEFA
// ones takes the CEN order.
template <class Visit> void ForEachStoredValue(int32_t kind, int32_t version, Visit&& visit) {
    if (kind == emissions::kResultHbefa21) {
        for (int32_t index : kHbefa21Order) {
            visit(index);
        }
    } else if (kind == emissions::kResultHbefa31) {
        for (int32_t index : kHbefa31Order) {
            visit(index);
        }
    } else {
        for (size_t i = 0; i < kCenOrder.size(); ++i) {
            // A version 534 file yields the indexes 2, 3, 0, 1; from version 535 on, index 4
            // follows.
            if (i < 4 || version >= kCenLastValueVersion) {
                visit(kCenOrder[i]);
            }
        }
    }
}

// Values that are missing, because there is no object or it holds fewer than the order names, are
// written as 0.0. The record thus keeps its full length, and the reader stays in step.
void WriteEmissionRecord(RtgStream& stream, int32_t kind, const emissions::EmissionValues* values,
                         int32_t minVersion) {
    ForEachStoredValue(kind, stream.Version(), [&](int32_t index) {
        const double value = values != nullptr && index < values->Count() ? (*values)[index] : 0.0;
        stream.AddDouble(value, minVersion);
    });
}

// Takes each stored number from the stream even when values is null or has no place for it, since
// leaving out a read would shift everything behind it.
void ReadEmissionRecord(RtgStream& stream, int32_t kind, emissions::EmissionValues* values,
                        int32_t minVersion) {
    ForEachStoredValue(kind, stream.Version(), [&](int32_t index) {
        double value = 0.0;
        stream.ReadDouble(value, minVersion);
        if (values != nullptr && index < values->Count()) {
            (*values)[index] = value;
        }
    });
}

// The first version of each of the five emission lists.
constexpr std::array<int32_t, kEmissionSets> kEmissionListVersion{526, 529, 529, 538, 538};
// The first version that stores values per section as well. List 0 is one version older, so a
// version 526 file holds its total alone.
constexpr int32_t kEmissionSectionsVersion = 527;

void WriteEmissions(RtgStream& stream, const AlternativeRouteData& data) {
    for (size_t list = 0; list < kEmissionSets; ++list) {
        auto& set = const_cast<emissions::EmissionResultSet&>(data.Emissions[list]);
        const int32_t from = kEmissionListVersion[list];
        const int32_t kind = set.Type();
        stream.AddLong(kind, from);
        // A list without a result is stored as its kind alone; neither values nor a section count
        // follow.
        if (kind <= 0) {
            continue;
        }
        WriteEmissionRecord(stream, kind, set.GetTotalValues(), from);
        // The later of the two versions applies: 527 for list 0, which itself starts at 526, and
        // the list's own version, 529 or 538, for the others.
        stream.AddLong(set.StationCount(), std::max(from, kEmissionSectionsVersion));
        for (int32_t i = 0; i < set.StationCount(); ++i) {
            WriteEmissionRecord(stream, kind, set.GetStationValues(i),
                                std::max(from, kEmissionSectionsVersion));
        }
    }
}

// Reads the five lists in their stored order, but picks the set to fill by the kind found in the
// file, not by the list's position. It expects data without emission results, because the types
// already present decide between the two sets of a CEN kind.
void ReadEmissions(RtgStream& stream, AlternativeRouteData& data) {
    for (size_t list = 0; list < kEmissionSets; ++list) {
        const int32_t from = kEmissionListVersion[list];
        // Lists newer than the file are not in it, not even as a kind. A version 529 file holds
        // lists 0 to 2.
        if (stream.Version() < from) {
            continue;
        }
        int32_t kind = 0;
        stream.ReadLong(kind, from);
        // The first list may also name its kind by the plain numbers 21 and 31; they are mapped to
        // the constants that the rest of the code compares with.
        if (list == 0 && kind == 21) {
            kind = emissions::kResultHbefa21;
        } else if (list == 0 && kind == 31) {
            kind = emissions::kResultHbefa31;
        }
        // kEmissionSets is one past the last set and stands for no target found.
        size_t target = kEmissionSets;
        if (kind == emissions::kResultHbefa21 || kind == emissions::kResultHbefa31) {
            target = 0;
        } else if (kind == emissions::kResultCen2011) {
            // The first CEN 2011 result goes to set 1. Once that set has the type, the next one
            // goes to set 2. CEN 2012 results fill sets 3 and 4 in the same way.
            target = data.Emissions[1].Type() == emissions::kResultCen2011 ? 2 : 1;
        } else if (kind == emissions::kResultCen2012) {
            target = data.Emissions[3].Type() == emissions::kResultCen2012 ? 4 : 3;
        }
        if (target == kEmissionSets) {
            continue; // no result in this list
        }
        // The bytes of one record: 120 or 128 for the HBEFA kinds. For CEN it is 32, the four
        // values present in every version; the fifth one, from version 535 on, is left out, so the
        // figure is a lower bound that suits both layouts.
        const size_t valueBytes = kind == emissions::kResultHbefa21   ? 15 * 8
                                  : kind == emissions::kResultHbefa31 ? 16 * 8
                                                                      : 4 * 8;
        if (stream.Remaining() < valueBytes) {
            Damaged();
        }
        emissions::EmissionResultSet& set = data.Emissions[target];
        const int32_t sectionsFrom = std::max(from, kEmissionSectionsVersion);
        // The total first, then the count of the sections.
        auto total = emissions::EmissionValues::Create(kind);
        ReadEmissionRecord(stream, kind, total.get(), from);
        // The same figure bounds the section count, as each section holds one record of the
        // total's layout. A file without section values gives 0 sections.
        const int32_t sections =
            stream.Version() >= sectionsFrom ? ReadCount(stream, valueBytes, sectionsFrom) : 0;
        // Init sets the kind and the number of sections, so it has to come before the total and
        // the section values are stored. If it refuses them, the file counts as damaged.
        if (!set.Init(kind, 0, sections)) {
            Damaged();
        }
        set.SetTotalValues(*total);
        for (int32_t i = 0; i < sections; ++i) {
            ReadEmissionRecord(stream, kind, set.GetStationValues(i), sectionsFrom);
        }
    }
}

// The names go out as wide texts, and the ids, types, manoeuvres and currency as 16-bit numbers.
// Any change of order or width has to be made in ReadTollSection too.
void WriteTollSection(RtgStream& stream, const toll::STollSection& s, const POINT& position) {
    stream.AddString(Wide(s.fromName), kAlways);
    stream.AddShort(static_cast<int16_t>(s.fromId), kAlways);
    stream.AddShort(static_cast<int16_t>(s.fromType), kAlways);
    stream.AddShort(static_cast<int16_t>(s.fromManoeuvre), kAlways);
    stream.AddString(Wide(s.toName), kAlways);
    stream.AddShort(static_cast<int16_t>(s.toId), kAlways);
    stream.AddShort(static_cast<int16_t>(s.toType), kAlways);
    stream.AddShort(static_cast<int16_t>(s.toManoeuvre), kAlways);
    stream.AddLong(s.sectionId, kAlways);
    stream.AddString(Wide(s.sectionName), kAlways);
    stream.AddString(Wide(s.streetName), kAlways);
    // Stored in a signed short, but read back as unsigned: 40000 is written as -25536 and becomes
    // 40000 again.
    stream.AddShort(static_cast<int16_t>(s.providerId), kAlways);
    stream.AddLong(s.entryRouteListIndex, kAlways);
    stream.AddLong(s.exitRouteListIndex, kAlways);
    stream.AddLong(s.distance, kAlways);
    stream.AddLong(s.price, kAlways);
    stream.AddShort(static_cast<int16_t>(s.currency), kAlways);
    stream.AddShort(static_cast<int16_t>(s.type), kAlways);
    stream.AddLongLong(s.entryTime, kAlways);
    stream.AddLongLong(s.exitTime, kAlways);
    stream.AddChar(s.connectedFlag, kAlways);
    stream.AddChar(s.furtherFlag, kAlways);
    stream.AddShort(s.vehicleTariffId, kAlways);
    // The vehicle class is stored from version 518 on, and the section's position, which is kept
    // outside the structure, from version 531 on.
    stream.AddLong(s.vehicleClassId, 518);
    stream.AddLong(position.x, 531);
    stream.AddLong(position.y, 531);
}

void ReadTollSection(RtgStream& stream, toll::STollSection& s, POINT& position) {
    ExtBSTR text;
    int16_t small = 0;
    // The target fields differ in type, so each number is read into a short first and then
    // converted. The short is reset before each read, so no earlier field's value can carry over.
    const auto readShort = [&](auto& target) {
        small = 0;
        stream.ReadShort(small, kAlways);
        target = small;
    };
    stream.ReadString(text, kAlways);
    s.fromName = Narrow(text);
    readShort(s.fromId);
    readShort(s.fromType);
    readShort(s.fromManoeuvre);
    stream.ReadString(text, kAlways);
    s.toName = Narrow(text);
    readShort(s.toId);
    readShort(s.toType);
    readShort(s.toManoeuvre);
    stream.ReadLong(s.sectionId, kAlways);
    stream.ReadString(text, kAlways);
    s.sectionName = Narrow(text);
    stream.ReadString(text, kAlways);
    s.streetName = Narrow(text);
    stream.ReadShort(small, kAlways);
    s.providerId = static_cast<uint16_t>(small);
    stream.ReadLong(s.entryRouteListIndex, kAlways);
    stream.ReadLong(s.exitRouteListIndex, kAlways);
    stream.ReadLong(s.distance, kAlways);
    stream.ReadLong(s.price, kAlways);
    readShort(s.currency);
    readShort(s.type);
    stream.ReadLongLong(s.entryTime, kAlways);
    stream.ReadLongLong(s.exitTime, kAlways);
    stream.ReadChar(s.connectedFlag, kAlways);
    stream.ReadChar(s.furtherFlag, kAlways);
    stream.ReadShort(s.vehicleTariffId, kAlways);
    // The file holds a 32-bit number and the field is 16 bits wide, hence the local variable,
    // which starts from the field's present value.
    int32_t vehicleClass = s.vehicleClassId;
    stream.ReadLong(vehicleClass, 518);
    s.vehicleClassId = static_cast<uint16_t>(vehicleClass);
    int32_t x = 0;
    int32_t y = 0;
    stream.ReadLong(x, 531);
    stream.ReadLong(y, 531);
    position = {x, y};
}

// The smallest stored toll section: five empty texts, the numbers and the flags.
constexpr size_t kTollSectionBytes = 4 * 4 + 7 * 2 + 5 * 4 + 2 * 2 + 2 * 8 + 2 + 2;

} // namespace

// Accepts a text that can stand as one part of a path: "Tour 1.a" passes, "a/b" and ".." do not. A
// null text counts as empty and is refused.
bool IsValidRouteName(const ExtBSTR& name) {
    const std::u16string_view text =
        name.Get() != nullptr ? std::u16string_view(name.Get(), name.Length()) : u"";
    if (text.empty() || text == u"." || text == u"..") {
        return false;
    }
    for (char16_t c : text) {
        // Both kinds of slash are refused on every platform, and so are the quotation mark and the
        // control characters, 0x7F being DEL.
        if (c == u'/' || c == u'\\' || c == u'"' || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// The version range is checked first. Within it, version 515 alone also depends on when the file
// was last modified.
void CheckRouteFileVersion(int32_t version, std::time_t modified) {
    if (version < routefile::kOldestVersion || version > RtgStream::kCurrentVersion) {
        throw RtgException(routefile::kUnsupported,
                           ExtBSTR(u"The file format is not supported by this cartavion version."));
    }
    if (version == 515) {
        std::tm limit{};
        // The year field counts from 1900 and the month field from 0, so month 6 is July.
        limit.tm_year = 2008 - 1900;
        limit.tm_mon = 6;
        limit.tm_mday = 31;
        limit.tm_hour = 8;
        // -1 lets mktime work out whether daylight saving time applies to this local time.
        limit.tm_isdst = -1;
        // A file modified exactly at the limit is refused already. An unknown time, passed as 0,
        // is accepted.
        if (modified >= std::mktime(&limit)) {
            throw RtgException(
                routefile::kUnsupported,
                ExtBSTR(u"Due to internal reasons the file format is not longer supported."));
        }
    }
}

// Reads a count and checks that so many items can still follow, so callers may size a vector by
// the result at once. itemBytes is the least space one item takes: with 100 bytes left behind the
// count and 40 per item, 2 passes and 3 throws. A file older than minVersion has no such count;
// nothing is read and the result is 0.
int32_t ReadCount(RtgStream& stream, size_t itemBytes, int32_t minVersion) {
    if (stream.Version() < minVersion) {
        return 0;
    }
    if (stream.Remaining() < 4) {
        Damaged();
    }
    int32_t count = 0;
    stream.ReadLong(count, minVersion);
    // The negative test has to come first, as the cast would turn -1 into a huge number. Dividing
    // the bytes left, instead of multiplying the count, cannot overflow. An itemBytes of 0
    // switches the size check off.
    if (count < 0 ||
        (itemBytes > 0 && static_cast<size_t>(count) > stream.Remaining() / itemBytes)) {
        Damaged();
    }
    return count;
}

// Stays and the two evaluation flags are not stored; they are set again after loading. The
// corridor objects are not part of this record either, but follow behind the countries in the
// block.
void WriteAlternativeData(RtgStream& stream, const AlternativeRouteData& data) {
    stream.AddChar(data.Calculated ? 1 : 0, kAlways);
    stream.AddChar(0, kAlways);
    stream.AddLong(data.PointCount, kAlways);
    WriteRect(stream, data.RouteRect);
    WriteRect(stream, data.CorridorRect);
    stream.AddLong(data.TotalDistance, kAlways);
    stream.AddLong(data.TotalDuration, kAlways);
    stream.AddLong(static_cast<int32_t>(data.DynamicDurations.size()), 524);
    for (int32_t duration : data.DynamicDurations) {
        stream.AddLong(duration, 524);
    }
    stream.AddLong(data.PauseBuffer, kAlways);
    stream.AddLong(data.PausePrescribed, kAlways);
    stream.AddLong(data.PauseRespite, kAlways);
    stream.AddLong(static_cast<int32_t>(data.Entries.size()), kAlways);
    for (const RouteListEntry& entry : data.Entries) {
        entry.WriteTo(stream);
    }
    WriteEmissions(stream, data);
}

void ReadAlternativeData(RtgStream& stream, AlternativeRouteData& data) {
    uint8_t flag = 0;
    stream.ReadChar(flag, kAlways);
    data.Calculated = flag != 0;
    // The second byte, written as 0, is taken only to move on in the stream; its value is not
    // used.
    stream.ReadChar(flag, kAlways);
    stream.ReadLong(data.PointCount, kAlways);
    ReadRect(stream, data.RouteRect);
    ReadRect(stream, data.CorridorRect);
    stream.ReadLong(data.TotalDistance, kAlways);
    stream.ReadLong(data.TotalDuration, kAlways);
    // Before version 524 the file has neither this count nor the values, so the list becomes
    // empty.
    data.DynamicDurations.resize(static_cast<size_t>(ReadCount(stream, 4, 524)));
    for (int32_t& duration : data.DynamicDurations) {
        stream.ReadLong(duration, 524);
    }
    stream.ReadLong(data.PauseBuffer, kAlways);
    stream.ReadLong(data.PausePrescribed, kAlways);
    stream.ReadLong(data.PauseRespite, kAlways);
    // An entry takes well over 100 bytes; 100 bounds the count safely.
    const int32_t entries = ReadCount(stream, 100, kAlways);
    data.Entries.resize(static_cast<size_t>(entries));
    for (RouteListEntry& entry : data.Entries) {
        entry.ReadFrom(stream);
    }
    ReadEmissions(stream, data);
}

// Stores the entry's own figures and descriptions first, then the toll result with its sections,
// and the vehicle classes last. ReadCountry follows the same sequence.
void WriteCountry(RtgStream& stream, const CountryEntry& country) {
    const toll::SCountry& result = country.CountryResult;
    stream.AddLong(country.CountryCode, kAlways);
    stream.AddLongLong(country.SegmentTollSum, kAlways);
    stream.AddChar(country.NeedsVignette ? 1 : 0, kAlways);
    stream.AddLong(country.MetresOnMotorways, kAlways);
    stream.AddLong(country.MetresOnTollRoads, kAlways);
    stream.AddLong(country.Distance, 9);
    stream.AddLong(country.Time, 9);
    stream.AddLong(static_cast<int32_t>(country.Descriptions.size()), kAlways);
    for (const ExtBSTR& text : country.Descriptions) {
        stream.AddString(text, kAlways);
    }
    stream.AddShort(static_cast<int16_t>(result.countryCode), kAlways);
    stream.AddLong(result.totalDuration, kAlways);
    stream.AddLong(result.totalDistance, kAlways);
    stream.AddLong(result.tollDistance, 531);
    // The values are interleaved by index, not stored array by array. Indexes 0 to 7 have up to
    // five numbers each; 8 to 10 have only costs and distance by toll type, from version 530 on. A
    // version 515 file thus holds 8 * 4 = 32 numbers here, and a version 530 file 8 * 5 + 3 * 2 =
    // 46.
    for (int32_t k = 0; k <= 10; ++k) {
        const int32_t from = k < 8 ? kAlways : 530;
        if (k < 8) {
            stream.AddLong(result.distance[k], from);
        }
        stream.AddLong(result.costsByTollType[k], from);
        if (k < 8) {
            stream.AddLong(result.duration[k], from);
        }
        stream.AddLong(result.distanceByTollType[k], from);
        if (k < 8) {
            stream.AddLong(result.tollDistanceByClass[k], 516);
        }
    }
    stream.AddChar(result.byTypeFlag, kAlways);
    stream.AddChar(result.hasTollSections, kAlways);
    stream.AddChar(result.mixedCurrencies, kAlways);
    stream.AddString(Wide(result.name), kAlways);
    stream.AddShort(static_cast<int16_t>(result.currency), kAlways);
    stream.AddShort(static_cast<int16_t>(country.TollSections.size()), kAlways);
    for (size_t i = 0; i < country.TollSections.size(); ++i) {
        // The positions run parallel to the sections. If that list is shorter, the sections beyond
        // its end are stored with position 0, 0.
        const POINT position =
            i < country.SectionPositions.size() ? country.SectionPositions[i] : POINT{0, 0};
        WriteTollSection(stream, country.TollSections[i], position);
    }
    stream.AddLong(static_cast<int32_t>(country.VehicleClasses.size()), 522);
    for (uint16_t id : country.VehicleClasses) {
        stream.AddLong(id, 522);
    }
}

void ReadCountry(RtgStream& stream, CountryEntry& country) {
    toll::SCountry& result = country.CountryResult;
    stream.ReadLong(country.CountryCode, kAlways);
    stream.ReadLongLong(country.SegmentTollSum, kAlways);
    uint8_t flag = 0;
    stream.ReadChar(flag, kAlways);
    country.NeedsVignette = flag != 0;
    stream.ReadLong(country.MetresOnMotorways, kAlways);
    stream.ReadLong(country.MetresOnTollRoads, kAlways);
    stream.ReadLong(country.Distance, 9);
    stream.ReadLong(country.Time, 9);
    country.Descriptions.resize(static_cast<size_t>(ReadCount(stream, 4, kAlways)));
    for (ExtBSTR& text : country.Descriptions) {
        stream.ReadString(text, kAlways);
    }
    int16_t small = 0;
    stream.ReadShort(small, kAlways);
    // The cast to unsigned brings back codes above 32767, which the signed short holds as negative
    // numbers.
    result.countryCode = static_cast<uint16_t>(small);
    stream.ReadLong(result.totalDuration, kAlways);
    stream.ReadLong(result.totalDistance, kAlways);
    stream.ReadLong(result.tollDistance, 531);
    // The interleaving and the version limits must match the loop in WriteCountry exactly; one
    // number too many or too few would shift the rest of the file.
    for (int32_t k = 0; k <= 10; ++k) {
        const int32_t from = k < 8 ? kAlways : 530;
        if (k < 8) {
            stream.ReadLong(result.distance[k], from);
        }
        stream.ReadLong(result.costsByTollType[k], from);
        if (k < 8) {
            stream.ReadLong(result.duration[k], from);
        }
        stream.ReadLong(result.distanceByTollType[k], from);
        if (k < 8) {
            stream.ReadLong(result.tollDistanceByClass[k], 516);
        }
    }
    stream.ReadChar(result.byTypeFlag, kAlways);
    stream.ReadChar(result.hasTollSections, kAlways);
    stream.ReadChar(result.mixedCurrencies, kAlways);
    ExtBSTR name;
    stream.ReadString(name, kAlways);
    result.name = Narrow(name);
    stream.ReadShort(small, kAlways);
    result.currency = small;
    int16_t sections = 0;
    // This count is a short, so ReadCount, which takes a 32-bit one, cannot read it; its checks
    // are repeated here for two bytes.
    if (stream.Remaining() < 2) {
        Damaged();
    }
    stream.ReadShort(sections, kAlways);
    // A section is reckoned at 74 bytes, without the fields added in later versions. With 740
    // bytes left, 10 sections pass and 11 are refused.
    if (sections < 0 || static_cast<size_t>(sections) > stream.Remaining() / kTollSectionBytes) {
        Damaged();
    }
    // The toll result keeps the count as well; it has to agree with the size of TollSections.
    result.tollSectionCount = static_cast<uint16_t>(sections);
    country.TollSections.resize(static_cast<size_t>(sections));
    // Both lists get the same size, so that a section and its position share one index.
    country.SectionPositions.resize(static_cast<size_t>(sections));
    for (size_t i = 0; i < country.TollSections.size(); ++i) {
        ReadTollSection(stream, country.TollSections[i], country.SectionPositions[i]);
    }
    country.VehicleClasses.resize(static_cast<size_t>(ReadCount(stream, 4, 522)));
    for (uint16_t& id : country.VehicleClasses) {
        int32_t value = 0;
        stream.ReadLong(value, 522);
        id = static_cast<uint16_t>(value);
    }
}

// Each record is a key, an item count and then its items of four numbers each. The whole list is
// stored from version 532 on.
void WriteSectionTolls(RtgStream& stream, const std::vector<SectionTollRecord>& tolls) {
    constexpr int32_t kFrom = 532;
    stream.AddLong(static_cast<int32_t>(tolls.size()), kFrom);
    for (const SectionTollRecord& record : tolls) {
        stream.AddLong(record.Key, kFrom);
        stream.AddLong(static_cast<int32_t>(record.Items.size()), kFrom);
        for (const SectionTollItem& item : record.Items) {
            stream.AddLong(item.OriginalCurrency, kFrom);
            stream.AddLong(item.CountryCode, kFrom);
            stream.AddLong(item.StandardCosts, kFrom);
            stream.AddLong(item.ExtraCosts, kFrom);
        }
    }
}

void ReadSectionTolls(RtgStream& stream, std::vector<SectionTollRecord>& tolls) {
    constexpr int32_t kFrom = 532;
    // An older file has no such list; tolls then stays as the caller passed it.
    if (stream.Version() < kFrom) {
        return;
    }
    // 8 bytes are the key and the item count, that is, a record without items.
    tolls.resize(static_cast<size_t>(ReadCount(stream, 8, kFrom)));
    for (SectionTollRecord& record : tolls) {
        stream.ReadLong(record.Key, kFrom);
        // 16 bytes are the four numbers of one item.
        record.Items.resize(static_cast<size_t>(ReadCount(stream, 16, kFrom)));
        for (SectionTollItem& item : record.Items) {
            stream.ReadLong(item.OriginalCurrency, kFrom);
            stream.ReadLong(item.CountryCode, kFrom);
            stream.ReadLong(item.StandardCosts, kFrom);
            stream.ReadLong(item.ExtraCosts, kFrom);
        }
    }
}

// Text2 comes before Text in the file. Exchanging the two in only one of the paired functions
// would raise no error, as both are texts, but would swap their contents on loading.
void WriteCorridorObject(RtgStream& stream, const RouteCorridorObject& object) {
    stream.AddLong(object.Entry, kAlways);
    stream.AddString(object.Text2, kAlways);
    stream.AddLong(object.Distance, kAlways);
    stream.AddString(object.Text, kAlways);
    stream.AddString(object.Reserved, kAlways);
    stream.AddLong(object.X, kAlways);
    stream.AddLong(object.Y, kAlways);
    stream.AddLong(object.StayTime, kAlways);
    stream.AddLong(object.RouteDistance, kAlways);
    stream.AddString(object.Info, kAlways);
}

void ReadCorridorObject(RtgStream& stream, RouteCorridorObject& object) {
    stream.ReadLong(object.Entry, kAlways);
    stream.ReadString(object.Text2, kAlways);
    stream.ReadLong(object.Distance, kAlways);
    stream.ReadString(object.Text, kAlways);
    stream.ReadString(object.Reserved, kAlways);
    stream.ReadLong(object.X, kAlways);
    stream.ReadLong(object.Y, kAlways);
    stream.ReadLong(object.StayTime, kAlways);
    stream.ReadLong(object.RouteDistance, kAlways);
    stream.ReadString(object.Info, kAlways);
}

void WriteAlternativeBlock(RtgStream& stream, const AlternativeRouteData& data,
                           const CountryInfoList& countries) {
    WriteAlternativeData(stream, data);
    // The flag is stored beside the list and does not govern it: the countries are written even
    // when it is 0, and are read back in the same way.
    stream.AddChar(countries.Valid ? 1 : 0, kAlways);
    stream.AddLong(static_cast<int32_t>(countries.Countries.size()), kAlways);
    for (const CountryEntry& country : countries.Countries) {
        WriteCountry(stream, country);
    }
    WriteSectionTolls(stream, countries.SectionTolls);
    stream.AddLong(static_cast<int32_t>(data.CorridorObjects.size()), kAlways);
    for (const RouteCorridorObject& object : data.CorridorObjects) {
        WriteCorridorObject(stream, object);
    }
}

// Fills data and countries in place, so a failure midway leaves both partly filled.
void ReadAlternativeBlock(RtgStream& stream, AlternativeRouteData& data,
                          CountryInfoList& countries) {
    try {
        ReadAlternativeData(stream, data);
        uint8_t valid = 0;
        stream.ReadChar(valid, kAlways);
        countries.Valid = valid != 0;
        // 40 bytes lie well below the size of a country record, whose totals by toll type alone
        // take more. The bound is loose, but it does not refuse a count that fits.
        countries.Countries.resize(static_cast<size_t>(ReadCount(stream, 40, kAlways)));
        for (CountryEntry& country : countries.Countries) {
            ReadCountry(stream, country);
        }
        ReadSectionTolls(stream, countries.SectionTolls);
        // 40 bytes are the six numbers of an object and its four texts at 4 bytes each.
        const int32_t objects = ReadCount(stream, 40, kAlways);
        data.CorridorObjects.resize(static_cast<size_t>(objects));
        for (RouteCorridorObject& object : data.CorridorObjects) {
            ReadCorridorObject(stream, object);
        }
    } catch (const RtgException& error) {
        // Other codes go on unchanged, among them kDamaged, which ReadCount has thrown already.
        if (error.Code() == E_FAIL) {
            // The data ended early or an entry's count could not fit.
            Damaged();
        }
        throw;
    }
}

} // namespace rtg
