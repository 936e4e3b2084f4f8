/*
 * Tests the meta information of an archive and the archive access below it. Key lists are wrapped
 * into member bytes and read through a string stream, which allows damaged lengths and missing
 * keys to be tried without a file. A successful read fills a ChMetaInfo, which is then compared
 * with the GUIDs of a map and the identifier of a road editor layer. The archive tests use real
 * files in a scratch folder, since KxFile works on a path, and the last test checks the text of
 * the resource exception.
 */
#include "routing/engine/ch/ChMetaInfo.h"
#include "routing/engine/ch/ChArchive.h"

#include "kernel/geoaccess/tiles/KeyValueData.h"
#include "routing/engine/layers/LayerAccess.h"
#include "testing/LayerBlockFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/KxArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kx {
namespace {

// Different seeds give different GUIDs, as Data2 and the last byte hold the seed itself. Seed 2
// gives Data1 0x02040608, Data2 2 and a last byte of 2, with the rest zero.
GUID MakeGuid(uint8_t seed) {
    GUID guid{};
    guid.Data1 = 0x01020304u * seed;
    guid.Data2 = seed;
    guid.Data4[7] = seed;
    return guid;
}

// The required keys as the data tool writes them.
KeyValueData RequiredKeys() {
    // The keys glLayerID, neighbourhoodRadiusExtension and mapperVersion are left out on purpose:
    // the test of the defaults relies on their absence.
    KeyValueData data;
    data.SetInt("formatVersion", 2);
    data.SetGuid("chDataGuid", MakeGuid(9));
    data.SetInt("date", 20261217);
    data.SetInt("time", 221500);
    data.SetString("kxRouterVersion", "router 5.1");
    data.SetGuidArray("rtgGuidList", {MakeGuid(1), MakeGuid(2)});
    data.SetInt("roadEditorLayerID", 0);
    data.SetString("routerParameterString", "UTurnCost = 0\nConsiderBannedTurns = 0\n");
    data.SetString("roadEditorPropertiesString", "");
    data.SetBool("contractDegreeTwoNodes", false);
    return data;
}

// The member bytes: length, 4 free bytes, the list, 16 free bytes.
std::string Member(const KeyValueData& data, std::optional<uint32_t> length = std::nullopt) {
    // A given length changes just the stored number, not the bytes that follow, so a test can make
    // the two disagree. Without it a list of 300 bytes is stored with the length 8 + 300 + 16 =
    // 324.
    const int32_t size = data.GetSize();
    std::string bytes(8 + static_cast<size_t>(size) + 16, '\0');
    const uint32_t total = length.value_or(static_cast<uint32_t>(bytes.size()));
    std::memcpy(bytes.data(), &total, 4);
    auto* body = reinterpret_cast<uint8_t*>(bytes.data() + 8);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_EQ(0, data.Write(body, body + size));
    return bytes;
}

int32_t Read(ChMetaInfo& info, const std::string& bytes) {
    std::istringstream stream(bytes);
    return info.read(&stream);
}

TEST(ChMetaInfoTest, WrittenMemberReadsBackWithEveryKey) {
    ChMetaInfo written;
    written.chDataGuid = MakeGuid(4);
    written.kxRouterVersion = "5.1.0";
    written.rtgGuidList = {MakeGuid(1), MakeGuid(2), MakeGuid(3)};
    written.roadEditorLayerID = 77;
    written.routerParameterString = "UTurnCost = 0\n";
    written.contractDegreeTwoNodes = false;
    written.neighbourhoodRadiusExtension = 3;
    written.mapperVersion = 2;
    const std::vector<uint8_t> member = written.write();
    // Head and tail take 24 bytes, so a longer member has a key list between them; it also makes
    // the copy of the first four bytes valid.
    ASSERT_GT(member.size(), 24u);
    uint32_t length = 0;
    std::memcpy(&length, member.data(), 4);
    // The stored length counts the whole member, its own four bytes included.
    EXPECT_EQ(member.size(), length);

    ChMetaInfo read;
    ASSERT_EQ(0, Read(read, std::string(member.begin(), member.end())));
    EXPECT_EQ(2, read.formatVersion);
    EXPECT_EQ(MakeGuid(4), read.chDataGuid);
    EXPECT_EQ("5.1.0", read.kxRouterVersion);
    EXPECT_EQ(written.rtgGuidList, read.rtgGuidList);
    EXPECT_EQ(77, read.roadEditorLayerID);
    EXPECT_EQ("UTurnCost = 0\n", read.routerParameterString);
    EXPECT_FALSE(read.contractDegreeTwoNodes);
    EXPECT_EQ(3, read.neighbourhoodRadiusExtension);
    EXPECT_EQ(2, read.mapperVersion);
}

TEST(ChMetaInfoTest, OptionalKeysTakeTheirDefaults) {
    ChMetaInfo info;
    ASSERT_EQ(0, Read(info, Member(RequiredKeys())));
    EXPECT_EQ(0, info.glLayerID);
    EXPECT_EQ(0, info.neighbourhoodRadiusExtension);
    EXPECT_EQ(1, info.mapperVersion);
    EXPECT_EQ(20261217, info.date);

    // The same info is read into again, so values of the earlier read must be replaced. A radius
    // of -5 is raised to 0 and does not fail the read.
    KeyValueData negative = RequiredKeys();
    negative.SetInt("neighbourhoodRadiusExtension", -5);
    negative.SetInt("mapperVersion", 2);
    ASSERT_EQ(0, Read(info, Member(negative)));
    EXPECT_EQ(0, info.neighbourhoodRadiusExtension);
    EXPECT_EQ(2, info.mapperVersion);
}

TEST(ChMetaInfoTest, BadMembersAreRefused) {
    ChMetaInfo info;
    KeyValueData newer = RequiredKeys();
    newer.SetInt("formatVersion", 3);
    EXPECT_EQ(-3507, Read(info, Member(newer)));
    const std::vector<GUID> map = {MakeGuid(1), MakeGuid(2)};
    // After the refused read the object is refused here as well, with the code of the format
    // version and not with -3508, the code for differing GUID lists.
    EXPECT_EQ(-3507, info.checkCompatibility(std::nullopt, &map));

    // The version and the GUID are present, so the read gets past them and fails on a required key
    // that is absent.
    KeyValueData noDate;
    noDate.SetInt("formatVersion", 2);
    noDate.SetGuid("chDataGuid", MakeGuid(9));
    EXPECT_EQ(-1036, Read(info, Member(noDate)));

    // A stored length of 65536 has a code of its own, while a null stream and one that ends within
    // the head share -1008.
    EXPECT_EQ(-1014, Read(info, Member(RequiredKeys(), 65536)));
    EXPECT_EQ(-1008, info.read(nullptr));
    EXPECT_EQ(-1008, Read(info, "abc"));
    // A length below head and tail leaves the body empty.
    EXPECT_NE(0, Read(info, Member(RequiredKeys(), 20)));
}

TEST(ChMetaInfoTest, CompatibilityWithTheMapAndTheRoadEditorLayer) {
    ChMetaInfo info;
    ASSERT_EQ(0, Read(info, Member(RequiredKeys())));
    const std::vector<GUID> same = {MakeGuid(1), MakeGuid(2)};
    const std::vector<GUID> shorter = {MakeGuid(1)};
    const std::vector<GUID> other = {MakeGuid(1), MakeGuid(5)};
    EXPECT_EQ(0, info.checkCompatibility(std::nullopt, &same));
    // The lists must agree in length and content: a map that holds just the first of the two GUIDs
    // is refused like one with a different second GUID.
    EXPECT_EQ(-3508, info.checkCompatibility(std::nullopt, &shorter));
    EXPECT_EQ(-3508, info.checkCompatibility(std::nullopt, &other));
    EXPECT_EQ(-3508, info.checkCompatibility(std::nullopt, nullptr));
    // The stored layer identifier 0 stands for data made without a road editor layer, so passing a
    // layer is as wrong as leaving one out when 77 is stored.
    EXPECT_EQ(-3509, info.checkCompatibility(77u, &same));

    KeyValueData withLayer = RequiredKeys();
    withLayer.SetInt("roadEditorLayerID", 77);
    ASSERT_EQ(0, Read(info, Member(withLayer)));
    EXPECT_EQ(-3509, info.checkCompatibility(std::nullopt, &same));
    EXPECT_EQ(-3509, info.checkCompatibility(78u, &same));
    EXPECT_EQ(0, info.checkCompatibility(77u, &same));
    // A glLayerID other than 0 is refused even though the GUIDs and the road editor layer match.
    withLayer.SetInt("glLayerID", 5);
    ASSERT_EQ(0, Read(info, Member(withLayer)));
    EXPECT_EQ(-3511, info.checkCompatibility(77u, &same));
}

// The layer's identifier is the CRC-32 of what follows its 48-byte head: a body of
// "123456789" gives the check value of CRC-32; no layer, or one without a body, gives 0.
TEST(ChMetaInfoTest, RoadEditorLayerIdIsTheCrcOfTheLayerBehindItsHead) {
    rtg::testing::TempFolder folder;
    constexpr uint32_t kKey = 84;
    rtg::testing::LayerBlock block(folder.Path(), kKey, rtg::shm::Layout{16384, 2, 4096, 2});
    rtg::LayerAccess access;
    ASSERT_EQ(access.Init(kKey, folder.Path().c_str()), 0);
    EXPECT_EQ(RoadEditorLayerId(access), 0u);
    // The head is filled with 0xAB so that a checksum that took in some of it would differ from
    // the expected value.
    std::vector<uint8_t> layer(48, 0xAB);
    for (const char c : std::string("123456789")) {
        layer.push_back(static_cast<uint8_t>(c));
    }
    block.Put(2, layer, 0, 60);
    ASSERT_EQ(access.SetActiveLayer(2), 0);
    EXPECT_EQ(RoadEditorLayerId(access), 0xCBF43926u);
    // A layer of exactly 48 bytes is all head, so nothing is left to sum.
    block.Put(3, std::vector<uint8_t>(48, 0xAB), 0, 60);
    ASSERT_EQ(access.SetActiveLayer(3), 0);
    EXPECT_EQ(RoadEditorLayerId(access), 0u);
}

TEST(ChMetaInfoTest, StoredRouterParametersAreReadOverTheDefaults) {
    ChMetaInfo info;
    ASSERT_EQ(0, Read(info, Member(RequiredKeys())));
    rtg::RouterParameter parameters;
    // Starts from a value other than the stored one, so the 0 below has to come from the stored
    // text.
    parameters.UTurnCost = 99;
    EXPECT_EQ(0, info.getRouterParameters(parameters));
    EXPECT_EQ(0, parameters.UTurnCost);
    EXPECT_FALSE(parameters.ConsiderBannedTurns);
}

class ChArchiveTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = m_folder.File(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    ScratchFolder m_folder{"charchive"};
};

TEST_F(ChArchiveTest, MembersAreFoundWhateverTheirCase) {
    const std::string path =
        Write("a.chData", fixtures::BuildKxArchive({{"MetaInfo", "meta"}, {"MapChKx", "mapping"}}));
    KxFile archive(path, true);
    // Starts at 1 so that the 0 checked below must have been set by OpenMember().
    int32_t error = 1;
    std::istream& member = archive.OpenMember(u"MAPCHKX", error);
    ASSERT_EQ(0, error);
    std::string text(7, '\0');
    member.read(text.data(), 7);
    EXPECT_EQ("mapping", text);

    KxFile second(path, true);
    int64_t offset = 0;
    EXPECT_EQ(0, second.MemberOffset(u"metainfo", offset));
    // The first member begins right behind the 1024-byte head.
    EXPECT_EQ(1024, offset);
    KxFile third(path, true);
    third.OpenMember(u"SearchGraph", error);
    EXPECT_EQ(-1021, error);
}

TEST_F(ChArchiveTest, HeadCodes) {
    const std::vector<uint8_t> bytes = fixtures::BuildKxArchive({{"MetaInfo", "meta"}});
    const std::string path = Write("b.chData", bytes);
    {
        KxFile archive(path, true);
        // The head has to be read before it can be written, and each read is paired with one
        // write: a second ReadHead() gives -1030, and a WriteHead() with no read before it gives
        // -1032. This order holds for a read-only archive too, where WriteHead() still returns 0.
        EXPECT_EQ(-1032, archive.WriteHead());
        EXPECT_EQ(0, archive.ReadHead());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 1024, archive.Head().begin()));
        EXPECT_EQ(-1030, archive.ReadHead());
        EXPECT_EQ(0, archive.WriteHead());
        EXPECT_EQ(-1032, archive.WriteHead());
    }
    EXPECT_EQ(-1038, KxFile(m_folder.File("missing.chData"), true).ReadHead());
    int32_t error = 0;
    KxFile(m_folder.File("missing.chData"), true).OpenMember(u"MetaInfo", error);
    EXPECT_EQ(-1038, error);
    // The file exists but has 100 of the 1024 bytes of a head, which is told apart from a missing
    // file.
    EXPECT_EQ(-1000, KxFile(Write("short.chData", std::vector<uint8_t>(100, 0)), true).ReadHead());

    // A writable archive writes its head back.
    {
        KxFile archive(path, false);
        ASSERT_EQ(0, archive.ReadHead());
        // Changes the last byte of the head, the one next to the first member, to show that the
        // write covers the full head and stops there.
        archive.Head()[1023] = 0xAB;
        EXPECT_EQ(0, archive.WriteHead());
    }
    // The archive has gone out of scope by now, so its changes are in the file before it is read
    // again.
    std::ifstream in(path, std::ios::binary);
    in.seekg(1023);
    EXPECT_EQ(0xAB, in.get());
    // Offset 1024 still holds the first letter of "meta", so writing the head left the member
    // alone.
    EXPECT_EQ('m', in.get());
}

TEST(CResourceExceptionTest, TextNamesTheResourceFileFolderAndLine) {
    // The path is split at its last separator, and the folder is shown without it. The second case
    // does the same with forward slashes.
    const CResourceException error("MapChKx", "C:\\src\\kx\\ChDataImpl.cpp", 212);
    EXPECT_STREQ("Fatal Error:\tCannot access resource 'MapChKx'\nReferenced in:\n{\n\tFile:\t\t"
                 "ChDataImpl.cpp\n\tin folder:\tC:\\src\\kx\n\tat line:\t212\n}\n"
                 "Resolution:\tMake sure the resource exists.",
                 error.what());
    const CResourceException slash("SearchGraph", "/src/ch/ChData.cpp", 7);
    EXPECT_NE(nullptr, std::strstr(slash.what(), "File:\t\tChData.cpp\n\tin folder:\t/src/ch\n"));
}

} // namespace
} // namespace kx
