/*
 * Reads toll scenarios from a text file and picks the one that applies to a country at a given
 * time. TollScenarioStore::Read passes each non-blank line to TollScenario::ParseLine, which
 * leaves a status and, for a fitting column count, one language's record. Add then files the
 * result under country and scenario id and merges lines that differ only in language-bound texts.
 * Lookups hand out copies, so callers hold nothing that points into the store. Choose compares
 * times that ParseScenarioDate computed in the process's local time zone.
 */
#include "routing/toll/TollScenarios.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "common/ini/TextFileReader.h"
#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "routing/toll/TollText.h"

namespace toll {

namespace {

// The eleventh column, the mandatory toll name, may be absent.
constexpr size_t kMinimumColumns = 10;
constexpr size_t kMaximumColumns = 11;
constexpr int32_t kMaximumScenarioId = 1000;
// Returned by Id and Choose when there is no scenario; 1 also lies within the ids that ParseLine
// accepts.
constexpr int32_t kNoScenario = 1;

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// A number of at most as many digits as the maximum has; reading stops at a non-digit or when
// one more digit would certainly exceed the maximum. False when no digit is there or the value
// lies outside [minimum, maximum].
bool ReadNumber(const char*& input, int minimum, int maximum, int& value) {
    int digits = 1;
    // Counts the digits of the maximum: 31 gives 2, 9999 gives 4.
    for (int m = maximum; m >= 10; m /= 10) {
        ++digits;
    }
    if (!std::isdigit(static_cast<unsigned char>(*input))) {
        return false;
    }
    value = 0;
    do {
        // With maximum 12, "03" is read whole and gives 3, while "25" stops after the 2, because
        // 20 already exceeds 12, and leaves the 5 for the next directive.
        value = value * 10 + (*input++ - '0');
    } while (--digits > 0 && value * 10 <= maximum &&
             std::isdigit(static_cast<unsigned char>(*input)));
    return value >= minimum && value <= maximum;
}

// The abbreviation (first three letters) is tried before the full name, case-insensitively.
bool ReadName(const char*& input, const char* const* names, int count, int& index) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const size_t length = pass == 0 ? 3 : std::strlen(names[i]);
            // The comparison ends at the input's terminator, so a remainder shorter than the name
            // is a mismatch and is not read past.
            if (strncasecmp(input, names[i], length) == 0) {
                input += length;
                index = i;
                return true;
            }
        }
    }
    return false;
}

// Overwrites instead of appending, so when one line has several errors the last one found is the
// one that stands.
void Replace(TollError& status, int32_t code, const std::string& message) {
    status.code = code;
    status.location.clear();
    status.message = message;
}

} // namespace

// Walks format and input side by side in the manner of strptime. Literal characters, spaces
// included, must match exactly. Success means that the format was used up; input left over is not
// looked at. On failure the result keeps the fields set so far.
bool ParseDateTime(const char* text, const char* format, std::tm& result) {
    result = std::tm{};
    const char* input = text;
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f != '%') {
            if (*input != *f) {
                return false;
            }
            ++input;
            continue;
        }
        ++f;
        int value = 0;
        switch (*f) {
        case 'Y':
            if (!ReadNumber(input, 1900, 9999, value))
                return false;
            result.tm_year = value - 1900;
            break;
        case 'm':
            if (!ReadNumber(input, 1, 12, value))
                return false;
            result.tm_mon = value - 1;
            break;
        case 'd':
        case 'e':
            if (!ReadNumber(input, 1, 31, value))
                return false;
            result.tm_mday = value;
            break;
        case 'H':
            if (!ReadNumber(input, 0, 23, value))
                return false;
            result.tm_hour = value;
            break;
        case 'M':
            if (!ReadNumber(input, 0, 59, value))
                return false;
            result.tm_min = value;
            break;
        case 'S':
            // 60 admits a leap second.
            if (!ReadNumber(input, 0, 60, value))
                return false;
            result.tm_sec = value;
            break;
        case 'y':
            if (!ReadNumber(input, 0, 99, value))
                return false;
            // Two-digit years turn at 68: 68 is stored as 168, the year 2068, while 69 stays 69,
            // the year 1969.
            result.tm_year = value <= 68 ? value + 100 : value;
            break;
        case 'A':
        case 'a':
            if (!ReadName(input, kDayNames, 7, value))
                return false;
            result.tm_wday = value;
            break;
        case 'B':
        case 'b':
        case 'h':
            if (!ReadName(input, kMonthNames, 12, value))
                return false;
            result.tm_mon = value;
            break;
        case 'n':
        case 't':
            // Takes a run of whitespace of any length, including none.
            while (std::isspace(static_cast<unsigned char>(*input))) {
                ++input;
            }
            break;
        case '%':
            if (*input != '%')
                return false;
            ++input;
            break;
        default:
            return false; // an unknown directive, or a lone "%" at the end of the format
        }
    }
    return true;
}

