/*
 * Keeps the settings of the layer system and builds the layer control, the layer access and the
 * road-editor layer cache from them. Setters for paths, sizes and attribute states store a value
 * and raise a changed flag; Update acts on the flags by tearing the three objects down, building
 * them again and pushing the attribute states. The control's Init yields the key with which the
 * access opens the same shared-memory folder. The cache works through plain pointers to both, so
 * it has to go first. GL requests are separate: a time is matched to the day files, logged on at
 * the control, and the resulting indices are given to the access.
 */
#include "routing/engine/layers/LayerManagement.h"

#include "common/log/LogClient.h"
#include "kernel/layers/FileFinder.h"
#include "platform/base/Environment.h"
#include "platform/fs/NativePath.h"
#include "routing/base/MalusValue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace rtg {

namespace {

constexpr const char* kChannel = "CVN.RTG";
// The road editor reads what happens to its layers on its own channel.
constexpr const char* kREChannel = "CVN.RE";
constexpr int32_t kInfo = 300;
constexpr int32_t kDetail = 50;
constexpr int32_t kError = 20;

// A line of the road-editor layers, written as it stands (a name is never read as a format).
void LogRE(const std::string& text) {
    LogText(kREChannel, kInfo, text.c_str());
}

// The calling thread's id, for the lines that start with it.
unsigned long ThreadId() {
    return static_cast<unsigned long>(std::hash<std::thread::id>()(std::this_thread::get_id()));
}

std::string Native(const std::string& path) {
    return platform::fs::NativePath(path);
}

// A path of one character is left alone, so "/" stays the root instead of becoming empty; "/a/b//"
// becomes "/a/b". Both kinds of slash count as separators.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

// The folder with exactly one trailing "/".
std::string WithOneSeparator(const std::string& path) {
    return WithoutTrailingSeparators(path) + "/";
}

std::string Narrow(ExtBSTR& text) {
    return std::string(text.ToNarrow());
}

// A shared-memory folder is in use while some process maps its "1.fmo": every mapping holds a
// shared lock on it. Removes the folder when the file is absent or can be locked exclusively.
bool RemoveUnusedShMemFolder(const std::string& folder) {
    const std::string file = Native(folder + "/1.fmo");
    // O_NOFOLLOW makes the open fail on a link, and such a failure is not ENOENT, so the folder is
    // then kept. O_CLOEXEC keeps the descriptor, and the lock that hangs on it, from passing to a
    // program started meanwhile.
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor >= 0) {
        // LOCK_NB makes the call return at once when another process holds its shared lock,
        // instead of waiting until that process ends.
        const bool unused = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if (unused) {
            // The file is unlinked while the exclusive lock is still held; closing the descriptor
            // below is what gives the lock up.
            unlink(file.c_str());
        }
        close(descriptor);
        if (!unused) {
            return false;
        }
    } else if (errno != ENOENT) {
        // Only a missing file counts as unused. With any other error, such as a denied permission,
        // nothing is known about the users of the folder, so it stays.
        return false;
    }
    // rmdir takes an empty folder only, so one that holds anything besides "1.fmo" remains and the
    // answer is false.
    return rmdir(Native(folder).c_str()) == 0;
}

// Whole seconds, so two uses within the same second get equal stamps and RemoveLeastRecentlyUsed
// sees them as equally old.
int32_t Now() {
    return static_cast<int32_t>(std::time(nullptr));
}

} // namespace

// InitKXLayerControl gets both of its objects through m_pFactory, which points to the caller's
// factory or, for null, to m_DefaultFactory. A caller's factory is used again at each
// initialisation, so it must outlive the management.
std::unique_ptr<LayerControl> LayerObjectFactory::MakeLayerControl() {
    return std::make_unique<LayerControl>();
}

std::unique_ptr<LayerAccess> LayerObjectFactory::MakeLayerAccess() {
    return std::make_unique<LayerAccess>();
}

// The layer management.

CLayerManagement::CLayerManagement(LayerObjectFactory* factory)
    : m_SegmentAttributeStates(kAttributeCodes), m_TeleporterAttributeStates(kAttributeCodes),
      m_pFactory(factory != nullptr ? factory : &m_DefaultFactory) {
    LogText(kChannel, kInfo, "CLayerManagement::CLayerManagement");
    static constexpr uint8_t kBaseSpeeds[15] = {1,  10, 20,  30,  40,  50,  60, 70,
                                                80, 90, 100, 110, 120, 130, 140};
    SetDynamicSpeedProfile(kBaseSpeeds, false);
    // The default folder and the shared-memory folder in it are created right here; if that fails,
    // both paths stay empty and a later initialisation throws unless another path has been set.
    SetRELayerPath(DefaultRELayerPath());
}

CLayerManagement::~CLayerManagement() {
    CSyncLock lock(m_Mutex);
    lock.Lock(INFINITE);
    try {
        // The layer objects must let go of the shared memory before the sweep below, because a
        // folder whose "1.fmo" is still locked is not removed. Exceptions are caught since one
        // that left a destructor would end the program.
        ExitKXLayerControl();
    } catch (const std::exception& e) {
        LogFormat(kChannel, kError, "CLayerManagement::~CLayerManagement %s", e.what());
    }
    DeleteSharedMemPath(false);
    LogText(kChannel, kInfo, "CLayerManagement::~CLayerManagement");
}

