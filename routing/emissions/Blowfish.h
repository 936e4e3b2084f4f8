#pragma once
// The Blowfish block cipher: the key schedule over a key of 1 to 72 bytes (taken cyclically),
// 16 rounds, and ECB encryption and decryption of whole 8-byte blocks.
//
// The word operations take the block as two 32-bit words, left first. The byte operations
// read each block's two words in little-endian byte order, the form of the emission archives;
// they touch only whole blocks inside the buffer and return false (changing nothing) when the
// size is not a multiple of 8. A key outside 1..72 bytes makes the constructor throw
// std::invalid_argument. An object is immutable after construction and may be shared between
// threads.

#include <array>
#include <cstddef>
#include <cstdint>

namespace emissions {

class Blowfish {
public:
    static constexpr size_t kBlockSize = 8;
    static constexpr size_t kMaxKeySize = 72;

    Blowfish(const uint8_t* key, size_t keySize);

    void EncryptBlock(uint32_t& left, uint32_t& right) const noexcept;
    void DecryptBlock(uint32_t& left, uint32_t& right) const noexcept;

    bool EncryptLittleEndian(uint8_t* data, size_t size) const noexcept;
    bool DecryptLittleEndian(uint8_t* data, size_t size) const noexcept;

private:
    uint32_t F(uint32_t x) const noexcept;

    std::array<uint32_t, 18> m_p{};
    std::array<std::array<uint32_t, 256>, 4> m_s{};
};

} // namespace emissions
