#include "routing/toll/Currency.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"

namespace toll {

namespace {

// The exact conversion below needs products wider than 64 bits.
__extension__ using Int128 = __int128;

constexpr const char* kLogChannel = "CountryInfoLib";
constexpr size_t kMinimumFields = 3;
constexpr const char* kSaveLocation = "At CCurrencyFileAccess::SaveModifiedCurrencies. ";
constexpr const char* kTableTooSmall = "Currency factor table is smaller than the given index. ";

void Log(const Utf8String& text) {
    LogText(kLogChannel, loglevel::Trace, text.CStr());
}

// A factor is the decimal number written in the currency file; the float that holds it is
// only near it (0.7 is held as 0.69999999), and truncating an amount converted with that float
// takes a unit off exact results (10.00 at 0.7 would give 6.99). So the amount is converted
// with the factor's shortest decimal form, digits * 10^exponent, in integers, and truncated
// exactly. Answers false for factors whose exponent is out of this range (the caller then
// converts in floating point).
bool ConvertExactly(int64_t magnitude, float factor, bool toEur, double& value) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        return false;
    }
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, factor, std::chars_format::scientific);
    if (written.ec != std::errc()) {
        return false;
    }
    Int128 digits = 0;
    int32_t exponent = 0;
    const char* at = text;
    bool fraction = false;
    for (; at != written.ptr && *at != 'e'; ++at) {
        if (*at == '.') {
            fraction = true;
        } else {
            digits = digits * 10 + (*at - '0');
            exponent -= fraction ? 1 : 0;
        }
    }
    int32_t power = 0;
    if (at == written.ptr ||
        std::from_chars(at + 1 + (at[1] == '+' ? 1 : 0), written.ptr, power).ec != std::errc()) {
        return false;
    }
    exponent += power;
    constexpr int32_t kMaxExponent = 18;
    if (digits == 0 || exponent > kMaxExponent || exponent < -kMaxExponent) {
        return false;
    }
    Int128 scale = 1;
    for (int32_t k = 0; k < (exponent < 0 ? -exponent : exponent); ++k) {
        scale *= 10;
    }
    // amount * factor = amount * digits * 10^exponent; amount / factor the inverse.
    Int128 numerator = magnitude;
    Int128 denominator = 1;
    if (toEur) {
        denominator = digits;
        (exponent < 0 ? numerator : denominator) *= scale;
    } else {
        numerator *= digits;
        (exponent < 0 ? denominator : numerator) *= scale;
    }
    const Int128 truncated = numerator / denominator;
    value = static_cast<double>(truncated);
    return true;
}

// The factor as "%g" writes it, with as many more digits as reading it back needs to give the
// same float: the six of "%g" alone would round every factor of the file on each save (1234567
// would come back as 1234570, 0.9876543 as 0.987654), also those nobody changed.
std::string FactorText(float factor) {
    char text[32];
    for (int digits = 6; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(factor));
        if (std::strtof(text, nullptr) == factor) {
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(factor));
    return text;
}

} // namespace

CCurrencyFileAccess::CCurrencyFileAccess(const std::string& folder, const std::string& fileName,
                                         TollError& status)
    : CTxtFileAccess(folder, fileName) {
    Initialize(status);
}

bool CCurrencyFileAccess::Initialize(TollError& status) {
    constexpr const char* kLocation = "At CCurrencyFileAccess::Initialize. ";
    m_records.clear();
    if (!OpenFile(status, kModeRead, false)) {
        status.AppendLocation(kLocation);
        return false;
    }
    Log(Utf8String::FormatNewUtf8(
        "COUNTRY INFO LIB TRACE BEGIN (CCurrencyFileAccess::Initialize)"));
    std::string line;
    while (ReadTextLine(m_file.get(), line)) {
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.size() < kMinimumFields) {
            break;
        }
        CurrencyRecord record;
        record.id = ParseInt(fields[0]);
        record.code = fields[1];
        record.factor = static_cast<float>(ParseDouble(fields[2]));
        for (size_t i = 3; i + 1 < fields.size(); i += 2) {
            record.names.Add(LanguageIdOf(fields[i]), fields[i + 1]);
        }
        Log(Utf8String::FormatNewUtf8(R"(  "%hhs;%hhs;%hhs" --> %d "%hhs" %f)", fields[0].c_str(),
                                      fields[1].c_str(), fields[2].c_str(), record.id,
                                      record.code.c_str(), static_cast<double>(record.factor)));
        m_records.push_back(std::move(record));
    }
    Log(Utf8String::FormatNewUtf8("COUNTRY INFO LIB TRACE END (CCurrencyFileAccess::Initialize)"));
    if (!CloseFile()) {
        status.Set(codes::kCloseFailed, kLocation, "Cannot close file: \"" + m_fullPath + "\". ");
        return false;
    }
    return true;
}

