/*
 * Exercises the address fields, each holding a searched or candidate value, by comparing strings,
 * house numbers, regions, towns and postcodes with one another. A field gets its value either
 * directly from a test or from an index record that hands it over through Accept. Preprocess then
 * applies steps chosen by a bit mask, and Compare returns a code and, if given a FieldMatch,
 * reports the score there. The code's meaning depends on the field kind and method, so the tests
 * check code and score together. Log texts are checked only while the LogCapture, created before
 * the calls, reports itself active.
 */
#include "kernel/locating/index/AddressFields.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "kernel/locating/index/LocatingError.h"
#include "testing/DictionaryTestSupport.h"
#include "testing/LocatingTestSupport.h"

namespace {

// A preprocessor bound to a dictionary database (none by default), handed to the fields.
class TestPreprocessor {
public:
    // The database is passed as a plain pointer, so a test declares it before this object and it
    // is destroyed after it.
    explicit TestPreprocessor(DictionaryDb* db = nullptr) { m_pre.SetDictionaryDb(db); }
    TestPreprocessor(const TestPreprocessor&) = delete;
    TestPreprocessor& operator=(const TestPreprocessor&) = delete;
    CPreprocessor* Get() { return &m_pre; }

private:
    CPreprocessor m_pre;
};

// Builds the field by the route index data takes, through a record and Accept. The record ends
// with this function, so the returned field must hold everything it needs itself.
CHouseNumberField Range(const char* from, const char* to, int32_t structure) {
    HNrPrimData record;
    record.HNrStart = from;
    record.HNrEnd = to;
    record.HNrStructure = structure;
    CHouseNumberField field;
    record.Accept(field);
    return field;
}

// Makes a postcode field from a record in the same way. With no rep given the record carries an
// empty replacement pattern, so only the postcode itself can match.
CPostcodeField Candidate(const char* postcode, const char* rep = "") {
    City2PrimData record;
    record.Postcode = postcode;
    record.RepPostcode = rep;
    CPostcodeField field;
    record.Accept(field);
    return field;
}

FakeTerm Term(uint32_t id, const char* text, uint8_t position, int8_t weight) {
    FakeTerm term;
    term.id = id;
    term.text = text;
    term.position = position;
    term.weight = weight;
    return term;
}

} // namespace

TEST(AddressStringField, WrongFieldKindsAndMethods) {
    LogCapture log;
    TestPreprocessor pre;
    CAddressStringField field;
    field.Init(nullptr, nullptr, 50, 0);
    field.Set("Main Street", "", 7);
    field.Preprocess(pre.Get(), 0x63);
    CRegionField region;
    CPostcodeField postcode;
    // A field of another kind gives INT_MIN, which stands apart from the -1, 0 and 1 that
    // comparisons return. The null match is accepted here.
    EXPECT_EQ(field.Compare(pre.Get(), region, 0, 0, 0, nullptr), INT_MIN);
    EXPECT_EQ(field.Compare(pre.Get(), postcode, 0, 0, 0, nullptr), INT_MIN);

    CStreetField other;
    other.Set("Main Street", "", 7);
    other.Preprocess(pre.Get(), 0x63);
    // Both methods are refused with -1. The score preset to 30 goes back to 0, so a value left
    // from an earlier comparison cannot pass for a result.
    for (const int32_t method : {8, -1}) {
        SCOPED_TRACE(method);
        FieldMatch match;
        match.Score = 30;
        EXPECT_EQ(field.Compare(pre.Get(), other, method, 0, 0, &match), -1);
        EXPECT_EQ(match.Score, 0);
    }
    for (const int32_t method : {2, 4}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(field.Compare(pre.Get(), other, method, 0, 0, nullptr), 42);
        // The rejected word index leaves the result's match, whose score still meets the
        // field's minimum.
        FieldMatch match;
        // Both members are preset to show what a result of 42 leaves behind: the score drops to 0
        // but Exact keeps its 1, so Exact says nothing about this comparison.
        match.Score = 30;
        match.Exact = 1;
        EXPECT_EQ(field.Compare(pre.Get(), other, method, 0, 0, &match), 42);
        EXPECT_EQ(match.Score, 0);
        EXPECT_EQ(match.Exact, 1);
    }
    // The same two fields match fully with method 0, which shows that the results above came from
    // the method and not from the texts.
    FieldMatch match;
    EXPECT_EQ(field.Compare(pre.Get(), other, 0, 0, 0, &match), 0);
    EXPECT_EQ(match.Score, 100);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error: Wrong parameter passed to CAddressStringField::Compare"));
        EXPECT_TRUE(log.Contains("ComparisonMethod 8 is not supported"));
        EXPECT_TRUE(log.Contains("ComparisonMethod -1 is not supported"));
        EXPECT_TRUE(log.Contains("Error: Invalid index passed to CompareSingleWord"));
    }
}

