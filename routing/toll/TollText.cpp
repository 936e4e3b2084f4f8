/*
 * Reads a text stream line by line, cuts a line into fields at the semicolons, turns fields into
 * numbers and language ids, and keeps texts by language. The functions fit together in that order:
 * ReadTextLine, SplitFields, then the converters on single fields. Bad input shows only in the
 * return value, such as 0 or the undefined language id. Both language lookups go through one table
 * per thread.
 */
#include "routing/toll/TollText.h"

#include <cstdlib>

#include "common/text/Utf8String.h"
#include "common/text/Utf8Tokenizer.h"
#include "kernel/geoaccess/MARCTransform.h"

namespace toll {

bool ReadTextLine(std::FILE* file, std::string& line, size_t maxLength) {
    line.clear();
    if (file == nullptr) {
        return false;
    }
    bool any = false;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        // Set before the line feed test, so an empty line still reports true and only a call that
        // meets the end at once reports false.
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() < maxLength) {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // A zero byte ends the text of a line.
    const size_t zero = line.find('\0');
    if (zero != std::string::npos) {
        line.resize(zero);
    }
    return any;
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    if (line.empty()) {
        return fields;
    }
    Utf8Tokenizer tokenizer(";");
    const int32_t count = tokenizer.Split(Utf8String::FromUtf8(line.c_str()));
    fields.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const char* text = tokenizer.GetToken(i).CStr();
        fields.emplace_back(text != nullptr ? text : "");
    }
    return fields;
}

namespace {

MARCTransform& LanguageTable() {
    // Lookups never add rows here, but the table is one per thread all the same.
    thread_local MARCTransform table;
    return table;
}

} // namespace

int32_t LanguageIdOf(const std::string& code) {
    if (code.size() < 3) {
        return MARCTransform::kUndefinedId;
    }
    MARCTransform& table = LanguageTable();
    int32_t block = 0;
    int32_t position = 0;
    if (!table.Find(code.c_str(), block, position)) {
        return MARCTransform::kUndefinedId;
    }
    // Find gives a block and a place inside it, while RowAt counts rows straight through: block 2,
    // position 3 is row 2 * kBlockRows + 3.
    return table.RowAt(block * MARCTransform::kBlockRows + position).id;
}

std::string LanguageCodeOf(int32_t language) {
    MARCTransform& table = LanguageTable();
    for (int32_t row = 0; row < table.RowCount(); ++row) {
        if (table.RowAt(row).id == language) {
            return table.RowAt(row).code;
        }
    }
    return "UND";
}

int32_t ParseInt(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, 3000000000 gets through strtol and gives 0 here instead of wrapping
    // to a negative number.
    if (value > INT32_MAX || value < INT32_MIN) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

double ParseDouble(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

void LanguageNames::Add(int32_t language, const std::string& text) {
    // Replacing in place keeps the order: after adding A, B and A again, A is still the first
    // entry, the one Text falls back to.
    for (auto& entry : m_entries) {
        if (entry.first == language) {
            entry.second = text;
            return;
        }
    }
    m_entries.emplace_back(language, text);
}

std::string LanguageNames::Text(int32_t language, bool* found) const {
    for (const auto& entry : m_entries) {
        if (entry.first == language) {
            if (found != nullptr) {
                *found = true;
            }
            return entry.second;
        }
    }
    if (found != nullptr) {
        *found = false;
    }
    return m_entries.empty() ? std::string() : m_entries.front().second;
}

bool LanguageNames::Has(int32_t language) const {
    for (const auto& entry : m_entries) {
        if (entry.first == language) {
            return true;
        }
    }
    return false;
}

} // namespace toll