// Takes XDG_RUNTIME_DIR first, then TMPDIR, then "/tmp"; a variable that is set but empty counts
// as not set. The temporary folder is shared between users, so there the name ends in the user id,
// "-1000" for user 1000, and users do not meet in one folder.
std::string CLayerManagement::DefaultRELayerPath() {
    if (const auto runtime = platform::base::ReadEnvironment("XDG_RUNTIME_DIR");
        runtime && !runtime->empty()) {
        return WithOneSeparator(*runtime) + "Cartavion";
    }
    std::string temp = "/tmp";
    if (const auto variable = platform::base::ReadEnvironment("TMPDIR");
        variable && !variable->empty()) {
        temp = *variable;
    }
    return WithOneSeparator(temp) + "Cartavion-" + std::to_string(getuid());
}

// The process id separates processes and the object's address separates several managements within
// one process. Process 4711 with the object at 0x1000 gives "4711_4096". The tag goes into the
// shared-memory folder's name and into the names of cached layer files.
std::string CLayerManagement::MakeProcessTag() const {
    // The address as the pointer-sized signed number it is.
    return std::to_string(getpid()) + "_" +
           std::to_string(reinterpret_cast<intptr_t>(this)); // NOLINT(*-reinterpret-cast)
}

// Makes one level only: the parent must exist, so the layer path has to be created before the
// shared-memory folder inside it. A folder that is already there counts as success, except that
// the default folder must also pass the ownership check.
bool CLayerManagement::CreateFolder(const std::string& folder, const char* what,
                                    const char* operation) {
    const bool isDefault =
        WithoutTrailingSeparators(folder) == WithoutTrailingSeparators(DefaultRELayerPath());
    const std::string native = Native(WithoutTrailingSeparators(folder));
    // The default folder lies in a folder every user may write to: it must be this user's
    // own, not a link, and closed to others.
    if (mkdir(native.c_str(), isDefault ? 0700 : 0777) != 0 && errno != EEXIST) {
        LogFormat(kChannel, kError,
                  "CLayerManagement::%s: Failed to create %s. Windows Error Code: %ld", operation,
                  what, static_cast<long>(errno));
        return false;
    }
    if (isDefault) {
        // The check runs after mkdir, so it covers a folder that existed before as well as a new
        // one. lstat looks at the entry itself and not at what a link points to, so a link fails
        // the S_ISDIR test.
        struct stat info {};
        if (lstat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            LogFormat(kChannel, kError,
                      "CLayerManagement::%s: %s %s refused: not a folder of this user's own "
                      "closed to others",
                      operation, what, native.c_str());
            return false;
        }
    }
    return true;
}

// Creates the new folders at once but leaves running layer objects on the old ones until Update
// sees m_RELayerPathChanged. On failure both paths go back to what they were and the answer is
// false, so the old setup keeps working.
bool CLayerManagement::SetRELayerPath(const std::string& folder) {
    LogFormat(kChannel, kDetail, "CLayerManagement::SetRELayerPath: %s", folder.c_str());
    CSyncLock lock(m_Mutex);
    lock.Lock(INFINITE);
    if (folder == m_RELayerPath) {
        return true;
    }
    // Kept for the way back: the steps below overwrite the members as they go and mark a failure
    // by an empty path.
    const std::string oldLayerPath = m_RELayerPath;
    const std::string oldShMemPath = m_ShMemPath;
    const bool earlierChange = m_RELayerPathChanged;
    m_RELayerPath = folder;
    if (!CreateFolder(folder, "layer path", "SetRELayerPath")) {
        m_RELayerPath.clear();
    } else {
        // While a layer control still maps the old folder, the sweep below cannot remove it. Its
        // path is remembered here so that ExitKXLayerControl can sweep again once the shared
        // memory is closed.
        m_PrevShMemPath = m_ShMemPath;
        m_ShMemPath = WithOneSeparator(m_RELayerPath) + "ShMem_" + MakeProcessTag();
        DeleteSharedMemPath(true);
        DeleteSharedMemPath(false);
        struct stat info {};
        // Looked up before CreateFolder, which answers true for old and new folders alike; the
        // result only decides whether the creation is logged.
        const bool existed = stat(Native(m_ShMemPath).c_str(), &info) == 0;
        if (!CreateFolder(m_ShMemPath, "ShMem path", "SetRELayerPath")) {
            m_ShMemPath.clear();
        } else if (!existed) {
            LogFormat(kChannel, kDetail, "CLayerManagement::SetRELayerPath: Create Dir %s",
                      m_ShMemPath.c_str());
        }
    }
    m_RELayerPathChanged = true;
    if (m_RELayerPath.empty() || m_ShMemPath.empty()) {
        m_RELayerPath = oldLayerPath;
        m_ShMemPath = oldShMemPath;
        // A change accepted earlier and not yet applied stays pending.
        m_RELayerPathChanged = earlierChange;
        return false;
    }
    return true;
}

// Makes sure both folders exist just before initialisation, since they may have been removed after
// SetRELayerPath made them. A path that cannot be provided is cleared, and the false answer makes
// InitKXLayerControl throw.
bool CLayerManagement::AssertLayerPaths() {
    bool result = true;
    if (!CreateFolder(m_RELayerPath, "layer path", "AssertLayerPaths")) {
        m_RELayerPath.clear();
        result = false;
    }
    // This sweep can remove the management's own folder too when nothing maps it, so it must come
    // before that folder is looked up and created below.
    DeleteSharedMemPath(false);
    struct stat info {};
    const bool existed = !m_ShMemPath.empty() && stat(Native(m_ShMemPath).c_str(), &info) == 0;
    if (m_ShMemPath.empty() || !CreateFolder(m_ShMemPath, "ShMem path", "AssertLayerPaths")) {
        m_ShMemPath.clear();
        result = false;
    } else if (!existed) {
        LogFormat(kChannel, kDetail, "CLayerManagement::AssertLayerPaths: Create Dir %s",
                  m_ShMemPath.c_str());
    }
    return result;
}