TEST(AddressStringField, LanguageEntriesAreMadeOncePerLanguage) {
    Database base({Term(1, "strasse", 3, 40)}, {});
    TestPreprocessor pre(&base.db);
    // Plain string fields use the region dictionaries, where the affix is.
    CAddressStringField input;
    input.Set("Hauptstrasse", "", kTestGerman);
    input.Preprocess(pre.Get(), 0x63);
    CAddressStringField candidate;
    // The literal is split because a hex escape takes in all hex digits that follow it: without
    // the break, the "e" would become part of \x9F. The bytes C3 9F are the sharp s in UTF-8.
    candidate.Set(Utf8String::FromUtf8("Hauptstra\xC3\x9F"
                                       "e"),
                  "", kTestGerman);
    // The candidate runs the steps 0x7F, the input only 0x63, which lacks 0x04, 0x08 and 0x10.
    // Compare still has to bring both to the same text.
    candidate.Preprocess(pre.Get(), 0x7F);

    FieldMatch match;
    EXPECT_EQ(input.Compare(pre.Get(), candidate, 0, 0, 0, &match), 0);
    EXPECT_EQ(match.Score, 100);
    CAffixDictionary& affixes = *base.db.GetRegionAffixDictionary();
    EXPECT_EQ(affixes.CacheSize(), 1U);
    // Emptying the cache makes repeated work visible: splitting off the affix again would put an
    // entry back, so a size of 0 after the second full match means the field used its stored
    // words.
    base.db.ClearCaches();
    EXPECT_EQ(input.Compare(pre.Get(), candidate, 0, 0, 0, &match), 0);
    EXPECT_EQ(affixes.CacheSize(), 0U); // the German entry was not processed again

    Utf8String text;
    EXPECT_EQ(input.GetProcessedText(text, false, kTestGerman), 0);
    EXPECT_STREQ(text.CStr(), "haupt strasse");
    // The field has no Dutch entry, so the call fails, yet it still overwrites the text, with the
    // unsplit form. Callers must go by the code and not by whether text came back.
    EXPECT_EQ(input.GetProcessedText(text, false, kTestDutch), -4800);
    EXPECT_STREQ(text.CStr(), "hauptstrasse");
    EXPECT_EQ(input.GetWordCount(48, false), 2);

    // Through a record holding an index key as source.
    StreetPrimData record;
    // The record's name is already split, as the input's processed German text is, so it matches
    // without having been preprocessed here.
    record.Name = "haupt strasse";
    record.Language = kTestGerman;
    EXPECT_EQ(input.CompareWithSource(pre.Get(), record, 0, 0, 0, &match), 0);
    EXPECT_EQ(match.Score, 100);
}

TEST(AddressStringField, CanContinueAndWordCount) {
    CAddressStringField field;
    field.Set("x", "", kTestGerman);
    TestPreprocessor pre;
    field.Preprocess(pre.Get(), 0x23);
    // The steps 0x23 do not bind the field to a language: though its text was set as German, it
    // may still go on in Dutch. Step 0x08 below ends that.
    EXPECT_TRUE(field.CanContinue({kTestDutch, 0x7F}));
    field.Preprocess(pre.Get(), 0x08); // abbreviations (without dictionaries) in German
    // Steps add up over the calls: 0x23 | 0x08 = 0x2B. Asking for exactly this set again in German
    // is accepted further down.
    EXPECT_EQ(field.State().steps, 0x2BU);
    EXPECT_FALSE(field.CanContinue({kTestDutch, 0x7F}));
    EXPECT_FALSE(field.CanContinue({kTestGerman, 0x7F})); // 0x04 and 0x40 missing before 0x08
    EXPECT_TRUE(field.CanContinue({kTestGerman, 0x2B}));

    bool created = false;
    WordList& entry = field.GetOrCreateLanguageEntry(kTestDutch, false, created);
    EXPECT_TRUE(created);
    WordRecord word;
    word.text = "w";
    // 130 words are more than GetWordCount reports. It answers -1, the same as for a language
    // without an entry, so the two cases cannot be told apart by the result.
    for (int i = 0; i < 130; ++i) {
        entry.Append(word);
    }
    EXPECT_EQ(field.GetWordCount(kTestDutch, false), -1);
    EXPECT_EQ(field.GetWordCount(11, false), -1); // no entry
}

