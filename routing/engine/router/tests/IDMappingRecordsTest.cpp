/*
 * Checks the functions that decode ID mapping records in both directions, join segment ends into a
 * node chain and choose the order in which countries are searched. The record bytes come from the
 * fixtures' writers, which can also claim false counts or store raw words, so refusals are tested
 * beside results. A bucket lookup goes from the header's exponent to a bucket count, from there to
 * the id's tile and then through that tile's record. The functions answer with a status code and
 * an output argument, and several tests also check what a failure leaves in that argument.
 */
#include "routing/engine/router/IDMappingRecords.h"

#include "testing/writers/IDMappingRecordWriter.h"

#include <gtest/gtest.h>

namespace rtg::idmap {
namespace {

using fixtures::A2iBucketRecord;
using fixtures::A2iElement;

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The 49 is the country, which the reader takes from its caller and puts into the items: the
// expected chains below carry it although the record's elements hold tile and index alone.
int32_t Lookup(const std::string& record, int32_t id, std::vector<SegmentItem>& chain) {
    return ReadSegmentChain(Bytes(record), record.size(), id, 49, chain);
}

TEST(IDMappingHeaderTest, TheExponentGivesTheBucketsUpToNine) {
    int32_t buckets = -1;
    const std::string zero = fixtures::A2iHeaderRecord(0);
    EXPECT_EQ(BucketCountOf(Bytes(zero), zero.size(), buckets), kFound);
    EXPECT_EQ(buckets, 1);
    // One bucket: every id lives in tile 1.
    EXPECT_EQ(BucketTileOf(123456, buckets), 1U);
    EXPECT_EQ(BucketTileOf(-1, buckets), 1U);
    const std::string nine = fixtures::A2iHeaderRecord(9);
    EXPECT_EQ(BucketCountOf(Bytes(nine), nine.size(), buckets), kFound);
    EXPECT_EQ(buckets, 1000000000);
    // Beyond an int32 of buckets, or a short header: unreadable.
    const std::string ten = fixtures::A2iHeaderRecord(10);
    EXPECT_EQ(BucketCountOf(Bytes(ten), ten.size(), buckets), kBadHeader);
    // Twenty bytes of a header that decodes in full are refused, so the size passed counts,
    // whatever lies behind it in memory.
    EXPECT_EQ(BucketCountOf(Bytes(nine), 20, buckets), kBadHeader);
}

TEST(IDMappingHeaderTest, NegativeIdsHashAsUnsignedNumbers) {
    // -1 is 4294967295: mod 100 gives 95, tile 96.
    EXPECT_EQ(BucketTileOf(-1, 100), 96U);
    // 250 mod 100 is 50, and tiles count from 1, which gives 51.
    EXPECT_EQ(BucketTileOf(250, 100), 51U);
}

TEST(IDMappingChainTest, ElementsComeBackWithTheirTilesAndIndexes) {
    // Neighbouring segments of a chain lie at most one tile column and one row apart, since the
    // record stores steps: 0x00030004 to 0x00040004 is one column up, then 0x00040003 one row
    // down. Index 4095 is the largest that fits the 12 bits below the steps.
    const std::string record = A2iBucketRecord({
        {7, {{0x00030004, 5}}},
        {-40, {{0x00030004, 1}, {0x00040004, 2}, {0x00040003, 4095}}},
        {100, {{0x00100010, 9}, {0x000F0011, 3}}},
    });
    std::vector<SegmentItem> chain;
    // A negative id sorts first as a signed number and is found.
    ASSERT_EQ(Lookup(record, -40, chain), kFound);
    EXPECT_EQ(chain, (std::vector<SegmentItem>{
                         {49, 0x00030004, 1}, {49, 0x00040004, 2}, {49, 0x00040003, 4095}}));
    ASSERT_EQ(Lookup(record, 7, chain), kFound);
    EXPECT_EQ(chain, (std::vector<SegmentItem>{{49, 0x00030004, 5}}));
    ASSERT_EQ(Lookup(record, 100, chain), kFound);
    EXPECT_EQ(chain, (std::vector<SegmentItem>{{49, 0x00100010, 9}, {49, 0x000F0011, 3}}));
    // The probes lie below, between and above the stored ids -40, 7 and 100. A miss also empties
    // the chain that an earlier lookup filled.
    for (int32_t missing : {-41, 0, 8, 99, 101, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(Lookup(record, missing, chain), kNotInBucket) << missing;
        EXPECT_TRUE(chain.empty());
    }
    // A bucket without a record holds nothing.
    EXPECT_EQ(ReadSegmentChain(nullptr, 0, 7, 49, chain), kFound);
    EXPECT_TRUE(chain.empty());
}

TEST(IDMappingChainTest, FieldsPointingOutsideTheRecordAreRefused) {
    struct Case {
        const char* what;
        std::string record;
        int32_t code;
    };
    const std::vector<A2iElement> two = {{1, {{0x00010001, 1}, {0x00010002, 2}}}};
    auto claims = [](std::optional<uint16_t> entries, std::optional<uint16_t> words) {
        fixtures::A2iBucketDamage damage;
        damage.claimedEntries = entries;
        damage.claimedWords = words;
        return damage;
    };
    auto damaged = [&](auto change) {
        auto elements = two;
        change(elements[0]);
        return A2iBucketRecord(elements);
    };
    // A raw word has its column step in bits 12 and 13 and its row step in bits 14 and 15, and a
    // step of 2 is invalid. With both at 2 the row's code is the one returned.
    const Case cases[] = {
        {"count 0", damaged([](A2iElement& e) { e.claimedCount = 0; }), kBadCount},
        {"first word past W", damaged([](A2iElement& e) { e.claimedFirstWord = 3; }),
         kBadFirstWord},
        {"words past W", damaged([](A2iElement& e) { e.claimedCount = 3; }), kBadWordRange},
        {"invalid column step", damaged([](A2iElement& e) { e.rawSecondWord = 2 << 12; }),
         kBadColumnStep},
        {"invalid row step", damaged([](A2iElement& e) { e.rawSecondWord = 2 << 14; }),
         kBadRowStep},
        {"both invalid", damaged([](A2iElement& e) { e.rawSecondWord = (2 << 14) | (2 << 12); }),
         kBadRowStep},
        {"more entries than bytes", A2iBucketRecord(two, claims(40, {})), kBadCount},
        {"more words than bytes", A2iBucketRecord(two, claims({}, 40)), kBadWordRange},
        {"short record", std::string("\x01", 1), kBadCount},
    };
    for (const Case& c : cases) {
        std::vector<SegmentItem> chain;
        EXPECT_EQ(Lookup(c.record, 1, chain), c.code) << c.what;
    }
}

TEST(IDMappingChainTest, AnInvalidStepEndsTheChainBeforeItsItem) {
    auto elements =
        std::vector<A2iElement>{{1, {{0x00010001, 1}, {0x00010001, 2}, {0x00010001, 3}}}};
    elements[0].rawSecondWord = static_cast<uint16_t>(2 << 12);
    std::vector<SegmentItem> chain;
    // The item read before the broken second word stays in the chain, so a caller has to go by the
    // code and not by whether the chain is empty.
    EXPECT_EQ(Lookup(A2iBucketRecord(elements), 1, chain), kBadColumnStep);
    EXPECT_EQ(chain, (std::vector<SegmentItem>{{49, 0x00010001, 1}}));
}

TEST(IDMappingProviderTest, ProviderIdsByIndexWithinTheCount) {
    const std::string record = fixtures::I2aTileRecord({11, -12, 13}, 0xF);
    int32_t id = 0;
    EXPECT_EQ(ReadProviderId(Bytes(record), record.size(), 1, id), kFound);
    EXPECT_EQ(id, -12);
    EXPECT_EQ(ReadProviderId(Bytes(record), record.size(), 3, id), kIndexPastCount);
    EXPECT_EQ(ReadProviderId(Bytes(record), record.size(), -1, id), kIndexPastCount);
    // A count beyond the ids written.
    const std::string claims = fixtures::I2aTileRecord({11}, 0, 5);
    // Index 3 is within the claimed count of 5 while the bytes hold one id; the code tells this
    // broken record from an index that is merely too large.
    EXPECT_EQ(ReadProviderId(Bytes(claims), claims.size(), 3, id), kBadProviderRecord);
    EXPECT_EQ(ReadProviderId(Bytes(claims), 1, 0, id), kBadProviderRecord);
}

TEST(IDMappingJoinTest, SegmentEndsBecomeTheElementsNodeChain) {
    const NodeId a{49, 1, 0, 0, 0};
    const NodeId b{49, 1, 10, 0, 0};
    const NodeId c{49, 1, 20, 0, 0};
    const NodeId d{49, 1, 30, 0, 0};
    struct Case {
        const char* what;
        std::vector<NodeId> in;
        int32_t code;
        std::vector<NodeId> out;
    };
    // Joining drops the doubled node between two segments and works in place from the front, so a
    // failure leaves what was joined before it. In "gap later" the two b merge, then c against d
    // fails and a, b, c, d, a remains.
    const Case cases[] = {
        {"empty", {}, kEmptyChain, {}},
        {"odd", {a, b, c}, kOddChain, {a, b, c}},
        {"one segment", {a, b}, kFound, {a, b}},
        {"three segments", {a, b, b, c, c, d}, kFound, {a, b, c, d}},
        {"gap", {a, b, c, d, d, a}, kNoJoin, {a, b, c, d, d, a}},
        {"gap later", {a, b, b, c, d, a}, kNoJoin, {a, b, c, d, a}},
        {"same end", {a, b, b, b}, kSameEnd, {a, b, b}},
    };
    for (const Case& c0 : cases) {
        auto nodes = c0.in;
        EXPECT_EQ(JoinNodeChain(nodes), c0.code) << c0.what;
        EXPECT_EQ(nodes, c0.out) << c0.what;
    }
}

TEST(IDMappingSlotTest, GermanyThenFranceThenTheRestByIndex) {
    using Slots = std::vector<uint16_t>;
    EXPECT_EQ(SlotOrder({33, 49}, nullptr), (Slots{1, 0}));
    // The results are positions in the list, not codes: 49 stands at 3 and 33 at 1, then 0 and 2
    // follow.
    EXPECT_EQ(SlotOrder({31, 33, 43, 49}, nullptr), (Slots{3, 1, 0, 2}));
    // One country without either code still gets searched.
    EXPECT_EQ(SlotOrder({31}, nullptr), (Slots{0}));
    EXPECT_EQ(SlotOrder({33}, nullptr), (Slots{0}));
    // A given order, with a code of no country and an empty slot.
    const std::vector<uint16_t> order{43, 99, 0};
    // Code 43 stands at position 2, while 99 and 0 match nothing and are passed over. The
    // countries that the order does not name follow by index, with no preference for 33 here.
    EXPECT_EQ(SlotOrder({31, 33, 43}, &order), (Slots{2, 0, 1}));
}

} // namespace
} // namespace rtg::idmap
