/*
 * Finds or loads the layer a client asks for in a block of memory shared by processes, and counts
 * who is using it. Init or InitFromIni must have built the block before a log-on can succeed. A
 * log-on runs through RequestLayer, which searches the table, then the local folder, then asks the
 * server or the supplier, loads the file and counts the access. The Cycle carries the rows held
 * and the file chosen from step to step, while the Request carries the inputs and the time-outs
 * met. A row's semaphore, taken in the first step, is held until the last step or an error frees
 * it.
 */
#include "routing/engine/layers/LayerControlInt.h"

#include "common/ini/IniDocument.h"
#include "platform/base/StdioFile.h"
#include "platform/fs/NativePath.h"
#include "routing/engine/layers/LayerServerClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <thread>
#include <vector>

namespace rtg {

namespace {

namespace fs = std::filesystem;

// Buffer size for one formatted text; Format cuts longer texts to 1023 characters.
constexpr size_t kRecordLength = 1024;
// Stands in the first protocol column while there is no table row to read.
constexpr int32_t kNoTableField = 9;
const std::string kDashes(58, '-');

std::string Lower(std::string text) {
    // The characters pass through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 would give where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

std::string WithSeparator(std::string path) {
    if (!EndsWithSeparator(path)) {
        path += '/';
    }
    return path;
}

bool FolderExists(const std::string& folder) {
    if (folder == "." || folder == "./" || folder == ".\\") {
        return true;
    }
    // With an error code is_directory does not throw; a folder that cannot be examined counts as
    // missing.
    std::error_code error;
    return fs::is_directory(platform::fs::NativePath(folder), error);
}

// A layer folder must exist; a sub-folder named by the suffix is created when missing.
int32_t PrepareLayerFolder(std::string& folder, const char* kind, const std::string& suffix,
                           bool useSuffix) {
    // The caller's folder is changed in place. With kind "GL" and suffix "7", "currGL" becomes
    // "currGL/" and then "currGL/GL7/". The closing separator matters because file names are later
    // appended directly.
    folder = WithSeparator(folder);
    if (!FolderExists(folder)) {
        return lc::kLayerFolderMissing;
    }
    if (useSuffix && !suffix.empty()) {
        folder += std::string(kind) + suffix + "/";
        std::error_code error;
        // The result is not looked at, since the check that follows decides. A sub-folder that is
        // already there is no error.
        fs::create_directories(platform::fs::NativePath(folder), error);
        if (!FolderExists(folder)) {
            return lc::kLayerFolderMissing;
        }
    }
    return 0;
}

// The names in a folder that match a wildcard pattern, without regard to case, in byte order.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    std::error_code error;
    // An error while opening or stepping ends the loop without throwing, so a missing folder gives
    // an empty list.
    for (fs::directory_iterator it(platform::fs::NativePath(folder), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
            names.push_back(name);
        }
    }
    // The directory iterator promises no order. Sorting makes the choice repeatable, because
    // callers take the first name that fits.
    std::sort(names.begin(), names.end());
    return names;
}

// Goes back to the start of the local day that holds the time. If the time cannot be converted it
// is answered unchanged.
int32_t LocalMidnight(int32_t time) {
    const time_t seconds = time;
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) {
        return time;
    }
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out whether summer time applies at midnight. The flag of the original hour
    // would shift the result by an hour on a day when the clocks change.
    local.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&local));
}

std::string LocalText(int32_t time) {
    const time_t seconds = time;
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) {
        local = {};
    }
    // struct tm counts months from 0 and years from 1900, hence the two additions.
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%02d.%02d.%d %02d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text.data();
}

// The attribute lets the compiler check the arguments against the format text.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    std::array<char, kRecordLength> line{};
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    // vsnprintf answers the length the whole text would have had, not what fitted. Without the
    // limit a text of 2000 characters would be read past the end of the 1024-byte buffer.
    return length > 0 ? std::string(line.data(),
                                    std::min<size_t>(static_cast<size_t>(length), line.size() - 1))
                      : std::string();
}

std::string ProfileOf(const uint8_t* row) {
    // Taken at full field length first and cut at the first zero byte afterwards, so a field
    // without a zero byte is not read beyond its end.
    std::string profile(reinterpret_cast<const char*>(row + shm::kProfileAt), shm::kProfileLength);
    const size_t end = profile.find('\0');
    if (end != std::string::npos) {
        profile.resize(end);
    }
    return profile;
}

void SetProfile(uint8_t* row, const std::string& profile) {
    // Clearing the whole field first removes the rest of a longer former name. At most
    // kProfileLength - 1 characters are copied, so a zero byte remains at the end; an empty
    // profile simply clears the field.
    std::fill_n(row + shm::kProfileAt, shm::kProfileLength, uint8_t{0});
    std::copy_n(profile.begin(), std::min<size_t>(profile.size(), shm::kProfileLength - 1),
                row + shm::kProfileAt);
}

void Sleep(int32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

} // namespace

// The supplier is told that it is no longer needed but is not deleted; its protected destructor
// would not allow that here.
LayerControlInt::~LayerControlInt() {
    if (m_pSupplier != nullptr) {
        m_pSupplier->Release();
    }
}

uint8_t* LayerControlInt::Data() const {
    return m_handler != nullptr ? m_handler->Data() : nullptr;
}

// GL and RE rows share one numbering, GL first. With 10 of each, rows 0 to 9 are GL, 10 to 19 are
// RE, and 20 gives null. Callers rely on -1 giving null as well, since -1 means "no row" in a
// Cycle.
uint8_t* LayerControlInt::Row(int32_t row) const {
    uint8_t* data = Data();
    if (data == nullptr || row < 0 || row >= m_layout.glCount + m_layout.reCount) {
        return nullptr;
    }
    return data + shm::kMainSize + int64_t{shm::kRowSize} * row;
}

int32_t LayerControlInt::FirstRow(bool re) const {
    return re ? m_layout.glCount : 0;
}

// One past the last row of the kind, so FirstRow and EndRow form a half-open range that is empty
// when the count is 0.
int32_t LayerControlInt::EndRow(bool re) const {
    return re ? m_layout.glCount + m_layout.reCount : m_layout.glCount;
}

// Connect receives the connection text and the RE folder that CreateSharedMemory has worked out,
// so this belongs after Init. A null supplier unregisters the former one, and RequestLayer then
// builds no files on demand.
int32_t LayerControlInt::SetLayerSupplier(int32_t value, LayerSupplier* supplier) {
    m_pSupplier = supplier;
    if (supplier != nullptr &&
        supplier->Connect(m_s.RESupplyDBConnection, m_REFolder, value) != 0) {
        return lc::kSupplierConnectFailed;
    }
    return 0;
}

int32_t LayerControlInt::Init(const LayerControlSettings& settings, int32_t& key) {
    m_s = settings;
    // The layer counts are unsigned in the settings and cannot be negative; CreateSharedMemory
    // checks their upper limit.
    if (m_s.GLLayerSize < 0 || m_s.GLPreviewIntervall < 0 || m_s.GLUpdateCheckIntervall < 0 ||
        m_s.MaxLayerDuration < 0 || m_s.RELayerSize < 0) {
        return lc::kBadSetting;
    }
    return CreateSharedMemory(key);
}