int32_t ParseScenarioDate(const std::string& field) {
    // The zeros supply midnight for a field that holds just a date: "20240315" becomes
    // "20240315000000". A field that already carries a time is read with it, and the added zeros
    // are left over unread.
    const std::string text = field + "000000";
    std::tm fields{};
    // An empty field ends here too: its year reads as 0000, below the minimum of 1900, so the date
    // becomes 0.
    if (!ParseDateTime(text.c_str(), "%Y%m%d%H%M%S", fields)) {
        return 0;
    }
    // Lets mktime work out whether daylight saving applies on that date. The 0 left by
    // ParseDateTime would declare standard time and shift summer dates in zones that observe it.
    fields.tm_isdst = -1;
    const std::time_t time = std::mktime(&fields);
    // mktime reports failure as -1. The range test keeps times after January 2038 from being cut
    // off in the int32 result; they become 0 as well.
    if (time == static_cast<std::time_t>(-1) || time > INT32_MAX || time < INT32_MIN) {
        return 0;
    }
    return static_cast<int32_t>(time);
}

// Starts from a cleared state, so one object can parse several lines in turn. A wrong column count
// is noted but does not end the parse: the columns present are still read, and a bad id or country
// then replaces the column error in the status.
void TollScenario::ParseLine(const std::string& line) {
    m_status.Reset();
    m_records.clear();
    m_language = 0;
    m_country = 0;
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < kMinimumColumns) {
        Replace(m_status, codes::kScenarioLine, "Error: The number of columns is less than 10");
    } else if (fields.size() > kMaximumColumns) {
        Replace(m_status, codes::kScenarioLine, "Error: The number of columns greater than 11");
    }
    TollScenarioRecord record;
    // The second bound leaves surplus columns unread.
    for (size_t i = 0; i < fields.size() && i < kMaximumColumns; ++i) {
        const std::string& field = fields[i];
        switch (i) {
        case 0:
            record.id = ParseInt(field);
            // Ids run from 1 to 1000. A bad id still enters the record; it is the failed status
            // that makes Add refuse the line.
            if (record.id <= 0 || record.id > kMaximumScenarioId) {
                Replace(m_status, codes::kInvalidScenarioId,
                        "Error: An invalid scenario id was chosen in TollScenarios.ini");
            }
            break;
        case 1:
            m_country = ParseInt(field);
            if (m_country == 0) {
                Replace(m_status, codes::kScenarioLine,
                        "Error: Invalid country code in TollScenarios.ini");
            }
            break;
        case 2:
            m_language = LanguageIdOf(field);
            break;
        case 3:
            record.name = field;
            break;
        case 4:
            record.source = field;
            break;
        case 5:
            record.description = field;
            break;
        case 6:
            record.validFrom = ParseScenarioDate(field);
            break;
        case 7:
            record.creationDate = ParseScenarioDate(field);
            break;
        case 8:
            record.relevance = ParseInt(field);
            break;
        case 9:
            record.lastModificationDate = ParseScenarioDate(field);
            break;
        case 10:
            record.mandatoryTollName = field;
            break;
        default:
            break;
        }
    }
    // With a fitting column count exactly one record results, keyed by the line's language. Add
    // relies on this when it takes the first record of a line.
    if (fields.size() >= kMinimumColumns && fields.size() <= kMaximumColumns) {
        m_records[m_language] = record;
    }
}

