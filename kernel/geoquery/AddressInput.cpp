/*
 * Turns a list of named text conditions into one address record. Build looks up a handler for each
 * column name and runs the handlers in three passes; each is a thin adapter around a free function
 * that writes into the record directly, through SetCountry or through a parser. The record itself
 * is the only channel between fields, so the pass order decides what a later field finds there.
 * Builds share one registry under one lock, while the language lookup at the end stands apart with
 * its own mutex.
 */
#include "kernel/geoquery/AddressInput.h"

#include "common/bstr/LanguageCodes.h"
#include "common/log/LogClient.h"
#include "common/sync/SyncObject.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "kernel/geoquery/AddressParsers.h"
#include "kernel/geoquery/CountryTables.h"
#include "platform/base/Utf.h"
#include "platform/sync/SyncObjects.h"

#include <cstdio>
#include <mutex>

namespace geoquery {

namespace {

constexpr const char* kChannel = "CVN.KE";

using namespace addressoption;

std::string Utf8(std::u16string_view text) {
    return platform::base::Utf16ToUtf8(text);
}

void LogConflict(const std::string& text) {
    LogText(kChannel, loglevel::Error, text.c_str());
}

// The value must be zero-terminated. The length counts UTF-16 units, not characters.
std::u16string Cut(const char16_t* value, size_t length) {
    std::u16string out(value);
    if (out.size() > length) {
        out.resize(length);
    }
    return out;
}

// After a field that may name the street: ALLSTREETS asks for every street of the town.
void StreetOptions(CAddressInput& input, uint16_t options) {
    // ALLSTREETS empties m_street, so handlers call this last: a name stored in the same call is
    // dropped again. Both options are only added here, never cleared.
    if ((options & AllStreets) != 0) {
        input.AddOptions(AllStreets);
        input.m_streetGiven = 1;
        input.m_street.clear();
    }
    if ((options & StreetSection) != 0) {
        input.AddOptions(StreetSection);
    }
}

// TOWN and TOWNPART: a later exact value replaces an earlier one, after a message.
void ApplyTown(CAddressInput& input, const char16_t* value, uint16_t options,
               std::u16string& member, uint8_t& exact, uint8_t& like, const char* what) {
    if ((options & Near) != 0) {
        input.AddOptions(Near);
        input.MatchOptions(TownBits, options);
    } else {
        if (!member.empty()) {
            LogConflict(std::string(what) + " '" + Utf8(value) +
                        "' widerspricht bereits vorhandener Angabe '" + Utf8(member) + "'");
        }
        // The flag is only ever added: once one exact value came with Like, a later one without it
        // leaves the flag set.
        like = static_cast<uint8_t>(like | ((options & Like) != 0 ? 1 : 0));
        exact = 1;
    }
    member = Cut(value, CAddressInput::kMaxName);
    input.m_townGiven = 1;
}

using ApplyFunction = bool (*)(const char16_t*& cursor, uint16_t options, CAddressInput& input);

class CFieldHandler final : public CAddressFieldHandler {
public:
    CFieldHandler(std::string name, int32_t pass, ApplyFunction apply)
        : m_name(std::move(name)), m_pass(pass), m_apply(apply) {}
    const std::string& Name() const override { return m_name; }
    int32_t Pass() const override { return m_pass; }
    // Normalising here keeps the apply functions from reading 0xFFFF as every option at once,
    // which would switch on Near and AllStreets among others.
    bool Apply(const char16_t*& cursor, uint16_t options, CAddressInput& input) const override {
        return m_apply(cursor, Normalised(options), input);
    }

private:
    std::string m_name;
    int32_t m_pass;
    ApplyFunction m_apply;
};

// Runs in pass 0 because the country handlers of pass 1 read m_codeType to interpret their text.
// The match is exact and case-sensitive; an unknown name leaves the type given to Build.
bool ApplyCountryList(const char16_t*& cursor, uint16_t /*options*/, CAddressInput& input) {
    const std::u16string_view value(cursor);
    static constexpr std::pair<std::u16string_view, int32_t> kLists[] = {
        {u"QOR", cctVehicle}, {u"ISO2", cctIso2}, {u"ISO3", cctIso3}, {u"USA", cctSubdivision}};
    for (const auto& [name, type] : kLists) {
        if (value == name) {
            input.m_codeType = type;
            return true;
        }
    }
    return false;
}

std::u16string_view FirstThree(const char16_t* value) {
    const std::u16string_view text(value);
    return text.substr(0, std::min<size_t>(text.size(), 3));
}

// One code carries both country and region, and Near makes both of them fuzzy. If both come out as
// 0, SetCountry changes nothing and returns true, but the option changes made here remain.
bool ApplyCountryShortcut(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    const bool near = (options & Near) != 0;
    if (near) {
        input.AddOptions(Near);
    } else {
        input.m_postcodeLike = static_cast<uint8_t>((options & Like) != 0 ? 1 : 0);
    }
    const uint16_t code = CountryCodeOfText(FirstThree(cursor), input.m_codeType);
    return input.SetCountry(CountryOfCode(code), !near, RegionOfCode(code), !near);
}

// Stores the code unsplit and without a conflict check, so the last such field wins.
bool ApplyDefaultCountry(const char16_t*& cursor, uint16_t /*options*/, CAddressInput& input) {
    input.m_defaultCountry =
        static_cast<int16_t>(CountryCodeOfText(FirstThree(cursor), input.m_codeType));
    return true;
}

// Writes the members directly, so replacing an earlier postcode logs nothing. The exact flag set
// here makes a later fuzzy SetPostcode keep this value.
bool ApplyPostcode(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    if ((options & Near) != 0) {
        input.AddOptions(Near);
    } else {
        input.m_postcodeExact = 1;
        input.m_postcodeLike = static_cast<uint8_t>((options & Like) != 0 ? 1 : 0);
    }
    input.m_postcode = Cut(cursor, CAddressInput::kMaxPostcode);
    StreetOptions(input, options);
    return true;
}

bool ApplyTownField(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    ApplyTown(input, cursor, options, input.m_town, input.m_townExact, input.m_townLike,
              "Exakte Ortsangabe");
    StreetOptions(input, options);
    return true;
}

bool ApplyTownPartField(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    ApplyTown(input, cursor, options, input.m_townPart, input.m_townPartExact, input.m_townPartLike,
              "Exakte Teilortangabe");
    StreetOptions(input, options);
    return true;
}

bool ApplyStreetName(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    if ((options & Near) != 0) {
        input.AddOptions(Near);
    }
    // Must come before StreetOptions, which sets the bit again when this field itself asks for all
    // streets.
    input.ClearOptions(AllStreets);
    input.MatchOptions(StreetBits, options);
    input.m_street = Cut(cursor, CAddressInput::kMaxName);
    input.m_streetGiven = 1;
    StreetOptions(input, options);
    return true;
}

bool ApplyHouseNumberField(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    return ApplyHouseNumbers(input, cursor, options);
}

bool ApplyCombinedPostcode(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    if (!ParseCombinedPostcode(input, cursor, options, true)) {
        return false;
    }
    StreetOptions(input, options);
    return true;
}

bool ApplyAddress(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    if (!ParseAddressLine(input, cursor, options)) {
        return false;
    }
    StreetOptions(input, options);
    return true;
}

bool ApplyStreet(const char16_t*& cursor, uint16_t options, CAddressInput& input) {
    if (!ParseStreetField(input, cursor, options)) {
        return false;
    }
    StreetOptions(input, options);
    return true;
}

// Serialises Build and guards the registry's creation.
CSyncMutex& RegistryLock() {
    static CSyncMutex lock;
    return lock;
}

} // namespace

// The handler must not be null, since its name supplies the key. A replaced handler is destroyed,
// so pointers that Find gave out for that key become invalid.
void CAddressFieldRegistry::Insert(std::unique_ptr<CAddressFieldHandler> handler) {
    const std::string key = handler->Name();
    m_handlers[key] = std::move(handler);
}

const CAddressFieldHandler* CAddressFieldRegistry::Find(const std::string& key) const {
    const auto found = m_handlers.find(key);
    return found == m_handlers.end() ? nullptr : found->second.get();
}

CAddressFieldRegistry CAddressFieldRegistry::WithAddressFields() {
    CAddressFieldRegistry registry;
    const struct {
        const char* name;
        int32_t pass;
        ApplyFunction apply;
    } fields[] = {
        {"COUNTRYLIST", 0, &ApplyCountryList},
        {"COUNTRYSHORTCUT", 1, &ApplyCountryShortcut},
        {"DEFAULTCOUNTRY", 1, &ApplyDefaultCountry},
        {"POSTCODE", 1, &ApplyPostcode},
        {"TOWN", 1, &ApplyTownField},
        {"TOWNPART", 1, &ApplyTownPartField},
        {"STREETNAME", 1, &ApplyStreetName},
        {"HOUSENUMBERS", 1, &ApplyHouseNumberField},
        {"COMBINEDPOSTCODE", 2, &ApplyCombinedPostcode},
        {"ADDRESS", 2, &ApplyAddress},
        {"STREET", 2, &ApplyStreet},
    };
    // The pass must be 0, 1 or 2; Build would never reach a handler with another number.
    for (const auto& field : fields) {
        registry.Insert(std::make_unique<CFieldHandler>(field.name, field.pass, field.apply));
    }
    return registry;
}

void CAddressInput::Build(const std::vector<TextCondition>& fields, int32_t codeType) {
    CSyncLock lock(RegistryLock());
    lock.Lock(INFINITE);
    static const CAddressFieldRegistry registry = CAddressFieldRegistry::WithAddressFields();
    *this = CAddressInput(codeType);
    // Has to follow the reset, which leaves the options at 0. Handlers then add to these defaults
    // or clear them.
    m_options = static_cast<int16_t>(BuildDefault);
    // The list is walked once per pass, so STREET, TOWN, COUNTRYLIST is applied as COUNTRYLIST,
    // TOWN, STREET. Within a pass the list order holds, and a repeated field is applied again.
    for (int32_t pass = 0; pass < 3; ++pass) {
        for (const TextCondition& field : fields) {
            const CAddressFieldHandler* handler = registry.Find(field.columnName);
            if (handler == nullptr || handler->Pass() != pass) {
                continue;
            }
            const char16_t* cursor = field.value.c_str();
            // The result is dropped on purpose of the flow: a conflict or a failed parse doesn't
            // stop the remaining fields.
            handler->Apply(cursor, field.options, *this);
        }
    }
}

// The outcome depends on which side is exact. Exact against fuzzy keeps the present country, fuzzy
// against exact takes the new one, and equal standing fills gaps or replaces with a message. The
// present values are copied first because the result is compared after m_country has changed.
bool CAddressInput::SetCountry(uint16_t country, bool countryExact, uint8_t region,
                               bool regionExact) {
    const uint16_t present = m_country;
    const uint8_t presentRegion = m_region;
    auto takeRegion = [&] {
        m_region = region;
        m_regionExact = regionExact ? 1 : 0;
        if (!regionExact) {
            AddOptions(Near);
        }
    };
    auto message = [&] {
        char text[512];
        // The literal is split before "berschreibt" because its b is a hex digit and would be read
        // as part of the escape. Text beyond the buffer is cut off.
        snprintf(text, sizeof text,
                 "Neue L\xC3\xA4nderangabe (Ctry '%s'(%d) + Prov '%s'(%d)) \xC3\xBC"
                 "berschreibt bereits vorhandene Angabe (Ctry '%s'(%d) + Prov '%s'(%d)) ",
                 Utf8(CountryText(country, cctVehicle)).c_str(), country,
                 Utf8(RegionText(country, region, 1)).c_str(), region,
                 Utf8(CountryText(present, cctVehicle)).c_str(), present,
                 Utf8(RegionText(present, presentRegion, 1)).c_str(), presentRegion);
        LogConflict(text);
    };
    if (country == 0 && region == 0) {
        return true;
    }
    // With country 10 exact and no region, a fuzzy 10 with region 3 only adds the region and
    // returns true; a fuzzy 20 changes nothing and returns false.
    if (present != 0 && m_countryExact != 0 && !countryExact) {
        if (country == present && presentRegion == 0) {
            takeRegion();
        }
        return country == present;
    }
    if (present != 0 && m_countryExact == 0 && countryExact) {
        message();
        m_country = country;
        m_countryExact = 1;
        // When the same country arrives without a region, the region already known is kept.
        if (country != present || region != 0) {
            takeRegion();
        }
        return country == present;
    }
    auto takeAll = [&] {
        m_country = country;
        m_countryExact = countryExact ? 1 : 0;
        m_region = region;
        m_regionExact = regionExact ? 1 : 0;
        if (!countryExact && !regionExact) {
            AddOptions(Near);
        }
    };
    if (present == 0 || (country == present && presentRegion == 0)) {
        takeAll();
        return true;
    }
    // The new value adds nothing or names no country, so the fuller record stays and this isn't a
    // conflict.
    if (country == 0 || (country == present && (region == 0 || region == presentRegion))) {
        return true;
    }
    message();
    takeAll();
    return false;
}

// An exact postcode survives a fuzzy one without a message, and the answer is still true.
// Otherwise the new value is stored even when it differs and false is returned. An equal postcode
// still updates the format and both flags.
bool CAddressInput::SetPostcode(const std::u16string& postcode, bool exact, bool like,
                                int32_t format) {
    if (m_postcodeExact != 0 && !m_postcode.empty() && !exact) {
        return true;
    }
    bool result = true;
    if (!m_postcode.empty() && m_postcode != postcode) {
        LogConflict("Neue Postcode-Angabe '" + Utf8(postcode) +
                    "' widerspricht bereits vorhandener Angabe '" + Utf8(m_postcode) + "'");
        result = false;
    }
    m_postcode = postcode;
    m_postcodeFormat = format;
    m_postcodeExact = exact ? 1 : 0;
    m_postcodeLike = like ? 1 : 0;
    if (!exact) {
        AddOptions(Near);
    }
    return result;
}

// All callers share the static table, so the mutex covers the lookup; the letter code is made
// before it is taken.
uint16_t LanguageIdOfLangId(uint16_t languageId) {
    static std::mutex lock;
    static MARCTransform table;
    ExtBSTR code = LanguageIdToCode(languageId);
    const std::lock_guard<std::mutex> guard(lock);
    return static_cast<uint16_t>(table.GetLanguageId(code.ToNarrow()));
}

} // namespace geoquery
