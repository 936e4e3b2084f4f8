// The alias file reader and the rewriting of a text by what it read: the first line of the
// input is the text, the rest the alias file. Nothing may crash, hang or read out of bounds,
// and a text no pair matches comes back unchanged. A replacement that holds its own pattern
// grows the text with every such pair, exponentially over a file of them, as alias files
// define it; the run stops once the text is long, so inputs stay quick.

#include "fuzz/FuzzSeeds.h"
#include "kernel/tools/AliasManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
constexpr size_t kMaxRewrittenUnits = size_t{1} << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    const std::string text = end == std::string::npos ? input : input.substr(0, end);
    const std::string file = end == std::string::npos ? std::string() : input.substr(end + 1);

    const std::vector<kernel::AliasPair> pairs = kernel::ParseAliasFile(file);
    std::u16string rewritten(text.begin(), text.end());
    for (const kernel::AliasPair& pair : pairs) {
        if (rewritten.size() > kMaxRewrittenUnits) {
            break;
        }
        const bool matched = pair.Matches(rewritten);
        const std::u16string before = rewritten;
        pair.ReplaceIn(rewritten);
        if (!matched && rewritten != before) {
            __builtin_trap();
        }
    }
    return 0;
}

// The text's line, then the alias file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "Hauptstr. 5 St. Peter\n; aliases\nStr.=Strasse\n<St.=Sankt\nHauptstr>=Hauptstrasse\n"
        "*burg*=berg\r\nleer=\nno pair\n",
        "a-b/c+d\n*a*=aa\nb=\n<a>=z\n",
    });
    return 0;
}
