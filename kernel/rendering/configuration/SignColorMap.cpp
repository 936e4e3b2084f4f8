/*
 * Maps a country code to a record of colours through an index table, with the plain and dimmed
 * records in two vectors that share one numbering. Set fills both, and Get and GetDimmed go
 * through Slot.
 */
#include "kernel/rendering/configuration/SignColorMap.h"

namespace {
const SignColorMap::Record kBlack{};
} // namespace

int32_t SignColorMap::Slot(int32_t code) const {
    if (code > 0 && code < kCodes && m_index[static_cast<size_t>(code)] != 0) {
        return m_index[static_cast<size_t>(code)] - 1;
    }
    // Code 0 and codes without a record end here; -1 makes the getters answer black.
    return m_index[0] != 0 ? m_index[0] - 1 : -1;
}

void SignColorMap::Set(int32_t code, const Record& colours,
                       const std::function<uint32_t(uint32_t)>& dim) {
    if (code < 0 || code >= kCodes) {
        return;
    }
    Record dimmed{};
    for (size_t i = 0; i < colours.size(); ++i) {
        dimmed[i] = dim(colours[i]);
    }
    // The third new code stores 3 and is read back as slot 2. Adding a record can move the
    // vectors, which invalidates references from Get.
    uint16_t& entry = m_index[static_cast<size_t>(code)];
    if (entry == 0) {
        m_records.push_back(colours);
        m_dimmed.push_back(dimmed);
        entry = static_cast<uint16_t>(m_records.size());
        return;
    }
    m_records[entry - 1U] = colours;
    m_dimmed[entry - 1U] = dimmed;
}

const SignColorMap::Record& SignColorMap::Get(int32_t code) const {
    const int32_t slot = Slot(code);
    return slot >= 0 ? m_records[static_cast<size_t>(slot)] : kBlack;
}

const SignColorMap::Record& SignColorMap::GetDimmed(int32_t code) const {
    const int32_t slot = Slot(code);
    return slot >= 0 ? m_dimmed[static_cast<size_t>(slot)] : kBlack;
}

bool SignColorMap::Has(int32_t code) const {
    return code >= 0 && code < kCodes && m_index[static_cast<size_t>(code)] != 0;
}

void SignColorMap::Clear() {
    m_index.fill(0);
    m_records.clear();
    m_dimmed.clear();
}

void SignColorMap::Redim(const std::function<uint32_t(uint32_t)>& dim) {
    for (size_t r = 0; r < m_records.size(); ++r) {
        for (size_t i = 0; i < m_records[r].size(); ++i) {
            // Starts from the plain colour, so repeated dimming does not add up.
            m_dimmed[r][i] = dim(m_records[r][i]);
        }
    }
}