// Sweeps every "ShMem_*" folder beside the given one, not just that folder, and so also clears
// what ended processes left behind: their locks vanished with them. For "/run/x/ShMem_1_2" the
// pattern is "/run/x/ShMem_*". An empty path sweeps nothing.
void CLayerManagement::DeleteSharedMemPath(bool previous) {
    const std::string base = previous ? m_PrevShMemPath : m_ShMemPath;
    if (base.empty()) {
        return;
    }
    std::string parent = WithoutTrailingSeparators(base);
    const size_t slash = parent.find_last_of("/\\");
    parent = slash == std::string::npos ? std::string() : parent.substr(0, slash + 1);
    const std::string pattern = parent + "ShMem_*";
    LogFormat(kChannel, kDetail, "CoNetState::DeleteSharedMemPath: %s", pattern.c_str());
    layers::FileFinder finder(ExtBSTR(Native(pattern).c_str()), layers::kFindDirectories);
    ExtBSTR found;
    while (finder.Next(found)) {
        const std::string folder = Narrow(found);
        if (RemoveUnusedShMemFolder(folder)) {
            LogFormat(kChannel, kDetail, "CoNetState::DeleteSharedMemPath: Remove Dir %s",
                      folder.c_str());
        }
    }
}

// The value is stored unchecked and reaches the layer control with the next initialisation, which
// the flag makes Update carry out.
void CLayerManagement::SetRELayerSize(int32_t bytes) {
    CSyncLock lock(m_Mutex);
    lock.Lock(INFINITE);
    m_RELayerSize = bytes;
    m_RELayerSizeChanged = true;
}

bool CLayerManagement::SetRELayerMaxCount(int32_t count) {
    // The count is kept as int16_t, so 1 to 32767 is accepted; anything else is refused before a
    // member or flag changes.
    if (count < 1 || count > INT16_MAX) {
        return false;
    }
    CSyncLock lock(m_Mutex);
    lock.Lock(INFINITE);
    m_RELayerMaxCount = static_cast<int16_t>(count);
    m_RELayerMaxCountChanged = true;
    return true;
}

// Expects that earlier layer objects were already released by ExitKXLayerControl. It throws at the
// first step that fails and leaves m_bInitialised false, which keeps ActivateGLLayer and the
// pushing of attribute states from working on half-built objects.
void CLayerManagement::InitKXLayerControl() {
    LogFormat(kChannel, kInfo, "%lu CLayerManagement::InitKXLayerControl BEGIN:  %s", ThreadId(),
              m_RELayerPath.c_str());
    m_bInitialised = false;
    LayerControlSettings settings;
    if (!AssertLayerPaths()) {
        throw LayerManagementError(
            "LayerControl initialization failed (LayerPath or ShMemPath could not be accessed)");
    }
    settings.REEnabled = m_REEnabled;
    settings.CurrREPath = WithOneSeparator(m_RELayerPath);
    settings.CurrREPath2 = settings.CurrREPath;
    settings.REFileExtension = "bin";
    settings.PreREFile.clear();
    settings.ShMemPath = m_ShMemPath;
    settings.RELayerSize = m_RELayerSize;
    settings.RELayerMaxCount = static_cast<uint16_t>(m_RELayerMaxCount);
    // GL needs a folder as well as its switch: enabled with an empty path it is treated as off,
    // and the small layer size below is then asked for.
    settings.GLEnabled = m_GLEnabled && !m_GLLayerPath.empty();
    settings.CurrGLPath = m_GLLayerPath;
    settings.PreGLFile = "qor_";
    settings.GLFileExtension = "bin";
    settings.GLLayerMaxCount = 2;
    settings.GLLayerSize = settings.GLEnabled ? 25000000 : 1024;
    LogFormat(kChannel, kInfo,
              "%lu CLayerManagement::InitKXLayerControl LayerControlPtr->Init RE:%d, GL:%d",
              ThreadId(), settings.REEnabled ? 1 : 0, settings.GLEnabled ? 1 : 0);
    m_pLayerControl = m_pFactory->MakeLayerControl();
    int32_t key = 0;
    // Init hands back the key that the access needs below, so the control has to be initialised
    // first.
    if (const int32_t r = m_pLayerControl->Init(settings, key); r != 0) {
        throw LayerManagementError("LayerControl initialization failed (" + std::to_string(r) +
                                   ")");
    }
    LogText(kChannel, kInfo, "CLayerManagement::InitKXLayerControl LayerAccessPtr->Init");
    m_pLayerAccess = m_pFactory->MakeLayerAccess();
    if (const int32_t r =
            m_pLayerAccess->Init(static_cast<uint32_t>(key), Native(m_ShMemPath).c_str());
        r != 0) {
        throw LayerManagementError("LayerAccess initialization failed (" + std::to_string(r) + ")");
    }
    if (settings.GLEnabled) {
        m_pLayerAccess->SetDynamicParameter(DynamicParameter());
    }
    // The cache gets plain pointers to the two objects and does not own them. A saved state, if
    // there is one, is rebuilt inside the constructor, so both must already be initialised here.
    m_pLayerCache =
        std::make_unique<CLayerCache>(m_pLayerAccess.get(), m_pLayerControl.get(), m_RELayerPath,
                                      MakeProcessTag(), m_pSavedCacheState.get());
    // The flags are cleared only after everything succeeded. If a step above throws, they stay set
    // and the next Update tries again; the saved cache state likewise remains until an
    // initialisation has used it.
    m_RELayerPathChanged = false;
    m_GLLayerPathChanged = false;
    m_RELayerSizeChanged = false;
    m_RELayerMaxCountChanged = false;
    m_REEnabledChanged = false;
    m_GLEnabledChanged = false;
    m_pSavedCacheState.reset();
    m_bInitialised = true;
    LogFormat(kChannel, kInfo, "%lu CLayerManagement::InitKXLayerControl END", ThreadId());
}

