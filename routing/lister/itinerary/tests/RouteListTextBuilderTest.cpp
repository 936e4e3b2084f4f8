// Manoeuvre description texts: the built-in German vocabulary, languages and their selection,
// separable verbs, word orders, exit phrases, the reduced evaluation kind, junction prefixes
// and the vocabulary read from a real "Rtg.ini".

#include "routing/lister/itinerary/RouteListTextBuilder.h"

#include "common/settings/PropertyStore.h"
#include "platform/base/StdioFile.h"
#include "platform/com/ComObject.h"
#include "platform/com/TextConvert.h"
#include "routing/base/RouteListEntry.h"
#include "routing/base/RtgException.h"
#include "testing/writers/RoutingFileDamage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

using namespace rtg;

// A null BSTR becomes an empty string, so expectations can compare against u"" without asking how
// the builder represents "no text". The length is passed along, so the conversion does not stop at
// an embedded zero.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// An "Rtg.ini" held in memory: section -> key -> value.
using IniTable = std::map<std::u16string, std::map<std::u16string, std::u16string>>;

// The table is moved into the closure, so the reader owns its data and stays usable after the
// braced temporary at the call site is gone. A missing section and a missing key both give back
// the caller's default, which is how a test gets the built-in words for whatever it leaves out.
IniReader TableReader(IniTable table) {
    return [table = std::move(table)](const ExtBSTR& section, const ExtBSTR& key,
                                      const ExtBSTR& defaultValue) {
        // Lookup is by exact key, letter case included. The tests that need looser matching go
        // through ProfileIniReader and a real file instead.
        const auto s = table.find(Text(section));
        if (s != table.end()) {
            const auto k = s->second.find(Text(key));
            if (k != s->second.end()) {
                return ExtBSTR(k->second.c_str());
            }
        }
        return defaultValue;
    };
}

// Builds an entry with no location type and no place, at importance 12. Tests that want a place in
// the text lower the importance to 5 and set the location fields themselves. The meaning of grade
// depends on kind: for kind 8 it is the number of the exit, otherwise it picks words such as
// "halb" (1) or "scharf" (2).
RouteListEntry Maneuver(int kind, int side, int grade, const char16_t* road = u"") {
    RouteListEntry entry;
    entry.m_Importance = 12;
    entry.m_ManeuverKind = static_cast<uint8_t>(kind);
    entry.m_Turn = static_cast<uint8_t>(side);
    entry.m_Direction = static_cast<uint8_t>(grade);
    entry.m_SuccessorRoad = road;
    return entry;
}

// The in/out strings and the ferry flag start fresh on each call, so nothing carries over from one
// described entry to the next and the cases of a test can run in any order. The other outputs are
// dropped because these tests compare the description alone.
std::u16string Describe(RouteListTextBuilder& builder, const RouteListEntry& entry,
                        int32_t evaluation = 1) {
    ExtBSTR description;
    ExtBSTR direction;
    ExtBSTR lastDirection;
    ExtBSTR previousLocation;
    uint8_t previousRealFerry = 0;
    builder.BuildRouteListStrings(entry, description, direction, lastDirection, previousLocation,
                                  evaluation, previousRealFerry);
    return Text(description);
}