// Switches both kinds of layers on and replaces the settings that the ini names. LayerFolderSuffix
// is not read from the file and keeps its former value.
int32_t LayerControlInt::InitFromIni(const std::string& iniPath, int32_t& key) {
    m_IniPath = iniPath;
    m_s.REEnabled = true;
    m_s.GLEnabled = true;
    std::error_code error;
    if (!fs::is_regular_file(platform::fs::NativePath(iniPath), error)) {
        return lc::kIniMissing;
    }
    IniDocument ini;
    ini.Load(WideString::FromUtf8(platform::fs::NativePath(iniPath).c_str()));
    const auto number = [&](const char* section, const char* name, int32_t fallback) {
        // Preset with the fallback, so the value is defined whatever GetLong does with it. The
        // helpers take the section first, the ini class the name first.
        int32_t value = fallback;
        ini.GetLong(value, name, section, fallback);
        return value;
    };
    const auto text = [&](const char* section, const char* name, const char* fallback = "") {
        return std::string(ini.GetString(name, section, fallback).CStr());
    };
    constexpr const char* kMain = "LayerControl";
    constexpr const char* kGL = "GLServer";
    constexpr const char* kRE = "REServer";
    m_s.ShMemKey = number(kMain, "ShMemKey", INT_MIN);
    // INT_MIN marks a missing entry. For the sizes, counts and intervals it is caught by the check
    // for negative values below, so these have no silent default.
    m_s.GLLayerSize = number(kMain, "GLLayerSize", INT_MIN);
    m_s.RELayerSize = number(kMain, "RELayerSize", INT_MIN);
    const int32_t glCount = number(kMain, "GLLayerMaxCount", INT_MIN);
    const int32_t reCount = number(kMain, "RELayerMaxCount", INT_MIN);
    m_s.GLPreviewIntervall = number(kMain, "GLPreviewIntervall", INT_MIN);
    m_s.GLUpdateCheckIntervall = number(kMain, "GLUpdateCheckIntervall", INT_MIN);
    m_s.MaxLayerDuration = number(kMain, "MaxLayerDuration", INT_MIN);
    m_s.SemaphoreDelay = number(kMain, "SemaphoreDelay", INT_MIN);
    m_s.SemaphoreTimeOut = number(kMain, "SemaphoreTimeOut", INT_MIN);
    m_s.ShMemDelay = number(kMain, "ShMemDelay", INT_MIN);
    m_s.ShMemTimeOut = number(kMain, "ShMemTimeOut", INT_MIN);
    m_s.ShMemPath = text(kMain, "ShMemPath", ".");
    m_s.IPGLServer = text(kGL, "IPGLServer");
    m_s.StatusRequestGL = text(kGL, "StatusRequestGL");
    m_s.PreFileRequestGL = text(kGL, "PreFileRequestGL");
    m_s.PreGLFile = text(kGL, "PreGLFile");
    m_s.GLFileExtension = text(kGL, "GLFileExtension");
    m_s.CurrGLPath = text(kGL, "CurrGLPath", ".");
    m_s.TimeOutGL = number(kGL, "TimeOutGL", INT_MIN);
    m_s.RESupplyDBConnection = text(kRE, "RESupplyDBConnection");
    m_s.IPREServer = text(kRE, "IPREServer");
    m_s.StatusRequestRE = text(kRE, "StatusRequestRE");
    m_s.PreFileRequestRE = text(kRE, "PreFileRequestRE");
    m_s.TimeOutRE = number(kRE, "TimeOutRE", INT_MIN);
    m_s.PreREFile = text(kRE, "PreREFile");
    m_s.REFileExtension = text(kRE, "REFileExtension");
    m_s.CurrREPath = text(kRE, "CurrREPath", ".");
    // The ini has a single RE folder. Requests with and without a layer name therefore start from
    // the same place.
    m_s.CurrREPath2 = m_s.CurrREPath;
    m_s.CtrlProtocol = static_cast<int16_t>(number("GLProtocol", "CtrlProtocol", 0));
    m_bShMemOut = number("GLProtocol", "ShMemOut", 0) != 0;
    const std::string outFile = text("GLProtocol", "ShMemOutFile");
    // An empty entry keeps the file name already set.
    if (!outFile.empty()) {
        m_ShMemOutFile = outFile;
    }
    // The counts are tested as 32-bit numbers before they are narrowed. A count of 65546 would
    // otherwise turn into 10 and pass unnoticed.
    if (m_s.GLLayerSize < 0 || glCount < 0 || m_s.GLPreviewIntervall < 0 ||
        m_s.GLUpdateCheckIntervall < 0 || m_s.MaxLayerDuration < 0 || m_s.RELayerSize < 0 ||
        reCount < 0 || glCount > UINT16_MAX || reCount > UINT16_MAX) {
        return lc::kBadSetting;
    }
    m_s.GLLayerMaxCount = static_cast<uint16_t>(glCount);
    m_s.RELayerMaxCount = static_cast<uint16_t>(reCount);
    return CreateSharedMemory(key);
}

// Builds everything a request relies on: the folders, the layout, then the mapped and formatted
// block. The old handler is dropped first, so a start that fails before the new block is mapped
// leaves no block behind, and requests then find no table.
int32_t LayerControlInt::CreateSharedMemory(int32_t& key) {
    m_handler.reset();
    m_bUseServer = !m_s.IPGLServer.empty();
    if (!FolderExists(m_s.ShMemPath)) {
        return lc::kShMemFolderMissing;
    }
    m_GLFolder = m_s.CurrGLPath;
    if (m_s.GLEnabled) {
        if (const int32_t r = PrepareLayerFolder(m_GLFolder, "GL", m_s.LayerFolderSuffix, true);
            r != 0) {
            return r;
        }
    }
    m_REFolder = m_s.CurrREPath;
    m_REFileFolder = m_s.CurrREPath2;
    if (m_s.REEnabled) {
        // The sub-folder for the suffix is used for RE layers only when a supplier connection is
        // configured. The folder for requests without a layer name stays as configured and just
        // gets its separator.
        if (const int32_t r = PrepareLayerFolder(m_REFolder, "RE", m_s.LayerFolderSuffix,
                                                 !m_s.RESupplyDBConnection.empty());
            r != 0) {
            return r;
        }
        m_REFileFolder = WithSeparator(m_REFileFolder);
    }
    // The block's rows are counted in 16 bits.
    if (m_s.GLLayerMaxCount > INT16_MAX || m_s.RELayerMaxCount > INT16_MAX ||
        m_s.GLLayerMaxCount + m_s.RELayerMaxCount > INT16_MAX) {
        return lc::kBadSetting;
    }
    m_layout.glSize = m_s.GLLayerSize;
    m_layout.glCount = static_cast<int16_t>(m_s.GLLayerMaxCount);
    m_layout.reSize = m_s.RELayerSize;
    m_layout.reCount = static_cast<int16_t>(m_s.RELayerMaxCount);
    const int64_t size = m_layout.DataSize();
    // Checked in 64 bits, before the size is narrowed to 32 bits for Create.
    if (size < 0) {
        return lc::kBadSetting;
    }
    auto handler = std::make_unique<SharedMemoryHandler>(static_cast<uint32_t>(m_s.ShMemKey),
                                                         platform::fs::NativePath(m_s.ShMemPath));
    const int32_t created = handler->Create(static_cast<int32_t>(size));
    if (created > 0) {
        // Keeps the system error readable in the result: error 13 becomes -1000013.
        return lc::kMapErrorBase - created;
    }
    if (created != 0 || handler->Data() == nullptr) {
        return lc::kNoDataAddress;
    }
    // The handler is stored only once its memory is there, so Data gives no half-made block.
    m_handler = std::move(handler);
    shm::InitialiseBlock(m_handler->Data(), m_layout,
                         static_cast<int16_t>(std::min(m_s.GLPreviewIntervall, INT16_MAX + 0)),
                         m_s.GLUpdateCheckIntervall, m_s.MaxLayerDuration);
    key = m_s.ShMemKey;
    // Asked last, when the block is ready and the key handed out; a failed status check answers an
    // error but leaves the block mapped. Status 3 is the one answer that counts as success.
    if (m_bUseServer) {
        LayerControlClient client;
        client.Request(m_s.IPGLServer, m_s.StatusRequestGL, m_GLFolder,
                       std::chrono::seconds(std::max(m_s.TimeOutGL, 0)), false, 0);
        if (client.status != 3) {
            return client.firstNumber == 8 ? lc::kStatusCheckEight : lc::kStatusCheckFailed;
        }
    }
    return 0;
}

