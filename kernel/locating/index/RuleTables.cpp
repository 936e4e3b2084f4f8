/*
 * Loads two rule tables, phoneme rules and special character rows, into memory and writes their
 * files from the built-in rows. Load answers at once when the table is already loaded, builds the
 * file when asked to, reads it otherwise, and falls back to hard-coded rows when it cannot be
 * opened. The phoneme file carries its rules twice: as a compact block in the header extension,
 * which is read first, and as plain text items, used when there is no extension to read. The
 * special character file has text items only. RuleTableCursor then walks the loaded rows.
 */
#include "kernel/locating/index/RuleTables.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "common/log/LogClient.h"
#include "kernel/locating/index/IndexDataFile.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr const char* kPhonemeFile = "Phoneme";
constexpr const char* kSpecialCharacterFile = "SpecialCharacter";
constexpr int32_t kPhonemeItemsPerRow = 5;
constexpr int32_t kSpecialItemsPerRow = 3;
// The block head is two 16-bit numbers, low byte first: the size of the whole block including this
// head, then the row count.
constexpr size_t kBlockHeadBytes = 4;
constexpr uint16_t kUndefined = 57;

// Every text item of a name file's data area, in file order.
std::vector<Utf8String> ReadAllItems(NameFile& file) {
    std::vector<Utf8String> items;
    Utf8String text;
    // Any result but NoError ends the loop, so the end of the data and a failed read look the same
    // here. The caller gets the items read up to that point.
    for (int32_t result = file.ReadFirst(text); result == locerr::NoError;
         result = file.ReadNext(text)) {
        items.push_back(text);
    }
    return items;
}

// A decimal number as the builder writes one: an optional minus and digits.
bool IsDecimal(const Utf8String& text) {
    // "-12" and "7" pass; "", "-", "+5" and "1 " do not. The number of digits is not limited.
    const char* c = text.CStr();
    if (*c == '-') {
        ++c;
    }
    if (*c == '\0') {
        return false;
    }
    for (; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    return true;
}

// Whether the text items of a rule table hold together: whole rows of perRow items, a decimal
// number in each of the numeric columns. A table that does not is noted as damage of its file
// (a lost terminator merges two items and shifts every row behind it).
bool ItemsHoldTogether(const NameFile& file, const std::vector<Utf8String>& items, size_t perRow,
                       std::initializer_list<size_t> numeric) {
    // For example, 11 items at 5 per row leave a remainder of 1 and are refused before any column
    // is looked at. The check also keeps items[i + column] inside the vector below, as long as
    // each column is smaller than perRow.
    if (items.size() % perRow != 0) {
        file.NoteDamage(std::to_string(items.size()) + " texts, no whole rows of " +
                        std::to_string(perRow));
        return false;
    }
    for (size_t i = 0; i < items.size(); i += perRow) {
        for (const size_t column : numeric) {
            if (!IsDecimal(items[i + column])) {
                // Rows are counted from 1 in the note. Only the first bad item is noted, because
                // after a shift the following rows would mostly fail as well.
                file.NoteDamage("row " + std::to_string(i / perRow + 1) + " holds \"" +
                                items[i + column].CStr() + "\" where a number belongs");
                return false;
            }
        }
    }
    return true;
}

// Only the low 16 bits are kept, low byte first: 300 becomes 44, 1.
void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFFU));
    out.push_back(static_cast<uint8_t>((value >> 8U) & 0xFFU));
}

void PutText(std::vector<uint8_t>& out, const Utf8String& text) {
    const char* bytes = text.CStr();
    out.insert(out.end(), bytes, bytes + std::strlen(bytes));
    // The terminator is the only mark of a text's end in the block; BlockReader::Text searches for
    // it.
    out.push_back(0);
}

