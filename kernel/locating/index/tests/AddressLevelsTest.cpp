/*
 * Checks the accessors of the address index levels against small sets of files in temporary
 * directories. Files come from the WriteLevel helper or from an accessor's own CreateFiles and
 * Append calls, and are then opened through SetDirectory and Open. GetRecord finds an entry by its
 * number, counted from 1, and Fill turns the entry's handle, a language offset and a type into a
 * record. The accessors keep state between calls, such as the shared result and the cached town
 * links, and several tests check when that state changes. A writing accessor is closed or
 * destroyed before its files are read back.
 */
#include "kernel/locating/index/AddressLevels.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/tests/LocFileTestSupport.h"
#include "testing/LocatingTestSupport.h"
#include "testing/TempTree.h"
#include "testing/writers/AddressIndexWriter.h"

using namespace addressindex;

namespace {

// The accessors put file names straight after the directory, so the slash at the end is needed.
std::string Dir(const TempTree& tree) {
    return tree.Root() + "/";
}

// A map data set that is bound but never opened: the levels bind their readers to it.
struct UnopenedSource {
    // The order of the members matters: the manager takes its path from the tree and the source
    // takes the manager's address, and members are built from top to bottom and destroyed in
    // reverse.
    TempTree tree;
    CDataAccessManager_Impl manager{WideString::FromUtf8((tree / "none.ini").c_str())};
    GeoAccessSource source{&manager};
};

// The first four bytes are requests to Open, the last four its answers. Byte 1 makes the phonetic
// files mandatory and byte 3 the multi-word files. The answers start as 0xEE, so a byte that Open
// did not write can be told from a 0 or 1.
std::array<uint8_t, 8> Flags(uint8_t phoneticMandatory = 0) {
    return {1, phoneticMandatory, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
}

// A City level of two entries: "Aachen" (57) and "Bonn" in three languages, with phonetic
// names.
LevelLayout Cities() {
    LevelLayout layout;
    layout.level = "City";
    layout.phonetic = true;
    // An entry holds the handle, the names as language, name and phonetic name, then the postcode,
    // the replacement postcode and the region names. This level uses only the first two.
    layout.entries = {
        {0x0000000100000010ull, {{57, "Aachen", "AKN"}}, "", "", {}},
        {0x0000000200000020ull,
         {{1, "Bonn", "BN"}, {2, "Bonna", "BNA"}, {3, "Bonno", "BNO"}},
         "",
         "",
         {}},
    };
    return layout;
}

} // namespace

TEST(PrimData, FreshRecordsAreUnreadAndDumpOneLine) {
    LogCapture log;
    const City2PrimData city2;
    // 57 is the language of a record that has not been filled. Since "Aachen" is also stored with
    // 57, the language alone does not show that a fill took place.
    EXPECT_EQ(city2.Language, 57);
    EXPECT_TRUE(city2.Name.IsEmpty());
    EXPECT_TRUE(city2.PhonName.IsEmpty());
    EXPECT_TRUE(city2.Postcode.IsEmpty());
    RegionPrimData region;
    region.Name = "X";
    region.Dump(4);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("    Name:X, Language:57")) << log.Text();
    }
}

TEST(RecordHolder, StartsWithAnUnreadRecordAndTheNoneEntry) {
    const StreetHolder holder;
    EXPECT_EQ(holder.record.Language, 57);
    // The none value sets only the low 32 bits, so a comparison with a 64-bit value of all ones
    // would miss it.
    EXPECT_EQ(holder.image.GeoAccessHandle, 0x00000000FFFFFFFFull);
    EXPECT_EQ(holder.image.LanguageIndex, 0u);
    EXPECT_EQ(holder.active, 1u);
}

