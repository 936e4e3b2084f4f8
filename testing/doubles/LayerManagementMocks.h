#pragma once
// gmock stand-ins for the layer control and the layer access that a layer management owns,
// a factory that makes them and records what the layer management asks of them, and the
// runtime folder pinned to a test's folder.

#include "platform/base/Environment.h"
#include "routing/engine/layers/LayerManagement.h"
#include "testing/LayerBlockFixture.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rtg::testing {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

class MockLayerControl : public LayerControl {
public:
    MOCK_METHOD(int32_t, Init, (const LayerControlSettings&, int32_t&), (override));
    MOCK_METHOD(int32_t, CloseSharedMemory, (), (override));
    MOCK_METHOD(int32_t, LogOnGLRequest, (int32_t, bool, int16_t&, int16_t&, const std::string&),
                (override));
    MOCK_METHOD(int32_t, LogOffGLRequest, (int16_t, int16_t), (override));
    MOCK_METHOD(int32_t, LogOnRERequest,
                (int32_t, int16_t&, const std::string&, const std::string&), (override));
    MOCK_METHOD(int32_t, LogOffRERequest, (int16_t), (override));
};

class MockLayerAccess : public LayerAccess {
public:
    MOCK_METHOD(int32_t, Init, (uint32_t, const char*), (override));
    MOCK_METHOD(int32_t, SetActiveLayer, (int16_t), (override));
    MOCK_METHOD(int32_t, SetGLLayerIndex, (int16_t, int16_t), (override));
    MOCK_METHOD(int32_t, SetRoutingDirection, (uint8_t), (override));
};

// Makes mocks that succeed; tests reach the last ones made and change what they answer.
class MockFactory : public LayerObjectFactory {
public:
    std::unique_ptr<LayerControl> MakeLayerControl() override {
        auto control = std::make_unique<NiceMock<MockLayerControl>>();
        ON_CALL(*control, Init(_, _))
            .WillByDefault([this](const LayerControlSettings& given, int32_t& key) {
                settings = given;
                key = 1;
                return initResult;
            });
        ON_CALL(*control, LogOnRERequest(_, _, _, _))
            .WillByDefault(
                [this](int32_t, int16_t& index, const std::string& name, const std::string&) {
                    reLogOns.push_back(name);
                    index = static_cast<int16_t>(nextIndex++);
                    return name.size() >= 64 ? -3621 : 0;
                });
        ON_CALL(*control, LogOnGLRequest(_, _, _, _, _))
            .WillByDefault([this](int32_t time, bool arrival, int16_t& first, int16_t& second,
                                  const std::string&) {
                glTime = time;
                glArrival = arrival;
                first = 2;
                second = 3;
                return 0;
            });
        ON_CALL(*control, LogOffGLRequest(_, _)).WillByDefault([this](int16_t a, int16_t b) {
            glLogOffs.emplace_back(a, b);
            return 0;
        });
        ON_CALL(*control, LogOffRERequest(_)).WillByDefault([this](int16_t index) {
            reLogOffs.push_back(index);
            return 0;
        });
        lastControl = control.get();
        ++controls;
        return control;
    }
    std::unique_ptr<LayerAccess> MakeLayerAccess() override {
        auto access = std::make_unique<NiceMock<MockLayerAccess>>();
        ON_CALL(*access, Init(_, _)).WillByDefault(Return(0));
        ON_CALL(*access, SetActiveLayer(_)).WillByDefault([this](int16_t row) {
            activated.push_back(row);
            return 0;
        });
        ON_CALL(*access, SetRoutingDirection(_)).WillByDefault([this](uint8_t d) {
            direction = d;
            return 0;
        });
        ON_CALL(*access, SetGLLayerIndex(_, _)).WillByDefault([this](int16_t a, int16_t b) {
            glRows = {a, b};
            return 0;
        });
        lastAccess = access.get();
        return access;
    }

    int32_t initResult = 0;
    int32_t nextIndex = 10;
    int32_t controls = 0;
    MockLayerControl* lastControl = nullptr;
    MockLayerAccess* lastAccess = nullptr;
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

// The runtime folder points into the test's folder while the object lives, so the default
// road-editor folder is the test's own.
class PinnedRuntimeFolder {
public:
    explicit PinnedRuntimeFolder(const std::string& folder)
        : m_previous(platform::base::ReadEnvironment("XDG_RUNTIME_DIR")) {
        platform::base::SetEnvironment("XDG_RUNTIME_DIR", folder);
    }
    ~PinnedRuntimeFolder() {
        if (m_previous) {
            platform::base::SetEnvironment("XDG_RUNTIME_DIR", *m_previous);
        } else {
            platform::base::ClearEnvironment("XDG_RUNTIME_DIR");
        }
    }
    PinnedRuntimeFolder(const PinnedRuntimeFolder&) = delete;
    PinnedRuntimeFolder& operator=(const PinnedRuntimeFolder&) = delete;

private:
    std::optional<std::string> m_previous;
};

} // namespace rtg::testing