// Which language's record comes first does not matter to the getters below: Add merges only lines
// whose id, dates and relevance agree.
const TollScenarioRecord* TollScenario::First() const {
    return m_records.empty() ? nullptr : &m_records.begin()->second;
}

int32_t TollScenario::Id() const {
    return First() != nullptr ? First()->id : kNoScenario;
}
int32_t TollScenario::ValidFrom() const {
    return First() != nullptr ? First()->validFrom : 0;
}
int32_t TollScenario::CreationDate() const {
    return First() != nullptr ? First()->creationDate : 0;
}
int32_t TollScenario::Relevance() const {
    // Only the low eight bits count: 257 gives 1, and 256 gives 0, which Choose passes over.
    return First() != nullptr ? (First()->relevance & 0xFF) : 0;
}
int32_t TollScenario::LastModificationDate() const {
    return First() != nullptr ? First()->lastModificationDate : 0;
}

// Decides whether two lines describe the same scenario. Name, source, description and mandatory
// toll name are left out because they belong to a language. Without a record on either side the
// answer is false, so the defaults of the getters are never compared as if they were data.
bool TollScenario::SameAttributes(const TollScenario& other) const {
    if (m_records.empty() || other.m_records.empty()) {
        return false;
    }
    return Id() == other.Id() && CreationDate() == other.CreationDate() &&
           LastModificationDate() == other.LastModificationDate() &&
           Relevance() == other.Relevance() && ValidFrom() == other.ValidFrom();
}

// The pointer leads into m_records and holds only while that record stays in place. On a miss the
// code is replaced, while the text is added to the message already there. On success the status is
// not touched, so an earlier error remains in it.
const TollScenarioRecord* TollScenario::ForLanguage(int32_t language, TollError& status,
                                                    const char* missingText) const {
    const auto found = m_records.find(language);
    if (found == m_records.end()) {
        status.code = codes::kLanguageMissing;
        status.AppendMessage(missingText);
        return nullptr;
    }
    return &found->second;
}

namespace {
constexpr const char* kDescriptionMissing =
    "Scenario description not found for the current language";
constexpr const char* kMandatoryMissing = "Mandatory toll name not found for the current language";
} // namespace

std::string TollScenario::Name(int32_t language, TollError& status) const {
    // An empty result can be a missing language or an empty column; the language-missing code in
    // the status marks the first case.
    const TollScenarioRecord* record = ForLanguage(language, status, kDescriptionMissing);
    return record != nullptr ? record->name : std::string();
}
std::string TollScenario::Source(int32_t language, TollError& status) const {
    const TollScenarioRecord* record = ForLanguage(language, status, kDescriptionMissing);
    return record != nullptr ? record->source : std::string();
}
std::string TollScenario::Description(int32_t language, TollError& status) const {
    const TollScenarioRecord* record = ForLanguage(language, status, kDescriptionMissing);
    return record != nullptr ? record->description : std::string();
}
std::string TollScenario::MandatoryTollName(int32_t language, TollError& status) const {
    const TollScenarioRecord* record = ForLanguage(language, status, kMandatoryMissing);
    return record != nullptr ? record->mandatoryTollName : std::string();
}

void TollScenarioStore::Read(TollError& status, const std::string& folder,
                             const std::string& fileName) {
    // Only the status is reset. Scenarios already stored stay, also when the file cannot be
    // opened, and lines of this file are added to them or replace them.
    status.Reset();
    const std::string path = folder + "/" + fileName;
    TextFileReader reader;
    const std::unique_ptr<char16_t[]> wide = Utf8String::FromUtf8(path.c_str()).ToWide();
    if (!reader.Open(WideString(wide.get()))) {
        status.Set(codes::kOpenFailed, "", "Could not open " + path);
        return;
    }
    AnsiString line;
    while (reader.ReadLine(line)) {
        const char* text = line.CStr();
        if (text == nullptr || *text == '\0') {
            continue; // a blank line holds no scenario
        }
        TollScenario scenario;
        scenario.ParseLine(text);
        // The first failing line is the one reported; later lines are still read. Reporting
        // only the last line's result would let correct later lines hide a broken one, and the
        // caller would never warn about it.
        if (!Add(scenario) && status.Ok()) {
            status = scenario.Status();
        }
    }
    reader.Close();
}