TEST(OrderHouseNumberRange, SwapsWhenBothTextsStartWithNumbersInDescendingOrder) {
    // Only the number at the start of each text counts, so "12a" is 12 and "007" against "6b" is 7
    // against 6. Leading blanks and a sign are accepted, but "- 12" has a blank after its sign and
    // so has no number. If either text lacks a number, or both numbers are equal, the order stays.
    struct Case {
        const char* start;
        const char* end;
        bool swapped;
    } cases[] = {{"12", "4", true},    {"12a", "4", true},  {"A", "4", false},
                 {"4", "12", false},   {" 12", "4", true},  {"+12", "-4", true},
                 {"-4", "12", false},  {"", "4", false},    {"12", "", false},
                 {"- 12", "4", false}, {"007", "6b", true}, {"12", "12", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        HNrPrimData record;
        record.HNrStart = c.start;
        record.HNrEnd = c.end;
        // The two formats differ so that the test can see them move along with their texts.
        record.HNrStartFormat = 1;
        record.HNrEndFormat = 2;
        OrderHouseNumberRange(record);
        EXPECT_STREQ(record.HNrStart.CStr(), c.swapped ? c.end : c.start);
        EXPECT_STREQ(record.HNrEnd.CStr(), c.swapped ? c.start : c.end);
        EXPECT_EQ(record.HNrStartFormat, c.swapped ? 2 : 1);
    }
}

TEST(AddressLevels, GetRecordSharesOneResultAndKeepsThePresetBeyondTheFile) {
    UnopenedSource map;
    TempTree tree;
    WriteLevel(tree.Root(), Cities());
    CityPrimaryDataAccess city;
    city.SetDirectory(Dir(tree));
    auto flags = Flags();
    ASSERT_EQ(city.Open(&map.source, true, false, flags, 0), 0);
    EXPECT_EQ(flags[4], 1);
    PrimaryDataResult<CityLevel>* first = nullptr;
    PrimaryDataResult<CityLevel>* second = nullptr;
    ASSERT_EQ(city.GetRecord(1, 0, first), 0);
    ASSERT_EQ(city.GetRecord(2, 1, second), 0);
    // Both calls hand out the same object, so the second one has overwritten what the first
    // pointer showed. A caller who needs an entry beyond the next GetRecord must copy its handle.
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->handle.GeoAccessHandle, 0x0000000200000020ull);
    EXPECT_EQ(second->languageOffset, 1);
    // The level has two entries, so 3 is past the end. The call fails and sets the shared result
    // to the none handle, so the entry read before is gone as well.
    EXPECT_NE(city.GetRecord(3, 0, second), 0);
    EXPECT_EQ(second->handle, NoneHandle<CityHandle>());
}

TEST(AddressLevels, CityFillChecksTheLanguageOffsetAgainstTheRuns) {
    UnopenedSource map;
    TempTree tree;
    LogCapture log;
    WriteLevel(tree.Root(), Cities());
    CityPrimaryDataAccess city;
    city.SetDirectory(Dir(tree));
    auto flags = Flags();
    ASSERT_EQ(city.Open(&map.source, true, false, flags, 0), 0);
    EXPECT_EQ(flags[5], 1);
    PrimaryDataResult<CityLevel>* result = nullptr;
    ASSERT_EQ(city.GetRecord(2, 0, result), 0);
    // A copy, because the test changes the handle further down and the result belongs to the
    // accessor.
    CityHandle handle = result->handle;
    // Length is the number of names less one, and so the highest valid language offset: three
    // names give 2.
    ASSERT_EQ(handle.Length, 2);
    CityPrimData record;
    // Offset 2 equals Length and still reads the last name, while 3 is past the run and is refused
    // before it can reach the names of another entry.
    ASSERT_EQ(city.Fill(record, handle, 2, 0, 1), 0);
    EXPECT_STREQ(record.Name.CStr(), "Bonno");
    EXPECT_EQ(record.Language, 3);
    EXPECT_EQ(city.Fill(record, handle, 3, 0, 1), locerr::GeneralError);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error filling CityPrimData the indices may be corrupt. "
                                 "nLanguageOffset: 3, pLocHandle->Length: 2, GeoAccessHandle: "
                                 "0x200000020"))
            << log.Text();
    }
    // Phonetic reads (type 2) go by LengthPhoneme and not by Length. With it lowered to 1, offset
    // 1 still gives "BNA", but offset 2 fails although Length would allow it, and the log names
    // the two differing lengths.
    handle.LengthPhoneme = 1;
    ASSERT_EQ(city.Fill(record, handle, 1, 0, 2), 0);
    EXPECT_STREQ(record.PhonName.CStr(), "BNA");
    EXPECT_EQ(city.Fill(record, handle, 2, 0, 2), locerr::GeneralError);
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("(pLocHandle->LengthPhoneme != pLocHandle->Length):(1 != 2)"));
        EXPECT_TRUE(log.Contains("pLocHandle->LengthPhoneme: 1, GeoAccessHandle: 0x200000020"));
    }
}