bool CCurrencyFileAccess::GetCurrencyFactorByTableIndex(int32_t index, CurrencyRecord& record,
                                                        TollError& status) const {
    const auto position = static_cast<uint16_t>(index);
    if (position >= m_records.size()) {
        record = CurrencyRecord();
        status.Set(codes::kCurrency, "At CCurrencyFileAccess::GetCurrencyFactorByTableIndex. ",
                   kTableTooSmall);
        return false;
    }
    record = m_records[position];
    return true;
}

bool CCurrencyFileAccess::SetCurrencyFactorByTableIndex(int32_t index, float factor,
                                                        TollError& status) {
    const auto position = static_cast<uint16_t>(index);
    if (position >= m_records.size()) {
        status.Set(codes::kCurrency, "At CCurrencyFileAccess::SetCurrencyFactorByTableIndex. ",
                   kTableTooSmall);
        return false;
    }
    m_records[position].factor = factor;
    m_modified = true;
    return true;
}

bool CCurrencyFileAccess::SaveModifiedCurrencies(TollError& status) {
    if (!m_modified) {
        return true;
    }
    if (m_records.empty()) {
        status.Set(codes::kWriteFailed, kSaveLocation, "Currency list in memory is empty. ");
        return false;
    }
    if (!OpenFile(status, kModeWrite, false)) {
        status.AppendLocation(kSaveLocation);
        return false;
    }
    for (const CurrencyRecord& record : m_records) {
        char number[64];
        std::string line;
        std::snprintf(number, sizeof number, "%d;", record.id);
        line += number;
        line += record.code;
        line += ';';
        line += FactorText(record.factor);
        line += ';';
        for (const auto& [language, name] : record.names.Entries()) {
            line += LanguageCodeOf(language);
            line += ';';
            line += name;
            line += ';';
        }
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), m_file.get()) != line.size()) {
            line.pop_back();
            CloseFile();
            status.Set(codes::kWriteFailed, kSaveLocation,
                       "Cannot write line to file: \"" + line + "\". ");
            return false;
        }
    }
    if (!CloseFile()) {
        status.Set(codes::kCloseFailed, kSaveLocation, "Cannot close file. ");
        return false;
    }
    if (!Tmp2Original(status)) {
        status.AppendLocation(kSaveLocation);
        return false;
    }
    m_modified = false;
    return true;
}

CCurrency::CCurrency(TollError& status) : m_status(status) {}

CCurrency::~CCurrency() {
    ReleaseFileAccess();
}

bool CCurrency::EnsureAccess() {
    m_status.Reset();
    if (m_access) {
        return true;
    }
    auto access = std::make_unique<CCurrencyFileAccess>(m_options.m_CommonPath,
                                                        m_options.m_CurrenciesFile, m_status);
    if (!m_status.Ok()) {
        return false;
    }
    m_access = std::move(access);
    return true;
}

CurrencyInfo CCurrency::InfoOf(const CurrencyRecord& record) const {
    CurrencyInfo info;
    info.id = record.id;
    info.factor = record.factor;
    info.code = record.code;
    info.name = record.names.Text(m_options.m_Language);
    return info;
}

int32_t CCurrency::getAllCurrencyFactors(std::vector<CurrencyInfo>& list) {
    list.clear();
    if (!EnsureAccess()) {
        m_status.AppendLocation("At CCurrency::getAllCurrencyFactors. ");
        return Result();
    }
    CurrencyRecord record;
    for (int32_t i = 0; i < m_access->Count(); ++i) {
        if (!m_access->GetCurrencyFactorByTableIndex(i, record, m_status)) {
            m_status.AppendLocation("At CCurrency::getAllCurrencyFactors. ");
            break;
        }
        list.push_back(InfoOf(record));
    }
    return Result();
}

int32_t CCurrency::GetCurrencyById(int32_t id, CurrencyInfo& info) {
    // Emptied first: a lookup that finds none answers success, and the caller's record (one
    // it may have used before) would otherwise still name another currency.
    info = CurrencyInfo();
    if (!EnsureAccess()) {
        return Result();
    }
    CurrencyRecord record;
    for (int32_t i = 0; i < m_access->Count(); ++i) {
        if (m_access->GetCurrencyFactorByTableIndex(i, record, m_status) && record.id == id) {
            info = InfoOf(record);
        }
    }
    return Result();
}