// Each step copes with objects that do not exist, so this may also run before the first
// initialisation or after one that failed halfway.
void CLayerManagement::ExitKXLayerControl() {
    LogText(kChannel, kInfo, "--> CLayerManagement::ExitKXLayerControl");
    m_bInitialised = false;
    // The order matters: the cache's destructor logs its layers off through the control and the
    // access, and LogOffGLRequest needs both as well. The access is released next, and only then
    // is the shared memory closed.
    m_pLayerCache.reset();
    LogOffGLRequest();
    m_pLayerAccess.reset();
    if (m_pLayerControl != nullptr) {
        m_pLayerControl->CloseSharedMemory();
        m_pLayerControl.reset();
    }
    // With the shared memory closed, the folder remembered by SetRELayerPath can at last be found
    // unused and removed.
    DeleteSharedMemPath(true);
    m_PrevShMemPath.clear();
    LogText(kChannel, kInfo, "<-- CLayerManagement::ExitKXLayerControl");
}

// Applies what the setters left behind. The answer is true when a rebuild was tried or attribute
// states were pushed, and false when nothing was pending or the states have to wait.
bool CLayerManagement::Update() {
    LogFormat(kChannel, kInfo, "%lu CLayerManagement::Update BEGIN", ThreadId());
    const bool reChanged = m_RELayerPathChanged || m_RELayerSizeChanged ||
                           m_RELayerMaxCountChanged || m_REEnabledChanged;
    const bool glChanged = m_GLLayerPathChanged || m_GLEnabledChanged;
    bool result = false;
    if (reChanged || glChanged || m_AttributeStatesChanged) {
        CSyncLock lock(m_Mutex);
        lock.Lock(INFINITE);
        if (reChanged || glChanged) {
            LogText(kChannel, kInfo, "CLayerManagement::Update LayerControl changed");
            // When just the GL side changed, the cached road-editor layers are still good and are
            // carried over to the new cache. A changed road-editor path, size, count or switch
            // takes no state from the old cache.
            if (!reChanged && m_pLayerCache != nullptr) {
                auto saved = std::make_unique<LayerCacheState>();
                m_pLayerCache->TakeState(*saved);
                m_pSavedCacheState = std::move(saved);
            }
            // The errors are caught separately, so a failed exit does not prevent the
            // initialisation that follows.
            try {
                ExitKXLayerControl();
            } catch (const std::exception&) {
                LogText(kChannel, kError,
                        "CLayerManagement::Update ExitKXLayerControl caused an error.");
            }
            try {
                InitKXLayerControl();
            } catch (const std::exception& e) {
                LogFormat(kChannel, kError,
                          "CLayerManagement::Update InitKXLayerControl caused an error. %s",
                          e.what());
            }
            result = true;
            // A newly made layer access has not been given the states yet, so they are pushed
            // again even if no state changed.
            m_AttributeStatesChanged = true;
        }
        // Without an initialised layer access the states wait for the next one.
        if (m_AttributeStatesChanged && m_bInitialised) {
            LogText(kChannel, kInfo, "CLayerManagement::Update PropertyStatesChanged changed");
            PushAttributeStates();
            result = true;
        }
    }
    LogFormat(kChannel, kInfo, "%lu CLayerManagement::Update END", ThreadId());
    return result;
}

