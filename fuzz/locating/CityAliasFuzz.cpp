// Arbitrary bytes as a "CityAlias.txt": the rules it gives are loaded into an alias index for
// a unit named by the first rule's unit, and each alias word is searched through it.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "common/text/WideString.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/locating/index/CityAlias.h"
#include "kernel/locating/index/IndexHit.h"
#include "kernel/locating/index/IndexSearchQuery.h"
#include "testing/ScratchFolder.h"

namespace {

const ScratchFolder& Folder() {
    static const ScratchFolder folder("cityalias-fuzz", ScratchFolder::kInMemory);
    return folder;
}

// Answers every text with one exact hit, so the alias path runs to its end.
class EveryName : public CDataLevel {
public:
    int32_t Search(const IndexSearchQuery& query, IndexHitSet& hits) override {
        IndexHit hit;
        hit.SetSource(4, static_cast<uint32_t>(query.GetText().Length()), 57);
        hit.Match.Exact = 1;
        hits.Insert(hit);
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder().Path() + "/CityAlias.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "## CITY ALIAS FILE V1.0\n";
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CityAliasRules rules;
    rules.Load(WideString::FromUtf8(path.c_str()));
    EveryName level;
    CAliasIndex index(&level, &level);
    index.LoadRules(rules, rules.Rules().empty() ? Utf8String() : rules.Rules().front().Unit);
    for (const CityAliasRule& rule : rules.Rules()) {
        IndexHitSet hits;
        index.Search(IndexSearchQuery(rule.ProcessedAlias, 1, 0, 0, 0), hits);
        for (const IndexHit& hit : hits) {
            (void)index.GetAliasName(hit.AliasId);
        }
    }
    return 0;
}

// The rules behind the file's first line.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "Big Apple~New York\r\n\r\n# a comment line\n   \n  # blanks before a comment\n"
        "Old Town~New Town~\nOst-Stadt~  BERLIN,  Mitte ~ North ~ignored\nno tilde here\n",
        "M\xC3\xBCnchen~Munich~Bayern\nK\xC3\xB6ln~Cologne\n",
    });
    return 0;
}