// Reads inside [m_pos, m_end) only; every failure leaves the reader failed.
class BlockReader {
public:
    BlockReader(const uint8_t* bytes, size_t end) : m_bytes(bytes), m_end(end) {}
    bool Text(Utf8String& text) {
        // The search stops at m_end, so a text whose terminator is missing fails instead of
        // running on into foreign bytes. The position test comes first because Seek may have set a
        // position behind the end.
        const void* nul = m_pos < m_end ? std::memchr(m_bytes + m_pos, 0, m_end - m_pos) : nullptr;
        if (nul == nullptr) {
            return false;
        }
        const size_t length = static_cast<const uint8_t*>(nul) - (m_bytes + m_pos);
        text = Utf8String::FromUtf8(
            std::string(reinterpret_cast<const char*>(m_bytes + m_pos), length).c_str());
        m_pos += length + 1;
        return true;
    }
    bool U16(uint16_t& value) {
        // The subtraction is unsigned and needs m_pos to be no larger than m_end. ParseBlock keeps
        // to this by starting each row with Text, which fails when the position lies behind the
        // end.
        if (m_end - m_pos < 2) {
            return false;
        }
        value = static_cast<uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8U));
        m_pos += 2;
        return true;
    }
    bool I32(int32_t& value) {
        if (m_end - m_pos < 4) {
            return false;
        }
        // The bytes are gathered in an unsigned value so that the top byte can be shifted into the
        // sign bit; FF FF FF FF becomes -1 only in the cast.
        uint32_t raw = 0;
        for (size_t i = 0; i < 4; ++i) {
            raw |= static_cast<uint32_t>(m_bytes[m_pos + i]) << (8U * i);
        }
        value = static_cast<int32_t>(raw);
        m_pos += 4;
        return true;
    }
    void Seek(size_t position) { m_pos = position; }

private:
    const uint8_t* m_bytes;
    size_t m_end;
    size_t m_pos = 0;
};

PhonemeRule BuiltInRule(const PhonemeRuleSource& source, const LanguageResolver& languages) {
    PhonemeRule rule;
    rule.id = Utf8String::FromUtf8(source.id);
    rule.pattern = Utf8String::FromUtf8(source.pattern);
    rule.replacement = Utf8String::FromUtf8(source.replacement);
    // The built-in source names its language as text; the resolver turns it into the code that the
    // rows and the files hold.
    rule.language = ResolveRowLanguage(languages, Utf8String(source.language));
    rule.position = source.position;
    return rule;
}

} // namespace

template <typename Row> int32_t RuleTableCursor<Row>::MoveFirst() {
    // The position is set to row 0 even for an empty table; Current checks the range itself and
    // then answers EndOfRecords.
    m_nCurrentRow = 0;
    return m_rows.empty() ? locerr::EndOfRecords : locerr::NoError;
}

template <typename Row> int32_t RuleTableCursor<Row>::MoveNext() {
    // At the last row the position stays where it is, so Current still gives that row after
    // EndOfRecords.
    if (m_rows.empty() || m_nCurrentRow + 1 >= RowCount()) {
        return locerr::EndOfRecords;
    }
    ++m_nCurrentRow;
    return locerr::NoError;
}

template <typename Row> int32_t RuleTableCursor<Row>::Current(Row& row) const {
    // On EndOfRecords the caller's row is left untouched.
    if (m_nCurrentRow < 0 || m_nCurrentRow >= RowCount()) {
        return locerr::EndOfRecords;
    }
    row = m_rows[static_cast<size_t>(m_nCurrentRow)];
    return locerr::NoError;
}

// The cursor's members are defined in this source file only, so a cursor over another row type
// needs its own instantiation here or it will not link.
template class RuleTableCursor<PhonemeRule>;
template class RuleTableCursor<SpecialCharacterRow>;

std::vector<uint8_t> PhonemeTable::LayOutBlock(const std::vector<PhonemeRule>& rows) {
    std::vector<uint8_t> block;
    // A placeholder for the size, which is known only after the last row and is filled in at the
    // end.
    PutU16(block, 0);
    PutU16(block, static_cast<uint32_t>(rows.size()));
    for (const PhonemeRule& rule : rows) {
        PutText(block, rule.pattern);
        // A negative language is stored as its 16-bit pattern, and ParseBlock casts it back to
        // int16_t: -1 travels as 65535.
        PutU16(block, static_cast<uint16_t>(rule.language));
        PutText(block, rule.replacement);
        const auto kind = static_cast<uint32_t>(rule.position);
        for (uint32_t i = 0; i < 4; ++i) {
            block.push_back(static_cast<uint8_t>((kind >> (8U * i)) & 0xFFU));
        }
        PutText(block, rule.id);
    }
    // For one rule with pattern "ph", replacement "f" and id "7" the size is 4 + 3 + 2 + 2 + 4 + 2
    // = 17, stored as 17, 0.
    block[0] = static_cast<uint8_t>(block.size() & 0xFFU);
    block[1] = static_cast<uint8_t>((block.size() >> 8U) & 0xFFU);
    return block;
}