// Reads the days from the names of the "qor_*.bin" files and accepts the folder if at least one
// date was found. Otherwise the earlier path and profile remain, but the day tables have been
// emptied, so ActivateGLLayer answers false until a usable folder is set.
bool CLayerManagement::SetGLLayerPath(const std::string& folder) {
    LogFormat(kChannel, kDetail, "%lu CLayerManagement::SetGLLayerPath: %s", ThreadId(),
              folder.c_str());
    m_GLDayByWeekday.clear();
    m_GLFileDates.clear();
    bool result = false;
    std::string profile;
    if (layers::FolderExists(ExtBSTR(Native(folder).c_str()))) {
        layers::FileFinder finder(ExtBSTR(Native(WithOneSeparator(folder) + "qor_*.bin").c_str()),
                                  layers::kFindFiles);
        int32_t firstWeekday = -1;
        ExtBSTR found;
        while (finder.Next(found)) {
            std::string name = Narrow(found);
            name = name.substr(name.find_last_of("/\\") + 1);
            std::vector<std::string> tokens;
            // Splits the name at each "_". "qor_a_b_240315.bin" gives "qor", "a", "b" and
            // "240315.bin": the second part is the profile, taken from the first name that has
            // one, and the first six characters of the fourth part are the date.
            for (size_t at = 0;;) {
                const size_t next = name.find('_', at);
                tokens.push_back(name.substr(at, next == std::string::npos ? next : next - at));
                if (next == std::string::npos) {
                    break;
                }
                at = next + 1;
            }
            if (profile.empty() && tokens.size() > 1) {
                profile = tokens[1];
            }
            if (tokens.size() < 4) {
                continue;
            }
            const std::string date = tokens[3].substr(0, 6);
            const auto number = [&](size_t at) {
                const std::string digits = date.size() > at ? date.substr(at, 2) : std::string();
                return static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
            };
            // "240315" becomes tm_year 124, tm_mon 2 and tm_mday 15, as tm counts years from 1900
            // and months from 0. Digits that are missing read as 0.
            std::tm day{};
            day.tm_year = 100 + number(0);
            day.tm_mon = number(2) - 1;
            day.tm_mday = number(4);
            day.tm_isdst = 0;
            // mktime also fills in tm_wday, which the table below is keyed by; 15 March 2024 gives
            // 5, a Friday. The time itself is local midnight at the start of that day.
            const time_t when = mktime(&day);
            if (when == static_cast<time_t>(-1)) {
                continue;
            }
            m_GLFileDates.insert(static_cast<int32_t>(when));
            if (m_GLDayByWeekday.empty()) {
                firstWeekday = day.tm_wday;
            }
            // Until all seven weekdays are present, a later file replaces an earlier one of the
            // same weekday. Once the table is full, only further days on the first file's weekday
            // are taken.
            if (m_GLDayByWeekday.size() < 7 || day.tm_wday == firstWeekday) {
                m_GLDayByWeekday[day.tm_wday] = day;
            }
        }
        if (!m_GLDayByWeekday.empty()) {
            // Fills the gaps so that each weekday has a day: a missing one takes the day of the
            // weekday before it, wrapping from 6 to 0. With only Monday (1) and Thursday (4), 2
            // and 3 get Monday's day, and 5, 6 and 0 get Thursday's.
            int32_t previous = m_GLDayByWeekday.begin()->first;
            for (int32_t step = 0; step < 7; ++step) {
                const int32_t next = (previous + 1) % 7;
                if (m_GLDayByWeekday.count(next) == 0) {
                    m_GLDayByWeekday[next] = m_GLDayByWeekday[previous];
                }
                previous = next;
            }
            // A new folder makes the indices of the running request stale, so it is logged off and
            // Update is told to rebuild. The same folder given again just refreshes the day tables
            // and the profile.
            if (folder != m_GLLayerPath) {
                LogOffGLRequest();
                m_GLLayerPathChanged = true;
                LogText(kChannel, kInfo, "CLayerManagement::SetGLLayerPath Succeeded");
            }
            m_GLLayerPath = folder;
            m_GLProfile = profile;
            result = true;
        }
    }
    LogFormat(kChannel, kDetail, "%lu CLayerManagement::SetGLLayerPath END", ThreadId());
    return result;
}

// Logs on the GL layers for a time and writes the time really used back to the caller. A false
// answer means nothing was changed, while a refusal by the control or the access is thrown after
// the time has been rewritten.
bool CLayerManagement::ActivateGLLayer(int32_t* time, bool backward, bool atMidnight) {
    if (time == nullptr || m_pLayerControl == nullptr || m_pLayerAccess == nullptr) {
        return false;
    }
    CSyncLock lock(m_Mutex);
    lock.Lock(INFINITE);
    // Without an initialised layer control, or without a day file to move to, nothing changes.
    if (!m_bInitialised || m_GLFileDates.empty() || m_GLDayByWeekday.size() < 7) {
        return false;
    }
    const time_t given = *time;
    std::tm local{};
    if (localtime_r(&given, &local) == nullptr) {
        return false;
    }
    // The running request is released first, because the new one is logged on into the same two
    // index members and the old indices would be lost.
    LogOffGLRequest();
    // A time at or beyond the first or last file date moves to the stored day of the same weekday
    // and keeps its time of day. With files for 11 to 17 March 2024, Wednesday 20 March 08:30
    // becomes Wednesday 13 March 08:30. Times strictly between the two dates are used as they are.
    if (*time <= *m_GLFileDates.begin() || *time >= *m_GLFileDates.rbegin()) {
        const std::tm& day = m_GLDayByWeekday.at(local.tm_wday);
        local.tm_mday = day.tm_mday;
        local.tm_mon = day.tm_mon;
        local.tm_year = day.tm_year;
    }
    if (atMidnight) {
        local.tm_hour = 0;
        local.tm_min = 0;
        local.tm_sec = 0;
    }
    // The date may have moved across a clock change, so the daylight-saving flag from localtime_r
    // can be wrong for it; -1 lets mktime work it out. mktime also normalises the fields that the
    // log line prints.
    local.tm_isdst = -1;
    *time = static_cast<int32_t>(mktime(&local));
    LogFormat(kChannel, kInfo,
              "CLayerManagement::ActivateGLLayer LogOnGLRequest  %02i.%02i.%04i %02i:%02i",
              local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min);
    // The flag means what it says: an arrival time logs on as one and walks backwards.
    if (m_pLayerControl->LogOnGLRequest(*time, backward, m_GLLayerIndex1, m_GLLayerIndex2,
                                        m_GLProfile) < 0) {
        throw LayerManagementError("Failed to LogOnGLRequest");
    }
    if (m_pLayerAccess->SetRoutingDirection(backward ? 1 : 0) < 0) {
        throw LayerManagementError("Failed to SetRoutingDir");
    }
    if (m_pLayerAccess->SetGLLayerIndex(m_GLLayerIndex1, m_GLLayerIndex2) < 0) {
        throw LayerManagementError("Failed to SetGLLayerIndex");
    }
    return true;
}