TEST(RouteListTexts, BuiltInGermanTexts) {
    RouteListTextBuilder builder;
    // With an empty table each lookup falls through to its default, so what is compared below is
    // the built-in vocabulary itself.
    builder.LoadFromIni(TableReader({}));
    struct Case {
        RouteListEntry entry;
        std::u16string expected;
    };
    // The toll remark closes the text and, unlike the ordinary phrases, has no blank after it.
    RouteListEntry toll = Maneuver(0, 0, 0, u"A 8");
    toll.m_TollFlag = 1;
    // Importance 5 together with location type 5 and a place name brings the "bei Ulm-West" part
    // in front of the direction.
    RouteListEntry exit = Maneuver(5, 2, 0, u"B 10");
    exit.m_Importance = 5;
    exit.m_LocationType = 5;
    exit.m_LocationInfo = u"Ulm-West";
    RouteListEntry ferry = Maneuver(4, 0, 0);
    ferry.m_LocationType = 11;
    ferry.m_RealFerry = 1;
    ferry.m_Importance = 5;
    ferry.m_LocationInfo = u"Puttgarden";
    // At importance 1 the node text is returned as it stands: no verb, no direction and no
    // trailing blank.
    RouteListEntry station;
    station.m_Importance = 1;
    station.m_NodeText = u"Lager Nord";
    // The blank at the end of most expected texts is part of the result, because phrases are
    // joined with a blank after them. Side 1 gives "links", 2 "rechts" and 0 "geradeaus" where a
    // direction is spoken. Entering the roundabout (kind 6) mentions neither its side nor its
    // road, although the entry carries both.
    const Case cases[] = {
        {Maneuver(2, 2, 0, u"B 27"), u"rechts abbiegen auf B 27 "},
        {Maneuver(1, 1, 1, u"A 7"), u"halb links halten auf A 7 "},
        {Maneuver(1, 1, 0, u"A 7"), u"links halten auf A 7 "},
        {Maneuver(2, 1, 2), u"scharf links abbiegen "},
        {Maneuver(3, 0, 0), u"geradeaus umkehren "},
        {Maneuver(6, 2, 0, u"B 3"), u"einfahren in Kreisverkehr "},
        {Maneuver(8, 0, 2, u"B 3"), u"2.M\u00f6glichkeit aus Kreisverkehr ausfahren auf B 3 "},
        {toll, u"geradeaus weiter auf A 8 (mautpflichtig)"},
        {exit, u"bei Ulm-West rechts abfahren auf B 10 "},
        {ferry, u"am F\u00e4hrhafen Puttgarden auffahren auf F\u00e4hre "},
        {station, u"Lager Nord"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(builder, c.entry), c.expected);
    }
}

TEST(RouteListTexts, LanguagesAreSelectedByIdentifierThenPrimaryLanguage) {
    RouteListTextBuilder builder;
    // An identifier is primary language, dot, sublanguage, combined as sublanguage * 0x400 +
    // primary: "9.1" gives 0x0409. Blanks around the parts do not matter, so " 7 . 1 " gives
    // 0x0407, and a bare "7" gives 0x0007.
    builder.LoadFromIni(TableReader({
        {u"NewDescription1", {{u"LanguageID", u"9.1"}, {u"turn", u"turn"}}},
        {u"NewDescription2", {{u"LanguageID", u" 7 . 1 "}, {u"turn", u"abbiegen"}}},
        {u"NewDescription3", {{u"LanguageID", u"7"}, {u"turn", u"abbiegen"}}},
    }));
    // Index 0 is the unnumbered base language, present even though the table has no such section,
    // so section NewDescription1 lands at index 1.
    ASSERT_EQ(builder.Languages().size(), 4U);
    EXPECT_EQ(builder.Languages()[1].m_langId, 0x0409);
    EXPECT_EQ(builder.Languages()[2].m_langId, 0x0407);
    EXPECT_EQ(builder.Languages()[3].m_langId, 0x0007);
    // An exact match wins, then an entry holding the bare primary language, then index 0. 0x0807
    // has no entry of its own but its primary language 7 does, hence 3. 0x0009 gets 0, not 1: an
    // entry with a sublanguage (0x0409) does not serve a request for the bare primary language.
    const std::pair<uint16_t, int32_t> cases[] = {
        {0x0407, 2}, {0x0807, 3}, {0x040C, 0}, {0x0409, 1}, {0x0009, 0}};
    for (const auto& [id, index] : cases) {
        builder.SelectLanguage(id);
        EXPECT_EQ(builder.Current(), index) << id;
    }
    // HasLanguage asks for the exact identifier. It denies 0x0807 although SelectLanguage finds a
    // substitute for it, so the two must not be used interchangeably.
    EXPECT_TRUE(builder.HasLanguage(0x0407));
    EXPECT_FALSE(builder.HasLanguage(0x0807));
}

