#pragma once
// Two more files of the toll library.
//
// The modified cost factors file ("ModifiedCostFactors.bin") keeps the cost factors the user
// changed: 12-byte records {int16 country, int32 vehicle class, int16 special factor,
// float32 factor}, little-endian, no header. A missing file is an empty list; a trailing
// partial record is ignored. A save writes the temporary file and puts it in place only when
// every record was written; an empty list deletes the file (the factors are back to their
// defaults). After a failed save the file is unchanged and the list stays modified.
//
// The types file holds multi-language names of numbered items in four lists, one line per
// item: "KEYWORD;ID;LNG;name;LNG;name...", keyword "NDTt", "TSTt", "TVSt" or "TSYt"; lines
// with another keyword are dropped, and reading stops at the first line with fewer than two
// fields. One object belongs to one thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "routing/toll/TollText.h"
#include "routing/toll/TxtFileAccess.h"

namespace toll {

struct ModifiedCostFactor {
    int16_t country = 0;
    int32_t classId = 0;
    int16_t specialFactorId = 0;
    float factor = 0.0f;

    static constexpr size_t kRecordSize = 12;
};

// Byte form of a record and back (little-endian, file layout).
void EncodeCostFactor(const ModifiedCostFactor& record,
                      uint8_t (&bytes)[ModifiedCostFactor::kRecordSize]);
ModifiedCostFactor DecodeCostFactor(const uint8_t* bytes);

class CModifiedCostFactorFileAccess : public CTxtFileAccess {
public:
    CModifiedCostFactorFileAccess(const std::string& folder, const std::string& fileName,
                                  TollError& status);
    ~CModifiedCostFactorFileAccess() override = default;

    bool Initialize(TollError& status);
    // The first record equal in the three values sets the factor; otherwise it is unchanged.
    void GetCostFactor(int16_t country, int32_t classId, int16_t specialFactorId,
                       float& factor) const;
    // Special factor -1 drops every change; class -1 drops the changes of the country under
    // that special factor; otherwise the record is changed or appended.
    void SetCostFactor(int16_t country, int32_t classId, int16_t specialFactorId, float factor);
    bool SaveModifiedCostFactors(TollError& status);

    const std::vector<ModifiedCostFactor>& Records() const noexcept { return m_records; }
    bool IsModified() const noexcept { return m_modified; }

protected:
    // Writes the bytes to the open stream; the number written. A seam for tests of short
    // writes.
    virtual size_t WriteBytes(const uint8_t* bytes, size_t count);

private:
    std::vector<ModifiedCostFactor> m_records;
    bool m_modified = false;
};

struct TypeName {
    int32_t id = 0;
    LanguageNames name;
};

class CTypesFileAccess : public CTxtFileAccess {
public:
    // Name types the country reader asks by: 2 "TVSt", 3 "NDTt", 4 "TSTt", 5 "TSYt".
    static constexpr std::array<const char*, 4> kKeywords = {"TVSt", "NDTt", "TSTt", "TSYt"};

    CTypesFileAccess(const std::string& folder, const std::string& fileName, TollError& status);
    ~CTypesFileAccess() override = default;

    bool Initialize(TollError& status);
    // The list of a keyword; an empty list for another keyword.
    const std::vector<TypeName>& List(const std::string& keyword) const;
    // The list of a name type 2 to 5; an empty list for another type.
    const std::vector<TypeName>& ListByNameType(int32_t nameType) const;

private:
    std::array<std::vector<TypeName>, 4> m_lists;
    std::vector<TypeName> m_none;
};

} // namespace toll