// An index of -1 means that no request is running, so a second call does nothing. The access is
// set to -1 too, so that it no longer refers to layers the control has released.
void CLayerManagement::LogOffGLRequest() {
    if (m_pLayerControl == nullptr || m_pLayerAccess == nullptr || m_GLLayerIndex1 == -1) {
        return;
    }
    LogText(kChannel, kInfo, "CLayerManagement::LogOffGLRequest");
    m_pLayerControl->LogOffGLRequest(m_GLLayerIndex1, m_GLLayerIndex2);
    m_pLayerAccess->SetGLLayerIndex(-1, -1);
    m_GLLayerIndex1 = -1;
    m_GLLayerIndex2 = -1;
}

void CLayerManagement::SetDynamicSpeedProfile(const uint8_t* /*profile*/, bool /*cut*/) {
    LogFormat(kChannel, kDetail, "%lu CLayerManagement::SetDynamicSpeedProfile BEGIN", ThreadId());
    // The default parameter maps every speed to itself; the route options' profile is not
    // written in (a new route's profile is fifteen times 255).
    if (m_pLayerAccess != nullptr) {
        m_pLayerAccess->SetDynamicParameter(DynamicParameter());
    }
    LogFormat(kChannel, kDetail, "%lu CLayerManagement::SetDynamicSpeedProfile END", ThreadId());
}

// Road attribute states.

bool CLayerManagement::SetSegmentAttributeState(int32_t code, int16_t malus1, int16_t malus2,
                                                uint16_t maxLevel1, uint16_t maxLevel2) {
    if (code < 0 || code >= kAttributeCodes) {
        return false;
    }
    // The states are only stored here; the layer access receives them when Update next pushes the
    // table.
    m_AttributeStatesChanged = true;
    // Code 0 stands for the whole table: each entry, 0 included, becomes active with maluses and
    // levels of 1, and the arguments are not used.
    if (code == 0) {
        for (AttributeState& state : m_SegmentAttributeStates) {
            state = AttributeState{true, 1, 1, 1, 1};
        }
        return true;
    }
    AttributeState& state = m_SegmentAttributeStates[static_cast<size_t>(code)];
    state.active = true;
    // Which arguments are kept depends on the code: 100 takes the maluses, 20 the levels and 75
    // both. For a code in neither group, such as 30, the entry merely becomes active and holds on
    // to its earlier values.
    const bool maluses = code == 7 || code == 8 || (code >= 50 && code <= 54) ||
                         (code >= 60 && code <= 65) || (code >= 70 && code <= 79) ||
                         (code >= 100 && code <= 119) || code == 150;
    // The directional length limit 43 keeps its levels like 40, 41, 42 and 44: the road
    // editor's length option sets it with the other directional limits.
    const bool levels =
        (code >= 20 && code <= 24) || (code >= 40 && code <= 44) || (code >= 70 && code <= 79);
    if (maluses) {
        state.malus1 = malus1;
        state.malus2 = malus2;
    }
    if (levels) {
        state.maxLevel1 = maxLevel1;
        state.maxLevel2 = maxLevel2;
    }
    return true;
}

bool CLayerManagement::SetTeleporterAttributeState(int32_t code, int16_t malus, uint16_t maxLevel) {
    if (code < 0 || code >= kAttributeCodes) {
        return false;
    }
    m_AttributeStatesChanged = true;
    if (code == 0) {
        for (AttributeState& state : m_TeleporterAttributeStates) {
            state = AttributeState{true, 1, 1, 1, 1};
        }
        return true;
    }
    // A teleporter has one malus and one level, stored in the first of each pair. The code groups
    // are narrower than for segments: 7 and 8 take no malus here, and 40 to 44 no level.
    AttributeState& state = m_TeleporterAttributeStates[static_cast<size_t>(code)];
    state.active = true;
    if ((code >= 50 && code <= 54) || (code >= 60 && code <= 65) || (code >= 70 && code <= 79) ||
        (code >= 100 && code <= 119) || code == 150) {
        state.malus1 = malus;
    }
    if ((code >= 20 && code <= 24) || (code >= 70 && code <= 79)) {
        state.maxLevel1 = maxLevel;
    }
    return true;
}

namespace {

// 0 or below clears every entry, a code past the table none; the answer is always true.
bool ClearState(std::vector<AttributeState>& states, std::atomic<bool>& changed, int32_t code) {
    changed = true;
    if (code >= CLayerManagement::kAttributeCodes) {
        return true;
    }
    if (code <= 0) {
        for (AttributeState& state : states) {
            // The maluses and levels stay in the entry, so setting a code active again without new
            // values brings the old ones back.
            state.active = false;
        }
    } else {
        states[static_cast<size_t>(code)].active = false;
    }
    return true;
}

} // namespace

bool CLayerManagement::ClearSegmentAttributeState(int32_t code) {
    return ClearState(m_SegmentAttributeStates, m_AttributeStatesChanged, code);
}

bool CLayerManagement::ClearTeleporterAttributeState(int32_t code) {
    return ClearState(m_TeleporterAttributeStates, m_AttributeStatesChanged, code);
}

void CLayerManagement::GetSegmentAttributeState(int32_t code, bool& active, int16_t& malus1,
                                                int16_t& malus2, uint16_t& maxLevel1,
                                                uint16_t& maxLevel2) const {
    // For a code outside the table the output arguments are left untouched, so the caller's own
    // starting values remain.
    if (code < 0 || code >= kAttributeCodes) {
        return;
    }
    const AttributeState& state = m_SegmentAttributeStates[static_cast<size_t>(code)];
    active = state.active;
    malus1 = state.malus1;
    malus2 = state.malus2;
    maxLevel1 = state.maxLevel1;
    maxLevel2 = state.maxLevel2;
}

