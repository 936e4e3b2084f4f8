// Parses arbitrary connection strings: the items, the provider choice and the masking of
// passwords, which must leave an already masked text as it is.

#include "fuzz/FuzzSeeds.h"
#include "platform/ado/ConnectionString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    const ado::ConnectionString items(text);
    (void)items.Find(u"Data Source");
    (void)ado::ChooseProvider(items);
    const std::u16string masked = ado::MaskConnectionPasswords(text);
    if (ado::MaskConnectionPasswords(masked) != masked) {
        std::abort();
    }
    return 0;
}

// UTF-16 texts, low byte first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        fuzzseeds::Utf16(u"Provider=SQLOLEDB.1;Data Source=srv;Password=geheim;User ID=sa"),
        fuzzseeds::Utf16(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"C:\\a;b.mdb\";PWD=x"),
        fuzzseeds::Utf16(u"Driver={PostgreSQL};Server=db;Pwd=****;"),
    });
    return 0;
}
