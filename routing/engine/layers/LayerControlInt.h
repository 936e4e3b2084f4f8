#pragma once
// The worker behind LayerControl (see LayerControl.h for the results and threads): the block's
// layout, the semaphores of the table and of each row, the update cycle that finds, claims and
// loads a layer, and the protocol files.
//
// Semaphores are int32 fields of the block (0 free, 1 taken), taken by one compare-and-swap
// from 0 to 1 under the process-local lock and released by a store of 0; the table semaphore
// is always taken before row semaphores. A row's data is read by others only while they hold
// a log-on on it, which keeps it from being replaced.

#include "routing/engine/layers/LayerControl.h"
#include "routing/engine/layers/SharedMemory.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace rtg {

class LayerControlInt {
public:
    LayerControlInt() = default;
    LayerControlInt(const LayerControlInt&) = delete;
    LayerControlInt& operator=(const LayerControlInt&) = delete;
    virtual ~LayerControlInt();

    int32_t SetLayerSupplier(int32_t value, LayerSupplier* supplier);
    int32_t Init(const LayerControlSettings& settings, int32_t& key);
    int32_t InitFromIni(const std::string& iniPath, int32_t& key);
    int32_t CloseSharedMemory();
    int32_t LogOnGLRequest(int32_t time, bool arrival, int16_t& first, int16_t& second,
                           const std::string& profile);
    int32_t LogOffGLRequest(int16_t first, int16_t second);
    int32_t LogOnRERequest(int32_t time, int16_t& index, const std::string& profile,
                           const std::string& layerName);
    int32_t AnfrageAnmeldungReByFile(int32_t time, int16_t& index, const std::string& path);
    int32_t LogOffRERequest(int16_t index);

    const LayerControlSettings& Settings() const { return m_s; }
    uint8_t* Data() const;
    // The start of a LayerTable row; null outside the table or without a block.
    uint8_t* Row(int32_t row) const;
    int32_t LogCounter() const { return m_nLogCounter; }
    // Time-outs of the last request: table, layer, checkstatus, loadShMem.
    const std::array<int32_t, 4>& TimeoutCounters() const { return m_TimeoutCount; }

protected:
    // Seconds since 1970; tests pin it.
    virtual int32_t Now() const { return static_cast<int32_t>(std::time(nullptr)); }

private:
    enum Timeout : int32_t { kTable = 0, kLayer = 1, kCheckStatus = 2, kLoad = 3 };

    // One log-on's own state: the kind, the road-editor layer name and the folders and prefix
    // it uses (a log-on by file names its own), and the time-outs it ran into.
    struct Request {
        bool re = false;
        std::string reName;
        std::string reFolder;
        std::string reFileFolder;
        std::string rePrefix;
        std::array<bool, 4> timedOut{};
        std::array<int64_t, 4> elapsed{};
    };
    struct Cycle {
        int16_t found = -1;
        int16_t claimed = -1;
        bool requestNeeded = false;
        bool slotClaimed = false;
        bool fileFound = false;
        bool tableBusy = false;
        bool layerBusy = false;
        bool newBusy = false;
        std::string fileName;
        int32_t generated = 0;
    };
    struct Head {
        int32_t start = 0;
        int32_t minutes = 0;
        int32_t generated = 0;
        int64_t size = 0;
        int64_t dataAt = 0; // where the layer data starts in the file
    };

    int32_t CreateSharedMemory(int32_t& key);
    int32_t LogOn(Request& rq, int32_t time, bool arrival, int16_t& first, int16_t& second,
                  const std::string& profile);
    int32_t LogOff(int16_t first, int16_t second);
    int32_t LogOffRow(int16_t row);
    int32_t RequestLayer(Request& rq, int32_t time, const std::string& profile, int16_t& index);
    int32_t CheckStatusShMem(Request& rq, int32_t time, const std::string& profile, Cycle& c);
    int32_t CheckStatusCurrGLDB(const Request& rq, int32_t time, const std::string& folder,
                                const std::string& profile, Cycle& c);
    void PickProfileFolderFile(const Request& rq, const std::string& folder,
                               const std::string& profile, Cycle& c);
    int32_t RequestServer4GL(int32_t time, const std::string& profile, Cycle& c);
    int32_t LoadGLFileToShMem(Request& rq, const std::string& folder, const std::string& profile,
                              Cycle& c);
    int32_t ReadHead(bool re, const std::string& path, Head& head) const;
    int32_t ReadIntoSlot(const std::string& path, const Head& head, int16_t row);
    void UpdateSharedMemory(Cycle& c, bool loaded, int16_t& index);

    int16_t FindLayer(bool re, int32_t time, const std::string& profile) const;
    int16_t SelectSlot(bool re) const;
    void Window(int32_t time, const std::string& profile, int16_t chosen, int32_t& start,
                int32_t& end) const;
    void MarkLoaded(int16_t row, const std::string& profile, const Head& head);
    void ReleaseRows(const Cycle& c);
    int32_t FirstRow(bool re) const;
    int32_t EndRow(bool re) const;

    int32_t FetchTab();
    int32_t FreeTab();
    // 0 taken, 1 time-out; waits with the given delay and time-out.
    int32_t FetchLayer(int16_t row, int32_t delay, int32_t timeout, Request* rq);
    void FreeLayer(int16_t row);
    bool TrySemaphore(uint8_t* field);

    void Protocol(const char* text, int64_t elapsed = -1, const int32_t* code = nullptr);
    void ProtocolCode(const char* text, int32_t code) { Protocol(text, -1, &code); }
    void ProtocolLine(const std::string& line);
    void TimeoutRecords(const Request& rq);
    void WriteLayerLines();
    void ShMemOutLogOn(int32_t time, bool arrival, const std::string& profile, int16_t first,
                       int16_t second);
    void ShMemOutLogOff(int16_t first, int16_t second);
    void AppendShMemOut(const std::string& name, const std::string& body);

    LayerControlSettings m_s;
    std::string m_GLFolder;
    std::string m_REFolder;
    std::string m_REFileFolder;
    shm::Layout m_layout;
    std::unique_ptr<SharedMemoryHandler> m_handler;
    bool m_bUseServer = false;
    bool m_bShMemOut = false;
    std::string m_ShMemOutFile = "ShMemOut.txt";
    std::string m_IniPath;
    int32_t m_nRequestCounter = 0;
    int32_t m_nLogCounter = 0;
    std::array<int32_t, 4> m_TimeoutCount{};
    std::clock_t m_StartClock = 0;
    // Guards the taking of semaphore fields and the protocol file.
    std::mutex m_lock;
    LayerSupplier* m_pSupplier = nullptr; // borrowed from the owner
};

} // namespace rtg
