#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"

#include "common/ini/IniDocument.h"

#include <string>

namespace {

constexpr int32_t kDefaultCode = 0;

struct Country {
    int32_t code;
    const char* name;
};
const Country kCountries[] = {
    {16, "Russia"},   {30, "Greece"},  {31, "Netherlands"}, {32, "Belgium"}, {33, "France"},
    {34, "Spain"},    {39, "Italy"},   {41, "Switzerland"}, {43, "Austria"}, {44, "Great Britain"},
    {45, "Denmark"},  {46, "Sweden"},  {47, "Norway"},      {48, "Poland"},  {49, "Germany"},
    {51, "Portugal"}, {53, "Ireland"}, {58, "Finland"}};

AnsiString Suffix(int32_t code) {
    return code == kDefaultCode ? AnsiString() : AnsiString::FormatNew(".%d", code);
}

} // namespace

CountryBackgroundConfigurations::CountryBackgroundConfigurations(IOutputScaleSource* owner,
                                                                 bool* changed)
    : m_owner(owner), m_changed(changed) {
    Ensure(kDefaultCode, false);
}

BackgroundConfiguration* CountryBackgroundConfigurations::Get(int32_t code) const {
    if (code >= 0) {
        if (auto it = m_entries.find(code); it != m_entries.end()) {
            return it->second.get();
        }
    }
    return m_entries.at(kDefaultCode).get();
}

void CountryBackgroundConfigurations::Ensure(int32_t code, bool copyDefault) {
    if (m_entries.find(code) == m_entries.end()) {
        m_entries.emplace(code, std::make_unique<BackgroundConfiguration>(m_owner, m_changed));
    }
    if (copyDefault) {
        BackgroundConfiguration* target = Get(code);
        BackgroundConfiguration* source = Get(kDefaultCode);
        if (target != source) {
            *target = *source;
        }
    }
}

void CountryBackgroundConfigurations::DropCountries() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        it = it->first == kDefaultCode ? std::next(it) : m_entries.erase(it);
    }
}

void CountryBackgroundConfigurations::Reset() {
    DropCountries();
    Get(kDefaultCode)->SetDefaults();
}

void CountryBackgroundConfigurations::Read(const IniDocument& document, const WideString& folder,
                                           const AnsiString& name) {
    const AnsiString section = AnsiString("config.") + name.CStr() + ".countrycode";
    for (int k = 0;; ++k) {
        int32_t code = 0;
        if (!document.GetLong(code, AnsiString::FormatNew("countrycode%d", k), section, 0)) {
            break;
        }
        Ensure(code, false);
    }
    BackgroundConfiguration& fallback = *m_entries.at(kDefaultCode);
    fallback.Read(document, folder, name, AnsiString());
    for (auto& [code, configuration] : m_entries) {
        if (code == kDefaultCode) {
            continue;
        }
        *configuration = fallback;
        configuration->Read(document, folder, name, Suffix(code));
    }
}

void CountryBackgroundConfigurations::UpdateForScale(double scale) {
    for (auto& entry : m_entries) {
        entry.second->Impl().UpdateForScale(scale);
    }
}

void CountryBackgroundConfigurations::SetDimBase(uint32_t colour) {
    for (auto& entry : m_entries) {
        entry.second->Impl().SetDimBase(colour);
    }
}

void CountryBackgroundConfigurations::SetFont(int32_t font) {
    for (auto& entry : m_entries) {
        entry.second->Impl().SetFont(font);
    }
}

std::vector<int32_t> CountryBackgroundConfigurations::GetCodes() const {
    std::vector<int32_t> codes;
    for (const auto& entry : m_entries) {
        codes.push_back(entry.first);
    }
    return codes;
}

const char* CountryBackgroundConfigurations::CountryName(int32_t code) {
    for (const Country& country : kCountries) {
        if (country.code == code) {
            return country.name;
        }
    }
    return "";
}

void CountryBackgroundConfigurations::Write(IniDocument& document, const AnsiString& name) const {
    const AnsiString section = AnsiString("config.") + name.CStr() + ".countrycode";
    const std::string rule(97, '/');
    std::string comment = ";" + rule + "\r\n";
    comment += ";                              PROPERTIES BACKGROUNDS \r\n";
    comment += ";" + rule + "\r\n;\n";
    for (const char* line :
         {"Currently there are 32 area-shaped background types and four line shaped background "
          "types.",
          "Each background type has a definite identification number.",
          "The area-shaped background types are assigned to the numbers from 0 to 31.",
          "The line-shaped background types are assigned to the numbers from 32 to 35."}) {
        comment += std::string("; ") + line + "\n";
    }
    comment += ";\n; A list of country codes:\r\n";
    for (const Country& country : kCountries) {
        comment += ";   " + std::to_string(country.code) + " : " + country.name + "\r\n";
    }
    comment += "\r\n";
    comment += "; In the section [config.background.countrycode] all countries are listed for "
               "which a special background configuration exist. \r\n";
    comment +=
        "; A key entry can be: \r\n; countrycode0=31\r\n; countrycode1=41\r\n; and so on\r\n";
    comment += "; The section names for the special configuration of a country end with a point "
               "and the countrycode.\r\n";
    comment += "; Par example: \r\n; [config.background.colorbytype.31]\r\n; 1=255\r\n; 6=0\r\n; "
               "and so on \r\n";
    document.AddSection(section, AnsiString(comment.c_str()));

    if (m_entries.size() > 1) {
        int k = 0;
        for (const auto& [code, configuration] : m_entries) {
            if (code == kDefaultCode) {
                continue;
            }
            document.SetLong(AnsiString::FormatNew("countrycode%d", k++), code, CountryName(code),
                             section);
        }
    }
    for (const auto& [code, configuration] : m_entries) {
        configuration->Write(document, name, Suffix(code),
                             code == kDefaultCode ? "" : CountryName(code));
    }
}