int32_t LayerControlInt::CloseSharedMemory() {
    if (m_handler == nullptr || m_handler->Data() == nullptr) {
        return -1;
    }
    m_handler->Close();
    return 0;
}

// Log-on and log-off.

int32_t LayerControlInt::LogOnGLRequest(int32_t time, bool arrival, int16_t& first, int16_t& second,
                                        const std::string& profile) {
    // A Request left as constructed stands for a GL request; the RE methods set the flag and
    // folders themselves.
    Request rq;
    return LogOn(rq, time, arrival, first, second, profile);
}

int32_t LayerControlInt::LogOnRERequest(int32_t time, int16_t& index, const std::string& profile,
                                        const std::string& layerName) {
    Request rq;
    rq.re = true;
    rq.reName = layerName;
    rq.reFolder = m_REFolder;
    rq.reFileFolder = m_REFileFolder;
    rq.rePrefix = m_s.PreREFile;
    // Needed only to satisfy LogOn, which answers a single row for RE requests.
    int16_t second = -1;
    return LogOn(rq, time, false, index, second, profile);
}

int32_t LayerControlInt::AnfrageAnmeldungReByFile(int32_t time, int16_t& index,
                                                  const std::string& path) {
    std::fputs("AnfrageAnmeldungReByFile called\n", stderr);
    // Splits the path into folder, profile and extension. "C:\data\abc.bin" gives the folder
    // "C:/data/" and the profile "abc". The extension is dropped, and the search uses the
    // configured REFileExtension instead.
    std::string file = path;
    std::replace(file.begin(), file.end(), '\\', '/');
    const size_t slash = file.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // The request by file looks in the file's own folder, without prefix, for this one log-on.
    Request rq;
    rq.re = true;
    rq.reFolder = folder;
    rq.reFileFolder = folder;
    int16_t second = -1;
    // For a name without a dot rfind gives npos, and substr then keeps the whole name.
    return LogOn(rq, time, false, index, second, name.substr(0, name.rfind('.')));
}

// Common path of the log-ons. It requests the layer for the time itself and, for GL, a second one
// when the first does not cover the preview interval.
int32_t LayerControlInt::LogOn(Request& rq, int32_t time, bool arrival, int16_t& first,
                               int16_t& second, const std::string& profile) {
    if (profile.empty()) {
        return lc::kEmptyProfile;
    }
    // The profile field of a row must keep room for a closing zero byte, so a profile may have at
    // most kProfileLength - 1 characters.
    if (profile.size() >= static_cast<size_t>(shm::kProfileLength)) {
        return lc::kProfileTooLong;
    }
    first = -1;
    second = -1;
    int32_t r = RequestLayer(rq, time, profile, first);
    if (r < 0) {
        if (first < 0) {
            TimeoutRecords(rq);
        }
        return r;
    }
    // Only GL log-ons look for a second layer and write a report.
    if (rq.re) {
        return 0;
    }
    if (first >= 0) {
        // Start and duration can be read without the row's semaphore: the log-on just counted
        // keeps the row from being picked for another file.
        const uint8_t* row = Row(first);
        const int64_t start = shm::Read<int32_t>(row + shm::kStartAt);
        // The duration is kept in minutes. The sums are formed in 64 bits so that times near the
        // 32-bit limit do not overflow.
        const int64_t end = start + int64_t{shm::Read<int32_t>(row + shm::kDurationAt)} * 60;
        const int64_t preview = int64_t{m_s.GLPreviewIntervall} * 3600;
        int64_t neighbour = -1;
        // With a preview of 24 hours (86400 s), a departure at 1000000 and a layer ending at
        // 1040000, the end lies before 1086400, so a second layer is requested for 1086400. An
        // arrival looks back in the same way, to 913600.
        if (!arrival && end < time + preview) {
            neighbour = time + preview;
        } else if (arrival && start > time - preview) {
            neighbour = time - preview;
        }
        // -1 means that no second layer is needed. A time outside 32 bits is passed over, since
        // RequestLayer could not take it.
        if (neighbour >= INT32_MIN && neighbour <= INT32_MAX && neighbour != -1) {
            Protocol("Nachbartag**************");
            r = RequestLayer(rq, static_cast<int32_t>(neighbour), profile, second);
            // The first layer stays logged on and its index stays filled, so the caller still has
            // to log it off.
            if (r < 0) {
                return r;
            }
        }
    }
    // A time-out is recorded only when the log-on ended without any layer; one that was overcome
    // by a later try leaves no record here.
    if (first < 0 && second < 0) {
        TimeoutRecords(rq);
    }
    {
        // The lock ends with this scope, because writing the report takes m_lock again.
        std::lock_guard lock(m_lock);
        ++m_nLogCounter;
    }
    if (m_bShMemOut) {
        ShMemOutLogOn(time, arrival, profile, first, second);
    }
    return 0;
}

int32_t LayerControlInt::LogOffGLRequest(int16_t first, int16_t second) {
    return LogOff(first, second);
}

int32_t LayerControlInt::LogOffRERequest(int16_t index) {
    return LogOff(index, -1);
}

// An index of -1 means "no row" and is passed over. The second row is reached only if the first
// log-off went well; the counter and the report follow in either case.
int32_t LayerControlInt::LogOff(int16_t first, int16_t second) {
    int32_t r = first >= 0 ? LogOffRow(first) : 0;
    if (r == 0 && second >= 0) {
        r = LogOffRow(second);
    }
    {
        std::lock_guard lock(m_lock);
        ++m_nLogCounter;
    }
    if (m_bShMemOut) {
        ShMemOutLogOff(first, second);
    }
    return r;
}

int32_t LayerControlInt::LogOffRow(int16_t row) {
    uint8_t* record = Row(row);
    if (record == nullptr) {
        return lc::kNoLayerTable;
    }
    // Waits with the ShMem delay and time-out, not the semaphore ones used by log-ons. Without a
    // Request no time-out is noted.
    if (FetchLayer(row, m_s.ShMemDelay, m_s.ShMemTimeOut, nullptr) != 0) {
        return lc::kLogOffTimeout;
    }
    const auto count = shm::Read<int16_t>(record + shm::kAccessCountAt);
    // Stops at 0, so one log-off too many cannot make the count negative. SelectSlot takes only
    // rows whose count is exactly 0.
    shm::Write<int16_t>(record + shm::kAccessCountAt, static_cast<int16_t>(std::max(count - 1, 0)));
    // SelectSlot replaces the row with the oldest access first. The row stays valid at count 0, so
    // the next log-on can use it without loading the file again.
    shm::Write<int32_t>(record + shm::kLastAccessAt, Now());
    FreeLayer(row);
    return 0;
}

// The update cycle.

