#pragma once
// Plain stand-ins for the layer control and the layer access that a layer management owns,
// and a factory that makes them and records what the layer management asks of them. They
// answer as the gmock stand-ins of LayerManagementMocks.h answer by default; fixtures that
// benchmarks share with tests use these, tests that script other answers use the mocks.

#include "routing/engine/layers/LayerManagement.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rtg::testing {

// What the layer management asked, and what the stand-ins answer.
struct LayerRequestLog {
    int32_t initResult = 0;
    int32_t nextIndex = 10;
    int32_t controls = 0;
    LayerControlSettings settings;
    std::vector<std::string> reLogOns;
    std::vector<int16_t> reLogOffs;
    std::vector<int16_t> activated;
    std::vector<std::pair<int16_t, int16_t>> glLogOffs;
    std::pair<int16_t, int16_t> glRows{-9, -9};
    int32_t glTime = 0;
    bool glArrival = false;
    int32_t direction = -1;
};

// Logs on every request: a road-editor request gets the next index (a profile of 64 characters
// or more is refused with -3621), a GL request the rows 2 and 3.
class RecordingLayerControl : public LayerControl {
public:
    explicit RecordingLayerControl(LayerRequestLog& log) : m_log(log) {}
    int32_t Init(const LayerControlSettings& settings, int32_t& key) override {
        m_log.settings = settings;
        key = 1;
        return m_log.initResult;
    }
    int32_t CloseSharedMemory() override { return 0; }
    int32_t LogOnGLRequest(int32_t time, bool arrival, int16_t& first, int16_t& second,
                           const std::string&) override {
        m_log.glTime = time;
        m_log.glArrival = arrival;
        first = 2;
        second = 3;
        return 0;
    }
    int32_t LogOffGLRequest(int16_t first, int16_t second) override {
        m_log.glLogOffs.emplace_back(first, second);
        return 0;
    }
    int32_t LogOnRERequest(int32_t, int16_t& index, const std::string& profile,
                           const std::string&) override {
        m_log.reLogOns.push_back(profile);
        index = static_cast<int16_t>(m_log.nextIndex++);
        return profile.size() >= 64 ? -3621 : 0;
    }
    int32_t LogOffRERequest(int16_t index) override {
        m_log.reLogOffs.push_back(index);
        return 0;
    }

private:
    LayerRequestLog& m_log;
};

class RecordingLayerAccess : public LayerAccess {
public:
    explicit RecordingLayerAccess(LayerRequestLog& log) : m_log(log) {}
    int32_t Init(uint32_t, const char*) override { return 0; }
    int32_t SetActiveLayer(int16_t row) override {
        m_log.activated.push_back(row);
        return 0;
    }
    int32_t SetGLLayerIndex(int16_t first, int16_t second) override {
        m_log.glRows = {first, second};
        return 0;
    }
    int32_t SetRoutingDirection(uint8_t direction) override {
        m_log.direction = direction;
        return 0;
    }

private:
    LayerRequestLog& m_log;
};

// Makes recording stand-ins that succeed; the log is the factory's own.
class RecordingLayerFactory : public LayerObjectFactory, public LayerRequestLog {
public:
    std::unique_ptr<LayerControl> MakeLayerControl() override {
        ++controls;
        return std::make_unique<RecordingLayerControl>(*this);
    }
    std::unique_ptr<LayerAccess> MakeLayerAccess() override {
        return std::make_unique<RecordingLayerAccess>(*this);
    }
};

} // namespace rtg::testing
