/*
 * Checks how a selector VARIANT picks a table by index, how a table name is compared with a
 * selector text, and how folders are read from it. A local helper wraps the texts in a safe array
 * and hands out a reference to it. Texts are split at a semicolon: the first field names the
 * table, the second gives the folder.
 */
#include "geocoder/TableSelector.h"

#include "geocoder/GeocodeError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace geocoder;

namespace {

// A selector array of variants holding the texts (a null entry holds a number).
class Selector {
public:
    explicit Selector(const std::vector<const char16_t*>& texts) {
        VariantInit(&m_value);
        m_value.vt = VT_ARRAY | VT_VARIANT;
        m_value.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            VARIANT element;
            VariantInit(&element);
            ExtBSTR text(texts[i] != nullptr ? texts[i] : u"");
            if (texts[i] != nullptr) {
                element.vt = VT_BSTR;
                element.bstrVal = text.Get();
            } else {
                element.vt = VT_I4;
                element.lVal = 5;
            }
            LONG index = static_cast<LONG>(i);
            // The array stores its own deep copy of the string, so element merely borrows text's
            // BSTR and must not be cleared here.
            SafeArrayPutElement(m_value.parray, &index, &element);
        }
    }
    ~Selector() { VariantClear(&m_value); }
    Selector(const Selector&) = delete;
    Selector& operator=(const Selector&) = delete;

    // The reference is valid while the Selector lives; a temporary lasts until the end of the full
    // expression, which covers the call under test.
    const VARIANT& Value() const noexcept { return m_value; }

private:
    VARIANT m_value;
};

const std::vector<ExtBSTR> kTables = {ExtBSTR(u"first"), ExtBSTR(u"second")};

// Selector order beats table order: "second" precedes "first", giving 1. Empty texts and numbers
// are skipped, blanks around a name are ignored, and case counts, so "SECOND" gives -1.
TEST(FindTableIndex, TheFirstElementNamingAnyTableWins) {
    EXPECT_EQ(FindTableIndex(kTables, Selector({u"", u"second", u"first"}).Value()), 1);
    EXPECT_EQ(FindTableIndex(kTables, Selector({nullptr, u" first ; /maps"}).Value()), 0);
    EXPECT_EQ(FindTableIndex(kTables, Selector({u"SECOND", u"unknown"}).Value()), -1);
}

TEST(FindTableIndex, EmptySelector) {
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(FindTableIndex(kTables, empty), 0);
    EXPECT_EQ(FindTableIndex({}, empty), -1);
}

TEST(FindTableIndex, OtherTypesAreRefused) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    try {
        FindTableIndex(kTables, number);
        FAIL() << "a number selects no table";
    } catch (const CGeocodeError& error) {
        EXPECT_EQ(error.Result(), E_INVALIDARG);
        EXPECT_EQ(error.Text(), u"Array of referenceTables is of an invalid variant-type "
                                u"(variant array of variants or bstr expected)");
    }
}

TEST(TableMatches, TheWholeNameAgainstTheFirstField) {
    EXPECT_TRUE(TableMatches(ExtBSTR(u"name"), ExtBSTR(u"name;/folder")));
    // A name stored with its folder field is not found by the table name alone.
    EXPECT_FALSE(TableMatches(ExtBSTR(u"name;/folder"), ExtBSTR(u"name")));
    EXPECT_FALSE(TableMatches(ExtBSTR(u"Name"), ExtBSTR(u"name")));
}

// Elements without a second field still yield an empty entry, so folder positions stay aligned
// with the selector's.
TEST(SelectorFolders, SecondFieldsInOrder) {
    const std::vector<ExtBSTR> folders =
        SelectorFolders(Selector({u"a;/maps/a", u"b", nullptr}).Value());
    ASSERT_EQ(folders.size(), 3U);
    EXPECT_EQ(folders[0], u"/maps/a");
    EXPECT_EQ(folders[1].Length(), 0);
    EXPECT_EQ(folders[2].Length(), 0);
}

} // namespace
