#pragma once
// The routing module's layer management: before every calculation it brings the layers up to
// date. It owns the layer control and the layer access, restarts them when a folder, a size or
// an enabled flag changed (keeping the loaded road-editor layers when only the dynamic side
// changed), keeps the road-editor layer folder and this object's shared-memory folder in it,
// removes the shared-memory folders no process uses any more, selects the dynamic (GL) day
// file of a calculation's date and pushes the state of every road attribute into the layer
// access.
//
// One object per process. The road editor borrows it (as a pointer-sized integer) and runs the
// same class's methods on it; both modules are built from these headers with one toolchain.
//
// Threads: m_Mutex (recursive for its owner) serialises re-initialisation, GL activation and
// destruction with the road editor, which holds it while it rebuilds its layers. Update reads
// the change flags before it locks and takes the mutex only when something is pending. The
// road-editor folder, size and count setters take the mutex; the attribute state setters do
// not (callers hold the mutex or run on the routing worker).
//
// Failures: InitKXLayerControl, ActivateGLLayer and the cache's operations throw
// LayerManagementError with the texts of their steps; Update catches a failed
// re-initialisation, logs it and leaves the change flags set, so the next Update tries again.

#include "common/sync/SyncObject.h"
#include "platform/com/Guard.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/layers/LayerControl.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace rtg {

class LayerManagementError : public com::SystemError {
public:
    explicit LayerManagementError(const std::string& text) : com::SystemError(E_FAIL, text) {}
};

struct AttributeState {
    bool active = false;
    int16_t malus1 = 1;
    int16_t malus2 = 1;
    uint16_t maxLevel1 = 1;
    uint16_t maxLevel2 = 1;
};

struct LayerCacheEntry {
    std::string name; // the files name + ".bin" and name + ".bin.lif" in the layer folder
    std::vector<std::string> names;
    int32_t lastUse = 0; // 0: never activated
    int32_t requestTime = 0;
};

struct LayerCacheState {
    std::map<int16_t, LayerCacheEntry> m_Entries; // layer control index -> entry
    int16_t m_MaxLayerCount = 2;
    int16_t m_ActiveLayer = -1;
    int32_t m_InsertCounter = 1;
};

// Makes the layer control and layer access that a layer management owns; tests hand in fakes.
class LayerObjectFactory {
public:
    LayerObjectFactory() = default;
    LayerObjectFactory(const LayerObjectFactory&) = delete;
    LayerObjectFactory& operator=(const LayerObjectFactory&) = delete;
    virtual ~LayerObjectFactory() = default;
    virtual std::unique_ptr<LayerControl> MakeLayerControl();
    virtual std::unique_ptr<LayerAccess> MakeLayerAccess();
};

class CLayerManagement {
public:
    // The road-editor layers loaded in the layer control, with the one active in the layer
    // access. A cache gives each inserted layer's files a name of its own and evicts the
    // least recently used layer when it is full; removed layers' files get "RCE" in place of
    // the process tag, so the road editor can find them again.
    class CLayerCache : public LayerCacheState {
    public:
        // The access and control are borrowed from the layer management; a saved state is
        // loaded again at once.
        CLayerCache(LayerAccess* access, LayerControl* control, std::string layerPath,
                    std::string processTag, const LayerCacheState* saved);
        CLayerCache(const CLayerCache&) = delete;
        CLayerCache& operator=(const CLayerCache&) = delete;
        // Logs every layer off (errors are logged and dropped).
        ~CLayerCache();

        void RemoveLayer(int16_t index);
        void RemoveLeastRecentlyUsed();
        void RemoveAll();
        void RebuildLayerCache(const LayerCacheState& saved);
        void TakeState(LayerCacheState& out);
        int16_t InsertLayer(int32_t requestTime, const std::string& baseName,
                            const std::vector<std::string>& names);
        void SetActiveLayer(int16_t index);
        // The texts and last use of an index; null and 0 when it is not in the cache.
        const std::vector<std::string>* GetNames(int16_t index) const;
        int32_t GetLastUse(int16_t index) const;

        LayerControl* m_pLayerControl; // borrowed
        LayerAccess* m_pLayerAccess;   // borrowed
        std::string m_LayerPath;
        std::string m_ProcessTag;
        bool m_StateTaken = false;
    };

