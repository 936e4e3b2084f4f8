// Index keys per second: PreprocessText of typical town and street fields with the built-in
// special-character and phoneme tables and a few street affixes and abbreviations, for the
// steps of index keys (28) and of phonetic keys (156); cold (the dictionaries' caches emptied
// before every key) and from the caches.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/Dictionaries.h"
#include "kernel/locating/index/Preprocessor.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeTermCursors.h"

namespace {

// The resolver returns this id for GER, the terms carry it and PreprocessText is called with it,
// so the three uses have to change together.
constexpr uint16_t kGerman = 7;

// Codes are compared exactly and case-sensitively; one outside the five listed gives nullopt
// rather than a default language.
class Languages : public LanguageResolver {
public:
    std::optional<int16_t> LanguageId(const Utf8String& code) const override {
        const std::string c = code.CStr();
        if (c == "GER") {
            return kGerman;
        }
        if (c == "DUT") {
            return 9;
        }
        if (c == "ENG") {
            return 11;
        }
        if (c == "FRE") {
            return 13;
        }
        if (c == "DAN") {
            return 15;
        }
        return std::nullopt;
    }
};

FakeTerm Term(uint32_t id, const char* text, uint8_t position, int8_t weight) {
    FakeTerm term;
    term.id = id;
    term.text = text;
    term.position = position;
    term.weight = weight;
    term.language = kGerman;
    return term;
}

// One database's dictionaries: the built-in rule tables written and read back, German street
// affixes and their abbreviations.
struct Dictionaries {
    // Members are initialised in the order of their declaration, not of this list: linkTerms
    // copies terms, and db takes the addresses of the six members before it, so the declarations
    // must keep that order.
    Dictionaries()
        : folder("preproc-bench"),
          terms({Term(1,
                      "Stra\xC3\x9F"
                      "e",
                      3, 40),
                 Term(2, "str", 3, 40), Term(3, "Weg", 3, 50), Term(4, "Platz", 3, 50),
                 Term(5, "pl", 3, 50), Term(6, "Gasse", 3, 50), Term(7, "Sankt", 1, 30),
                 Term(8, "st", 1, 30), Term(9, "Allee", 3, 50), Term(10, "Am", 2, 20)}),
          relation({{1, 2}, {4, 5}, {7, 8}}), linkTerms(terms), linkRelation({{1, 2}, {4, 5}}),
          db(&terms, &relation, &linkTerms, &linkRelation, &phonemes, &specials) {
        phonemes.SetSource(&languages);
        specials.SetSource(&languages);
        phonemes.SetDirectory(folder.Path() + "/");
        specials.SetDirectory(folder.Path() + "/");
        // The writers are separate objects working in the same folder as the member tables. Their
        // Load(true) calls come first, so that Load(false) below finds the files there.
        PhonemeTable writer;
        writer.SetSource(&languages);
        writer.SetDirectory(folder.Path() + "/");
        writer.Load(true);
        SpecialCharacterTable specialWriter;
        specialWriter.SetSource(&languages);
        specialWriter.SetDirectory(folder.Path() + "/");
        specialWriter.Load(true);
        phonemes.Load(false);
        specials.Load(false);
        // Init comes last, once both tables have their language source, folder and contents.
        db.Init(folder.Path());
    }

    // Declared first and so destroyed last, after the tables and db that were pointed at its path.
    ScratchFolder folder;
    Languages languages;
    FakeTermCursor terms;
    // Pairs of term ids: {1, 2} joins Straße and str, {4, 5} Platz and pl, {7, 8} Sankt and st.
    FakeRelationCursor relation;
    FakeTermCursor linkTerms;
    // The pair {7, 8} is left out here, so Sankt and st stand unrelated although linkTerms holds
    // both.
    FakeRelationCursor linkRelation;
    PhonemeTable phonemes;
    SpecialCharacterTable specials;
    DictionaryDb db;
};

// Four towns and eight streets, built on the first call. Literals are split after \x9F because a
// hex escape takes in as many hex digits as follow, and the letter e would become part of it.
const std::vector<std::pair<const char*, int32_t>>& Fields() {
    static const std::vector<std::pair<const char*, int32_t>> fields = {
        {"M\xC3\xBCnchen", aftTOWN},
        {"Frankfurt am Main", aftTOWN},
        {"Sankt Peter-Ording", aftTOWN},
        {"Garmisch-Partenkirchen", aftTOWN},
        {"Hauptstra\xC3\x9F"
         "e",
         aftSTREET},
        {"Am Alten Markt", aftSTREET},
        {"Karl-Marx-Allee", aftSTREET},
        {"Schlo\xC3\x9F"
         "platz",
         aftSTREET},
        {"Kirchgasse", aftSTREET},
        {"Lindenweg", aftSTREET},
        {"Bahnhofstr.", aftSTREET},
        {"K\xC3\xB6nigsallee", aftSTREET},
    };
    return fields;
}

void PreprocessKeys(benchmark::State& state) {
    // Static, so the tables are written and read once and the caches outlive a single run of the
    // benchmark.
    static Dictionaries dictionaries;
    const auto steps = static_cast<uint32_t>(state.range(0));
    const bool cold = state.range(1) != 0;
    CPreprocessor pre;
    pre.SetDictionaryDb(&dictionaries.db);
    // Converted before the timed loop; inputs[i] must stay in step with Fields()[i], which
    // supplies the field type.
    std::vector<Utf8String> inputs;
    for (const auto& field : Fields()) {
        inputs.push_back(Utf8String::FromUtf8(field.first));
    }
    int64_t keys = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            // Clearing before each key keeps one field from warming the next. The clearing itself
            // is timed too and is part of the cold figure.
            if (cold) {
                dictionaries.db.ClearCaches();
            }
            Utf8String out;
            WordList words;
            pre.PreprocessText(inputs[i], steps | ppsLOWERCASE | ppsSEPARATORS | ppsTRIM, kGerman,
                               Fields()[i].second, out, words);
            benchmark::DoNotOptimize(words);
            ++keys;
        }
    }
    // Counts keys, not iterations: one iteration adds 12.
    state.SetItemsProcessed(keys);
}

} // namespace

BENCHMARK(PreprocessKeys)
    ->ArgNames({"steps", "cold"})
    ->Args({28, 1})
    ->Args({28, 0})
    ->Args({156, 1})
    ->Args({156, 0});