std::vector<PhonemeRule> PhonemeTable::ParseBlock(const uint8_t* bytes, size_t length) {
    std::vector<PhonemeRule> rows;
    BlockReader head(bytes, length);
    uint16_t size = 0;
    uint16_t count = 0;
    if (!head.U16(size) || !head.U16(count)) {
        return rows;
    }
    // The stated size bounds the parse as much as the bytes present do.
    BlockReader reader(bytes, std::min<size_t>(size, length));
    // A stated size below 4 puts this position behind the reader's end; the first Text then fails
    // and no row results.
    reader.Seek(kBlockHeadBytes);
    for (uint16_t i = 0; i < count; ++i) {
        PhonemeRule rule;
        uint16_t language = 0;
        // The short-circuit order of these reads is the block's field order and must match
        // LayOutBlock. It differs from the order of the text items, where the language comes last.
        // A row cut off in the middle is dropped whole, and the rows before it are kept.
        if (!reader.Text(rule.pattern) || !reader.U16(language) || !reader.Text(rule.replacement) ||
            !reader.I32(rule.position) || !reader.Text(rule.id)) {
            break;
        }
        rule.language = static_cast<int16_t>(language);
        rows.push_back(std::move(rule));
    }
    return rows;
}

int32_t PhonemeTable::Load(bool build) {
    // The default header matters only when building; reading does not use it.
    return Load(build, VersionHeader());
}

int32_t PhonemeTable::Load(bool build, const VersionHeader& header) {
    LogFormat(kChannel, loglevel::Detail, "Initializing phoneme table");
    // Resolving the built-in languages dereferences the source, in Build as well as in the
    // fallback below, so it is checked before either can run.
    if (m_pSource == nullptr) {
        return locerr::NotInitialized;
    }
    // This comes before the build test: a loaded table is not built again, even when build is
    // true.
    if (m_bLoaded) {
        return locerr::NoError;
    }
    if (build) {
        return Build(header);
    }
    NameFile file;
    if (file.Open(m_directory + kPhonemeFile, true, false, 0) != locerr::NoError) {
        LogFormat(kChannel, loglevel::Warning, "Warning: Using outdated hard-coded phoneme table");
        for (const PhonemeRuleSource& source : BuiltInPhonemeRules()) {
            m_rows.push_back(BuiltInRule(source, *m_pSource));
        }
        m_bLoaded = true;
        return locerr::NoError;
    }
    uint8_t head[2] = {};
    // The first read fetches only the two size bytes. The second fetches the whole block including
    // these bytes, which is why the count is found at block[2] and block[3].
    if (file.ReadHeaderExtension(head, sizeof head) == locerr::NoError) {
        const uint32_t size = head[0] | (static_cast<uint32_t>(head[1]) << 8U);
        std::vector<uint8_t> block(size);
        if (size >= kBlockHeadBytes &&
            file.ReadHeaderExtension(block.data(), size) == locerr::NoError) {
            m_rows = ParseBlock(block.data(), block.size());
            m_bLoaded = true;
            // The block's rows end within its stated size.
            const uint32_t count = block[2] | (static_cast<uint32_t>(block[3]) << 8U);
            if (m_rows.size() != count) {
                file.NoteDamage("the rule block states " + std::to_string(count) + " rows, its " +
                                std::to_string(size) + " bytes hold " +
                                std::to_string(m_rows.size()));
            }
        } else {
            // A stated size that is shorter than the block's head or longer than the header
            // extension: the rules cannot be read, and a table left empty without a word would
            // search with no phonetic rules at all.
            file.NoteDamage("the rule block states " + std::to_string(size) +
                            " bytes and cannot be read");
        }
    } else {
        ReadTextItems(file);
    }
    return file.Close();
}

void PhonemeTable::ReadTextItems(StringFile& file) {
    const std::vector<Utf8String> items = ReadAllItems(file);
    // The answer is not used: a damaged table is noted, and its rows are loaded all the same.
    // Columns 2 and 4 are the position and the language.
    ItemsHoldTogether(file, items, static_cast<size_t>(kPhonemeItemsPerRow), {2, 4});
    // The division drops an incomplete last row, so item[4] below stays inside the vector.
    const size_t rows = items.size() / kPhonemeItemsPerRow;
    m_rows.clear();
    for (size_t r = 0; r < rows; ++r) {
        const Utf8String* item = &items[r * kPhonemeItemsPerRow];
        PhonemeRule rule;
        rule.pattern = item[0];
        rule.replacement = item[1];
        rule.position = item[2].ToInt(0);
        rule.id = item[3];
        rule.language = static_cast<int16_t>(item[4].ToInt(kUndefined));
        m_rows.push_back(std::move(rule));
    }
    m_bLoaded = true;
}