TEST(AddressLevels, RegionFillTakesTheNameOfItsNameType) {
    UnopenedSource map;
    TempTree tree;
    LevelLayout layout;
    layout.level = "Region";
    layout.entries = {
        {7, {{57, "Nordrhein-Westfalen", ""}}, "", "", {"NRW", "Nordrhein", "NW", "", ""}}};
    WriteLevel(tree.Root(), layout);
    RegionPrimaryDataAccess region;
    region.SetDirectory(Dir(tree));
    auto flags = Flags();
    ASSERT_EQ(region.Open(&map.source, true, false, flags, 0), 0);
    PrimaryDataResult<RegionLevel>* result = nullptr;
    ASSERT_EQ(region.GetRecord(1, 0, result), 0);
    RegionPrimData record;
    // The name type counts the extra names from 1: with the preset 3 the fill takes "NW", the
    // third of them.
    EXPECT_EQ(region.NameType(), 3);
    ASSERT_EQ(region.Fill(record, result->handle, 0, 0, 1), 0);
    EXPECT_STREQ(record.Name.CStr(), "NW");
    // Type 0 turns to the ordinary name of the entry. The region puts it into Name even for fill
    // type 2, which at the City level fills PhonName.
    region.SetNameType(0);
    ASSERT_EQ(region.Fill(record, result->handle, 0, 0, 2), 0);
    EXPECT_STREQ(record.Name.CStr(), "Nordrhein-Westfalen");
}

// The postcode levels fill their postcode names for every type; the street level reads its
// phonetic name through the one index it shares with its standard names.
TEST(AddressLevels, City2AndStreetFillsTakeTheirPostcodesAndRuns) {
    UnopenedSource map;
    TempTree tree;
    // Both levels get the same entries, so one table of expected values can serve for both.
    for (const char* level : {"City2", "Street"}) {
        LevelLayout layout;
        layout.level = level;
        layout.phonetic = true;
        layout.entries = {
            {0x10, {{57, "Aachen", "AKN"}}, "52062", "52000", {}},
            {0x20, {{1, "Bonn", "BN"}, {2, "Bonna", "BNA"}}, "53111", "53000", {}},
        };
        WriteLevel(tree.Root(), layout);
    }
    City2PrimaryDataAccess city2;
    StreetPrimaryDataAccess street;
    city2.SetDirectory(Dir(tree));
    street.SetDirectory(Dir(tree));
    auto flags = Flags();
    ASSERT_EQ(city2.Open(&map.source, true, false, flags, 0), 0);
    ASSERT_EQ(flags[5], 1);
    // Open has written its answers into the array, so it is reset; otherwise the check of byte 5
    // could pass on the value from the first level.
    flags = Flags();
    ASSERT_EQ(street.Open(&map.source, true, false, flags, 0), 0);
    ASSERT_EQ(flags[5], 1);
    PrimaryDataResult<City2Level>* town = nullptr;
    PrimaryDataResult<StreetLevel>* road = nullptr;
    ASSERT_EQ(city2.GetRecord(2, 0, town), 0);
    ASSERT_EQ(street.GetRecord(2, 0, road), 0);
    const City2Handle townEntry = town->handle;
    const StreetHandle roadEntry = road->handle;
    // Language entries are numbered from 1 across the whole level: "Aachen" takes number 1, so the
    // run of the second entry starts at 2. Its two names give a Length of 1.
    ASSERT_EQ(roadEntry.LanguageIndex, 2u);
    ASSERT_EQ(roadEntry.Length, 1);
    ASSERT_EQ(roadEntry.LengthPhoneme, 1);

    // Type 1 fills only Name and type 2 only PhonName, the other staying empty. The offset picks
    // the name within the run, and the language follows it: offset 0 gives "Bonn" in language 1,
    // offset 1 "Bonna" in 2.
    struct Case {
        int32_t type;
        uint8_t offset;
        uint8_t lengthPhoneme;
        int32_t result;
        const char* name;
        const char* phonName;
        int16_t language;
    } const cases[] = {
        {1, 1, 1, 0, "Bonna", "", 2},
        {2, 1, 1, 0, "", "BNA", 2},
        // A phonetic run shorter than the offset: the language and the postcodes are filled.
        {2, 1, 0, locerr::GeneralError, "", "", 2},
        {1, 0, 1, 0, "Bonn", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.type << "/" << int{c.offset} << "/" << int{c.lengthPhoneme});
        // Each row works on its own copy, since it changes LengthPhoneme and the next row must
        // start from the entry as read.
        City2Handle t = townEntry;
        t.LengthPhoneme = c.lengthPhoneme;
        City2PrimData cityRecord;
        EXPECT_EQ(city2.Fill(cityRecord, t, c.offset, 0, c.type), c.result);
        EXPECT_STREQ(cityRecord.Name.CStr(), c.name);
        EXPECT_STREQ(cityRecord.PhonName.CStr(), c.phonName);
        EXPECT_EQ(cityRecord.Language, c.language);
        EXPECT_STREQ(cityRecord.Postcode.CStr(), "53111");
        EXPECT_STREQ(cityRecord.RepPostcode.CStr(), "53000");

        StreetHandle s = roadEntry;
        s.LengthPhoneme = c.lengthPhoneme;
        StreetPrimData streetRecord;
        EXPECT_EQ(street.Fill(streetRecord, s, c.offset, 0, c.type), c.result);
        EXPECT_STREQ(streetRecord.Name.CStr(), c.name);
        EXPECT_STREQ(streetRecord.PhonName.CStr(), c.phonName);
        EXPECT_EQ(streetRecord.Language, c.language);
        EXPECT_STREQ(streetRecord.RepPostcode.CStr(), "53000");
    }
    // An unknown type: the City2 level refuses it, the street level answers its reads.
    City2PrimData cityRecord;
    EXPECT_EQ(city2.Fill(cityRecord, townEntry, 0, 0, 7), locerr::GeneralError);
    StreetPrimData streetRecord;
    EXPECT_EQ(street.Fill(streetRecord, roadEntry, 0, 0, 7), 0);
    EXPECT_STREQ(streetRecord.RepPostcode.CStr(), "53000");
    EXPECT_EQ(streetRecord.Language, 1);
}

