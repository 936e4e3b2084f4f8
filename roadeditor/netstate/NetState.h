#pragma once
// The net state's configuration: what routing considers of the road-editor layers. The time of
// consideration, the selected attribute set and the number of layers kept in the layer folder
// live here; the road attribute switches and the routing layer cache's limits are written
// straight into the routing module's layer management, which applies them at its next Update.
//
// The layer management is borrowed from the routing module (attached by the net state's
// attach) and never freed. Without one the attribute methods and the cache limits answer
// E_UNEXPECTED without error info. The attribute and limit methods take no lock (they write
// single fields that the layer management reads under its own lock); the time and attribute
// set take the state lock. Failures are reported as error info of INetState on "CVN.RE".

#include "common/sync/SyncObject.h"
#include "interfaces/roadeditor/NetStateInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"

#include <cstdint>

namespace rtg {
class CLayerManagement;
}
class RELayerBuilder;

class CoNetState final
    : public ComObject<CoNetState, IRoadEditorConfiguration, IREConfigLayerHandling> {
public:
    static constexpr int32_t kDefaultLayersInLayerPath = 30;

    CoNetState() = default;

    // The routing module's layer management (borrowed, null: none) and the layer builder that
    // receives the number of layers kept in the layer folder (borrowed, null: none).
    void SetLayerManagement(rtg::CLayerManagement* management) noexcept {
        m_pLayerManagement = management;
    }
    void SetLayerBuilder(RELayerBuilder* builder) noexcept { m_pLayerBuilder = builder; }

    // IRoadEditorConfiguration
    HRESULT EnableSegmentAttribute(int32_t attrCode, short malusDir1, short malusDir2,
                                   short valueDir1, short valueDir2) override;
    HRESULT DisableSegmentAttribute(int32_t attrCode) override;
    HRESULT EnableFerryAttribute(int32_t attrCode, short malus, short value) override;
    HRESULT DisableFerryAttribute(int32_t attrCode) override;
    HRESULT get_Time(DATE* pVal) override;
    HRESULT put_Time(DATE newVal) override;
    HRESULT get_AttributeSet(LONG* pVal) override;
    HRESULT put_AttributeSet(LONG newVal) override;

    // IREConfigLayerHandling
    HRESULT put_MaxLayerSize(LONG newVal) override;
    HRESULT get_MaxLayerSize(LONG* val) override;
    HRESULT put_MaxNumLayersInCache(LONG newVal) override;
    HRESULT get_MaxNumLayersInCache(LONG* val) override;
    HRESULT put_MaxNumLayersInLayerPath(LONG newVal) override;
    HRESULT get_MaxNumLayersInLayerPath(LONG* val) override;

private:
    rtg::CLayerManagement* m_pLayerManagement = nullptr; // borrowed, never freed
    RELayerBuilder* m_pLayerBuilder = nullptr;           // borrowed
    int32_t m_AttributeSetID = -1;
    DATE m_Time = -1.0;
    int32_t m_LayersInLayerPath = kDefaultLayersInLayerPath;
    CSyncMutex m_StateLock;
};