TEST(AddressStringField, PreprocessWithoutPreprocessor) {
    CAddressStringField field;
    EXPECT_EQ(field.Preprocess(nullptr, 0x23), locerr::NotInitialized);
    CPostcodeField postcode;
    EXPECT_EQ(postcode.Preprocess(nullptr, 0x23), locerr::NotInitialized);
    CRegionField region;
    EXPECT_EQ(region.Preprocess(nullptr, 0x23), locerr::NotInitialized);
}

TEST(HouseNumberField, NumberAgainstRange) {
    // Against the range 10 to 20, 0 means inside, -1 below and 1 above. Both bounds belong to the
    // range. Structure 1 takes 11 but turns down 10 and 12, and this also comes back as 1 although
    // the numbers lie between the bounds. "12a" counts as 12, and the empty input as -1, hence
    // below.
    struct Case {
        const char* input;
        int32_t structure;
        int32_t expected;
    } cases[] = {
        {"12", 2, 0}, {"12", 4, 0}, {"12", 1, 1}, {"9", 2, -1}, {"21", 2, 1},
        {"10", 2, 0}, {"20", 2, 0}, {"10", 1, 1}, {"11", 1, 0}, {"12a", 2, 0},
        {"12", 5, 1}, {"12", 0, 0}, {"12", 3, 0}, {"", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " structure " + std::to_string(c.structure));
        CHouseNumberField input;
        input.SetFromText(c.input);
        FieldMatch match;
        // House numbers compare without a preprocessor, so null is fine here. Their Preprocess
        // does refuse null, with -4110 and not the NotInitialized of the other fields.
        EXPECT_EQ(input.Compare(nullptr, Range("10", "20", c.structure), 0, 0, 0, &match),
                  c.expected);
        EXPECT_EQ(match.Score, c.expected == 0 ? 100 : 0);
        EXPECT_EQ(match.Exact, c.expected == 0 ? 1 : 0);
    }
    CHouseNumberField alpha;
    alpha.SetFromText("12a");
    EXPECT_EQ(alpha.NumberFrom(), 12);
    EXPECT_TRUE(alpha.IsAlphanumerical());
    alpha.SetFromText("");
    EXPECT_EQ(alpha.NumberFrom(), -1);
    EXPECT_EQ(alpha.Preprocess(nullptr, 0x23), -4110);
    // Another field kind gives -42 here, where string and region fields give INT_MIN, so callers
    // cannot test for one value alone.
    EXPECT_EQ(alpha.Compare(nullptr, CRegionField(), 0, 0, 0, nullptr), -42);
}

TEST(RegionAndTownFields, KindsModesAndClear) {
    LogCapture log;
    TestPreprocessor pre;
    CRegionField region;
    CPostcodeField postcode;
    FieldMatch match;
    // The preset 77 shows that a wrong field kind leaves the match untouched, unlike an
    // unsupported method, which resets the score.
    match.Score = 77;
    EXPECT_EQ(region.Compare(pre.Get(), postcode, 0, 0, 0, &match), INT_MIN);
    EXPECT_EQ(match.Score, 77);

    TownPrimData record;
    record.Name = "Springfield";
    record.Postcode = "";
    CTownField town;
    record.Accept(town);
    EXPECT_FALSE(town.IsEmpty());
    // Whether a town is empty depends on the mode: the record has a name but no postcode, so the
    // switch alone turns the same field from filled to empty.
    town.SetMode(CTownField::kModePostcode);
    EXPECT_TRUE(town.IsEmpty());

    CPostcodeField code = Candidate("12345", "123**");
    code.Preprocess(pre.Get(), 0x23);
    // Clear makes the field report itself empty but leaves the processed text and the pattern
    // readable, so those must not be used to tell whether a field holds a value.
    code.Clear();
    EXPECT_TRUE(code.IsEmpty());
    EXPECT_STREQ(code.ProcessedText().CStr(), "12345");
    EXPECT_STREQ(code.RepPostcode().CStr(), "123**");

    CAddressCityField city;
    CAddressCity2Field city2;
    EXPECT_EQ(city.FieldType(), 4);
    EXPECT_EQ(city2.FieldType(), 8);
    // The argument is the indent, which is why the expected lines start with two spaces.
    city.Dump(2);
    city2.Dump(2);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error: Wrong parameter passed to CRegionField::Compare"));
        EXPECT_TRUE(log.Contains("  City:UnprocessedField:"));
        EXPECT_TRUE(log.Contains("  City2:UnprocessedField:"));
    }
}

