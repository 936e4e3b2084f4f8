#include "kernel/rendering/configuration/BaseConfiguration.h"

#include "common/ini/IniDocument.h"
#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/configuration/ConfigurationLists.h"
#include "kernel/rendering/raster/Bitmap24.h"

#include <cstdlib>

namespace {

constexpr double kLevelBounds[] = {70, 120, 300, 400};
constexpr int16_t kLevelValues[] = {0, 2, 3, 4, 5};
constexpr int32_t kDefaultCell = 100;

const char* const kGeneralisationSection = "config.street.generalization";
const char* const kNumberGridSection = "config.roadnumbergrid";

// Entry index of a vector, or its last entry past the end (the vectors are never empty when
// this is asked).
template <typename T> T EntryOrLast(const std::vector<T>& values, size_t index) {
    if (values.empty()) {
        return T{};
    }
    return index < values.size() ? values[index] : values.back();
}

uint32_t Channel(uint32_t colour, int shift) {
    return (colour >> shift) & 0xFFu;
}

} // namespace

BaseConfiguration::BaseConfiguration(bool* changed, int types)
    : m_changed(changed), m_dim(types > 0 ? static_cast<size_t>(types) : 0, 0.0),
      m_typeCount(static_cast<int16_t>(types)) {}

BaseConfiguration& BaseConfiguration::operator=(const BaseConfiguration& other) {
    if (this == &other) {
        return *this;
    }
    MarkChanged();
    m_typeCount = other.m_typeCount;
    m_dimMode = other.m_dimMode;
    m_changed = other.m_changed;
    m_dimBase = other.m_dimBase;
    m_dimChanged = true;
    m_dim.clear();
    for (int type = 0; type < m_typeCount; ++type) {
        const size_t at = static_cast<size_t>(type);
        const double factor =
            at < other.m_dim.size() ? other.m_dim[at] : (other.m_dim.empty() ? 0 : other.m_dim[0]);
        SetDim(factor, type);
    }
    return *this;
}

void BaseConfiguration::SetDim(double factor, int type) {
    if (type < 0) {
        return;
    }
    if (static_cast<size_t>(type) < m_dim.size()) {
        m_dim[static_cast<size_t>(type)] = factor;
    } else {
        m_dim.push_back(factor);
    }
    MarkChanged();
    m_dimChanged = true;
}

void BaseConfiguration::SetDimMode(int32_t mode) {
    m_dimMode = mode;
    MarkChanged();
    m_dimChanged = true;
}

double BaseConfiguration::GetDim(int type) const {
    if (type < 0 || static_cast<size_t>(type) >= m_dim.size()) {
        return 0;
    }
    return m_dim[static_cast<size_t>(type)];
}

uint32_t BaseConfiguration::DimColor(uint32_t colour, double factor) const {
    if (factor == 0) {
        return colour;
    }
    // Outside -1 ... 1 the colour is black; a factor that is not a number is no factor inside
    // that range either, and would make every channel undefined.
    if (!(factor >= -1 && factor <= 1)) {
        return 0;
    }
    if (m_dimMode != kDimModeBlend) {
        // The graphic engines' own lightening and darkening, channel by channel.
        return Bitmap24::AdjustColour(colour, factor);
    }
    const uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int32_t>(factor * 255)));
    if (m == 0) {
        return colour;
    }
    auto blend = [this, m, colour](int shift) -> uint32_t {
        return (Channel(m_dimBase, shift) * m + Channel(colour, shift) * (255 - m)) / 255;
    };
    return blend(0) | (blend(8) << 8) | (blend(16) << 16);
}

StreetGridConfiguration::StreetGridConfiguration(bool* changed, int types)
    : BaseConfiguration(changed, types) {
    StreetGridConfiguration::SetDefaults(false);
}

void StreetGridConfiguration::SetDefaults(bool keepCells) {
    m_levels.Resize(static_cast<uint16_t>(std::size(kLevelValues)));
    for (size_t i = 0; i < std::size(kLevelBounds); ++i) {
        m_levels.SetBound(static_cast<uint16_t>(i), kLevelBounds[i]);
    }
    for (size_t i = 0; i < std::size(kLevelValues); ++i) {
        m_levels.SetValue(static_cast<uint16_t>(i), kLevelValues[i]);
    }
    if (!keepCells) {
        m_cellWidths = {kDefaultCell};
        m_cellHeights = {kDefaultCell};
    }
    m_regions = {4, 9, 20};
    m_widthFactors = {4, 3, 2, 1.5};
    m_heightFactors = {4, 2, 1.5, 1.5};
}

void StreetGridConfiguration::Read(const IniDocument& document, bool keepCells) {
    int32_t count = 0;
    if (document.GetLong(count, "number", kGeneralisationSection, 0)) {
        if (count < 0 || count > UINT16_MAX) {
            count = 0; // no table of that size: the levels stay as they are
        } else {
            m_levels.Resize(static_cast<uint16_t>(count));
        }
    }
    for (int32_t level = 0; level + 1 < count; ++level) {
        double bound = 0;
        if (document.GetDouble(bound, AnsiString(level), kGeneralisationSection, 0)) {
            m_levels.SetBound(static_cast<uint16_t>(level), bound);
        }
    }
    const AnsiString lengths = document.GetString("length", kGeneralisationSection, "");
    const auto items = configlists::AllItems(std::string_view(lengths.CStr(), lengths.Length()));
    for (size_t k = 0; k < items.size() && static_cast<int64_t>(k) < count; ++k) {
        if (!items[k].empty()) {
            m_levels.SetValue(static_cast<uint16_t>(k),
                              static_cast<int16_t>(configlists::ToInt(items[k])));
        }
    }

    auto replace = [this](auto& target, auto values) {
        if (!values.empty()) {
            target = std::move(values);
            MarkChanged();
        }
    };
    auto doubles = [&document](const char* key) {
        return configlists::LeadingDoubles(document.GetString(key, kNumberGridSection, ""));
    };
    auto ints = [&document](const char* key) {
        return configlists::LeadingInts(document.GetString(key, kNumberGridSection, ""));
    };
    replace(m_regions, doubles("regions"));
    replace(m_widthFactors, doubles("widthFactor"));
    replace(m_heightFactors, doubles("heightFactor"));
    if (!keepCells) {
        replace(m_cellWidths, ints("cellwidth"));
        replace(m_cellHeights, ints("cellheight"));
    }
}

int32_t StreetGridConfiguration::UpdateForScale(double scale, bool applyFactors) {
    const uint16_t size = m_levels.GetSize();
    uint16_t index = size > 0 ? static_cast<uint16_t>(size - 1) : 0;
    for (uint16_t k = 0; k + 1 < size; ++k) {
        if (m_levels.GetBound(k) >= scale) {
            index = k;
            break;
        }
    }
    m_level = size > 0 ? m_levels.GetValue(index) : int16_t{0};

    size_t band = 0;
    while (band < m_regions.size() && m_regions[band] < scale) {
        ++band;
    }
    m_cellWidth = EntryOrLast(m_cellWidths, band);
    m_cellHeight = EntryOrLast(m_cellHeights, band);
    if (applyFactors) {
        m_cellWidth = MapProjection::RoundHalfAway(EntryOrLast(m_widthFactors, band) * m_cellWidth);
        m_cellHeight =
            MapProjection::RoundHalfAway(EntryOrLast(m_heightFactors, band) * m_cellHeight);
    }
    return m_cellHeight;
}
