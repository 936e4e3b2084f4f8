#include "routing/emissions/Blowfish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace emissions {
namespace {

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k + 1 < text.size(); k += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(k, 2), nullptr, 16)));
    }
    return bytes;
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published ECB test vectors (big-endian words).
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

// The published variable-key-length vectors: plaintext FEDCBA9876543210 under the first n
// bytes of the key F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677.
const char* const kVariableKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
    "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
    "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
    "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
    "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

void ExpectVector(const std::vector<uint8_t>& key, const std::string& plainText,
                  const std::string& cipherText) {
    const Blowfish cipher(key.data(), key.size());
    const auto plain = Hex(plainText);
    const auto expected = Hex(cipherText);
    uint32_t l = Word(plain, 0);
    uint32_t r = Word(plain, 4);
    cipher.EncryptBlock(l, r);
    EXPECT_EQ(l, Word(expected, 0)) << cipherText;
    EXPECT_EQ(r, Word(expected, 4)) << cipherText;
    cipher.DecryptBlock(l, r);
    EXPECT_EQ(l, Word(plain, 0));
    EXPECT_EQ(r, Word(plain, 4));
}

TEST(BlowfishTest, PublishedEcbVectors) {
    for (const Vector& v : kEcbVectors) {
        ExpectVector(Hex(v.key), v.plain, v.cipher);
    }
}

TEST(BlowfishTest, PublishedVariableKeyLengthVectors) {
    const auto fullKey = Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    for (size_t n = 1; n <= std::size(kVariableKeyCiphers); ++n) {
        ExpectVector({fullKey.begin(), fullKey.begin() + static_cast<long>(n)}, "FEDCBA9876543210",
                     kVariableKeyCiphers[n - 1]);
    }
}

TEST(BlowfishTest, KeyIsTakenCyclically) {
    // A 64-byte key of an 8-byte vector key repeated eight times schedules like that key.
    for (const Vector& v : kEcbVectors) {
        std::vector<uint8_t> key;
        for (int k = 0; k < 8; ++k) {
            const auto part = Hex(v.key);
            key.insert(key.end(), part.begin(), part.end());
        }
        ExpectVector(key, v.plain, v.cipher);
    }
}

TEST(BlowfishTest, BytesAreLittleEndianWords) {
    // The vector's bytes reversed word by word decrypt to the plaintext reversed word by word.
    const Vector& v = kEcbVectors[5];
    const auto key = Hex(v.key);
    const Blowfish cipher(key.data(), key.size());
    auto reverseWords = [](std::vector<uint8_t> b) {
        std::reverse(b.begin(), b.begin() + 4);
        std::reverse(b.begin() + 4, b.end());
        return b;
    };
    auto block = reverseWords(Hex(v.cipher));
    ASSERT_TRUE(cipher.DecryptLittleEndian(block.data(), block.size()));
    EXPECT_EQ(block, reverseWords(Hex(v.plain)));
    ASSERT_TRUE(cipher.EncryptLittleEndian(block.data(), block.size()));
    EXPECT_EQ(block, reverseWords(Hex(v.cipher)));
}

TEST(BlowfishTest, PartialBlocksAndBadKeysAreRefused) {
    const auto key = Hex("0123456789ABCDEF");
    const Blowfish cipher(key.data(), key.size());
    std::vector<uint8_t> data(12, 0x55);
    EXPECT_FALSE(cipher.DecryptLittleEndian(data.data(), data.size()));
    EXPECT_EQ(data, std::vector<uint8_t>(12, 0x55));
    EXPECT_THROW(Blowfish(key.data(), 0), std::invalid_argument);
    std::vector<uint8_t> tooLong(73, 1);
    EXPECT_THROW(Blowfish(tooLong.data(), tooLong.size()), std::invalid_argument);
}

} // namespace
} // namespace emissions