int32_t LayerControlInt::RequestLayer(Request& rq, int32_t time, const std::string& profile,
                                      int16_t& index) {
    if (m_s.CtrlProtocol > 0) {
        std::lock_guard lock(m_lock);
        ++m_nRequestCounter;
    }
    Protocol("vor a) CheckStatusShMem");
    // FindLayer compares profiles exactly, so they are stored and searched in lower case. "Car"
    // and "car" thus share a row.
    const std::string p = Lower(profile);
    std::string folder = m_GLFolder;
    if (rq.re) {
        folder = !p.empty() && !rq.reName.empty() ? rq.reFolder : rq.reFileFolder;
    }
    Cycle c;
    int32_t r = CheckStatusShMem(rq, time, p, c);
    if (r < 0) {
        return r;
    }
    // A claimed slot means the table had no fitting layer, so the local folder is searched next. A
    // layer found in the table skips this.
    if (c.slotClaimed) {
        Protocol("vor b) CheckStatusCurrGLDB");
        r = CheckStatusCurrGLDB(rq, time, folder, p, c);
        if (r < 0) {
            ReleaseRows(c);
            return r;
        }
    }
    // The supplier needs both a profile and a layer name to build a file; without either the
    // request is served from the folders.
    const bool supplied = m_pSupplier != nullptr && !p.empty() && !rq.reName.empty();
    // A file picked from the profile's sub-folder replaces one that the previous step found.
    if (rq.re && !supplied && c.found < 0) {
        PickProfileFolderFile(rq, folder, p, c);
    }
    if (!rq.re && c.requestNeeded) {
        Protocol("vor c) RequestServer4GL");
        r = RequestServer4GL(time, p, c);
        if (r < 0) {
            ReleaseRows(c);
            return r;
        }
    }
    if (rq.re && supplied && c.requestNeeded) {
        // Prefix "qor_", profile "car", layer "works" and extension "bin" give
        // "qor_car_works.bin".
        const std::string fileName = rq.rePrefix + p + "_" + rq.reName + "." + m_s.REFileExtension;
        const int32_t built = m_pSupplier->BuildLayerFile(fileName, rq.reName, time, 0, 1);
        if (built < 0) {
            ReleaseRows(c);
            return lc::kSupplierBuildFailed;
        }
        // A positive answer means that nothing new was built. A layer already in the table then
        // stays as it is, while a claimed slot still needs the file. With 0 the new file is loaded
        // in both cases.
        if (!c.fileFound && (built == 0 || c.found < 0)) {
            c.fileFound = true;
            c.fileName = fileName;
        }
    }
    bool loaded = false;
    // A file is loaded only into a row this cycle holds.
    if (c.fileFound && (c.found >= 0 || c.claimed >= 0)) {
        Protocol("vor d) LoadGLFileToShMem");
        r = LoadGLFileToShMem(rq, folder, p, c);
        if (r < 0) {
            ReleaseRows(c);
            return r;
        }
        // A result of 1 is a time-out: nothing was read, and a layer found in the table keeps its
        // old data.
        loaded = r == 0;
    }
    Protocol("vor e) UpdateSharedMemory");
    UpdateSharedMemory(c, loaded, index);
    return 0;
}

// The caller holds the table semaphore. RE rows are matched by profile alone. A GL row must cover
// the time with its end excluded: start 1000 and 2 minutes cover 1000 to 1119, so adjoining layers
// do not both match.
int16_t LayerControlInt::FindLayer(bool re, int32_t time, const std::string& profile) const {
    for (int32_t i = FirstRow(re); i < EndRow(re); ++i) {
        const uint8_t* row = Row(i);
        if (shm::Read<int16_t>(row + shm::kValidAt) != 1 || ProfileOf(row) != profile) {
            continue;
        }
        const int64_t start = shm::Read<int32_t>(row + shm::kStartAt);
        const int64_t end = start + int64_t{shm::Read<int32_t>(row + shm::kDurationAt)} * 60;
        if (re || (start <= time && time < end)) {
            return static_cast<int16_t>(i);
        }
    }
    return -1;
}

// Picks the row to be overwritten. Rows in use are skipped, the first unused row without a layer
// is taken at once, and otherwise the one with the oldest access. Last accesses of 500, 300 and
// 400 give the second row. -1 means that each row is in use.
int16_t LayerControlInt::SelectSlot(bool re) const {
    int16_t oldest = -1;
    int32_t oldestTime = 0;
    for (int32_t i = FirstRow(re); i < EndRow(re); ++i) {
        const uint8_t* row = Row(i);
        if (shm::Read<int16_t>(row + shm::kAccessCountAt) != 0) {
            continue;
        }
        if (shm::Read<int16_t>(row + shm::kValidAt) == 0) {
            return static_cast<int16_t>(i);
        }
        const int32_t last = shm::Read<int32_t>(row + shm::kLastAccessAt);
        if (oldest < 0 || last < oldestTime) {
            oldest = static_cast<int16_t>(i);
            oldestTime = last;
        }
    }
    return oldest;
}

// Works out the provisional period of a claimed GL row from the same profile's other layers. For
// time 5000, one layer ending at 4000 and another starting at 9000 give 4000 to 9000. The chosen
// row is left out, as its content is about to be replaced.
void LayerControlInt::Window(int32_t time, const std::string& profile, int16_t chosen,
                             int32_t& start, int32_t& end) const {
    int64_t prevEnd = -1;
    int64_t nextStart = -1;
    for (int32_t i = FirstRow(false); i < EndRow(false); ++i) {
        const uint8_t* row = Row(i);
        if (i == chosen || shm::Read<int16_t>(row + shm::kValidAt) != 1 ||
            ProfileOf(row) != profile) {
            continue;
        }
        const int64_t s = shm::Read<int32_t>(row + shm::kStartAt);
        const int64_t e = s + int64_t{shm::Read<int32_t>(row + shm::kDurationAt)} * 60;
        if (e <= time && e > prevEnd) {
            prevEnd = e;
        }
        if (s >= time && (nextStart < 0 || s < nextStart)) {
            nextStart = s;
        }
    }
    // Without an earlier layer the period starts at today's midnight. Without a later one it ends
    // MaxLayerDuration days after the midnight of the requested day, capped at the largest 32-bit
    // time.
    start = prevEnd >= 0 ? static_cast<int32_t>(prevEnd) : LocalMidnight(Now());
    const int64_t fallback = int64_t{LocalMidnight(time)} + int64_t{m_s.MaxLayerDuration} * 86400;
    end = nextStart >= 0 ? static_cast<int32_t>(nextStart)
                         : static_cast<int32_t>(std::min<int64_t>(fallback, INT32_MAX));
}