int32_t PhonemeTable::Build(const VersionHeader& header) {
    NameFile file;
    int32_t result = file.Create(m_directory + kPhonemeFile);
    // Results are combined with OR so that a later success does not hide an earlier failure. Two
    // different failures can merge into a value that is neither of their codes.
    result |= file.WriteVersionHeader(header);
    m_rows.clear();
    for (const PhonemeRuleSource& source : BuiltInPhonemeRules()) {
        m_rows.push_back(BuiltInRule(source, *m_pSource));
    }
    // The rows are usable in memory from here on, whatever the writing below returns.
    m_bLoaded = true;
    size_t computed = kBlockHeadBytes;
    for (const PhonemeRule& rule : m_rows) {
        uint32_t offset = 0;
        // This order is the one ReadTextItems expects; both must change together.
        const Utf8String items[kPhonemeItemsPerRow] = {
            rule.pattern, rule.replacement, Utf8String(rule.position), rule.id,
            Utf8String(static_cast<int32_t>(rule.language))};
        for (const Utf8String& item : items) {
            result |= file.Append(item, offset);
        }
        // Besides the text bytes a row takes 3 terminators, 4 bytes for the position and 2 for the
        // language. This second count checks LayOutBlock, so a field added there must be added
        // here too.
        computed += std::strlen(rule.pattern.CStr()) + std::strlen(rule.replacement.CStr()) +
                    std::strlen(rule.id.CStr()) + 3 + 4 + 2;
    }
    const std::vector<uint8_t> block = LayOutBlock(m_rows);
    // A block of 64 KiB or more cannot state its size; the 16-bit comparison shows that.
    const int32_t layout = static_cast<uint16_t>(block.size()) == static_cast<uint16_t>(computed)
                               ? locerr::NoError
                               : locerr::Unspecified;
    result |= file.WriteHeaderExtension(block.data(), static_cast<uint32_t>(block.size()));
    result |= file.Close();
    return result | layout;
}

int32_t SpecialCharacterTable::Load(bool build) {
    return Load(build, VersionHeader());
}

int32_t SpecialCharacterTable::Load(bool build, const VersionHeader& header) {
    LogFormat(kChannel, loglevel::Detail, "Initializing special character table");
    if (m_pSource == nullptr) {
        return locerr::NotInitialized;
    }
    if (m_bLoaded) {
        return locerr::NoError;
    }
    if (build) {
        return Build(header);
    }
    NameFile file;
    if (file.Open(m_directory + kSpecialCharacterFile, true, false, 0) != locerr::NoError) {
        LogFormat(kChannel, loglevel::Warning,
                  "Warning: Using outdated hard-coded special character table");
        SpecialCharacterRow row;
        row.character = Utf8String::FromUtf8("\xC3\xBC"); // ü
        row.transliteration = "ue";
        row.language = kFallbackSpecialCharacterLanguage;
        // The fallback is this single row, not the built-in list that Build writes.
        m_rows.assign(1, row);
        m_bLoaded = true;
        return locerr::NoError;
    }
    const std::vector<Utf8String> items = ReadAllItems(file);
    ItemsHoldTogether(file, items, static_cast<size_t>(kSpecialItemsPerRow), {2});
    // Seven items give 7 / 3 = 2 rows; the seventh is noted as damage above and left out.
    const size_t rows = items.size() / kSpecialItemsPerRow;
    for (size_t r = 0; r < rows; ++r) {
        const Utf8String* item = &items[r * kSpecialItemsPerRow];
        SpecialCharacterRow row;
        row.character = item[0];
        row.transliteration = item[1];
        row.language = static_cast<int16_t>(item[2].ToInt(kUndefined));
        m_rows.push_back(std::move(row));
    }
    m_bLoaded = true;
    return file.Close();
}

int32_t SpecialCharacterTable::Build(const VersionHeader& header) {
    NameFile file;
    int32_t result = file.Create(m_directory + kSpecialCharacterFile);
    result |= file.WriteVersionHeader(header);
    m_rows.clear();
    for (const SpecialCharacterSource& source : BuiltInSpecialCharacters()) {
        SpecialCharacterRow row;
        row.character = Utf8String::FromUtf8(source.character);
        row.transliteration = Utf8String::FromUtf8(source.transliteration);
        row.language = ResolveRowLanguage(*m_pSource, Utf8String(source.language));
        uint32_t offset = 0;
        // Character, transliteration and language are appended in the order in which Load takes
        // them as items 0, 1 and 2. The language goes out as decimal text, as the check of column
        // 2 requires.
        result |= file.Append(row.character, offset);
        result |= file.Append(row.transliteration, offset);
        result |= file.Append(Utf8String(static_cast<int32_t>(row.language)), offset);
        m_rows.push_back(std::move(row));
    }
    m_bLoaded = true;
    result |= file.Close();
    return result;
}
