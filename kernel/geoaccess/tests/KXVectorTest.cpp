/*
 * Checks how CKXVector grows in steps of ten and what happens to its count and elements on the
 * way. Elements must survive each growth, and a capacity that cannot be represented must change
 * nothing.
 */
#include "kernel/geoaccess/KXVector.h"

#include <gtest/gtest.h>

#include <string>

TEST(KXVector, ReserveGrowsToTheNextTenAndCutsTheCount) {
    CKXVector<int> array;
    // A request above the capacity n grows to (n / 10 + 1) * 10, with n the request: 25 gives 30
    // and 31 gives 40. A request that already fits, such as 30 here, changes no capacity.
    array.reserve(25);
    EXPECT_EQ(array.capacity(), 30u);
    EXPECT_EQ(array.size(), 0u);
    array.reserve(30);
    EXPECT_EQ(array.capacity(), 30u);
    array.reserve(31);
    EXPECT_EQ(array.capacity(), 40u);
    array.reserve(40);
    EXPECT_EQ(array.capacity(), 40u);
    // Elements within the capacity can be written while the count is still 0; SetCount then makes
    // them count.
    for (int i = 0; i < 5; ++i) {
        array[static_cast<uint32_t>(i)] = i * 7;
    }
    array.SetCount(5);
    // A request below the count shortens the array: 5 elements become 3, the capacity stays.
    array.reserve(3);
    EXPECT_EQ(array.size(), 3u);
    EXPECT_EQ(array.capacity(), 40u);
    array.reserve(41);
    EXPECT_EQ(array.capacity(), 50u);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[2], 14);

    CKXVector<int> ten;
    // An exact multiple of ten still moves up a whole step: 10 / 10 + 1 = 2, so 20.
    ten.reserve(10);
    EXPECT_EQ(ten.capacity(), 20u);
}

TEST(KXVector, ACapacityBeyondThirtyTwoBitsLeavesTheArrayAsItWas) {
    CKXVector<uint8_t> array;
    ASSERT_TRUE(array.Append(9));
    array.reserve(UINT32_MAX); // would need a capacity of 2^32 + 4
    EXPECT_EQ(array.capacity(), 10u);
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(array[0], 9);
}

TEST(KXVector, AppendKeepsElementsAcrossGrowth) {
    CKXVector<std::string> array;
    for (int i = 0; i < 30; ++i) {
        // The characters run from 'A' (65) to 65 + 29 = 94, which is '^'.
        ASSERT_TRUE(array.Append(std::string(20, static_cast<char>('A' + i))));
    }
    EXPECT_EQ(array.capacity(), 30u);
    ASSERT_EQ(array.size(), 30u);
    // An element of its own, taken before the array grows and moves its elements.
    ASSERT_TRUE(array.Append(array[0]));
    EXPECT_EQ(array.capacity(), 40u);
    EXPECT_EQ(array[0], std::string(20, 'A'));
    EXPECT_EQ(array[29], std::string(20, '^'));
    EXPECT_EQ(array[30], array[0]);
}