// Looks for the layer or claims a slot, trying again until ShMemTimeOut. On 0 either c.found or
// c.claimed names a row whose semaphore the cycle now holds; 1 is a time-out without a row. The
// table semaphore is taken before the row's and given back on each pass.
int32_t LayerControlInt::CheckStatusShMem(Request& rq, int32_t time, const std::string& profile,
                                          Cycle& c) {
    if (m_s.CtrlProtocol >= 2) {
        WriteLayerLines();
    }
    Protocol("start\tcheckstatus\t");
    int32_t waited = 0;
    while (true) {
        bool done = false;
        // FetchTab tries once and does not wait; the waiting is done by this loop.
        int32_t r = FetchTab();
        if (r < 0) {
            return r;
        }
        if (r == 1) {
            c.tableBusy = true;
        } else {
            const int16_t found = FindLayer(rq.re, time, profile);
            if (found >= 0) {
                if (FetchLayer(found, m_s.SemaphoreDelay, m_s.SemaphoreTimeOut, &rq) == 0) {
                    uint8_t* row = Row(found);
                    // The row may have been invalidated while its semaphore was awaited.
                    if (shm::Read<int16_t>(row + shm::kValidAt) == 1 && ProfileOf(row) == profile) {
                        c.found = found;
                        const int32_t checked = shm::Read<int32_t>(row + shm::kUpdateCheckTimeAt);
                        const int32_t interval = shm::Read<int32_t>(Data() + shm::kUpdateCheckAt);
                        // With an interval of 120 s, a check 100 s ago is recent enough and one
                        // 120 s ago is not. RE rows ask for an update each time, which takes
                        // effect only with a supplier.
                        c.requestNeeded = rq.re || int64_t{Now()} - checked >= interval;
                        done = true;
                    } else {
                        // The next pass searches the table anew, so this row must not stay locked.
                        FreeLayer(found);
                        c.layerBusy = true;
                    }
                } else {
                    c.layerBusy = true;
                }
            } else if (const int16_t slot = SelectSlot(rq.re); slot >= 0) {
                int32_t start = 0;
                int32_t end = 0;
                // RE rows are matched without a period and keep 0 for start and duration until a
                // file is loaded.
                if (!rq.re) {
                    Window(time, profile, slot, start, end);
                }
                if (FetchLayer(slot, m_s.SemaphoreDelay, m_s.SemaphoreTimeOut, &rq) == 0) {
                    uint8_t* row = Row(slot);
                    // A row another process logged on to while its semaphore was awaited is
                    // no longer free.
                    if (shm::Read<int16_t>(row + shm::kAccessCountAt) == 0) {
                        // An invalid row is passed over by FindLayer, so nobody takes the
                        // half-filled row for a finished layer.
                        shm::Write<int16_t>(row + shm::kValidAt, 0);
                        SetProfile(row, profile);
                        shm::Write<int32_t>(row + shm::kStartAt, start);
                        // Stored in whole minutes; 5000 seconds become 83.
                        shm::Write<int32_t>(row + shm::kDurationAt, (end - start) / 60);
                        shm::Write<int16_t>(row + shm::kAccessCountAt, 0);
                        c.claimed = slot;
                        c.slotClaimed = true;
                        done = true;
                    } else {
                        FreeLayer(slot);
                        c.newBusy = true;
                    }
                } else {
                    c.newBusy = true;
                }
            }
            // Done on each pass, successful or not, so that others can use the table while this
            // request sleeps or loads a file.
            r = FreeTab();
            if (r < 0) {
                ReleaseRows(c);
                return r;
            }
        }
        if (done) {
            Protocol("ok\tcheckstatus\t");
            Protocol("end\tcheckstatus\t");
            return 0;
        }
        // At least 1 ms, so that the count grows and the loop ends even with a delay of 0. Only
        // these sleeps count towards ShMemTimeOut; waits inside FetchLayer come on top.
        const int32_t delay = std::max(m_s.ShMemDelay, 1);
        Sleep(delay);
        waited += delay;
        if (waited >= m_s.ShMemTimeOut) {
            rq.timedOut[kCheckStatus] = true;
            rq.elapsed[kCheckStatus] = waited;
            Protocol("tout\tcheckstatus\t", waited);
            Protocol("end\tcheckstatus\t");
            return 1;
        }
    }
}

// Chooses the first local file whose head covers the time and notes whether a newer one should be
// asked for. Only heads are read here; loading comes later. A head that cannot be read ends the
// search with its error code.
int32_t LayerControlInt::CheckStatusCurrGLDB(const Request& rq, int32_t time,
                                             const std::string& folder, const std::string& profile,
                                             Cycle& c) {
    std::vector<std::string> names;
    if (rq.re) {
        // A layer without a layer name is kept under its profile alone,
        // "<prefix><profile>.<extension>", as the profile folder's files are named when the
        // name is empty (PickProfileFolderFile). The pattern with "_" below never matches that
        // file, so a request by file would not find the very file it names; the same holds for
        // a named request (LogOnRERequest) whose layer name is empty, which asks for the same
        // unnamed layer and finds it here too.
        if (rq.reName.empty()) {
            names = ListFiles(folder, rq.rePrefix + profile + "." + m_s.REFileExtension);
        }
        const std::string pattern =
            rq.rePrefix + profile + "_" + rq.reName + "*." + m_s.REFileExtension;
        Protocol(pattern.c_str());
        const std::vector<std::string> more = ListFiles(folder, pattern);
        // Appended behind the exact name, which therefore wins when both files cover the time.
        names.insert(names.end(), more.begin(), more.end());
    } else {
        const std::string pattern = m_s.PreGLFile + profile + "_*." + m_s.GLFileExtension;
        Protocol(pattern.c_str());
        names = ListFiles(folder, pattern);
    }
    for (const std::string& name : names) {
        Head head;
        if (const int32_t r = ReadHead(rq.re, folder + name, head); r < 0) {
            return r;
        }
        // Formed in 64 bits, since the head comes from a file and its sum may exceed 32 bits.
        const int64_t end = int64_t{head.start} + int64_t{head.minutes} * 60;
        if (head.start <= time && time <= end) {
            c.fileFound = true;
            c.fileName = name;
            c.generated = head.generated;
            if (!rq.re) {
                // A GL file generated 300 s ago with an interval of 120 s is still used, but the
                // server is asked first whether it has something else.
                c.requestNeeded = int64_t{Now()} - head.generated > m_s.GLUpdateCheckIntervall;
            }
            return 0;
        }
    }
    // No file fits, so the server or the supplier has to provide one.
    c.requestNeeded = true;
    return 0;
}

// Chooses among the "*.bin" files in the profile's own sub-folder. The first name in byte order is
// the default; a file whose ".lif" companion has OnlyValidPeriodID 0 is preferred. The time plays
// no part in the choice.
void LayerControlInt::PickProfileFolderFile(const Request& rq, const std::string& folder,
                                            const std::string& profile, Cycle& c) {
    const std::string sub = folder + profile;
    if (!FolderExists(sub)) {
        return;
    }
    const std::vector<std::string> names = ListFiles(sub, "*.bin");
    if (names.empty()) {
        return;
    }
    std::string chosen = names.front();
    for (const std::string& name : names) {
        std::string info = sub;
        // The companion's name keeps the extension: "a.bin" belongs with "a.bin.lif".
        info.append("/").append(name).append(".lif");
        info = platform::fs::NativePath(info);
        std::error_code error;
        if (!fs::is_regular_file(info, error)) {
            continue;
        }
        IniDocument ini;
        ini.Load(WideString::FromUtf8(info.c_str()));
        int32_t value = -1;
        if (ini.GetLong(value, "OnlyValidPeriodID", "Parameters", -1) && value == 0) {
            chosen = name;
            break;
        }
    }
    // Removes the four characters of ".bin", which the pattern guarantees to be there.
    const std::string stem = chosen.substr(0, chosen.size() - 4);
    const std::string tail =
        rq.reName.empty() ? std::string() : "_" + rq.reName; // the layer name, when given
    // The listed name serves as a stem. Profile "car", file "a.bin", prefix "qor_" and layer
    // "works" give "car/qor_a_works.bin". Whether that file exists is found out by ReadHead when
    // it is loaded.
    c.fileName = profile + "/" + rq.rePrefix + stem + tail + "." + m_s.REFileExtension;
    c.fileFound = true;
}