TEST(RouteListTexts, SeparableVerbsAndWordOrder) {
    RouteListTextBuilder builder;
    // Both forms of the preposition are given so that the test can tell them apart: once the
    // separable verb x_enter_ra is there, "into" from x_in_enter_ra is used and "in" from
    // in_enter_ra is not.
    builder.LoadFromIni(TableReader({{u"NewDescription",
                                      {{u"x_enter_ra", u"enter"},
                                       {u"x_in_enter_ra", u"into"},
                                       {u"in_enter_ra", u"in"},
                                       {u"order", u"xverb,destp,desto"}}}}));
    EXPECT_TRUE(builder.Languages()[0].m_xVerb[0]);
    EXPECT_EQ(Describe(builder, Maneuver(6, 0, 0)), u"enter into Kreisverkehr ");

    // Loading again replaces the vocabulary instead of adding to it, so the English words above
    // are gone and the German defaults are back. This order names neither the direction nor the
    // road's preposition; they keep their later slots, which is why "rechts auf" trails behind the
    // road.
    builder.LoadFromIni(TableReader({{u"NewDescription", {{u"order", u"verb,desto"}}}}));
    // verb in slot 0 with the location preposition; the road in slot 1 with the place.
    EXPECT_EQ(Describe(builder, Maneuver(2, 2, 0, u"B 27")), u"abbiegen B 27 rechts auf ");
    // Same manoeuvre, now with a place. The text must not change: "bei" and "Ulm" would need the
    // slots that the verb and the road already occupy, and those win.
    RouteListEntry at = Maneuver(2, 2, 0, u"B 27");
    at.m_Importance = 5;
    at.m_LocationType = 5;
    at.m_LocationInfo = u"Ulm";
    EXPECT_EQ(Describe(builder, at), u"abbiegen B 27 rechts auf ");
}

TEST(RouteListTexts, OrderWithMoreThanTenFieldsPlacesOnlyTheFirstTen) {
    RouteListTextBuilder builder;
    // Nine unknown names fill slots 0 to 8, which makes "verb" the tenth field. "order" is given
    // too, and would put the verb into slot 0, so the 9 expected below also shows that xorder
    // takes precedence here.
    builder.LoadFromIni(
        TableReader({{u"NewDescription",
                      {{u"xorder", u"a,b,c,d,e,f,g,h,i,verb,avdir,desto"}, {u"order", u"verb"}}}}));
    const auto& positions = builder.Languages()[0].m_positions;
    EXPECT_EQ(positions[stVerb], 9);
    // avdir and desto are the eleventh and twelfth fields and are not placed, so they keep their
    // default slots 5 and 8. The verb in slot 9 therefore comes last in the sentence.
    EXPECT_EQ(positions[stAvdir], 5);
    EXPECT_EQ(positions[stDesto], 8);
    EXPECT_EQ(Describe(builder, Maneuver(2, 2, 0, u"B 27")), u"rechts auf B 27 abbiegen ");
}

TEST(RouteListTexts, ExitPhrases) {
    RouteListTextBuilder builder;
    builder.LoadFromIni(TableReader(
        {{u"NewDescription", {{u"Xth", u"th"}, {u"xpossible", u"exit"}, {u"second", u"2nd"}}}}));
    // The builder is captured by reference, so the same lambda also describes with the vocabulary
    // loaded later in this test.
    const auto exit = [&](int number) {
        ExtBSTR description;
        ExtBSTR direction;
        ExtBSTR last;
        ExtBSTR previous;
        uint8_t ferry = 0;
        builder.BuildRouteListStrings(Maneuver(8, 0, number), description, direction, last,
                                      previous, 1, ferry);
        return Text(description);
    };
    // Five has no word of its own here, so the text is put together from the digits, the Xth
    // suffix, a blank and xpossible. Two has the key "second", which replaces digits and suffix.
    EXPECT_EQ(exit(5), u"5th exit aus Kreisverkehr ausfahren ");
    EXPECT_EQ(exit(2), u"2nd exit aus Kreisverkehr ausfahren ");
    // Without Xth the number and xpossible are joined directly, blank included or not as the
    // vocabulary has it: "5" + "exit" gives "5exit". The blank in "5th exit" comes with the
    // suffix.
    builder.LoadFromIni(TableReader({{u"NewDescription", {{u"xpossible", u"exit"}}}}));
    EXPECT_EQ(exit(5), u"5exit aus Kreisverkehr ausfahren ");
}