// Needs an existing layer access, which Update ensures by checking m_bInitialised before the call.
void CLayerManagement::PushAttributeStates() {
    // Starts from the values the access holds now, so whatever the loop does not overwrite goes
    // back unchanged.
    AttributeValueTable table(m_pLayerAccess->GetAttributeValues());
    for (size_t code = 0; code < static_cast<size_t>(kAttributeCodes); ++code) {
        const AttributeState& segment = m_SegmentAttributeStates[code];
        table.segments[code] = {segment.active, segment.maxLevel1, segment.maxLevel2,
                                MalusValue(segment.malus1).Get(), MalusValue(segment.malus2).Get()};
        const AttributeState& teleporter = m_TeleporterAttributeStates[code];
        // The single teleporter malus and level are written to both places of the ferry entry, so
        // the two directions are treated alike.
        const int16_t malus = MalusValue(teleporter.malus1).Get();
        table.ferries[code] = {teleporter.active, teleporter.maxLevel1, teleporter.maxLevel1, malus,
                               malus};
    }
    m_pLayerAccess->SetAttributeValues(table);
    m_AttributeStatesChanged = false;
}

// The road-editor layer cache.

CLayerManagement::CLayerCache::CLayerCache(LayerAccess* access, LayerControl* control,
                                           std::string layerPath, std::string processTag,
                                           const LayerCacheState* saved)
    : m_pLayerControl(control), m_pLayerAccess(access), m_LayerPath(std::move(layerPath)),
      m_ProcessTag(std::move(processTag)) {
    if (saved != nullptr) {
        RebuildLayerCache(*saved);
    }
}

// Logs off the remaining layers, so the control and the access must still exist when the cache is
// destroyed.
CLayerManagement::CLayerCache::~CLayerCache() {
    try {
        RemoveAll();
    } catch (const std::exception& e) {
        LogFormat(kChannel, kError, "CLayerManagement::CLayerCache::~CLayerCache %s", e.what());
    }
}

// Deactivates the layer if it is the active one, logs it off at the control and then drops its
// entry. If the log-off fails it throws and the entry stays in the cache.
void CLayerManagement::CLayerCache::RemoveLayer(int16_t index) {
    if (index == m_ActiveLayer) {
        m_ActiveLayer = -1;
        if (m_pLayerAccess != nullptr) {
            m_pLayerAccess->SetActiveLayer(-1);
        }
    }
    if (m_pLayerControl != nullptr) {
        LogFormat(kChannel, kInfo, "CLayerManagement::CLayerCache::RemoveLayer LogOffRERequest %d ",
                  index);
        if (m_pLayerControl->LogOffRERequest(index) < 0) {
            throw LayerManagementError("Failed to remove re layer from cache");
        }
    }
    const auto entry = m_Entries.find(index);
    if (entry == m_Entries.end()) {
        return;
    }
    // After TakeState the files keep their names, because the next cache logs the layers on again
    // under exactly these names.
    if (!m_StateTaken) {
        const std::string& name = entry->second.name;
        std::string moved = name;
        if (const size_t at = moved.find(m_ProcessTag);
            !m_ProcessTag.empty() && at != std::string::npos) {
            // Swaps the process tag for a fixed text, so "roads_4711_4096_3" becomes
            // "roads_RCE_3", and a name without the tag is left alone. The result of the renames
            // is not looked at, so a missing ".bin.lif" does not stop the removal.
            moved.replace(at, m_ProcessTag.size(), "RCE");
        }
        if (moved != name) {
            const std::string folder = WithOneSeparator(m_LayerPath);
            for (const char* extension : {".bin", ".bin.lif"}) {
                std::rename(Native(folder + name + extension).c_str(),
                            Native(folder + moved + extension).c_str());
            }
        }
    }
    m_Entries.erase(entry);
}

// Layers that were inserted but never activated have a last use of 0 and therefore go first. Among
// equal stamps the first entry in the map's order goes, and the active layer is not spared.
void CLayerManagement::CLayerCache::RemoveLeastRecentlyUsed() {
    if (m_Entries.empty()) {
        return;
    }
    auto oldest = m_Entries.begin();
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse) {
            oldest = it;
        }
    }
    RemoveLayer(oldest->first);
}

void CLayerManagement::CLayerCache::RemoveAll() {
    // Each round either removes one entry or leaves by an exception, so the loop cannot run on
    // forever.
    while (!m_Entries.empty()) {
        RemoveLeastRecentlyUsed();
    }
}

// Meant for the moment just before this cache is destroyed: from here on RemoveLayer no longer
// renames files, so the copied entries still match what is on disk.
void CLayerManagement::CLayerCache::TakeState(LayerCacheState& out) {
    m_StateTaken = true;
    out = static_cast<const LayerCacheState&>(*this);
}

