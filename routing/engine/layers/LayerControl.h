#pragma once
// The layer control: keeps the time-dependent (GL) and road-editor (RE) layers that the route
// search reads in the shared-memory block of SharedMemory.h, which several processes use at
// once. A client logs on to the GL layer that covers a time or to a named RE layer; the layer
// control finds it in the block or loads it there from a local folder (GL layers also from
// the layer server), counts the log-on and answers the layer's row of the LayerTable, which
// the client reads through LayerAccess until it logs off. Rows nobody is logged on to are
// replaced when space is needed.
//
// Results are 0 or one of the negative codes below; an out index is -1 when no layer was
// logged on. Waiting for a busy row or table is bounded by the configured delays and
// time-outs: a time-out is not an error, the log-on then answers 0 with index -1.
//
// Threads: any number of threads and processes may log on and off at once; Init, InitFromIni,
// SetLayerSupplier and CloseSharedMemory run while no other thread uses the object. The
// protocol file "GLProt_1.txt" and the ShMemOut reports are written in the current folder.

#include <cstdint>
#include <memory>
#include <string>

namespace rtg {

namespace lc {
inline constexpr int32_t kNoDataAddress = -3602;
inline constexpr int32_t kStatusCheckFailed = -3603;
inline constexpr int32_t kServerRequestFailed = -3604;
inline constexpr int32_t kLogOffTimeout = -3605;
inline constexpr int32_t kNoLayerTable = -3607;
inline constexpr int32_t kStatusCheckEight = -3608;
inline constexpr int32_t kFreeTabWithoutMemory = -3609;
inline constexpr int32_t kFetchTabWithoutMemory = -3610;
inline constexpr int32_t kHeadUnreadable = -3612;
inline constexpr int32_t kFileNotOpened = -3613;
inline constexpr int32_t kFileIncomplete = -3614;
inline constexpr int32_t kIniMissing = -3616;
inline constexpr int32_t kShMemFolderMissing = -3617;
inline constexpr int32_t kLayerFolderMissing = -3618;
inline constexpr int32_t kEmptyProfile = -3620;
inline constexpr int32_t kProfileTooLong = -3621;
inline constexpr int32_t kSizeWordUnreadable = -3622;
inline constexpr int32_t kFileMissing = -3623;
inline constexpr int32_t kSizeWordMismatch = -3624;
inline constexpr int32_t kBadSetting = -3625;
inline constexpr int32_t kSupplierConnectFailed = -3626;
inline constexpr int32_t kSupplierBuildFailed = -3627;
// Creating the mapped file failed with system error n: kMapErrorBase - n.
inline constexpr int32_t kMapErrorBase = -1000000;
// The request texts' default templates; "\xA6" is the field separator of the layer server.
inline constexpr const char* kStatusRequest = "eVLK25Server.Status\xA6"
                                              "1\xA6login\xA6*\xA6"
                                              "1";
inline constexpr const char* kFileRequestPrefix = "eVLK25Server.File\xA6"
                                                  "1\xA6login\xA6*\xA6";
} // namespace lc

// The start settings of the layer control. Texts are single-byte; folders may separate their
// elements with "\" or "/".
struct LayerControlSettings {
    bool REEnabled = false;
    bool GLEnabled = false;
    int32_t ShMemKey = 1;
    int32_t GLLayerSize = 10000000;
    int32_t RELayerSize = 1000000;
    uint16_t GLLayerMaxCount = 10;
    uint16_t RELayerMaxCount = 10;
    int32_t GLPreviewIntervall = 24;      // hours
    int32_t GLUpdateCheckIntervall = 120; // seconds
    int32_t MaxLayerDuration = 2;         // days
    int32_t SemaphoreDelay = 200;         // milliseconds
    int32_t SemaphoreTimeOut = 1000;
    int32_t ShMemDelay = 200;
    int32_t ShMemTimeOut = 1000;
    std::string ShMemPath = "ShMem";
    std::string IPGLServer;
    std::string StatusRequestGL = lc::kStatusRequest;
    std::string PreFileRequestGL = lc::kFileRequestPrefix;
    std::string PreGLFile = "qor_";
    std::string GLFileExtension = "bin";
    std::string CurrGLPath = "currGL";
    int32_t TimeOutGL = 10; // seconds
    std::string RESupplyDBConnection;
    // Carried; no request uses the RE server settings.
    std::string IPREServer;
    std::string StatusRequestRE = lc::kStatusRequest;
    std::string PreFileRequestRE = lc::kFileRequestPrefix;
    std::string LayerFolderSuffix;
    int32_t TimeOutRE = 10;
    std::string PreREFile = "qor_";
    std::string REFileExtension = "bin";
    std::string CurrREPath = ".\\currRE";
    std::string CurrREPath2 = ".\\currRE";
    int16_t CtrlProtocol = 0;
};

// What an owner may register to build road-editor layer files on demand. Only Connect,
// Release and BuildLayerFile are called.
class LayerSupplier {
public:
    virtual void Reserved0() {}
    // 0 on success.
    virtual int32_t Connect(const std::string& connection, const std::string& folder,
                            int32_t value) = 0;
    virtual void Reserved2() {}
    // Called once when the layer control ends.
    virtual void Release() = 0;
    // Negative: failure; 0: the file was (re)built; positive: nothing new was built.
    virtual int32_t BuildLayerFile(const std::string& fileName, const std::string& layerName,
                                   int32_t time, int32_t reserved, int32_t flag) = 0;

protected:
    ~LayerSupplier() = default;
};

class LayerControlInt;

class LayerControl {
public:
    LayerControl();
    // Tests hand in a worker of their own (a fixed clock).
    explicit LayerControl(std::unique_ptr<LayerControlInt> worker);
    LayerControl(const LayerControl&) = delete;
    LayerControl& operator=(const LayerControl&) = delete;
    virtual ~LayerControl();

    // The supplier is borrowed until the layer control ends. 0, or -3626 when its Connect
    // fails.
    virtual int32_t SetLayerSupplier(int32_t value, LayerSupplier* supplier);
    // Creates and formats the block anew (previous content is lost) and hands out the key.
    virtual int32_t Init(const LayerControlSettings& settings, int32_t& key);
    virtual int32_t InitFromIni(const std::string& iniPath, int32_t& key);
    // 0; -1 when no block is mapped.
    virtual int32_t CloseSharedMemory();
    // time: seconds since 1970; arrival: the time is an arrival time. The second index is
    // filled when the first layer does not reach the preview interval.
    virtual int32_t LogOnGLRequest(int32_t time, bool arrival, int16_t& first, int16_t& second,
                                   const std::string& profile);
    virtual int32_t LogOffGLRequest(int16_t first, int16_t second);
    virtual int32_t LogOnRERequest(int32_t time, int16_t& index, const std::string& profile,
                                   const std::string& layerName);
    // Logs on the road-editor layer file at the path (its folder and name).
    virtual int32_t AnfrageAnmeldungReByFile(int32_t time, int16_t& index, const std::string& path);
    virtual int32_t LogOffRERequest(int16_t index);

    LayerControlInt* Worker() const { return m_pInt.get(); }

private:
    std::unique_ptr<LayerControlInt> m_pInt;
};

} // namespace rtg
