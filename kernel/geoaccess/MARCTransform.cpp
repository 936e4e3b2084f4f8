/*
 * Maps three-letter language codes to numeric ids and names. The constructor loads the built-in
 * rows, and a lookup through GetIndex or GetLanguageId appends a row for a well-formed code it
 * does not find. Lookups can therefore change the table, and no method here takes a lock. Rows are
 * only ever appended, so a row number stays valid for the life of the object.
 */
#include "kernel/geoaccess/MARCTransform.h"

#include <cstring>
#include <iterator>
#include <new>

#include "common/log/LogClient.h"

namespace {

struct BuiltInLanguage {
    const char* code;
    int16_t id;
    const char* name;
};

constexpr BuiltInLanguage kBuiltIn[] = {
    {"DFT", 48, "Default"},
    {"DUT", 49, "Dutch"},
    {"ENG", 50, "English"},
    {"FRE", 51, "French"},
    {"GER", 52, "German"},
    {"ITA", 53, "Italian"},
    {"POR", 54, "Portuguese"},
    {"SPA", 55, "Spanish"},
    {"SWE", 56, "Swedish"},
    {"UND", 57, "Undefined"},
    {"LTZ", 58, "Letzeburgesch"},
    {"RUS", 60, "Russian"},
    {"POL", 61, "Polish"},
    {"DAN", 62, "Danish"},
    {"NOR", 63, "Norwegian"},
    {"FIN", 64, "Finnish"},
    {"GRE", 65, "Greek, Modern (1453- )"},
    {"ALB", 66, "Albanian"},
    {"SCC", 67, "Serbian"},
    {"MAC", 68, "Macedonian"},
    {"CAT", 69, "Catalan"},
    {"GEO", 70, "Georgian"},
    {"TUR", 71, "Turkish"},
    {"AZE", 72, "Azerbaijani"},
    {"ARM", 73, "Armenian"},
    {"CZE", 74, "Czech"},
    {"SLO", 75, "Slovak"},
    {"HUN", 76, "Hungarian"},
    {"SLV", 77, "Slovenian"},
    {"RUM", 78, "Romanian"},
    {"BUL", 79, "Bulgarian"},
    {"SCR", 80, "Croatian"},
    {"LAV", 82, "Latvian"},
    {"LIT", 83, "Lithuanian"},
    {"BEL", 84, "Belarusian"},
    {"EST", 85, "Estonian"},
    {"ICE", 86, "Icelandic"},
    {"FAO", 87, "Faroese"},
    {"MLT", 88, "Maltese"},
    {"BAQ", 89, "Basque"},
    {"GLG", 90, "Galician"},
    {"ACE", 92, "Achinese"},
    {"ARA", 94, "Arabic"},
    {"BEN", 95, "Bengali"},
    {"CHI", 96, "Chinese"},
    {"EGY", 97, "Egyptian"},
    {"EPO", 98, "Esperanto"},
    {"GEZ", 99, "Ethiopic"},
    {"GLE", 100, "Irish"},
    {"HEB", 101, "Hebrew"},
    {"HIN", 102, "Hindi"},
    {"IND", 103, "Indonesian"},
    {"JPN", 104, "Japanese"},
    {"LAT", 105, "Latin"},
    {"PER", 106, "Persian"},
    {"THA", 107, "Thai"},
    {"WLD", 108, "World"},
    {"WEL", 109, "Welsh"},
    {"AFR", 110, "Afrikaans"},
    {"UKR", 111, "Ukrainian"},
    {"KAZ", 112, "Kasachstan"},
};

constexpr int32_t kMaxRows = MARCTransform::kMaxBlocks * MARCTransform::kBlockRows;

// Reads exactly three characters of code, so the caller must supply at least that many. A name too
// long for the field is cut, and the terminator is set by hand because strncpy leaves it out in
// that case.
void FillRow(MARCTransform::CodeInfo& row, const char* code, int16_t id, const char* name) {
    std::memcpy(row.code, code, 3);
    row.code[3] = '\0';
    row.id = id;
    std::strncpy(row.name, name, sizeof row.name - 1);
    row.name[sizeof row.name - 1] = '\0';
}

} // namespace

