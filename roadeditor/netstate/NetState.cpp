#include "roadeditor/netstate/NetState.h"

#include "common/log/LogClient.h"
#include "common/time/OleDate.h"
#include "roadeditor/layers/RELayerBuilder.h"
#include "roadeditor/objects/ObjectSupport.h"
#include "routing/engine/layers/LayerManagement.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr int32_t kInfo = 300;
constexpr int32_t kBytesPerUnit = 1000000;

// Every line is formatted once and written as it stands.
void Log(const std::string& text) {
    LogText(reobjects::kLogChannel, kInfo, text.c_str());
}

std::string ThreadId() {
    return std::to_string(
        static_cast<int>(std::hash<std::thread::id>()(std::this_thread::get_id())));
}

std::string Numbers(std::initializer_list<int> values) {
    std::string text;
    for (const int value : values) {
        text += (text.empty() ? "" : "/") + std::to_string(value);
    }
    return text;
}

} // namespace

HRESULT CoNetState::EnableSegmentAttribute(int32_t attrCode, short malusDir1, short malusDir2,
                                           short valueDir1, short valueDir2) {
    Log(ThreadId() + " CoNetState::EnableSegmentAttribute: " +
        Numbers({attrCode, malusDir1, malusDir2, valueDir1, valueDir2}));
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        return m_pLayerManagement->SetSegmentAttributeState(attrCode, malusDir1, malusDir2,
                                                            static_cast<uint16_t>(valueDir1),
                                                            static_cast<uint16_t>(valueDir2))
                   ? S_OK
                   : E_FAIL;
    });
}

HRESULT CoNetState::DisableSegmentAttribute(int32_t attrCode) {
    Log(ThreadId() + " CoNetState::DisableSegmentAttribute: " + std::to_string(attrCode));
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        return m_pLayerManagement->ClearSegmentAttributeState(attrCode) ? S_OK : E_FAIL;
    });
}

HRESULT CoNetState::EnableFerryAttribute(int32_t attrCode, short malus, short value) {
    Log(ThreadId() + " CoNetState::EnableFerryAttribute: " + Numbers({attrCode, malus, value}));
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        return m_pLayerManagement->SetTeleporterAttributeState(attrCode, malus,
                                                               static_cast<uint16_t>(value))
                   ? S_OK
                   : E_FAIL;
    });
}

HRESULT CoNetState::DisableFerryAttribute(int32_t attrCode) {
    Log(ThreadId() + " CoNetState::DisableFerryAttribute: " + std::to_string(attrCode));
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        return m_pLayerManagement->ClearTeleporterAttributeState(attrCode) ? S_OK : E_FAIL;
    });
}

HRESULT CoNetState::get_Time(DATE* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    *pVal = m_Time;
    return S_OK;
}

HRESULT CoNetState::put_Time(DATE newVal) {
    return reobjects::Guarded(IID_INetState, [&] {
        CSyncLock lock(m_StateLock);
        lock.Lock(INFINITE);
        // A date before 1970 counts as 0 seconds; no time-zone conversion.
        const auto seconds = static_cast<uint32_t>(OleDateToSeconds(newVal, true));
        char line[96];
        std::snprintf(line, sizeof(line), "CoNetState::put_Time: %.3f/%u", newVal, seconds);
        Log(line);
        m_Time = newVal;
        return S_OK;
    });
}

HRESULT CoNetState::get_AttributeSet(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    *pVal = m_AttributeSetID;
    return S_OK;
}

HRESULT CoNetState::put_AttributeSet(LONG newVal) {
    CSyncLock lock(m_StateLock);
    lock.Lock(INFINITE);
    m_AttributeSetID = newVal;
    return S_OK;
}

HRESULT CoNetState::put_MaxLayerSize(LONG newVal) {
    Log("CoNetState::put_MaxLayerSize: " + std::to_string(newVal));
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    // Sizes beyond what 32 bits of bytes hold are refused rather than wrapped.
    if (newVal < 0 || newVal > INT32_MAX / kBytesPerUnit) {
        return E_INVALIDARG;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        m_pLayerManagement->SetRELayerSize(newVal * kBytesPerUnit);
        return S_OK;
    });
}

HRESULT CoNetState::get_MaxLayerSize(LONG* val) {
    if (val == nullptr) {
        return E_POINTER;
    }
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    *val = m_pLayerManagement->m_RELayerSize / kBytesPerUnit;
    return S_OK;
}

HRESULT CoNetState::put_MaxNumLayersInCache(LONG newVal) {
    Log("CoNetState::put_MaxNumLayersInCache: " + std::to_string(newVal));
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    return reobjects::Guarded(IID_INetState, [&] {
        return m_pLayerManagement->SetRELayerMaxCount(newVal) ? S_OK : E_INVALIDARG;
    });
}

HRESULT CoNetState::get_MaxNumLayersInCache(LONG* val) {
    if (val == nullptr) {
        return E_POINTER;
    }
    if (m_pLayerManagement == nullptr) {
        return E_UNEXPECTED;
    }
    *val = m_pLayerManagement->m_RELayerMaxCount;
    return S_OK;
}

HRESULT CoNetState::put_MaxNumLayersInLayerPath(LONG newVal) {
    Log("CoNetState::put_MaxNumLayersInLayerPath: " + std::to_string(newVal));
    m_LayersInLayerPath = newVal;
    return reobjects::Guarded(IID_INetState, [&] {
        if (m_pLayerBuilder != nullptr) {
            reobjects::CheckCore(m_pLayerBuilder->LimitLayers(newVal));
        }
        return S_OK;
    });
}

HRESULT CoNetState::get_MaxNumLayersInLayerPath(LONG* val) {
    if (val == nullptr) {
        return E_POINTER;
    }
    *val = m_LayersInLayerPath;
    return S_OK;
}
