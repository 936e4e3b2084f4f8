/*
 * Walks the fields that one network node owns and passes the base field's label on to them. Each
 * field holds the forward distance to the next one, and a distance of 0 ends the chain. A caller
 * must start at the base field, since no link leads backwards.
 */
#include "routing/engine/search/CalcField.h"

namespace rtg {

CalcField* CalcField::FindChainField(uint16_t linkIndex, uint8_t tileOffset,
                                     EEntryKind kind) noexcept {
    const auto wanted =
        static_cast<uint16_t>((linkIndex & kLinkIndexMask) | ((tileOffset & 3) << 12));
    CalcField* field = this;
    while (true) {
        if ((field->m_nLinkWord & kLinkReferenceMask) == wanted && field->EntryKind() == kind) {
            return field;
        }
        const uint16_t step = field->ChainStep();
        if (step == 0) {
            return nullptr;
        }
        // The step counts whole fields from the current one, not from the base: steps 2 and then 3
        // visit base + 2 and base + 5.
        field += step;
    }
}

void CalcField::CopyToChain() noexcept {
    constexpr uint16_t kLabelLinkBits = kSideBit | kReachedBit;
    constexpr uint16_t kLabelChainBits = kUTurnPermitted | kAgainstDirection;
    CalcField* field = this;
    uint16_t step = ChainStep();
    while (step != 0) {
        field += step;
        field->m_nCostWord = m_nCostWord;
        field->m_nState = m_nState;
        field->m_nCountry = m_nCountry;
        field->m_nLinkWord = static_cast<uint16_t>((field->m_nLinkWord & ~kLabelLinkBits) |
                                                   (m_nLinkWord & kLabelLinkBits));
        field->m_nChainWord = static_cast<uint16_t>((field->m_nChainWord & ~kLabelChainBits) |
                                                    (m_nChainWord & kLabelChainBits));
        step = field->ChainStep();
    }
}

} // namespace rtg
