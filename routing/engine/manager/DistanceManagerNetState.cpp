#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "routing/base/EngineErrors.h"
#include "routing/base/RtgException.h"
#include "routing/engine/manager/DistanceManager.h"

#include <cmath>
#include <mutex>

namespace rtg {

namespace {

// The road-editor state applied last in this process: the road editor, its attribute set and
// its time. A calculation with the same state need not apply it again.
struct AppliedRoadEditorState {
    std::mutex lock;
    intptr_t roadEditor = 0;
    LONG attributeSet = 0;
    double time = 0.0;
};

AppliedRoadEditorState& LastApplied() {
    static AppliedRoadEditorState state;
    return state;
}

constexpr double kDaysToUnixEpoch = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
// About 0.01 s, so a time given to the second does not fall into the second before.
constexpr double kRoundingDays = 1.1574e-7;

} // namespace

int32_t CDistanceManager::SecondsSince1970(double date) noexcept {
    const double seconds = std::floor((date - kDaysToUnixEpoch) * kSecondsPerDay);
    if (!(seconds > 0.0)) {
        return 0;
    }
    return seconds >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(seconds);
}

void CDistanceManager::UpdateNetState(IUnknown* netState, bool dynamicRequested,
                                      bool timeFromEditor) {
    if (!m_facade) {
        throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
    }
    EngineFacade& facade = *m_facade;
    CLayerManagement& layers = *m_layers;
    const bool dynamic = dynamicRequested && m_bDynamicLayer && !layers.GetGLLayerPath().empty() &&
                         !m_bParameterFile;

    bool roadEditorActive = false;
    ComPtr<INetState> state;
    if (netState != nullptr) {
        ComPtr<IRoadEditorConfiguration> configuration;
        ComPtr<_ICvn5NetState> internal;
        ComCheck(netState->QueryInterface(IID_IRoadEditorConfiguration, configuration.PutVoid()));
        ComCheck(netState->QueryInterface(IID__ICvn5NetState, internal.PutVoid()));
        ComCheck(netState->QueryInterface(IID_INetState, state.PutVoid()));
        if (timeFromEditor) {
            DATE time = 0.0;
            ComCheck(configuration->get_Time(&time));
            m_roadEditorTime = time;
        }
        intptr_t roadEditor = 0;
        ComCheck(internal->get_KXRoadEditor(&roadEditor));
        LONG attributeSet = 0;
        ComCheck(configuration->get_AttributeSet(&attributeSet));
        {
            AppliedRoadEditorState& last = LastApplied();
            const std::lock_guard<std::mutex> guard(last.lock);
            if (m_bNetStateApplied && !dynamic && roadEditor == last.roadEditor &&
                attributeSet == last.attributeSet && m_roadEditorTime == last.time) {
                return;
            }
        }
        // Applied only once the net state's update succeeds: a state whose update failed, or
        // one the engine dropped in between, is applied in full the next time.
        m_bNetStateApplied = false;
        ComCheck(configuration->put_Time(m_roadEditorTime));
        facade.SetRoadEditorState(attributeSet, SecondsSince1970(m_roadEditorTime));
        // The net state hands its road editor as a pointer-sized integer; it stays the net
        // state's.
        facade.SetRoadEditor(
            reinterpret_cast<KXRoadEditor*>(roadEditor)); // NOLINT(performance-no-int-to-ptr)
        {
            AppliedRoadEditorState& last = LastApplied();
            const std::lock_guard<std::mutex> guard(last.lock);
            last.roadEditor = roadEditor;
            last.attributeSet = attributeSet;
            last.time = m_roadEditorTime;
        }
        roadEditorActive = true;
    } else {
        facade.SetRoadEditor(nullptr);
        m_bNetStateApplied = false;
    }

    if (layers.m_REEnabled != roadEditorActive) {
        layers.m_REEnabled = roadEditorActive;
        layers.m_REEnabledChanged = true;
    }
    if (layers.m_GLEnabled != dynamic) {
        layers.m_GLEnabled = dynamic;
        layers.m_GLEnabledChanged = true;
    }
    layers.Update();

    if (roadEditorActive) {
        if (FAILED(state->Update())) {
            throw RtgException(E_FAIL, ExtBSTR("Error on roadeditor NetState Update."));
        }
        m_bNetStateApplied = true;
        if (!dynamic) {
            layers.Update();
            facade.SetLayerAccess(layers.m_pLayerAccess.get());
            return;
        }
    } else if (!dynamic) {
        facade.SetLayerAccess(nullptr);
        return;
    }

    int32_t time = SecondsSince1970(m_roadEditorTime + kRoundingDays);
    const int32_t startTime = time;
    layers.ActivateGLLayer(&time, !m_general.IsTimeStartTime, false);
    facade.RouterParams().m_nStartTime = startTime;
    layers.Update();
    facade.SetLayerAccess(layers.m_pLayerAccess.get());
}

} // namespace rtg