// Bit 0 of the first byte of the City2 handle file's header extension; true without one.
TEST(AddressLevels, City2HeaderFlagIsBitZeroOfTheHandleFileExtension) {
    UnopenedSource map;
    struct Case {
        int extension; // -1: none
        bool flag;
    } const cases[] = {{-1, true}, {0, false}, {1, true}, {2, false}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        TempTree tree;
        {
            // The writer lives in a block of its own, so it is destroyed before the second
            // accessor opens the files.
            City2PrimaryDataAccess writer;
            writer.SetDirectory(Dir(tree));
            ASSERT_EQ(writer.CreateFiles({1, 1, 0, 1, 1, 0}, &map.source, 1), 0);
            // For -1 no extension is written, which is not the same as an extension of 0: the
            // first reads as true, the second as false. Only bit 0 counts, so 2 (binary 10) is
            // false and 3 (binary 11) is true.
            if (c.extension >= 0) {
                const auto byte = static_cast<uint8_t>(c.extension);
                ASSERT_EQ(writer.S().WriteHeaderExtension(&byte, 1), 0);
            }
        }
        City2PrimaryDataAccess city2;
        city2.SetDirectory(Dir(tree));
        auto flags = Flags();
        // The return code is not checked here; the answer in byte 4 shows that the files the flag
        // is read from are open.
        city2.Open(&map.source, true, false, flags, 0);
        ASSERT_EQ(flags[4], 1);
        EXPECT_EQ(city2.ReadHeaderFlag(), c.flag);
    }
}

