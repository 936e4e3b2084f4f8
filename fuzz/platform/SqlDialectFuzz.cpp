// Tokenizes and translates arbitrary statement texts: the tokens always give back the text,
// and a translation never fails. Date texts are parsed and written back as well.

#include "platform/ado/DbValue.h"
#include "platform/ado/SqlDialect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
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
