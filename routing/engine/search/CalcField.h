#pragma once
// CalcField: the 12-byte label that a search keeps for a network node: the best cost found so
// far (a signed 30-bit value), the state bits, the node's country index, how the node was
// entered (link word) and the chain that gives a turn-restricted node one field per entering
// link (chain word). A plain value laid out as the searches and the route reconstruction read
// it; nothing fails.

#include <cstdint>

namespace rtg {

// How a field's node was entered (chain word bits 14-15).
enum class EEntryKind : uint8_t {
    eekLink = 0,
    eekFerry = 1,
    eekTeleporter = 2,
    eekSeed = 3,
};

class CalcField {
public:
    // The largest cost a search may store.
    static constexpr int32_t kMaxCost = (1 << 29) - 1;

    static constexpr uint8_t kSettled = 0x01;
    static constexpr uint8_t kSeed = 0x02;
    static constexpr uint16_t kLinkIndexMask = 0x0FFF;
    static constexpr uint16_t kLinkReferenceMask = 0x3FFF; // index and tile offset
    static constexpr uint16_t kSideBit = 0x4000;
    static constexpr uint16_t kReachedBit = 0x8000;
    static constexpr uint16_t kChainStepMask = 0x0FFF;
    static constexpr uint16_t kUTurnPermitted = 0x1000;
    static constexpr uint16_t kAgainstDirection = 0x2000;
    static constexpr uint16_t kEntryKindShift = 14;

    int32_t Cost() const noexcept {
        // Sign-extends bit 29.
        return static_cast<int32_t>(m_nCostWord << 2) >> 2;
    }
    void SetCost(int32_t cost) noexcept { m_nCostWord = static_cast<uint32_t>(cost) & 0x3FFFFFFFU; }

    uint8_t State() const noexcept { return m_nState; }
    bool IsSettled() const noexcept { return (m_nState & kSettled) != 0; }
    bool IsSeed() const noexcept { return (m_nState & kSeed) != 0; }
    void SetSettled(bool on) noexcept { SetStateBit(kSettled, on); }
    void SetSeed(bool on) noexcept { SetStateBit(kSeed, on); }

    uint16_t CountryIndex() const noexcept { return m_nCountry; }
    void SetCountryIndex(uint16_t country) noexcept { m_nCountry = country; }

    uint16_t LinkWord() const noexcept { return m_nLinkWord; }
    void SetLinkWord(uint16_t word) noexcept { m_nLinkWord = word; }
    uint16_t LinkIndex() const noexcept { return m_nLinkWord & kLinkIndexMask; }
    uint8_t TileOffset() const noexcept { return static_cast<uint8_t>((m_nLinkWord >> 12) & 3); }
    uint8_t Side() const noexcept { return (m_nLinkWord & kSideBit) != 0 ? 1 : 0; }
    bool IsReached() const noexcept { return (m_nLinkWord & kReachedBit) != 0; }
    void SetReached(bool on) noexcept {
        m_nLinkWord =
            static_cast<uint16_t>(on ? (m_nLinkWord | kReachedBit) : (m_nLinkWord & ~kReachedBit));
    }
    // Sets the entering link reference (12-bit index and tile offset), keeping side and
    // reached bits.
    void SetLinkReference(uint16_t linkIndex, uint8_t tileOffset) noexcept {
        m_nLinkWord =
            static_cast<uint16_t>((m_nLinkWord & ~kLinkReferenceMask) |
                                  (linkIndex & kLinkIndexMask) | ((tileOffset & 3) << 12));
    }

    uint16_t ChainWord() const noexcept { return m_nChainWord; }
    void SetChainWord(uint16_t word) noexcept { m_nChainWord = word; }
    uint16_t ChainStep() const noexcept { return m_nChainWord & kChainStepMask; }
    void SetChainStep(uint16_t step) noexcept {
        m_nChainWord =
            static_cast<uint16_t>((m_nChainWord & ~kChainStepMask) | (step & kChainStepMask));
    }
    bool IsUTurnPermitted() const noexcept { return (m_nChainWord & kUTurnPermitted) != 0; }
    bool IsAgainstDirection() const noexcept { return (m_nChainWord & kAgainstDirection) != 0; }
    EEntryKind EntryKind() const noexcept {
        return static_cast<EEntryKind>(m_nChainWord >> kEntryKindShift);
    }
    void SetEntryKind(EEntryKind kind) noexcept {
        m_nChainWord = static_cast<uint16_t>((m_nChainWord & 0x3FFF) |
                                             (static_cast<uint16_t>(kind) << kEntryKindShift));
    }

    bool IsUnreached() const noexcept { return m_nLinkWord == 0 && m_nChainWord == 0; }

    // Follows the node's chain from this base field and returns the first field whose link
    // reference is (linkIndex, tileOffset) and whose entry kind is kind; null at the end of
    // the chain. The chain's fields lie in the same block as this one.
    CalcField* FindChainField(uint16_t linkIndex, uint8_t tileOffset, EEntryKind kind) noexcept;
    // Copies this base field's label (cost, side, reached, settled and seed bits, country
    // index, U-turn-permitted and direction bits) to every chain field of its node; each chain
    // field keeps its link reference, chain step and entry kind.
    void CopyToChain() noexcept;

private:
    void SetStateBit(uint8_t bit, bool on) noexcept {
        m_nState = static_cast<uint8_t>(on ? (m_nState | bit) : (m_nState & ~bit));
    }

    uint32_t m_nCostWord = 0;
    uint8_t m_nState = 0;
    [[maybe_unused]] uint8_t m_nReserved = 0; // byte 5 of the layout, always 0
    uint16_t m_nCountry = 0;
    uint16_t m_nLinkWord = 0;
    uint16_t m_nChainWord = 0;
};

static_assert(sizeof(CalcField) == 12);

} // namespace rtg