// Tells the server which version is at hand: the one in the table, the local file, or none. The
// generation time sent belongs to that version and is 0 when there is none.
int32_t LayerControlInt::RequestServer4GL(int32_t time, const std::string& profile, Cycle& c) {
    std::string request;
    if (c.found >= 0) {
        int32_t generated = 0;
        const uint8_t* row = Row(c.found);
        const int32_t offset = shm::Read<int32_t>(row + shm::kSlotOffsetAt);
        // A layer too short to contain the generation time is reported with 0, so nothing beyond
        // the layer is read.
        if (shm::Read<int32_t>(row + shm::kLayerSizeAt) >= shm::kHeadGeneratedAt + 4) {
            generated = shm::Read<int32_t>(Data() + offset + shm::kHeadGeneratedAt);
        }
        request = BuildFileRequest(m_s.PreFileRequestGL, time, "N", generated, profile, "SHM");
    } else if (c.fileFound) {
        request = BuildFileRequest(m_s.PreFileRequestGL, time, "N", c.generated, profile, "GL");
    } else {
        request = BuildFileRequest(m_s.PreFileRequestGL, time, "A", 0, profile, "");
    }
    if (m_bUseServer) {
        LayerControlClient client;
        // The last argument allows for the size word: a GL file is 4 bytes longer than the part
        // that goes into the slot.
        client.Request(m_s.IPGLServer, request, platform::fs::NativePath(m_GLFolder),
                       std::chrono::seconds(std::max(m_s.TimeOutGL, 0)), false,
                       int64_t{m_s.GLLayerSize} + 4);
        if (client.status == -1) {
            return lc::kServerRequestFailed;
        }
        // The file named by the client takes the place of a local one found earlier.
        if (client.status == 1) {
            c.fileName = client.fileName;
            c.fileFound = true;
        } else if (client.secondNumber != 0 && client.secondNumber != 910) {
            // The server's number is passed on as a negative result whatever its sign: 905 and
            // -905 both give -905. With 0 or 910 the request goes on with the layer or file at
            // hand.
            return -std::abs(client.secondNumber);
        }
    }
    const int16_t row = c.found >= 0 ? c.found : c.claimed;
    if (uint8_t* record = Row(row); record != nullptr) {
        // Starts the check interval anew, also when no server is configured. The error returns
        // above skip this, so after a failure the next log-on asks again.
        shm::Write<int32_t>(record + shm::kUpdateCheckTimeAt, Now());
    }
    return 0;
}

// Reads only the head and works out which part of the file belongs in the slot. RE files go in
// whole from their first byte; GL files go in without their leading size word.
int32_t LayerControlInt::ReadHead(bool re, const std::string& path, Head& head) const {
    const std::string native = platform::fs::NativePath(path);
    std::error_code error;
    if (!fs::exists(native, error)) {
        return lc::kFileMissing;
    }
    // A failure to get the size is kept in the error code and checked together with opening the
    // file.
    const auto fileSize = static_cast<int64_t>(fs::file_size(native, error));
    platform::base::StdioFile file = platform::base::OpenStdioFile(native.c_str(), "rb");
    if (!file || error) {
        return lc::kFileNotOpened;
    }
    if (re) {
        std::array<uint8_t, 48> bytes{};
        if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
            return lc::kHeadUnreadable;
        }
        head.start = shm::Read<int32_t>(bytes.data() + 32);
        head.minutes = shm::Read<int32_t>(bytes.data() + 36);
        head.size = fileSize;
        head.dataAt = 0;
        return 0;
    }
    std::array<uint8_t, 4> word{};
    if (std::fread(word.data(), 1, word.size(), file.get()) != word.size()) {
        return lc::kSizeWordUnreadable;
    }
    // The size word counts the whole file, itself included. This reveals a file that was cut short
    // before any of it reaches the shared block.
    if (shm::Read<int32_t>(word.data()) != fileSize) {
        return lc::kSizeWordMismatch;
    }
    std::array<uint8_t, shm::kHeadGeneratedAt + 4> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return lc::kHeadUnreadable;
    }
    head.start = shm::Read<int32_t>(bytes.data() + shm::kHeadStartAt);
    // The duration has 16 bits in a GL head but 32 in an RE head.
    head.minutes = shm::Read<int16_t>(bytes.data() + shm::kHeadDurationAt);
    head.generated = shm::Read<int32_t>(bytes.data() + shm::kHeadGeneratedAt);
    // A file of 1004 bytes gives 1000 bytes of data, read from offset 4.
    head.size = fileSize - 4;
    head.dataAt = 4;
    return 0;
}

// Reads the file straight into shared memory. The caller must hold the row's semaphore, since
// others would otherwise see a partly written layer.
int32_t LayerControlInt::ReadIntoSlot(const std::string& path, const Head& head, int16_t row) {
    uint8_t* record = Row(row);
    const int32_t offset = shm::Read<int32_t>(record + shm::kSlotOffsetAt);
    const int32_t slotSize = row < m_layout.glCount ? m_layout.glSize : m_layout.reSize;
    // The offset comes from the shared block, so the whole slot is checked against the mapped size
    // before anything is written, in 64 bits so that the sum cannot wrap.
    if (head.size > slotSize || offset < 0 || int64_t{offset} + slotSize > m_handler->DataSize()) {
        return lc::kFileIncomplete;
    }
    const std::string native = platform::fs::NativePath(path);
    platform::base::StdioFile file = platform::base::OpenStdioFile(native.c_str(), "rb");
    if (!file) {
        return lc::kFileNotOpened;
    }
    const auto size = static_cast<size_t>(head.size);
    if (std::fseek(file.get(), static_cast<long>(head.dataAt), SEEK_SET) != 0 ||
        std::fread(Data() + offset, 1, size, file.get()) != size) {
        return lc::kFileIncomplete;
    }
    return 0;
}

// Sets the count to 0, so it may be used only on a held row that nobody is logged on to;
// UpdateSharedMemory adds the log-on afterwards. The row is valid before its data is read, but
// others must first get its semaphore and then check the row again.
void LayerControlInt::MarkLoaded(int16_t row, const std::string& profile, const Head& head) {
    uint8_t* record = Row(row);
    shm::Write<int16_t>(record + shm::kValidAt, 1);
    SetProfile(record, profile);
    shm::Write<int16_t>(record + shm::kAccessCountAt, 0);
    shm::Write<int32_t>(record + shm::kLoadTimeAt, Now());
    shm::Write<int32_t>(record + shm::kStartAt, head.start);
    shm::Write<int32_t>(record + shm::kDurationAt, head.minutes);
    shm::Write<int32_t>(record + shm::kLayerSizeAt, static_cast<int32_t>(head.size));
}