TEST(PostcodeField, FuzzyComparison) {
    TestPreprocessor pre;
    FuzzyMatcher scorer;
    // With method 5 the code and the score are separate answers: -1 comes even with a score of
    // 100. Blanks do not count ("12 345" equals "12345"), one wrong digit brings 100 down to 90,
    // and a star in the candidate stands for any rest. The pattern 123** gives code 2, the number
    // of its stars.
    struct Case {
        const char* searched;
        const char* candidate;
        const char* rep;
        int32_t code;
        int32_t score; // -1: at least 90, -2: not checked
    } cases[] = {
        {"01234", "1234", "", -1, -1},       {"12 345", "12345", "", -1, 100},
        {"12345", "12346", "", -1, 90},      {"12345", "123*", "", -1, 100},
        {"12345", "12345", "123**", 2, 100}, {"12345", "19999", "124**", -1, -2},
        {"12345", "*", "", 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.searched) + " / " + c.candidate + " / " + c.rep);
        CPostcodeField searched;
        searched.SetText(pre.Get(), c.searched);
        searched.SetScorer(&scorer);
        searched.SetMaluses(10, 10, 10, 10, 10);
        FieldMatch match;
        EXPECT_EQ(searched.Compare(pre.Get(), Candidate(c.candidate, c.rep), 5, 0, 0, &match),
                  c.code);
        if (c.score == -1) {
            EXPECT_GE(match.Score, 90);
        } else if (c.score >= 0) {
            EXPECT_EQ(match.Score, c.score);
        }
    }
    // The result counts the positions left open: two stars give 2, equal texts give 0, and "12"
    // against "12345" gives 3 for the missing digits. A differing fixed digit, 5-digit pattern
    // 124** against 12345, gives -1.
    EXPECT_EQ(CPostcodeField::CountPatternMatches("12345", "123**", false), 2);
    EXPECT_EQ(CPostcodeField::CountPatternMatches("12345", "124**", false), -1);
    EXPECT_EQ(CPostcodeField::CountPatternMatches("12345", "12345", false), 0);
    EXPECT_EQ(CPostcodeField::CountPatternMatches("12", "12345", false), 3);

    LogCapture log;
    CPostcodeField searched;
    searched.SetText(pre.Get(), "12345");
    searched.SetScorer(&scorer);
    searched.SetMaluses(10, 10, 10, 10, 10);
    // Methods 3 and 9 both return -1, which fuzzy comparison also returns for good scores, so only
    // the logged text tells a refusal apart and says which kind it is.
    EXPECT_EQ(searched.Compare(pre.Get(), Candidate("12345"), 3, 0, 0, nullptr), -1);
    EXPECT_EQ(searched.Compare(pre.Get(), Candidate("12345"), 9, 0, 0, nullptr), -1);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("ComparisonMethod 3 is not supported for postal codes"));
        EXPECT_TRUE(log.Contains("ComparisonMethod 9 is not supported"));
    }
    // Exact comparison, and a final score below the minimum reported as 0.
    FieldMatch match;
    EXPECT_EQ(searched.Compare(pre.Get(), Candidate("12345"), 0, 0, 0, &match), 0);
    EXPECT_EQ(match.Score, 100);
    // 12346 scores 90 against 12345, as in the table above, which falls short of 95.
    searched.SetMinimumScore(95);
    searched.Compare(pre.Get(), Candidate("12346"), 5, 0, 0, &match);
    EXPECT_EQ(match.Score, 0);

    // Signed numbers (a word set without "-" as separator, or index data) are near by their
    // size: -12 and -10 stay below a full score instead of passing 100.
    CPostcodeField negative = Candidate("-12");
    negative.SetScorer(&scorer);
    negative.SetMaluses(10, 10, 10, 10, 10);
    negative.Compare(pre.Get(), Candidate("-10"), 5, 0, 0, &match);
    EXPECT_GE(match.Score, 0);
    EXPECT_LT(match.Score, 100);
}