TEST(AddressLevels, OpenReportsOnlyMandatoryPhoneticAndMultiWordFiles) {
    UnopenedSource map;
    TempTree tree;
    LevelLayout layout = Cities();
    // The level is written without phonetic files, and the opens below differ only in how they ask
    // for them and for the multi-word files.
    layout.phonetic = false;
    WriteLevel(tree.Root(), layout);
    CityPrimaryDataAccess city;
    city.SetDirectory(Dir(tree));
    // Missing files that are optional do not fail the open. The caller learns of them only from
    // the answer bytes, so these must be looked at before phonetic names are read.
    auto optional = Flags(0);
    EXPECT_EQ(city.Open(&map.source, true, false, optional, 0), 0);
    EXPECT_EQ(optional[4], 1);
    EXPECT_EQ(optional[5], 0);
    EXPECT_EQ(optional[6], 1); // multi-word names read through City.N.nam
    EXPECT_EQ(optional[7], 0);
    // The same files now fail to open, because byte 1 turns the missing phonetic files from an
    // answer of 0 into an error.
    auto mandatory = Flags(1);
    EXPECT_EQ(city.Open(&map.source, true, false, mandatory, 0), locerr::Unspecified);
    auto multiWord = Flags(0);
    multiWord[3] = 1;
    EXPECT_EQ(city.Open(&map.source, true, false, multiWord, 0), locerr::Unspecified);
    // A direct open leaves the phonetic and multi-word files alone.
    auto direct = Flags(1);
    // The third argument asks for the direct open. It succeeds although byte 1 demands phonetic
    // files, and it writes only byte 4, so bytes 5 to 7 hold no answer after such an open.
    EXPECT_EQ(city.Open(&map.source, true, true, direct, 0), 0);
    EXPECT_EQ(direct[4], 1);
    EXPECT_EQ(direct[5], 0xEE);
    EXPECT_EQ(direct[6], 0xEE);
    EXPECT_EQ(direct[7], 0xEE);
}

TEST(AddressLevels, CreateFilesMakesTheFilesOfTheLevelAndType) {
    UnopenedSource map;
    TempTree tree;
    const VersionHeader header{1, 1, 0, 1, 0, 0};
    // A directory iterator returns names in no fixed order, so they are sorted before they are
    // compared with the expected list.
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tree.Root())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        // House numbers have no names, so their level consists of the handle file alone.
        HNrPrimaryDataAccess hnr;
        hnr.SetDirectory(Dir(tree));
        EXPECT_EQ(hnr.CreateFiles(header, &map.source, 1), 0);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"HNr.S.hdl"}));
    {
        StreetPrimaryDataAccess street;
        street.SetDirectory(Dir(tree));
        EXPECT_EQ(street.CreateFiles(header, &map.source, 1), 0);
    }
    // The house number file is still there: creating the files of one level leaves those of
    // another in the same directory alone. The street level adds a language and a name file to its
    // handle file.
    EXPECT_EQ(files(), (std::vector<std::string>{"HNr.S.hdl", "Street.S.hdl", "Street.SN.lan",
                                                 "Street.SN.nam"}));
    for (int32_t type : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(type);
        uint32_t offset = 0;
        CityPrimaryDataAccess city;
        RegionPrimaryDataAccess region;
        EXPECT_EQ(city.AppendName(Utf8String("x"), offset, 5), locerr::Unspecified);
        EXPECT_EQ(region.AppendName(Utf8String("x"), offset, 5), locerr::Unspecified);
    }
}

