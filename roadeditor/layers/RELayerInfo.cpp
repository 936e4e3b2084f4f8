/*
 * Turns the record of how a layer was built into an ini text beside the layer file and back, and
 * decides whether two such records describe the same layer at a given time. Writing fills an
 * IniDocument, renders it here and replaces the file; reading looks the values up by the same key
 * names, so a key must be renamed on both sides. The validity periods go into numbered sections,
 * which reading walks until one has no ID. The match compares the identifying fields and then asks
 * both records whether their periods hold.
 */
#include "roadeditor/layers/RELayerInfo.h"

#include "common/ini/IniDocument.h"
#include "common/text/Utf8String.h"
#include "platform/base/AtomicFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kInfoExtension = ".lif";
constexpr const char* kParameters = "Parameters";
constexpr const char* kData = "Data";
constexpr const char* kUsage = "Usage";
constexpr const char* kPeriodPrefix = "REPeriod";
constexpr const char* kLineEnd = "\r\n";

std::string InfoPath(const AnsiString& layerPath) {
    return std::string(layerPath.CStr()) + kInfoExtension;
}

AnsiString PeriodSection(int n) {
    return AnsiString((std::string(kPeriodPrefix) + std::to_string(n)).c_str());
}

// A 64-bit decimal at the start of the text, cut to its low 32 bits (0 when there is none).
int32_t ReadLow32(const IniDocument& ini, const char* key, const char* section) {
    // The value passes through 64 bits so that a number past 32 bits wraps instead of being
    // clamped: "4294967301" gives 5 and "3000000000" gives -1294967296.
    const AnsiString text = ini.GetString(key, section, "0");
    const long long value = std::strtoll(text.CStr(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

int32_t ReadLong(const IniDocument& ini, const char* key, const AnsiString& section,
                 int32_t defaultValue) {
    return ini.GetLongValue(key, section, defaultValue);
}

void Set(IniDocument& ini, const char* key, const std::string& value, const AnsiString& section) {
    ini.SetString(key, AnsiString(value.c_str()), "", section);
}

// The document as text: a line break before every section line, CR LF line ends.
std::string IniText(const IniDocument& ini) {
    std::string text;
    for (const IniDocument::SectionRecord& section : ini.GetSections()) {
        // Keys of a section without a name are written without a header line; if it has no keys
        // either, it leaves no trace in the text.
        if (section.m_name.IsEmpty() && section.m_keys.empty()) {
            continue;
        }
        if (!section.m_name.IsEmpty()) {
            text += kLineEnd;
            text += "[";
            text += section.m_name.CStr();
            text += "]";
            text += kLineEnd;
        }
        for (const IniDocument::KeyRecord& key : section.m_keys) {
            text += key.m_key.CStr();
            text += "=";
            text += key.m_value.CStr();
            text += kLineEnd;
        }
    }
    return text;
}

} // namespace

// With kAllPeriods, one period that is active at ConsiderationTime but not at t makes the record
// invalid, while a period inactive at both times does no harm. A single ID that no stored period
// carries gives true, since the loop finds nothing to refuse.
bool RELayerInfo::IsValidAt(time_t t) const {
    if (OnlyValidPeriodID == kNoPeriod) {
        return true;
    }
    for (const SegmentAttributeExtra& period : periods) {
        if (OnlyValidPeriodID == kAllPeriods) {
            if (period.IsActive(t) != period.IsActive(ConsiderationTime)) {
                return false;
            }
        } else if (period.ID == OnlyValidPeriodID && !period.IsActive(t)) {
            return false;
        }
    }
    return true;
}

RELayerInfo ReadLayerInfo(const WideString& layerPath) {
    RELayerInfo info;
    info.layerPath = AnsiString(Utf8String(layerPath).CStr());
    IniDocument ini;
    ini.Load(WideString::FromUtf8(InfoPath(info.layerPath).c_str()));
    info.AttributeSetID = ReadLong(ini, "AttributeSetID", kParameters, 0);
    info.AttributeSetName = ini.GetString("AttributeSetName", kParameters, "");
    info.ConsiderationTime = ReadLow32(ini, "ConsiderationTime", kParameters);
    info.LastModifiedTime = ReadLow32(ini, "LastModifiedTime", kData);
    info.DBInitStr = ini.GetString("DBInitStr", kParameters, "");
    info.OnlyValidPeriodID =
        ReadLong(ini, "OnlyValidPeriodID", kParameters, RELayerInfo::kAllPeriods);
    // The sections must be numbered from 1 without gaps: the first one that is missing or has ID 0
    // ends the list. With REPeriod1 and REPeriod3 in the file, only the first period is read.
    for (int n = 1;; ++n) {
        const AnsiString section = PeriodSection(n);
        const int32_t id = ReadLong(ini, "ID", section, 0);
        if (id == 0) {
            break;
        }
        SegmentAttributeExtra period;
        period.ID = id;
        period.Begin = ReadLong(ini, "Begin", section, 0);
        period.End = ReadLong(ini, "End", section, 0);
        bool recurrent = false;
        ini.GetBool(recurrent, "IsRecurrent", section, false);
        period.IsRecurrent = recurrent ? 1 : 0;
        // The one-byte fields are cut to their type, so a number outside the range changes: 300 in
        // the file becomes a Frequence of 44.
        period.Frequence = static_cast<int8_t>(ReadLong(ini, "Frequence", section, 0));
        period.Duration = ReadLong(ini, "Duration", section, 0);
        period.Reference = ReadLong(ini, "Reference", section, 0);
        period.BeginMonth = static_cast<uint8_t>(ReadLong(ini, "BeginMonth", section, 0));
        period.BeginDay = static_cast<int8_t>(ReadLong(ini, "BeginDay", section, 0));
        period.Months = static_cast<uint8_t>(ReadLong(ini, "Months", section, 0));
        info.periods.push_back(period);
    }
    return info;
}

void WriteLayerInfo(RELayerInfo& info) {
    const std::string path = InfoPath(info.layerPath);
    // The old file goes first, so a failed write leaves no info that could match a new layer.
    ::unlink(path.c_str());
    IniDocument ini;
    const AnsiString parameters(kParameters);
    Set(ini, "AttributeSetID", std::to_string(info.AttributeSetID), parameters);
    ini.SetString("AttributeSetName", info.AttributeSetName, "", parameters);
    Set(ini, "ConsiderationTime", std::to_string(int64_t{info.ConsiderationTime}), parameters);
    ini.SetString("DBInitStr", info.DBInitStr, "", parameters);
    Set(ini, "OnlyValidPeriodID", std::to_string(info.OnlyValidPeriodID), parameters);
    Set(ini, "LastModifiedTime", std::to_string(int64_t{info.LastModifiedTime}), kData);
    // Stored in the caller's record as well as in the file, which is why info is taken by
    // non-const reference.
    info.LastUsedTime = static_cast<int32_t>(std::time(nullptr));
    Set(ini, "LastUsedTime", std::to_string(info.LastUsedTime), kUsage);
    int n = 0;
    for (const SegmentAttributeExtra& p : info.periods) {
        // The increment comes first, so numbering starts at 1, where ReadLayerInfo begins to look.
        const AnsiString section = PeriodSection(++n);
        Set(ini, "ID", std::to_string(p.ID), section);
        Set(ini, "Begin", std::to_string(p.Begin), section);
        Set(ini, "End", std::to_string(p.End), section);
        Set(ini, "IsRecurrent", p.IsRecurrent != 0 ? "true" : "false", section);
        Set(ini, "Frequence", std::to_string(p.Frequence), section);
        Set(ini, "Duration", std::to_string(p.Duration), section);
        Set(ini, "Reference", std::to_string(p.Reference), section);
        Set(ini, "BeginMonth", std::to_string(p.BeginMonth), section);
        Set(ini, "BeginDay", std::to_string(p.BeginDay), section);
        Set(ini, "Months", std::to_string(p.Months), section);
    }
    platform::base::ReplaceFileAtomically(path, IniText(ini));
}

// Strings are compared byte by byte, so a mere difference in case in the database text already
// prevents a match. Both records are asked about t because each carries its own periods: a layer
// built while a period was active fails once that period is over, even though all compared fields
// agree. The periods are looked at only when those fields are equal.
bool LayerInfoMatches(const RELayerInfo& a, const RELayerInfo& b, time_t t) {
    return std::strcmp(a.DBInitStr.CStr(), b.DBInitStr.CStr()) == 0 &&
           std::strcmp(a.AttributeSetName.CStr(), b.AttributeSetName.CStr()) == 0 &&
           a.AttributeSetID == b.AttributeSetID && a.LastModifiedTime == b.LastModifiedTime &&
           a.IsValidAt(t) && b.IsValidAt(t);
}