TEST(RouteListTexts, ReducedEvaluationKeepsVerbDirectionAndGrade) {
    RouteListTextBuilder builder;
    builder.LoadFromIni(TableReader({}));
    // The entry carries a road and a place on purpose: evaluation 3 must drop both and leave "halb
    // links halten ".
    RouteListEntry at = Maneuver(1, 1, 1, u"A 7");
    at.m_Importance = 5;
    at.m_LocationType = 5;
    at.m_LocationInfo = u"Ulm";
    EXPECT_EQ(Describe(builder, at, 3), u"halb links halten ");
    // For roundabouts the reduced text still names the roundabout, and the exit number survives as
    // well, while the road B 3 is dropped.
    EXPECT_EQ(Describe(builder, Maneuver(6, 0, 0), 3), u"einfahren in Kreisverkehr ");
    EXPECT_EQ(Describe(builder, Maneuver(8, 0, 1, u"B 3"), 3),
              u"1.M\u00f6glichkeit aus Kreisverkehr ausfahren ");
}

TEST(RouteListTexts, LanguageWithoutTemplatesFails) {
    RouteListTextBuilder builder;
    // The section holds its language identifier and no words, so the language is listed and can be
    // selected, but it has no templates. The failure shows up when a text is asked for, not while
    // loading or selecting.
    builder.LoadFromIni(TableReader({{u"NewDescription1", {{u"LanguageID", u"12"}}}}));
    builder.SelectLanguage(12);
    EXPECT_EQ(builder.Current(), 1);
    try {
        Describe(builder, Maneuver(2, 2, 0));
        // Reached when no exception came; FAIL records the failure and leaves the test. Exceptions
        // of other types are not caught here and are reported by the test framework.
        FAIL() << "no exception";
    } catch (const RtgException& error) {
        EXPECT_EQ(Text(error.Message()), u"Language not supported(nrl)");
        EXPECT_EQ(Text(error.Location()), u"BuildRouteListStrings");
        EXPECT_EQ(error.Code(), E_FAIL);
    }
}

TEST(RouteListTexts, PiggybackCopyWithoutTemplatesEndsTheReading) {
    RouteListTextBuilder builder;
    builder.LoadFromIni(TableReader({
        {u"NewDescription1", {{u"LanguageID", u"12"}}},
        {u"NewDescription2", {{u"LanguageID", u"13"}, {u"turn", u"tourner"}}},
    }));
    // The base language and NewDescription1 make two. NewDescription2 does have a word of its own,
    // yet it is not listed, because reading stops at the table before it.
    EXPECT_EQ(builder.Languages().size(), 2U);
    EXPECT_FALSE(builder.Languages()[1].m_templates.has_value());
}

TEST(RouteListTexts, JunctionPrefixes) {
    RouteListTextBuilder builder;
    // ParseText fills the base language and ParseText1 language 7. Each overrides a single prefix,
    // so the cases also show the built-in ones beside it.
    builder.LoadFromIni(TableReader({
        {u"ParseText", {{u"ASnoname", u"Anschluss"}}},
        {u"ParseText1", {{u"LanguageID", u"7"}, {u"AD", u"Dreieck"}}},
    }));
    struct Case {
        const char16_t* name;
        int32_t code;
        std::u16string expected;
    };
    // ASnoname applies to code 5 with a name in parentheses; a plain name gets "AS". Code 6 has no
    // such override here, so "(Ulm)" keeps "AD". Codes without a prefix (0, 3, 10) leave the name
    // unchanged, and an empty name stays empty instead of becoming a lone prefix.
    const Case cases[] = {
        {u"(Ulm)", 5, u"Anschluss (Ulm)"},
        {u"Ulm", 5, u"AS Ulm"},
        {u"Ulm", 6, u"AD Ulm"},
        {u"(Ulm)", 6, u"AD (Ulm)"},
        {u"Ulm", 4, u"AE Ulm"},
        {u"Ulm", 10, u"Ulm"},
        {u"Ulm", 0, u"Ulm"},
        {u"Ulm", 3, u"Ulm"},
        {u"", 5, u""},
    };
    for (const Case& c : cases) {
        // PrefixJunctionName changes its argument in place, so a new string is needed for each
        // case; reusing one would pile up prefixes.
        ExtBSTR text(c.name);
        builder.PrefixJunctionName(text, c.code);
        EXPECT_EQ(Text(text), c.expected) << c.code;
    }
    builder.SelectLanguage(7);
    ExtBSTR text(u"(Ulm)");
    builder.PrefixJunctionName(text, 6);
    EXPECT_EQ(Text(text), u"Dreieck (Ulm)");
}