TEST(AddressLevels, RegionTypeRangesAreSetReadAndWalked) {
    UnopenedSource map;
    TempTree tree;
    RegionPrimaryDataAccess region;
    region.SetDirectory(Dir(tree));
    ASSERT_EQ(region.CreateFiles({1, 1, 0, 1, 1, 0}, &map.source, 1), 0);
    uint32_t id = 0;
    // The handles run from 1 to 8 in the order of appending, so each equals its entry's number and
    // the walk below can be read as a list of entry numbers.
    for (uint64_t handle = 1; handle <= 8; ++handle) {
        RegionHandle entry;
        entry.GeoAccessHandle = handle;
        ASSERT_EQ(region.AppendHandle(entry, id), 0);
    }
    EXPECT_EQ(region.SetRegionTypeRange(32, 5, 9), locerr::GeneralError);
    ASSERT_EQ(region.SetRegionTypeRange(3, 5, 7), 0);
    // The table of ranges is written by a call of its own, which has to come before Close for the
    // accessor opened below to find the range.
    ASSERT_EQ(region.WriteRegionTypeTable(), 0);
    region.Close();

    RegionPrimaryDataAccess opened;
    opened.SetDirectory(Dir(tree));
    auto flags = Flags();
    ASSERT_EQ(opened.Open(&map.source, true, false, flags, 0), 0);
    RegionPrimaryDataAccess::Range range;
    ASSERT_EQ(opened.GetRegionTypeRange(3, range), 0);
    // A range is a pair of first and last entry, both included: 5 and 7 stand for three entries.
    EXPECT_EQ(range, RegionPrimaryDataAccess::Range(5, 7));
    PrimaryDataResult<RegionLevel>* result = nullptr;
    std::vector<uint64_t> walked;
    // FirstOfType goes to the start of the range and NextOfType goes on from where the last call
    // left off. Past entry 7 the code is no longer 0 and the loop ends; asking again gives the
    // same end code.
    for (int32_t code = opened.FirstOfType(result, 3, 1); code == 0;
         code = opened.NextOfType(result, 3, 1)) {
        walked.push_back(result->handle.GeoAccessHandle);
    }
    EXPECT_EQ(walked, (std::vector<uint64_t>{5, 6, 7}));
    EXPECT_EQ(opened.NextOfType(result, 3, 1), locerr::EndOfRecords);
    // Type 4 was given no range. Since entries count from 1, a first entry of 0 means there is
    // nothing to walk.
    EXPECT_EQ(opened.FirstOfType(result, 4, 1), locerr::EndOfRecords); // first is 0
}

TEST(AddressLevels, TheTestingWriterAndTheLevelWriteTheSameFiles) {
    UnopenedSource map;
    TempTree ours;
    TempTree theirs;
    LevelLayout layout = Cities();
    layout.phonetic = false;
    // The version is part of the files that are compared byte by byte, so it has to be the one
    // passed to CreateFiles below.
    layout.version = {1, 1, 0, 1, 0, 0};
    WriteLevel(theirs.Root(), layout);
    {
        // The block ends the accessor before its files are read for the comparison, so that
        // everything it wrote has reached them.
        CityPrimaryDataAccess city;
        city.SetDirectory(Dir(ours));
        ASSERT_EQ(city.CreateFiles({1, 1, 0, 1, 0, 0}, &map.source, 1), 0);
        for (const LevelEntry& entry : layout.entries) {
            CityHandle handle;
            handle.GeoAccessHandle = entry.handle;
            handle.Length = static_cast<uint8_t>(entry.names.size() - 1);
            for (size_t i = 0; i < entry.names.size(); ++i) {
                uint32_t offset = 0;
                uint32_t index = 0;
                // The order is fixed by what each part refers to: the name gives the offset that
                // the language entry stores, the language entry gives the index that the handle
                // stores, and so the handle is appended last.
                ASSERT_EQ(city.AppendName(Utf8String(entry.names[i].name.c_str()), offset, 1), 0);
                ASSERT_EQ(city.AppendLanguageEntry({offset, entry.names[i].language}, index, 1), 0);
                // Only the index of the first name is kept. The others follow it directly and are
                // reached as LanguageIndex plus offset, so a run must not be interrupted by
                // another entry's names.
                if (i == 0) {
                    handle.LanguageIndex = index;
                }
            }
            uint32_t id = 0;
            ASSERT_EQ(city.AppendHandle(handle, id), 0);
        }
    }
    for (const char* name : {"City.N.nam", "City.SN.lan", "City.S.hdl"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileBytes(ours / name), FileBytes(theirs / name));
    }
}