// Settles under the table semaphore which row receives the file, then reads it with the table free
// again. Answers 0 when loaded and 1 on a time-out. After an error the row's semaphore is still
// held, and RequestLayer frees it.
int32_t LayerControlInt::LoadGLFileToShMem(Request& rq, const std::string& folder,
                                           const std::string& profile, Cycle& c) {
    const std::string path = folder + c.fileName;
    Protocol(path.c_str());
    Head head;
    if (const int32_t r = ReadHead(rq.re, path, head); r < 0) {
        return r;
    }
    // A file larger than a slot would overwrite the next one: it is refused before anything
    // is marked.
    if (head.size > (rq.re ? m_layout.reSize : m_layout.glSize)) {
        ProtocolCode("err\tloadShMem\t", lc::kFileIncomplete);
        return lc::kFileIncomplete;
    }
    Protocol("start\tloadShMem\t");
    int32_t waited = 0;
    while (true) {
        bool done = false;
        int32_t r = FetchTab();
        if (r < 0) {
            return r;
        }
        if (r == 1) {
            c.tableBusy = true;
        } else {
            // For a claimed slot c.found is -1 and Row gives null, so that slot is marked
            // directly.
            const uint8_t* found = Row(c.found);
            if (found == nullptr || shm::Read<int16_t>(found + shm::kAccessCountAt) < 1) {
                // A found row that nobody uses is marked as well, not only a claimed slot: the
                // new file is read into that row, so its start, duration, size and load time
                // must be the new file's. Left unmarked, the row would keep the old header's
                // window and LayerSize over the new data (readers would take a stale size, and
                // the window could miss the data read).
                MarkLoaded(c.claimed >= 0 ? c.claimed : c.found, profile, head);
                done = true;
            } else if (const int16_t slot = SelectSlot(rq.re); slot >= 0) {
                // The found layer is in use by others: the new file goes to another row and
                // the old row is given up at once.
                if (FetchLayer(slot, m_s.SemaphoreDelay, m_s.SemaphoreTimeOut, &rq) == 0) {
                    uint8_t* row = Row(slot);
                    if (shm::Read<int16_t>(row + shm::kAccessCountAt) == 0) {
                        MarkLoaded(slot, profile, head);
                        // With a check time of 0 the interval would count as long expired, and the
                        // next log-on would ask the server at once.
                        if (shm::Read<int32_t>(row + shm::kUpdateCheckTimeAt) == 0) {
                            shm::Write<int32_t>(row + shm::kUpdateCheckTimeAt, Now());
                        }
                        uint8_t* old = Row(c.found);
                        // Clients still logged on keep their count, so SelectSlot leaves the old
                        // row and its data alone. Being invalid, it is not found by new log-ons
                        // and is free for a new layer once the count reaches 0.
                        shm::Write<int16_t>(old + shm::kValidAt, 0);
                        SetProfile(old, std::string());
                        FreeLayer(c.found);
                        // From here on the cycle holds just the new row, so UpdateSharedMemory
                        // counts the log-on there.
                        c.found = -1;
                        c.claimed = slot;
                        done = true;
                    } else {
                        FreeLayer(slot);
                        c.layerBusy = true;
                    }
                } else {
                    c.layerBusy = true;
                }
            }
            r = FreeTab();
            if (r < 0) {
                return r;
            }
        }
        // The table is already free at this point, so a slow file does not hold up requests for
        // other rows.
        if (done) {
            const int16_t target = c.claimed >= 0 ? c.claimed : c.found;
            r = ReadIntoSlot(path, head, target);
            if (r < 0) {
                // A row whose file did not load holds no layer.
                uint8_t* row = Row(target);
                shm::Write<int16_t>(row + shm::kValidAt, 0);
                SetProfile(row, std::string());
                ProtocolCode("err\tloadShMem\t", r);
                return r;
            }
            Protocol("ok\tloadShMem\t");
            Protocol("end\tloadShMem\t");
            return 0;
        }
        const int32_t delay = std::max(m_s.ShMemDelay, 1);
        Sleep(delay);
        waited += delay;
        if (waited >= m_s.ShMemTimeOut) {
            rq.timedOut[kLoad] = true;
            rq.elapsed[kLoad] = waited;
            Protocol("tout\tloadShMem\t", waited);
            Protocol("end\tloadShMem\t");
            // A layer found in the table is still valid with its old data, and the log-on uses it;
            // a claimed slot is given up.
            return 1;
        }
    }
}

// Ends the cycle and gives the row back. A loaded layer or one found in the table counts as a
// log-on, and its row is answered.
void LayerControlInt::UpdateSharedMemory(Cycle& c, bool loaded, int16_t& index) {
    const int16_t row = c.found >= 0 ? c.found : c.claimed;
    uint8_t* record = Row(row);
    if (record == nullptr) {
        index = -1;
        return;
    }
    if (loaded || c.found >= 0) {
        const auto count = shm::Read<int16_t>(record + shm::kAccessCountAt);
        // Counted before the semaphore is freed; in between, another process could pick the row as
        // unused.
        shm::Write<int16_t>(record + shm::kAccessCountAt, static_cast<int16_t>(count + 1));
        shm::Write<int32_t>(record + shm::kLastAccessAt, Now());
        FreeLayer(row);
        index = row;
        return;
    }
    // The claimed slot got no file. Cleared and with count 0, it is a first choice for the next
    // request.
    shm::Write<int16_t>(record + shm::kValidAt, 0);
    SetProfile(record, std::string());
    shm::Write<int16_t>(record + shm::kAccessCountAt, 0);
    FreeLayer(row);
    index = -1;
}

void LayerControlInt::ReleaseRows(const Cycle& c) {
    if (c.claimed >= 0) {
        FreeLayer(c.claimed);
    }
    if (c.found >= 0) {
        FreeLayer(c.found);
    }
}

// Semaphores.

bool LayerControlInt::TrySemaphore(uint8_t* field) {
    std::lock_guard lock(m_lock);
    std::atomic_ref<int32_t> semaphore(*reinterpret_cast<int32_t*>(field));
    int32_t expected = 0;
    return semaphore.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

// Answers 0 when taken, 1 when another holds the table, and a negative code without a block.
// Callers must tell 1 from an error, since only 1 is worth another try.
int32_t LayerControlInt::FetchTab() {
    Protocol("start\tFetch\tTab");
    uint8_t* data = Data();
    if (data == nullptr) {
        ProtocolCode("err\tFetch\tTab", lc::kFetchTabWithoutMemory);
        return lc::kFetchTabWithoutMemory;
    }
    const bool taken = TrySemaphore(data + shm::kTableSemaphoreAt);
    Protocol(taken ? "ok\tFetch\tTab" : "---\tFetch\tTab");
    Protocol("end\tFetch\tTab");
    return taken ? 0 : 1;
}

int32_t LayerControlInt::FreeTab() {
    Protocol("start\tFree\tTab");
    uint8_t* data = Data();
    if (data == nullptr) {
        ProtocolCode("err\tFree\tTab", lc::kFreeTabWithoutMemory);
        return lc::kFreeTabWithoutMemory;
    }
    // Sets 0 without checking who holds the semaphore, so only the holder may call this. The
    // release order makes the table changes visible to the next one to take it.
    std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(data + shm::kTableSemaphoreAt))
        .store(0, std::memory_order_release);
    Protocol("ok\tFree\tTab");
    Protocol("end\tFree\tTab");
    return 0;
}

// Tries, sleeps and tries again. With a delay of 200 and a time-out of 1000 there are five tries,
// and after the fifth sleep it gives up with 1. A cycle that already holds the row would wait for
// itself until the time-out.
int32_t LayerControlInt::FetchLayer(int16_t row, int32_t delay, int32_t timeout, Request* rq) {
    Protocol("start\tFetch\tLayer");
    uint8_t* record = Row(row);
    if (record == nullptr) {
        ProtocolCode("err\tFetch\tLayer", lc::kNoLayerTable);
        return lc::kNoLayerTable;
    }
    // Counted in 32 bits: time-outs above 32767 ms end when they should.
    int32_t waited = 0;
    while (!TrySemaphore(record + shm::kSemaphoreAt)) {
        Protocol("---\tFetch\tLayer", waited);
        const int32_t step = std::max(delay, 1);
        Sleep(step);
        waited += step;
        if (waited >= timeout) {
            if (rq != nullptr) {
                rq->timedOut[kLayer] = true;
                rq->elapsed[kLayer] = waited;
            }
            Protocol("tout\tFetch\tLayer", waited);
            Protocol("end\tFetch\tLayer");
            return 1;
        }
    }
    Protocol("ok\tFetch\tLayer");
    Protocol("end\tFetch\tLayer");
    return 0;
}

// As with the table, only the holder may free a row. A row number without a record is just noted
// in the protocol.
void LayerControlInt::FreeLayer(int16_t row) {
    Protocol("start\tFree\tLayer");
    if (uint8_t* record = Row(row); record != nullptr) {
        std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(record + shm::kSemaphoreAt))
            .store(0, std::memory_order_release);
        Protocol("ok\tFree\tLayer");
    } else {
        Protocol("err\tFree\tLayer");
    }
    Protocol("end\tFree\tLayer");
}