void CLayerManagement::CLayerCache::RebuildLayerCache(const LayerCacheState& saved) {
    LogText(kChannel, kInfo, "--> CLayerManagement::CLayerCache::RebuildLayerCache");
    m_MaxLayerCount = saved.m_MaxLayerCount;
    // Carrying the counter on keeps new cache names distinct from the restored ones, which bear
    // the same process tag.
    m_InsertCounter = saved.m_InsertCounter;
    for (const auto& [index, entry] : saved.m_Entries) {
        int16_t fresh = 0;
        if (m_pLayerControl != nullptr) {
            m_pLayerControl->LogOnRERequest(entry.requestTime, fresh, entry.name, "");
        }
        LogFormat(kChannel, kInfo,
                  "CLayerManagement::CLayerCache::RebuildLayerCache LogOnRERequest %d %s", fresh,
                  entry.name.c_str());
        m_Entries[fresh] = entry;
        // The control may hand out other indices than before, so the active layer is recognised by
        // its old index and activated under the new one.
        if (index == saved.m_ActiveLayer) {
            m_ActiveLayer = fresh;
            if (m_pLayerAccess != nullptr) {
                m_pLayerAccess->SetActiveLayer(fresh);
            }
            LogFormat(kChannel, kInfo,
                      "CLayerManagement::CLayerCache::RebuildLayerCache ActivateLayer %d", fresh);
        }
    }
    LogText(kChannel, kInfo, "<-- CLayerManagement::CLayerCache::RebuildLayerCache");
}

// Renames the editor's files to a name of the cache's own, makes room, logs the layer on and
// returns its index. It does not activate the layer; that is left to SetActiveLayer.
int16_t CLayerManagement::CLayerCache::InsertLayer(int32_t requestTime, const std::string& baseName,
                                                   const std::vector<std::string>& names) {
    LogRE("--> CLayerManagement::CLayerCache::InsertLayer " + baseName);
    const int32_t n = m_InsertCounter++;
    // The counter makes the name unique within this cache, so the same base name can be inserted
    // repeatedly: "roads" as insertion 3 under tag 4711_4096 becomes "roads_4711_4096_3".
    const std::string cacheName = baseName + "_" + m_ProcessTag + "_" + std::to_string(n);
    const std::string folder = WithOneSeparator(m_LayerPath);
    for (const char* extension : {".bin", ".bin.lif"}) {
        std::rename(Native(folder + baseName + extension).c_str(),
                    Native(folder + cacheName + extension).c_str());
    }
    // Room for the new layer; the limit less one is compared unsigned, so a maximum of 0 or
    // less sets no limit rather than emptying the cache.
    while (!m_Entries.empty() &&
           m_Entries.size() > static_cast<uint32_t>(static_cast<int32_t>(m_MaxLayerCount) - 1)) {
        RemoveLeastRecentlyUsed();
    }
    int16_t index = -1;
    if (m_pLayerControl == nullptr ||
        m_pLayerControl->LogOnRERequest(requestTime, index, cacheName, "") < 0) {
        throw LayerManagementError("Failed to insert re layer in cache");
    }
    LogRE("CLayerManagement::CLayerCache::InsertLayer LogOnRERequest " + std::to_string(index) +
          " " + cacheName);
    // An entry the cache already holds under this index keeps its last use; a new one starts
    // at 0 (never activated).
    LayerCacheEntry& entry = m_Entries[index];
    entry.name = cacheName;
    entry.names = names;
    entry.requestTime = requestTime;
    LogRE("<-- CLayerManagement::CLayerCache::InsertLayer " + baseName + " as " + cacheName);
    return index;
}

// An index of -1 switches the road-editor layer off. An index the cache does not know is still
// passed to the access; it just has no last use to stamp and no name to log.
void CLayerManagement::CLayerCache::SetActiveLayer(int16_t index) {
    if (m_pLayerAccess == nullptr) {
        return;
    }
    if (index != -1) {
        if (const auto entry = m_Entries.find(index); entry != m_Entries.end()) {
            // Stamped before the early return below, so asking again for the layer that is already
            // active also counts as a use and protects it from early removal.
            entry->second.lastUse = Now();
        }
    }
    if (index == m_ActiveLayer) {
        return;
    }
    // Cleared before the call, so that after a failure no layer counts as active and a repeated
    // call with the same index tries again instead of returning early.
    m_ActiveLayer = -1;
    if (m_pLayerAccess->SetActiveLayer(index) < 0) {
        throw LayerManagementError("Failed to activate re layer");
    }
    m_ActiveLayer = index;
    const auto entry = m_Entries.find(index);
    LogRE("CLayerManagement::CLayerCache::SetActiveLayer (" + std::to_string(index) + ") " +
          (entry != m_Entries.end() ? entry->second.name : std::string()));
}

// The pointer leads into the cache's own entry and must not be used after that layer is removed;
// null means the index is unknown. GetLayerSources gives a copy instead.
const std::vector<std::string>* CLayerManagement::CLayerCache::GetNames(int16_t index) const {
    const auto entry = m_Entries.find(index);
    return entry != m_Entries.end() ? &entry->second.names : nullptr;
}

// 0 stands both for an unknown index and for a layer that was never activated.
int32_t CLayerManagement::CLayerCache::GetLastUse(int16_t index) const {
    const auto entry = m_Entries.find(index);
    return entry != m_Entries.end() ? entry->second.lastUse : 0;
}

std::vector<std::string> CLayerManagement::CLayerCache::GetLayerSources(int16_t index) const {
    const auto* names = GetNames(index);
    return names != nullptr ? *names : std::vector<std::string>{};
}

// Compares whole names exactly, so case and path spelling matter; the set is empty when no layer
// was made from the source.
std::set<int16_t>
CLayerManagement::CLayerCache::FindLayersWithSource(const std::string& source) const {
    std::set<int16_t> found;
    for (const auto& [index, entry] : m_Entries) {
        if (std::find(entry.names.begin(), entry.names.end(), source) != entry.names.end()) {
            found.insert(index);
        }
    }
    return found;
}

} // namespace rtg