namespace {

// Two towns: "Berlin" in three languages (German, then 2 and 3) with phonetic names whose
// second entry is in language 9, and "Mitte" whose PostcodeOffset is 0.
LevelLayout Towns(uint32_t berlinLink) {
    LevelLayout layout;
    layout.level = "Town";
    layout.phonetic = true;
    LevelEntry berlin;
    berlin.handle = 0x0000000300000030ull;
    // The phonetic entry of "berlino" has language 9 while the name itself has 2, so a test can
    // tell from which of the two entries a language was taken.
    berlin.names = {{49, "berlin", "BRLN", 0}, {2, "berlino", "BRLN", 9}, {3, "berlim", "BRLM", 0}};
    berlin.postcode = "10115";
    berlin.repPostcode = "10117";
    berlin.linkedIndex = berlinLink;
    berlin.extraValue = 77;
    LevelEntry mitte;
    mitte.handle = 0x0000000400000040ull;
    mitte.names = {{49, "mitte", "MT", 0}};
    mitte.postcode = "10119";
    // The link points back to the first town, but together with the missing postcode offset it
    // must not be followed.
    mitte.linkedIndex = 1;
    mitte.noPostcodeOffset = true;
    layout.entries = {berlin, mitte};
    return layout;
}

struct OpenTowns {
    // The accessor is declared last and so is destroyed first, while the map source and the
    // directory it works with still exist.
    UnopenedSource map;
    TempTree tree;
    TownPrimaryDataAccess town;
    explicit OpenTowns(uint32_t berlinLink = 2) {
        WriteLevel(tree.Root(), Towns(berlinLink));
        town.SetDirectory(Dir(tree));
    }
    // Opening is separate from writing, so a test can close the level, rewrite the files and open
    // them again with the same accessor and its cached values.
    int32_t Open() {
        auto flags = Flags();
        return town.Open(&map.source, true, false, flags, 0);
    }
};

} // namespace

TEST(TownLevel, HandleEntryIsTheCity2EntryWithLinkAndExtraValue) {
    TownHandle handle;
    // Every byte of a multi-byte value is different, so a wrong byte order or a shifted field
    // shows up. Values are stored low byte first: 0x04030201 becomes 01 02 03 04.
    handle.LanguageIndex = 0x04030201;
    handle.Length = 5;
    handle.GeoAccessHandle = 0x1112131415161718ull;
    handle.PhonemeIndex = 0x24232221;
    handle.LengthPhoneme = 6;
    handle.LinkedIndex = 0x34333231;
    handle.PostcodeOffset = 0x44434241;
    handle.RepPostcodeOffset = 0x54535251;
    handle.ExtraValue = 0x64636261;
    uint8_t bytes[TownHandleCodec::kSize] = {};
    TownHandleCodec::Pack(handle, bytes);
    // Three zero bytes follow Length and bring GeoAccessHandle to byte 8. No padding follows
    // LengthPhoneme at byte 20, so LinkedIndex starts at 21 and the entry ends after 37 bytes.
    // Such a layout cannot be had by copying an ordinary aligned struct.
    const uint8_t expected[37] = {0x01, 0x02, 0x03, 0x04, 5,    0,    0,    0,    0x18, 0x17,
                                  0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x21, 0x22, 0x23, 0x24,
                                  6,    0x31, 0x32, 0x33, 0x34, 0x41, 0x42, 0x43, 0x44, 0x51,
                                  0x52, 0x53, 0x54, 0x61, 0x62, 0x63, 0x64};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 37),
              std::vector<uint8_t>(expected, expected + 37));
    TownHandle back;
    TownHandleCodec::Unpack(bytes, 37, back);
    EXPECT_EQ(back, handle);
    EXPECT_STREQ(TownPrimaryDataAccess::Name(), "Town");
    EXPECT_EQ(TownPrimaryDataAccess::LevelId(), 128);
}

TEST(TownLevel, AHandleFileOfAnotherRecordLengthIsRefused) {
    TempTree tree;
    LevelLayout city2 = Towns(0);
    city2.level = "City2";
    WriteLevel(tree.Root(), city2);
    // Under its new name the file looks like a Town handle file and differs in the length of its
    // entries, which Open has to notice before any entry is read with the wrong layout.
    std::filesystem::rename(tree / "City2.S.hdl", tree / "Town.S.hdl");
    TownHandleFile file(".hdl");
    EXPECT_EQ(file.Open(Dir(tree) + "Town.S", true), locerr::RecordSize);
}