// Protocol files.

void LayerControlInt::Protocol(const char* text, int64_t elapsed, const int32_t* code) {
    if (m_s.CtrlProtocol < 2) {
        return;
    }
    std::lock_guard lock(m_lock);
    const uint8_t* first = Row(0);
    const int32_t field =
        first != nullptr
            ? std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(const_cast<uint8_t*>(first)))
                  .load(std::memory_order_relaxed)
            : kNoTableField;
    // clock counts processor time, not time of day, so sleeps hardly show in these columns.
    const std::clock_t now = std::clock();
    if (std::strncmp(text, "start", 5) == 0) {
        // Later lines repeat this value until the next "start" line. It is shared by the threads
        // of the object.
        m_StartClock = now;
    }
    std::string line =
        elapsed >= 0
            ? Format("%d\t%d\t%ld\t%ld\t%ld\t%s", field, m_nRequestCounter, static_cast<long>(now),
                     static_cast<long>(m_StartClock), static_cast<long>(elapsed), text)
            : Format("%d\t%d\t%ld\t%ld\t\t%s", field, m_nRequestCounter, static_cast<long>(now),
                     static_cast<long>(m_StartClock), text);
    if (code != nullptr) {
        line += Format("\t%d", *code);
    }
    // Opened in append mode and closed for each line, so lines already written outlast a later
    // abort.
    platform::base::StdioFile file = platform::base::OpenStdioFile("GLProt_1.txt", "a+");
    if (file) {
        std::fputs((line + "\n").c_str(), file.get());
    }
}

// Checks no protocol level, which is left to the callers; the text must bring its own line end.
void LayerControlInt::ProtocolLine(const std::string& line) {
    std::lock_guard lock(m_lock);
    platform::base::StdioFile file = platform::base::OpenStdioFile("GLProt_1.txt", "a+");
    if (file) {
        std::fputs(line.c_str(), file.get());
    }
}

// Reads the rows without their semaphores, so a line can show a row in the middle of a change. It
// serves the protocol and decides nothing.
void LayerControlInt::WriteLayerLines() {
    for (int32_t i = 0; i < m_layout.glCount + m_layout.reCount; ++i) {
        const uint8_t* row = Row(i);
        if (row == nullptr) {
            return;
        }
        const std::string profile = ProfileOf(row);
        const time_t last = shm::Read<int32_t>(row + shm::kLastAccessAt);
        std::array<char, 64> when{};
        std::string lastText = "-";
        if (last != 0 && ctime_r(&last, when.data()) != nullptr) {
            // ctime_r ends its text with a line break, so a row with an access time takes two
            // lines.
            lastText = when.data();
        }
        ProtocolLine(Format("[%d] %s: bValid %d,accessC %d, lastAccess %s \n", i,
                            profile.empty() ? "-" : profile.c_str(),
                            shm::Read<int16_t>(row + shm::kValidAt),
                            shm::Read<int16_t>(row + shm::kAccessCountAt), lastText.c_str()));
    }
}

void LayerControlInt::TimeoutRecords(const Request& rq) {
    if (m_s.CtrlProtocol < 1) {
        return;
    }
    static constexpr std::array<const char*, 4> kTexts = {
        "tout\tFetch\tTab", "tout\tFetch\tLayer", "tout\tcheckstatus\t", "tout\tloadShMem\t"};
    // Starts at kLayer, so no record is written for the table semaphore.
    for (size_t kind = kLayer; kind < kTexts.size(); ++kind) {
        if (!rq.timedOut[kind]) {
            continue;
        }
        std::string line;
        {
            std::lock_guard lock(m_lock);
            ++m_TimeoutCount[kind];
            if (m_s.CtrlProtocol == 1) {
                // Level 1 writes the four running totals, the time waited and the kind. Higher
                // levels leave the line empty here and use Protocol instead.
                line = Format("%d\t%d\t%d\t%d\t%ld\t%s\n", m_TimeoutCount[kTable],
                              m_TimeoutCount[kLayer], m_TimeoutCount[kCheckStatus],
                              m_TimeoutCount[kLoad], static_cast<long>(rq.elapsed[kind]),
                              kTexts[kind]);
            }
        }
        // Outside the lock, because both ways of writing take m_lock themselves.
        if (m_s.CtrlProtocol == 1) {
            ProtocolLine(line);
        } else {
            Protocol(kTexts[kind], rq.elapsed[kind]);
        }
    }
}

// Writes a report of one GL log-on. The counter in the file name separates log-ons for the same
// time: an arrival at 1000000 with counter 7 adds "_Anm_Ank_1000000_7" to the name.
void LayerControlInt::ShMemOutLogOn(int32_t time, bool arrival, const std::string& profile,
                                    int16_t first, int16_t second) {
    std::string body = kDashes + "\n";
    body += "--------------------    Anmeldung    ---------------------\n";
    body += kDashes + "\n\n";
    body +=
        Format("%s\t=%s\n", arrival ? "Ankunftszeit\t" : "Abfahrtzeit\t", LocalText(time).c_str());
    body +=
        profile.empty() ? "Profil\t\t\t= \n" : Format("%s\t=%s\n", "Profil\t\t", profile.c_str());
    body += Format("%s\t= %d\n", "LayerTabIndex1\t", first);
    body += Format("%s\t= %d\n", "LayerTabIndex2\t", second);
    body += "\n\n";
    std::string name;
    {
        std::lock_guard lock(m_lock);
        name = Format("_%s_%s_%ld_%ld", "Anm", arrival ? "Ank" : "Abf", static_cast<long>(time),
                      static_cast<long>(m_nLogCounter));
    }
    AppendShMemOut(name, body);
}

void LayerControlInt::ShMemOutLogOff(int16_t first, int16_t second) {
    std::string body = kDashes + "\n";
    body += "--------------------    Abmeldung    ---------------------\n";
    body += kDashes + "\n\n";
    body += Format("%s\t= %d\n", "LayerTabIndex1\t", first);
    body += Format("%s\t= %d\n", "LayerTabIndex2\t", second);
    body += "\n\n";
    // Rows 3 and 4 give "3_4", the second row alone gives "_4", and no row gives "_", so the name
    // shows which of the two was logged off.
    std::string indices;
    if (first >= 0) {
        indices += Format("%hd", first);
    }
    if (second >= 0) {
        indices += Format("_%hd", second);
    }
    if (first < 0 && second < 0) {
        indices = "_";
    }
    std::string name;
    {
        std::lock_guard lock(m_lock);
        name = Format("_%s_%s_%ld", "Abm", indices.c_str(), static_cast<long>(m_nLogCounter));
    }
    AppendShMemOut(name, body);
}

// Puts the name part between stem and extension: "out.txt" and "_Abm_3_7" give "out_Abm_3_7.txt".
// The split is at the first dot; a name without one gets "txt".
void LayerControlInt::AppendShMemOut(const std::string& name, const std::string& body) {
    const size_t dot = m_ShMemOutFile.find('.');
    const std::string stem = m_ShMemOutFile.substr(0, dot);
    const std::string extension =
        dot == std::string::npos ? std::string("txt") : m_ShMemOutFile.substr(dot + 1);
    // The dump shows the block after the log-on or log-off was counted. Without a mapped block the
    // report consists of the body alone.
    const std::string report =
        body + (Data() != nullptr ? DumpSharedMemory(Data(), m_handler->DataSize()) : "");
    platform::base::StdioFile file =
        platform::base::OpenStdioFile((stem + name + "." + extension).c_str(), "a+");
    if (file) {
        std::fputs(report.c_str(), file.get());
    }
}

} // namespace rtg