int32_t CCurrency::GetCurrencyByCode(const std::string& code, CurrencyInfo& info) {
    info = CurrencyInfo(); // as by ID
    if (!EnsureAccess()) {
        return Result();
    }
    CurrencyRecord record;
    for (int32_t i = 0; i < m_access->Count(); ++i) {
        if (m_access->GetCurrencyFactorByTableIndex(i, record, m_status) && record.code == code) {
            info = InfoOf(record);
        }
    }
    return Result();
}

int32_t CCurrency::SetCurrencyFactor(int32_t id, float factor) {
    if (!EnsureAccess()) {
        m_status.AppendLocation("At CCurrency::SetCurrencyFactor. ");
        return Result();
    }
    CurrencyRecord record;
    for (int32_t i = 0; i < m_access->Count(); ++i) {
        if (m_access->GetCurrencyFactorByTableIndex(i, record, m_status) && record.id == id) {
            if (!m_access->SetCurrencyFactorByTableIndex(i, factor, m_status)) {
                m_status.AppendLocation("At CCurrency::SetCurrencyFactor. ");
            }
            break;
        }
    }
    return Result();
}

int32_t CCurrency::GetCurrencyFactor(int32_t id, float& factor) {
    constexpr const char* kLocation = "At CCurrency::GetCurrencyFactor. ";
    factor = 0.0f;
    if (!EnsureAccess()) {
        m_status.AppendLocation(kLocation);
        return Result();
    }
    CurrencyRecord record;
    for (int32_t i = 0; i < m_access->Count(); ++i) {
        if (m_access->GetCurrencyFactorByTableIndex(i, record, m_status) && record.id == id) {
            factor = record.factor;
        }
    }
    if (m_status.Ok() && factor == 0.0f) {
        m_status.Set(codes::kCurrency, "",
                     "Currency not found and/or returned currency factor = 0. ");
    }
    if (!m_status.Ok()) {
        m_status.AppendLocation(kLocation);
    }
    return Result();
}

int32_t CCurrency::Convert(int32_t id, int32_t& amount, bool toEur, const char* location) {
    if (amount == 0) {
        // Nothing to convert, but like every operation it needs the currency file: a missing
        // or unreadable file is reported here as well.
        if (!EnsureAccess()) {
            m_status.AppendLocation(location);
        }
        return Result();
    }
    float factor = 0.0f;
    if (GetCurrencyFactor(id, factor) != 0) {
        amount = 0;
        m_status.AppendLocation(location);
        return Result();
    }
    // The magnitude is converted and the sign kept; a result beyond the int32 range is
    // clamped to it.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(amount));
    double value = 0.0;
    if (!ConvertExactly(magnitude, factor, toEur, value)) {
        const double m = static_cast<double>(magnitude);
        value = toEur ? m / static_cast<double>(factor) : m * static_cast<double>(factor);
    }
    value = std::trunc(value);
    if (amount < 0) {
        value = -value;
    }
    if (std::isnan(value)) {
        value = 0.0;
    }
    if (value > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        amount = std::numeric_limits<int32_t>::max();
    } else if (value < static_cast<double>(std::numeric_limits<int32_t>::min())) {
        amount = std::numeric_limits<int32_t>::min();
    } else {
        amount = static_cast<int32_t>(value);
    }
    return Result();
}

int32_t CCurrency::CurrencyToEur(int32_t id, int32_t& amount) {
    return Convert(id, amount, true, "At CCurrency::CurrencyToEur. ");
}

int32_t CCurrency::EurToCurrency(int32_t id, int32_t& amount) {
    return Convert(id, amount, false, "At CCurrency::EurToCurrency. ");
}

bool CCurrency::ReleaseFileAccess() {
    bool ok = true;
    try {
        // The list in memory is whole whatever the last operation reported (a currency not
        // found, an index out of range, an error of another user of the status record), so a
        // changed factor is saved in every case rather than lost. An earlier error stays in the
        // status unless the saving fails.
        if (m_access) {
            TollError saving;
            ok = m_access->SaveModifiedCurrencies(saving);
            if (!ok) {
                saving.AppendLocation("At CCurrency::ReleaseFileAccess. ");
                m_status = saving;
            }
        }
    } catch (...) {
        m_status.Set(codes::kCloseFailed, "At CCurrency::ReleaseFileAccess. ",
                     "Releasing of the currencyfile failed. ");
        ok = false;
    }
    m_access.reset();
    return ok;
}

} // namespace toll