// Returns false only for a line whose own status failed; nothing is stored then, and not even an
// entry for its country is created.
bool TollScenarioStore::Add(const TollScenario& line) {
    if (!line.Status().Ok()) {
        return false;
    }
    auto& scenarios = m_store[line.Country()];
    const int32_t id = line.Id();
    const auto stored = scenarios.find(id);
    // A line joins a stored scenario when the common attributes agree and its language is new.
    // SameAttributes also guarantees that the line has a record, which the begin() below depends
    // on.
    if (stored != scenarios.end() && stored->second.SameAttributes(line) &&
        !stored->second.HasLanguage(line.Language())) {
        stored->second.AddRecord(line.Language(), line.Records().begin()->second);
        return true;
    }
    // Otherwise the line replaces the whole scenario, with the languages gathered so far. If id 5
    // holds two languages and a line for id 5 brings another relevance, only that line's language
    // remains.
    scenarios[id] = line;
    return true;
}

std::set<int32_t> TollScenarioStore::Countries() const {
    std::set<int32_t> countries;
    for (const auto& [country, scenarios] : m_store) {
        if (!scenarios.empty()) {
            countries.insert(country);
        }
    }
    return countries;
}

int32_t TollScenarioStore::Scenario(int32_t country, int32_t id, TollScenario& scenario) const {
    // Cleared first, so after either error code the caller holds an empty scenario and not the
    // result of an earlier call.
    scenario = TollScenario();
    const auto found = m_store.find(country);
    // A country without scenarios is reported apart from a known country that lacks the id.
    if (found == m_store.end() || found->second.empty()) {
        return codes::kNoCountryScenario;
    }
    const auto byId = found->second.find(id);
    if (byId == found->second.end()) {
        return codes::kNoScenarioId;
    }
    scenario = byId->second;
    return 0;
}

std::vector<TollScenario> TollScenarioStore::ScenariosOf(int32_t country) const {
    std::vector<TollScenario> list;
    const auto found = m_store.find(country);
    if (found != m_store.end()) {
        for (const auto& [id, scenario] : found->second) {
            list.push_back(scenario);
        }
    }
    // Ascending by start of validity; the stable sort keeps scenarios with equal starts in the
    // order the store lists them.
    std::stable_sort(list.begin(), list.end(), [](const TollScenario& a, const TollScenario& b) {
        return a.ValidFrom() < b.ValidFrom();
    });
    return list;
}

// Picks the scenario that came into force last before or at the time. For time 1000, one valid
// from 900 with relevance 1 wins over one valid from 400 with relevance 9, since 100 is the
// smaller difference.
int32_t TollScenarioStore::Choose(int64_t time, int32_t country) const {
    const TollScenario* best = nullptr;
    int64_t bestDifference = 0;
    // Must outlive the loop, because best points into this list.
    const std::vector<TollScenario> sorted = ScenariosOf(country);
    for (const TollScenario& scenario : sorted) {
        // Relevance 0 takes a scenario out of the choice, and so does a start later than the time.
        // A start of 0, which an unreadable date gives, passes for times from 1970 on.
        if (scenario.Relevance() == 0 || scenario.ValidFrom() > time) {
            continue;
        }
        const int64_t difference = time - scenario.ValidFrom();
        // Relevance decides only between equal starts; if that is equal too, the earlier one in
        // the list stays.
        if (best == nullptr || difference < bestDifference ||
            (difference == bestDifference && scenario.Relevance() > best->Relevance())) {
            best = &scenario;
            bestDifference = difference;
        }
    }
    return best != nullptr ? best->Id() : kNoScenario;
}

} // namespace toll
