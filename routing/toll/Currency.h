#pragma once
// Currencies of the toll library: the currency file ("Currencies.ini" by default) with one
// currency per line, "ID;CODE;factor;LNG;name;LNG;name...", the factor being units of the
// currency per euro; and the currency service that answers factors, lists the currencies with
// their names in the options' language, changes factors and converts amounts to and from
// euros. A conversion works on the amount's magnitude and keeps its sign (a negative amount, a
// toll reduction, would otherwise turn into a huge positive sum), truncates toward zero and
// clamps a result beyond the int32 range to it.
//
// Reading stops at the end of the file or at the first line with fewer than 3 fields. A save
// writes the temporary file and only then puts it in the place of the file. Status codes: the
// CCurrency operations return the low 16 bits of the status record's code (0 success) and
// report details into the status record they borrow. One object belongs to one thread.

#include <memory>
#include <string>
#include <vector>

#include "routing/toll/TollText.h"
#include "routing/toll/TollTypes.h"
#include "routing/toll/TxtFileAccess.h"

namespace toll {

struct CurrencyRecord {
    int32_t id = 0;
    std::string code;
    float factor = 0.0f;
    LanguageNames names;
};

struct CurrencyInfo {
    int32_t id = 0;
    float factor = 0.0f;
    std::string code;
    std::string name; // in the options' language
};

class CCurrencyFileAccess : public CTxtFileAccess {
public:
    // Reads the file; the status holds the result.
    CCurrencyFileAccess(const std::string& folder, const std::string& fileName, TollError& status);

    bool Initialize(TollError& status);
    int32_t Count() const noexcept { return static_cast<int32_t>(m_records.size()); }
    // The record at the index (taken as 16 bits); -7013 beyond the table, the out record
    // then empty.
    bool GetCurrencyFactorByTableIndex(int32_t index, CurrencyRecord& record,
                                       TollError& status) const;
    bool SetCurrencyFactorByTableIndex(int32_t index, float factor, TollError& status);
    // Writes the list back when it was changed; -7004 for an empty list or a short write, in
    // which case the file stays as it was.
    bool SaveModifiedCurrencies(TollError& status);
    bool IsModified() const noexcept { return m_modified; }

private:
    std::vector<CurrencyRecord> m_records;
    bool m_modified = false;
};

class CCurrency {
public:
    // The status record is borrowed and must outlive the object.
    explicit CCurrency(TollError& status);
    virtual ~CCurrency();
    CCurrency(const CCurrency&) = delete;
    CCurrency& operator=(const CCurrency&) = delete;

    void SetOptions(const SCIOptions& options) { m_options = options; }

    virtual int32_t getAllCurrencyFactors(std::vector<CurrencyInfo>& list);
    // The last record with the id; the out record is emptied first, so it is empty without one.
    virtual int32_t GetCurrencyById(int32_t id, CurrencyInfo& info);
    virtual int32_t GetCurrencyByCode(const std::string& code, CurrencyInfo& info);
    // Sets the factor of the first record with the id; no record, no change.
    virtual int32_t SetCurrencyFactor(int32_t id, float factor);
    // amount / factor and amount * factor, truncated toward zero; the sign is kept and a
    // result outside the int32 range is clamped to it. An unknown currency sets the amount
    // to 0 and reports -7013.
    virtual int32_t CurrencyToEur(int32_t id, int32_t& amount);
    virtual int32_t EurToCurrency(int32_t id, int32_t& amount);

    // The factor of the last record with the id; -7013 when none or 0.
    int32_t GetCurrencyFactor(int32_t id, float& factor);
    // Saves a changed list (when the status is success) and drops the file access.
    bool ReleaseFileAccess();

private:
    bool EnsureAccess();
    int32_t Result() const noexcept { return static_cast<int16_t>(m_status.code & 0xFFFF); }
    CurrencyInfo InfoOf(const CurrencyRecord& record) const;
    int32_t Convert(int32_t id, int32_t& amount, bool toEur, const char* location);

    TollError& m_status; // borrowed from the caller
    SCIOptions m_options;
    std::unique_ptr<CCurrencyFileAccess> m_access;
};

} // namespace toll
