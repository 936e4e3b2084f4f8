#pragma once
// A shared-memory block of layers for the layer tests, made in a temporary folder: the block
// is created and laid out as the layer control lays it out, and tests place GL and
// road-editor layer data straight into rows.

#include "platform/base/Environment.h"
#include "routing/engine/layers/SharedMemory.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rtg::testing {

class TempFolder {
public:
    TempFolder() : m_folder("layerblock") {}
    const std::string& Path() const { return m_folder.Path(); }

private:
    ScratchFolder m_folder;
};

// Local time is UTC while the object lives; the zone before comes back after.
class PinnedTimeZone {
public:
    PinnedTimeZone() : m_zone(platform::base::ReadEnvironment("TZ")) {
        platform::base::SetEnvironment("TZ", "UTC");
        tzset();
    }
    ~PinnedTimeZone() {
        if (m_zone) {
            platform::base::SetEnvironment("TZ", *m_zone);
        } else {
            platform::base::ClearEnvironment("TZ");
        }
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    std::optional<std::string> m_zone;
};

class LayerBlock {
public:
    LayerBlock(const std::string& folder, uint32_t key, shm::Layout layout)
        : m_layout(layout), m_handler(key, folder) {
        const int64_t size = layout.DataSize();
        EXPECT_GT(size, 0);
        EXPECT_EQ(m_handler.Create(static_cast<int32_t>(size)), 0);
        if (m_handler.Data() != nullptr) {
            shm::InitialiseBlock(m_handler.Data(), layout, 2, 600, 7);
        }
    }

    uint8_t* Data() const { return m_handler.Data(); }
    uint8_t* Row(int32_t row) const { return Data() + shm::kMainSize + shm::kRowSize * row; }

    // Places layer data in a row's slot and marks it loaded with the given validity.
    void Put(int32_t row, const std::vector<uint8_t>& data, int32_t start, int32_t minutes,
             const std::string& profile = "P") {
        uint8_t* record = Row(row);
        const int32_t slot = shm::Read<int32_t>(record + shm::kSlotOffsetAt);
        std::copy(data.begin(), data.end(), Data() + slot);
        shm::Write<int16_t>(record + shm::kValidAt, 1);
        std::copy(profile.begin(), profile.end(), record + shm::kProfileAt);
        shm::Write<int32_t>(record + shm::kStartAt, start);
        shm::Write<int32_t>(record + shm::kDurationAt, minutes);
        shm::Write<int32_t>(record + shm::kLayerSizeAt, static_cast<int32_t>(data.size()));
    }

    const shm::Layout& Layout() const { return m_layout; }

private:
    shm::Layout m_layout;
    SharedMemoryHandler m_handler;
};

} // namespace rtg::testing