    static constexpr int32_t kAttributeCodes = 255;

    // The factory is borrowed for the object's life; null makes the real objects.
    explicit CLayerManagement(LayerObjectFactory* factory = nullptr);
    CLayerManagement(const CLayerManagement&) = delete;
    CLayerManagement& operator=(const CLayerManagement&) = delete;
    ~CLayerManagement();

    void InitKXLayerControl();
    void ExitKXLayerControl();
    // True when anything was applied.
    bool Update();
    bool SetGLLayerPath(const std::string& folder);
    std::string GetGLLayerPath() const { return m_GLLayerPath; }
    // time: in, the calculation's time; out, the time of the day file used. backward: the
    // time is an arrival time. False without an initialised layer control and access or
    // without GL day files; throws when a step fails.
    bool ActivateGLLayer(int32_t* time, bool backward, bool atMidnight);
    void LogOffGLRequest();
    void SetDynamicSpeedProfile(const uint8_t* profile, bool cut);

    // Folders (the process tag names this object's shared-memory folder).
    std::string MakeProcessTag() const;
    bool SetRELayerPath(const std::string& folder);
    bool AssertLayerPaths();
    void DeleteSharedMemPath(bool previous);
    // The road editor's size (bytes) and count of road-editor layers; a count outside
    // 1..32767 is refused.
    void SetRELayerSize(int32_t bytes);
    bool SetRELayerMaxCount(int32_t count);
    // The folder used when the host names none: $XDG_RUNTIME_DIR/Cartavion, else
    // Cartavion-<uid> in $TMPDIR or /tmp.
    static std::string DefaultRELayerPath();

    // Road attribute states of codes 0..254.
    bool SetSegmentAttributeState(int32_t code, int16_t malus1, int16_t malus2, uint16_t maxLevel1,
                                  uint16_t maxLevel2);
    bool ClearSegmentAttributeState(int32_t code);
    bool SetTeleporterAttributeState(int32_t code, int16_t malus, uint16_t maxLevel);
    bool ClearTeleporterAttributeState(int32_t code);
    void GetSegmentAttributeState(int32_t code, bool& active, int16_t& malus1, int16_t& malus2,
                                  uint16_t& maxLevel1, uint16_t& maxLevel2) const;

    std::unique_ptr<LayerAccess> m_pLayerAccess;
    std::unique_ptr<LayerControl> m_pLayerControl;
    std::unique_ptr<CLayerCache> m_pLayerCache;
    std::unique_ptr<LayerCacheState> m_pSavedCacheState;
    std::string m_RELayerPath;
    std::string m_GLLayerPath;
    std::string m_ShMemPath;
    std::string m_PrevShMemPath;
    int32_t m_RELayerSize = 25000000;
    int16_t m_RELayerMaxCount = 2;
    std::atomic<bool> m_RELayerSizeChanged{true};
    std::atomic<bool> m_RELayerMaxCountChanged{true};
    std::atomic<bool> m_RELayerPathChanged{true};
    std::atomic<bool> m_GLLayerPathChanged{true};
    std::vector<AttributeState> m_SegmentAttributeStates;
    std::vector<AttributeState> m_TeleporterAttributeStates;
    std::atomic<bool> m_AttributeStatesChanged{false};
    bool m_REEnabled = false;
    bool m_GLEnabled = true;
    std::atomic<bool> m_REEnabledChanged{false};
    std::atomic<bool> m_GLEnabledChanged{false};
    std::string m_GLProfile;
    int16_t m_GLLayerIndex1 = -1;
    int16_t m_GLLayerIndex2 = -1;
    std::map<int32_t, std::tm> m_GLDayByWeekday;
    std::set<int32_t> m_GLFileDates;
    CSyncMutex m_Mutex;

private:
    void PushAttributeStates();
    bool CreateFolder(const std::string& folder, const char* what, const char* operation);

    LayerObjectFactory* m_pFactory;
    LayerObjectFactory m_DefaultFactory;
    // Layer control and access were both initialised by the last InitKXLayerControl.
    bool m_bInitialised = false;
};

} // namespace rtg
