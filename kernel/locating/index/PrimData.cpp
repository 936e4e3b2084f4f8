/*
 * Builds the one-line log text of the primary data records. Each Dump makes a single LogFormat
 * call with the record's own fields and changes nothing. CityPrimData and TownPrimData have no
 * body here: they inherit the phonetic and the City2 line, so a change to one of those lines shows
 * for them too.
 */
#include "kernel/locating/index/PrimData.h"

#include "common/log/LogClient.h"

namespace {
constexpr const char* kChannel = "ZudoradaZev";
}

uint8_t RegionPrimData::Dump(const char* prefix, int32_t width) const {
    // The "%*s" takes two arguments, width and the empty text, and so pads with width blanks
    // before the prefix: width 4 gives four blanks, then prefix and "Name:".
    return LogFormat(kChannel, loglevel::Detail, "%*s%sName:%s, Language:%d", width, "", prefix,
                     Name.CStr(), Language);
}

uint8_t PhoneticPrimData::Dump(const char* prefix, int32_t width) const {
    return LogFormat(kChannel, loglevel::Detail, "%*s%sName:%s, PhonName:%s, Language:%d", width,
                     "", prefix, Name.CStr(), PhonName.CStr(), Language);
}

uint8_t StreetPrimData::Dump(const char* prefix, int32_t width) const {
    return LogFormat(kChannel, loglevel::Detail,
                     "%*s%sName:%s, PhonName:%s, RepPostcode:%s, Language:%d", width, "", prefix,
                     Name.CStr(), PhonName.CStr(), RepPostcode.CStr(), Language);
}

uint8_t City2PrimData::Dump(const char* prefix, int32_t width) const {
    return LogFormat(kChannel, loglevel::Detail,
                     "%*s%sName:%s, PhonName:%s, Postcode:%s, RepPostcode:%s, Language:%d", width,
                     "", prefix, Name.CStr(), PhonName.CStr(), Postcode.CStr(), RepPostcode.CStr(),
                     Language);
}

uint8_t HNrPrimData::Dump(const char* prefix, int32_t width) const {
    return LogFormat(kChannel, loglevel::Detail,
                     "%*s%sHNrStart:%s, HNrEnd:%s, HNrStartFormat:%d, HNrEndFormat:%d, "
                     "HNrStructure:%d",
                     width, "", prefix, HNrStart.CStr(), HNrEnd.CStr(), HNrStartFormat,
                     HNrEndFormat, HNrStructure);
}