TEST(TownLevel, FillReadsPostcodesFirstAndLogsTheTownOnCorruptOffsets) {
    OpenTowns towns;
    LogCapture log;
    ASSERT_EQ(towns.Open(), 0);
    PrimaryDataResult<TownLevel>* result = nullptr;
    ASSERT_EQ(towns.town.GetRecord(1, 0, result), 0);
    const TownHandle handle = result->handle;
    ASSERT_EQ(handle.Length, 2);

    TownPrimData record;
    // Offset 3 is past Length 2, so the name is refused, but the postcodes have already been
    // filled by then. After an error the record is thus partly filled and not blank.
    EXPECT_EQ(towns.town.Fill(record, handle, 3, 0, 1), locerr::GeneralError);
    EXPECT_STREQ(record.Postcode.CStr(), "10115");
    EXPECT_STREQ(record.RepPostcode.CStr(), "10117");
    EXPECT_TRUE(record.Name.IsEmpty());
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("Error filling TownPrimData! The indices may be corrupt. "
                                 "languageOffset: 3, pLocHandle->Length: 2"))
            << log.Text();
        EXPECT_TRUE(log.Contains("geoAccessHandle is: 0x300000030")) << log.Text();
    }

    // Types 1 and 3 fill Name, types 2 and 4 PhonName. For type 3 name and language come apart:
    // offset 2 gives language 3, whose own name is "berlim", yet Name is "berlin".
    struct Case {
        int32_t type;
        uint8_t offset;
        const char* name;
        const char* phonName;
        int16_t language;
    } cases[] = {
        {1, 1, "berlino", "", 2},
        {2, 1, "", "BRLN", 9}, // the SP entry's language, not the SN entry's 2
        {3, 2, "berlin", "", 3},
        {4, 1, "", "BRLN", 2}, // the standard entry at PhonemeIndex + offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TownPrimData filled;
        // Types 3 and 4 pass 1 as the fourth argument and the others 0. The postcodes come out the
        // same for all four types.
        EXPECT_EQ(towns.town.Fill(filled, handle, c.offset, c.type >= 3 ? 1 : 0, c.type), 0);
        EXPECT_STREQ(filled.Name.CStr(), c.name);
        EXPECT_STREQ(filled.PhonName.CStr(), c.phonName);
        EXPECT_EQ(filled.Language, c.language);
        EXPECT_STREQ(filled.Postcode.CStr(), "10115");
    }
    TownPrimData unknown;
    EXPECT_EQ(towns.town.Fill(unknown, handle, 0, 0, 7), locerr::GeneralError);
}

TEST(TownLevel, LinkedIndexIsReadOnceAndKeptAcrossAReopen) {
    OpenTowns towns(2);
    ASSERT_EQ(towns.Open(), 0);
    // This first read puts link 2 for entry 1 into the cache, and the Close that follows does not
    // clear it.
    EXPECT_EQ(towns.town.GetLinkedIndex(1), 2);
    towns.town.Close();
    // The same files rewritten with another link: the cached value stays, the unread entry
    // and the uncached reads see the new file.
    WriteLevel(towns.tree.Root(), Towns(5));
    ASSERT_EQ(towns.Open(), 0);
    EXPECT_EQ(towns.town.GetLinkedIndex(1), 2);
    EXPECT_EQ(towns.town.GetLinkedIndex(2), 1);
    // ResolveTownIndex reads the file and so gives the new link while GetLinkedIndex still gives
    // the old one: after a rewrite the two disagree. It also returns 5 although the level has only
    // two entries, so callers must check the target themselves.
    EXPECT_EQ(towns.town.ResolveTownIndex(1), 5);
    // There is no entry 9. The answer is 0, which cannot be mistaken for a town because entries
    // count from 1.
    EXPECT_EQ(towns.town.GetLinkedIndex(9), 0);
}

TEST(TownLevel, ResolveTownIndexReturnsTheEntryItselfWithoutPostcodeOffset) {
    OpenTowns towns(2);
    ASSERT_EQ(towns.Open(), 0);
    // Entry 1 has a postcode offset, so its link to entry 2 is followed. Entry 2 has none and
    // stands for itself.
    EXPECT_EQ(towns.town.ResolveTownIndex(1), 2);
    EXPECT_EQ(towns.town.ResolveTownIndex(2), 2); // its LinkedIndex 1 is not taken
    EXPECT_EQ(towns.town.GetExtraValue(1), 77);
    // No extra value was set for the second town, and it reads as 0, so 0 does not show whether a
    // value was stored.
    EXPECT_EQ(towns.town.GetExtraValue(2), 0);
}