MARCTransform::MARCTransform() {
    try {
        m_blocks.reserve(kMaxBlocks);
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create MARCTransform::CodeInfo of size %d in "
                  "MARCTransform::MARCTransform",
                  kMaxBlocks);
        return;
    }
    // On failure the row count stays 0 and the table starts out empty; the constructor reports
    // this only through the log.
    if (!Reserve(static_cast<int32_t>(std::size(kBuiltIn)))) {
        return;
    }
    for (const BuiltInLanguage& language : kBuiltIn) {
        // Row is used for writing because RowAt answers with the empty row for an index not yet
        // counted.
        FillRow(Row(m_rowCount), language.code, language.id, language.name);
        ++m_rowCount;
    }
}

MARCTransform::~MARCTransform() = default;

bool MARCTransform::Reserve(int32_t rows) {
    if (rows > kMaxRows) {
        return false;
    }
    try {
        // Adds whole blocks until the capacity covers rows. Growth of m_blocks moves only the
        // pointers, so existing rows stay in place and references from RowAt remain valid. Blocks
        // added before a failure are kept for the next call.
        while (static_cast<int32_t>(m_blocks.size()) * kBlockRows < rows) {
            m_blocks.push_back(std::make_unique<CodeInfo[]>(kBlockRows)); // zeroed
        }
    } catch (const std::bad_alloc&) {
        LogFormat("GeoAccess", loglevel::Error,
                  "Not enough memory to create CodeInfo of size %d in MARCTransform::Reserve",
                  kBlockRows);
        return false;
    }
    return true;
}

bool MARCTransform::Find(const char* code, int32_t& block, int32_t& position) const noexcept {
    if (code == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < m_rowCount; ++i) {
        // The comparison stops at a terminator, so a code shorter than three characters is not
        // read past its end and does not match a longer one.
        if (std::strncmp(RowAt(i).code, code, 3) == 0) {
            block = i / kBlockRows;
            position = i % kBlockRows;
            return true;
        }
    }
    return false;
}

bool MARCTransform::AddCode(const char* code, int32_t& block, int32_t& position) {
    if (code == nullptr || m_rowCount >= kMaxRows) {
        return false;
    }
    char upper[4] = {};
    for (int i = 0; i < 3; ++i) {
        char c = code[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        // A terminator also fails this test, so a short string is rejected before anything behind
        // it is read.
        if (c < 'A' || c > 'Z') {
            return false;
        }
        upper[i] = c;
    }
    if (!Reserve(m_rowCount + 1)) {
        return false;
    }
    // Packs the letters as five-bit numbers from 0 to 25, so different codes get different ids.
    // The top bit makes the int16_t negative, which keeps these ids apart from the positive
    // built-in ones. "ABC" gives 0x8000 | 0 | 1 << 5 | 2 = 0x8022, or -32734.
    const auto id = static_cast<int16_t>(0x8000 | (upper[0] - 'A') << 10 | (upper[1] - 'A') << 5 |
                                         (upper[2] - 'A'));
    // No name is known for an added code, so the code itself serves as the name.
    FillRow(Row(m_rowCount), upper, id, upper);
    block = m_rowCount / kBlockRows;
    position = m_rowCount % kBlockRows;
    // Counted last: block and position must be taken from the old count, and the row is filled
    // before Find or RowAt can reach it.
    ++m_rowCount;
    return true;
}

int16_t MARCTransform::GetLanguageId(const char* code) {
    const int32_t row = GetIndex(code);
    // The row is negative when the code is null, or when it was not found and could not be added:
    // not three letters, table full or no memory.
    return row < 0 ? kUndefinedId : RowAt(row).id;
}

int32_t MARCTransform::GetIndex(const char* code) {
    int32_t block = 0;
    int32_t position = 0;
    if (Find(code, block, position) || AddCode(code, block, position)) {
        // Joins what Find and AddCode split with / and %, giving the running row number that RowAt
        // expects.
        return block * kBlockRows + position;
    }
    return -1;
}

const MARCTransform::CodeInfo& MARCTransform::RowAt(int32_t row) const noexcept {
    // Shared by all calls and never destroyed before program exit, so the returned reference is
    // valid even for a bad row such as the -1 from GetIndex.
    static const CodeInfo kEmpty{};
    if (row < 0 || row >= m_rowCount) {
        return kEmpty;
    }
    return m_blocks[row / kBlockRows][row % kBlockRows];
}
