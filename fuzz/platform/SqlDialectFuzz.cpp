// Tokenizes and translates arbitrary statement texts: the tokens always give back the text,
// and a translation never fails. The input is also spliced into one of the SQL Server forms
// the components write (the first two bytes pick the form and the place), so the server
// translation is reached inside its forms at once; every "?" of its output is a listed
// marker. Date texts are parsed and written back as well.

#include "fuzz/FuzzSeeds.h"
#include "platform/ado/DbValue.h"
#include "platform/ado/SqlDialect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

constexpr const char* kServerForms[] = {
    "SELECT %AttrTab%.[Note] FROM t WHERE a = ?",
    "SELECT * FROM t WITH (NOLOCK) WHERE a LIKE 'x%'",
    "SELECT * FROM t (NOLOCK)",
    "SELECT name FROM sysobjects WHERE name LIKE 'MML_%'",
    "SELECT COLUMNPROPERTY(OBJECT_ID('t'),'AUTOINC','IsIdentity')",
    "ALTER TABLE t ALTER COLUMN [c] VARCHAR(50) NOT NULL",
    "CREATE UNIQUE INDEX [pk_L]  ON t ([AUTOINC]) WITH PRIMARY",
    "DROP INDEX [sk_x] ON t",
    "SELECT '[x]', 'WITH (NOLOCK)' FROM t WHERE b = ?",
};

void CheckServer(const std::string& sql) {
    const auto translated = ado::TranslateForServer(sql);
    size_t markers = 0;
    for (const auto& token : ado::Tokenize(translated.text)) {
        markers += token.kind == ado::TokenKind::kSymbol && token.text == "?" ? 1 : 0;
    }
    if (markers != translated.markers.size()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
    CheckServer(sql);
    if (size >= 2) {
        const std::string form = kServerForms[data[0] % std::size(kServerForms)];
        const size_t at = data[1] % (form.size() + 1);
        CheckServer(form.substr(0, at) + sql.substr(2) + form.substr(at));
    }
    std::string joined;
    for (const auto& token : ado::Tokenize(sql)) {
        joined += token.text;
    }
    if (joined != sql) {
        std::abort();
    }
    (void)ado::FirstKeyword(sql);
    (void)ado::TranslateForFileEngine(sql);
    DATE date = 0;
    if (ado::ParseDateText(sql, date)) {
        DATE again = 0;
        if (!ado::ParseDateText(ado::DateText(date), again)) {
            std::abort();
        }
    }
    return 0;
}

// Statements the components write, a date text, and a splice (the first two bytes pick the
// form and the place).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({std::string(kServerForms[0]), std::string(kServerForms[5]),
                      "SELECT [a], 'it''s' FROM t WHERE d > #2024-01-31 12:30:00# -- note",
                      "2024-01-31 12:30:45", "\x02\x0A, [b] = N'x?' /* ? */"});
    return 0;
}