TEST(RouteListTexts, ReadsTheMapFolderFileInAnyLetterCase) {
    // The process id in the folder name keeps test processes running at the same time apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("rtgini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // The file is created as "rtg.ini" and later read as "Rtg.ini", which on a case-sensitive
        // file system works only if the reader looks for the name regardless of case. The
        // enclosing block closes the file, so its buffered content is on disk before the reader
        // opens it.
        platform::base::StdioFile file =
            platform::base::OpenStdioFile((folder / "rtg.ini").c_str(), "wb");
        ASSERT_TRUE(file);
        const char content[] = "[NewDescription]\r\nright=rechtsherum\r\n"
                               "[NewDescription1]\r\nLanguageID=9.1\r\nturn=turn\r\nright=right\r\n"
                               "on=onto\r\norder=avdir,verb,destp,desto\r\n";
        // The size is reduced by one so that the literal's terminating zero does not end up in the
        // file.
        std::fwrite(content, 1, sizeof(content) - 1, file.get());
    }
    RouteListTextBuilder builder;
    builder.LoadFromIni(ProfileIniReader(ExtBSTR((folder / "Rtg.ini").c_str())));
    // The base section overrides one word, "right", and the rest of the sentence stays built-in
    // German.
    EXPECT_EQ(Describe(builder, Maneuver(2, 2, 0, u"B 27")), u"rechtsherum abbiegen auf B 27 ");
    builder.SelectLanguage(0x0409);
    EXPECT_EQ(Describe(builder, Maneuver(2, 2, 0, u"B 27")), u"right turn onto B 27 ");
    std::filesystem::remove_all(folder);
}

