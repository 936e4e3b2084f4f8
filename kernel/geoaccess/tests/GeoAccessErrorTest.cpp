/*
 * Checks the error codes and their texts from several sides: sample lookups, a sweep over the
 * whole range, the catalogue macro against the lookup function, and fixed numbers for named codes.
 * The last two tests cover the mapping done when an error is reported and the stored text of the
 * last error, which each setter call replaces.
 */
#include "kernel/geoaccess/GeoAccessError.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "common/text/WideString.h"

// The samples sit on both sides of each edge: above and below the range -1000 to -1107, and around
// its two gaps at -1004 and -1022.
TEST(GeoAccessError, TextsOfCodesAndGaps) {
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "No error"},
        {1, "unknown code"},
        {100, "unknown code"},
        {-999, "unknown code"},
        {-1000, "Unknown error"},
        {-1003, "File not found"},
        {-1004, "unknown code"},
        {-1005, "Cannot modify (write protected or wrong version"},
        {-1021, "The requested element was not found"},
        {-1022, "unknown code"},
        {-1023, "the object is already open"},
        {-1039, "fseek() schlug fehl"},
        {-1043, "EOF condition, there is no current record"},
        {-1080, "The BlockID is invalid. The 0 is not valid . The ranges can either be possitive "
                "or negative but not 0. Number of count must be the size of \"iBlocks\" at "
                "initialization."},
        {-1101, "End of the tile is reached (doesn't necessarily mean an error)   "},
        {-1107, "The string was truncated."},
        {-1108, "unknown code"},
        {INT32_MIN, "unknown code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(std::string(GeoAccessErrorText(c.code)), c.text);
    }
}

TEST(GeoAccessError, EveryCodeOfTheRangeHasItsOwnText) {
    std::set<std::string> texts;
    for (int32_t code = -1000; code >= -1107; --code) {
        SCOPED_TRACE(code);
        const std::string text = GeoAccessErrorText(code);
        if (code == -1004 || code == -1022) {
            EXPECT_EQ(text, "unknown code");
            continue;
        }
        EXPECT_NE(text, "unknown code");
        // insert reports false in second if the text is already in the set, so two codes sharing a
        // text fail here.
        EXPECT_TRUE(texts.insert(text).second) << "text repeated: " << text;
    }
    // -1000 to -1107 are 108 codes; without the two gaps 106 remain.
    EXPECT_EQ(texts.size(), 106u);
}

// Each named code answers the text of its catalogue entry, the catalogue runs strictly
// downwards from 0 through the range the text lookup serves, and the codes that stored logs
// and callers branch on keep their numbers.
TEST(GeoAccessError, NamedCodesAgreeWithTheCatalogue) {
    struct Entry {
        int32_t code;
        const char* name;
        const char* text;
    };
// The catalogue macro applies this to each of its entries, so the array follows the catalogue's
// own order and a new entry is checked without being listed here.
#define GEOACCESS_TEST_ENTRY(name, code, text) {geoerr::name, #name, text},
    const Entry catalogue[] = {GEOACCESS_ERRORS(GEOACCESS_TEST_ENTRY)};
#undef GEOACCESS_TEST_ENTRY
    // The 106 codes of the range and the entry for 0.
    ASSERT_EQ(std::size(catalogue), 107u);
    EXPECT_EQ(catalogue[0].code, 0);
    EXPECT_EQ(catalogue[1].code, -1000);
    EXPECT_EQ(catalogue[std::size(catalogue) - 1].code, -1107);
    for (size_t i = 0; i < std::size(catalogue); ++i) {
        SCOPED_TRACE(catalogue[i].name);
        EXPECT_EQ(std::string(GeoAccessErrorText(catalogue[i].code)), catalogue[i].text);
        if (i > 0) {
            // Strictly falling codes also rule out duplicates.
            EXPECT_LT(catalogue[i].code, catalogue[i - 1].code);
        }
    }

    struct Pinned {
        int32_t named;
        int32_t number;
    } pinned[] = {
        {geoerr::Unknown, -1000},          {geoerr::VersionMismatch, -1001},
        {geoerr::NotImplemented, -1002},   {geoerr::FileNotFound, -1003},
        {geoerr::CannotModify, -1005},     {geoerr::NotOpen, -1008},
        {geoerr::NoSuchTile, -1017},       {geoerr::NoSuchElement, -1021},
        {geoerr::OutOfMemory, -1035},      {geoerr::NotFound, -1036},
        {geoerr::EndOfData, -1043},        {geoerr::NoLanguageInfo, -1073},
        {geoerr::AccessNeedsOpen, -1079},  {geoerr::CannotReadBuffer, -1085},
        {geoerr::InconsistentType, -1091}, {geoerr::BadKeyValueFormat, -1093},
        {geoerr::BadAttributeMode, -1097}, {geoerr::CannotWriteBuffer, -1098},
        {geoerr::EndOfTile, -1101},        {geoerr::Truncated, -1107},
        {geoerr::NullBlock, -1120},        {geoerr::AddressSearchDataFailure, -4300},
    };
    for (const Pinned& p : pinned) {
        EXPECT_EQ(p.named, p.number);
    }
    // -1120 has a name but lies below the range that the lookup serves, so it gets the general
    // text.
    EXPECT_EQ(std::string(GeoAccessErrorText(geoerr::NullBlock)), "unknown code");
}

TEST(GeoAccessError, ReportMapsCodes) {
    EXPECT_EQ(ReportGeoAccessError(0), 0);
    // Only the unspecific -1000 is turned into another code, AddressSearchDataFailure; 0, a
    // specific code and even the gap -1004 pass through unchanged.
    EXPECT_EQ(ReportGeoAccessError(-1000), -4300);
    EXPECT_EQ(ReportGeoAccessError(-1017), -1017);
    EXPECT_EQ(ReportGeoAccessError(-1004), -1004);
}

TEST(GeoAccessError, LastErrorTextIsReplacedAndWidened) {
    SetGeoAccessErrorText("first");
    // The single byte E9 must become the one character U+00E9, so the text is widened byte by byte
    // and not read as UTF-8.
    SetGeoAccessErrorText("caf\xE9");
    const WideString text = GetGeoAccessErrorText();
    EXPECT_EQ(text, WideString(u"caf\u00E9"));
    // Null clears the stored text.
    SetGeoAccessErrorText(nullptr);
    EXPECT_TRUE(GetGeoAccessErrorText().IsEmpty());
}