// Which keys a table that is there counts as lacking: those with a text of their own, which
// then keep their fallbacks. A file or table that is not there lacks nothing; separable forms,
// keys whose fallback is empty or a copy, and "at" keys under the table's "at_default" are
// optional; a later table that ends early (no templates where a copy needs them) still names
// what it lacked up to there.
TEST(RouteListTexts, ATableNamesTheKeysWithATextOfTheirOwnThatItLacks) {
    // A value is its key plus "!", since this test asks whether a key is present and not what it
    // says. The single at_default stands in for the individual "at_" keys, which are left out.
    IniTable full;
    for (const char16_t* key :
         {u"half",        u"sharp",          u"straight",   u"keep",       u"turn",     u"uturn",
          u"enter_ferry", u"enter",          u"exit",       u"enter_ra",   u"exit_ra",  u"stay",
          u"xpossible",   u"harbour",        u"ferry",      u"roundabout", u"mautinfo", u"border",
          u"at_default",  u"in_builduparea", u"left",       u"right",      u"continue", u"on",
          u"in_enter_ra", u"in_stay_ra",     u"onto_ferry", u"off_ra"}) {
        full[u"NewDescription"][key] = std::u16string(key) + u"!";
    }
    using Tables = std::vector<std::pair<std::u16string, std::vector<std::u16string>>>;
    // Lacking keys are kept in vectors, so the comparison covers their order as well: "right"
    // comes after the "at_" keys because that is where the builder reads it.
    struct Case {
        const char* name;
        IniTable ini;
        Tables lacking;
    };
    // Dropping at_default exposes the six "at_" keys it had covered. It is not reported itself;
    // the keys that lost their text are.
    IniTable lostLines = full;
    lostLines[u"NewDescription"].erase(u"right");
    lostLines[u"NewDescription"].erase(u"at_default");
    // The verb is still there in its separable form, so the missing plain enter_ra must not be
    // reported.
    IniTable separable = full;
    separable[u"NewDescription"].erase(u"enter_ra");
    separable[u"NewDescription"][u"x_enter_ra"] = u"fahren";
    // A numbered table is judged on its own: words present in the base table do not count for it,
    // although they serve as its fallbacks.
    IniTable later = full;
    later[u"NewDescription1"] = {{u"LanguageID", u"7.1"}, {u"half", u"halb"}};
    // Nothing follows the language identifier. The expected list breaks off at enter_ferry, where
    // the reading of this table ends; keys beyond that point were never looked up and so are not
    // named.
    IniTable cut = full;
    cut[u"NewDescription1"] = {{u"LanguageID", u"12"}};
    const Case cases[] = {
        {"no file", {}, {}},
        {"a whole table", full, {}},
        {"only other tables", {{u"ParseText", {{u"AS", u"AS"}}}}, {}},
        {"lost lines",
         lostLines,
         {{u"NewDescription",
           {u"at_mt", u"at_exit", u"at_mp", u"at_mj", u"at_border", u"at_harbour", u"right"}}}},
        {"the separable form instead", separable, {}},
        {"a later table with one key",
         later,
         {{u"NewDescription1",
           {u"sharp",       u"straight",  u"keep",       u"turn",           u"uturn",
            u"enter_ferry", u"enter",     u"exit",       u"enter_ra",       u"exit_ra",
            u"stay",        u"xpossible", u"harbour",    u"ferry",          u"roundabout",
            u"mautinfo",    u"border",    u"at_mt",      u"at_exit",        u"at_mp",
            u"at_mj",       u"at_border", u"at_harbour", u"in_builduparea", u"left",
            u"right",       u"continue",  u"on",         u"in_enter_ra",    u"in_stay_ra",
            u"onto_ferry",  u"off_ra"}}}},
        {"a later table cut after its language",
         cut,
         {{u"NewDescription1",
           {u"half", u"sharp", u"straight", u"keep", u"turn", u"uturn", u"enter_ferry"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteListTextBuilder builder;
        builder.LoadFromIni(TableReader(c.ini));
        Tables lacking;
        for (const RouteListTextBuilder::LackingTable& table : builder.LackingTables()) {
            lacking.emplace_back(table.section, table.keys);
        }
        EXPECT_EQ(lacking, c.lacking);
    }
}

// A table is read by the keys the tables list: a key none lists (a comment, a misspelt key) is
// ignored, and a listed key the table lacks keeps its fallback, so a damaged English key shows
// its one built-in German word.
TEST(RouteListTexts, KeysNoTableListsAreIgnored) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("rtgdamage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "Rtg.ini").string();
    {
        platform::base::StdioFile out = platform::base::OpenStdioFile(file.c_str(), "wb");
        ASSERT_TRUE(out);
        // Both tables hold the same English words, so they give the same sentence until one of
        // them is damaged. "comment" is the key that no table lists.
        const char content[] = "[NewDescription]\r\nturn=turn\r\nright=right\r\non=onto\r\n"
                               "order=avdir,verb,destp,desto\r\n"
                               "[NewDescription1]\r\nLanguageID=9.1\r\nturn=turn\r\n"
                               "right=right\r\non=onto\r\norder=avdir,verb,destp,desto\r\n"
                               "comment=x\r\n";
        std::fwrite(content, 1, sizeof(content) - 1, out.get());
    }
    const ExtBSTR path(com::ToUtf16(file).c_str());
    RouteListTextBuilder builder;
    builder.LoadFromIni(ProfileIniReader(path));
    ASSERT_TRUE(builder.HasLanguage(0x0409));
    builder.SelectLanguage(0x0409);
    EXPECT_EQ(Describe(builder, Maneuver(2, 2, 0, u"B 27")), u"right turn onto B 27 ");

    fixtures::DamageIniKey(file, "right");
    // The words are taken over while loading, so the damaged file has to be loaded again before it
    // can have an effect.
    builder.LoadFromIni(ProfileIniReader(path));
    // Language 9 has no entry without a sublanguage, so this selects the base table at index 0.
    // That is where the damaged "right" sits: it falls back to "rechts", while the 0x0409 table
    // selected next still has its own "right".
    builder.SelectLanguage(9);
    EXPECT_EQ(Describe(builder, Maneuver(2, 2, 0, u"B 27")), u"rechts turn onto B 27 ");
    builder.SelectLanguage(0x0409);
    EXPECT_EQ(Describe(builder, Maneuver(2, 2, 0, u"B 27")), u"right turn onto B 27 ");
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

constexpr CLSID kListerSettingsClsid = MakeGuid("3C9F4E21-7A0B-4D6E-8F15-2B7C9D0E1A43");

// The route lister's persisted settings as an ini file: LoadProperties hands the store to the
// text builder.
class ListerSettings : public PropertyStore {
public:
    ListerSettings() : PropertyStore(&kListerSettingsClsid) {}
    // Not owned. It must be set before the store is loaded, because LoadProperties dereferences it
    // without a check.
    rtg::RouteListTextBuilder* builder = nullptr;

protected:
    void SaveProperties() override {}
    void LoadProperties() override { builder->LoadLanguageMap(*this); }
    // Has to match the [Rtg] section written by the test below.
    void GetSectionName(ExtBSTR& name) override { name = u"Rtg"; }
    void GetDefaultFilePath(ExtBSTR& path) override { path = u""; }
};

TEST(RouteListTexts, PersistedLanguageMapGivesLanguagesWithoutTemplates) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("langmap-" + std::to_string(::getpid()) + ".ini");
    {
        platform::base::StdioFile out = platform::base::OpenStdioFile(file.c_str(), "wb");
        ASSERT_TRUE(out);
        // 1031 is 0x0407 in decimal. The count covers the entries numbered 0 and 1, and only entry
        // 1 brings junction prefixes, switched on by its parse line.
        const char content[] = "[Rtg]\r\nLanguageMap.Count=2\r\nLanguage.0.LangID=1031\r\n"
                               "Language.1.LangID=9\r\nLanguage.1.parse=TRUE\r\n"
                               "Language.1.parse.2=Anschluss\r\n";
        std::fwrite(content, 1, sizeof(content) - 1, out.get());
    }
    // Declared before the settings object, so it is destroyed after it and the raw pointer held
    // there stays valid.
    rtg::RouteListTextBuilder builder;
    ComPtr<ListerSettings> settings = MakeComObject<ListerSettings>();
    settings->builder = &builder;
    const std::u16string path = file.u16string();
    // Loading through IPersistFile ends up in LoadProperties, which fills the builder. The values
    // have been read by the time it returns, so the file can be removed right after.
    ASSERT_EQ(static_cast<IPersistFile&>(*settings).Load(path.c_str(), 0), S_OK);
    std::filesystem::remove(file);

    // Exactly the two persisted languages: unlike LoadFromIni, the map puts no base language in
    // front of them, so index 0 is the first stored entry.
    ASSERT_EQ(builder.Languages().size(), 2U);
    EXPECT_EQ(builder.Languages()[0].m_langId, 0x0407);
    EXPECT_FALSE(builder.Languages()[0].m_prefixes.has_value());
    builder.SelectLanguage(9);
    ExtBSTR name(u"Ulm");
    builder.PrefixJunctionName(name, 5);
    EXPECT_EQ(Text(name), u"AnschlussUlm"); // as stored: no blank added
    // A persisted language carries prefixes at most. Descriptions fail just as they do for an ini
    // section that has no words.
    try {
        Describe(builder, Maneuver(2, 2, 0));
        FAIL() << "no exception";
    } catch (const rtg::RtgException& error) {
        EXPECT_EQ(Text(error.Message()), u"Language not supported(nrl)");
    }
}

} // namespace
