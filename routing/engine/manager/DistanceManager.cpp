/*
 * Starts the engine on a map folder, applies the settings found there and connects the engine's
 * callbacks to this object. StartEngine comes first: it creates the facade, and only a newly
 * opened map leads on to the callbacks, the traffic information and ReadSettings. The engine later
 * calls back through captureless functions, which find the object through g_current and pass
 * control to OnEngineProgress or OnVia. CalcIsochrones needs the started engine and runs with
 * those callbacks removed.
 */
#include "routing/engine/manager/DistanceManager.h"

#include "common/log/LogClient.h"
#include "platform/fs/NativePath.h"
#include "platform/profile/ProfileStrings.h"
#include "routing/base/EngineErrors.h"
#include "routing/base/RtgException.h"
#include "routing/engine/manager/ProgressMeter.h"

#include <atomic>
#include <cwctype>
#include <filesystem>

namespace rtg {
namespace {

std::atomic<CDistanceManager*> g_current{nullptr};

constexpr DWORD kValueLength = 1000;

// The returned length, not a terminator, sets the end of the string; the buffer limits how long a
// value can be.
std::u16string ProfileValue(const char16_t* section, const char16_t* key,
                            const char16_t* defaultValue, const std::u16string& file) {
    char16_t buffer[kValueLength] = {};
    const DWORD length =
        GetPrivateProfileStringW(section, key, defaultValue, buffer, kValueLength, file.c_str());
    return {buffer, buffer + length};
}

// The decimal number the text starts with (an optional sign, then digits); 0 otherwise.
int32_t LeadingNumber(const std::u16string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamped after every digit, so the 64-bit value cannot overflow however many digits
        // follow.
        if (value > INT32_MAX) {
            value = INT32_MAX;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// "True" and "true" pass; "1", "yes" or a word with a trailing blank do not. The length test also
// keeps the loop within the text.
bool IsTrueText(const std::u16string& text) {
    if (text.size() != 4) {
        return false;
    }
    const char16_t* word = u"TRUE";
    for (size_t i = 0; i < 4; ++i) {
        const char16_t c = text[i] >= u'a' && text[i] <= u'z' ? text[i] - (u'a' - u'A') : text[i];
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

CDistanceManager::CDistanceManager(EngineFactories factories, LayerObjectFactory* layerFactory)
    : m_factories(std::move(factories)),
      m_layers(std::make_unique<CLayerManagement>(layerFactory)) {
    g_current.store(this);
}

CDistanceManager::~CDistanceManager() {
    CDistanceManager* self = this;
    // Clears the pointer only if it still names this object. When A is built, then B, and A is
    // destroyed first, B stays the current one.
    g_current.compare_exchange_strong(self, nullptr);
}

CDistanceManager* CDistanceManager::Current() noexcept {
    return g_current.load();
}

void CDistanceManager::ReleaseEngine() {
    if (m_facade) {
        // The callbacks come off while the facade still exists; afterwards SetEngineCallbacks
        // could only record the flag.
        SetEngineCallbacks(false);
        m_facade.reset();
    }
}

void CDistanceManager::StartEngine(const std::u16string& mapPath) {
    // Both spellings of a folder reach InitSession as the same path, which matters for recognising
    // a map that is already open.
    std::u16string path = mapPath;
    for (auto& c : path) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    if (!m_facade) {
        m_facade = std::make_unique<EngineFacade>(m_factories);
    }
    if (!m_facade->InitSession(WideString(path.c_str()))) {
        return; // this map is open already
    }
    SetEngineCallbacks(true);
    m_trafficInfo.SetFile(path + u"\\tis");
    ReadSettings(path + u"/Rtg.ini", platform::fs::NativePath(path));
}

// Needs the facade, which receives the linking distances and the log file. Numbers go through
// LeadingNumber, so a UseBannedTurns value without leading digits counts as 0 and switches the
// option off.
void CDistanceManager::ReadSettings(const std::u16string& iniFile, const std::string& mapFolder) {
    m_bUseBannedTurns =
        LeadingNumber(ProfileValue(u"Engine", u"UseBannedTurns", u"1", iniFile)) > 0;
    const int32_t mainNode =
        LeadingNumber(ProfileValue(u"Linker", u"SmartMainNodeDist", u"100", iniFile));
    const int32_t nc0MainNode =
        LeadingNumber(ProfileValue(u"Linker", u"SmartNC0MainNodeDist", u"1500", iniFile));
    const bool viasOnly =
        IsTrueText(ProfileValue(u"Linker", u"SmartViaNCCheckOnly", u"TRUE", iniFile));
    m_facade->SetSmartLinking(mainNode, nc0MainNode, viasOnly);

    const std::u16string log = ProfileValue(u"Engine", u"LogKXInput", u"", iniFile);
    m_inputLogFile = InputLogPath(mapFolder, log);
    // A value was given but InputLogPath refused it; an absent or empty setting stays silent.
    if (!log.empty() && m_inputLogFile.empty()) {
        LogText(kRoutingLogChannel, loglevel::Error,
                "Rtg.ini: LogKXInput must name a plain file in the map folder; engine input log "
                "switched off");
    }
    // Also called with an empty name, so that a file name set for an earlier map is replaced.
    m_facade->SetInputLogFile(m_inputLogFile);
}

std::string CDistanceManager::InputLogPath(const std::string& mapFolder,
                                           const std::u16string& value) {
    if (value.empty() || value == u"." || value == u"..") {
        return {};
    }
    for (const char16_t c : value) {
        // Only a name: no folder part, no drive, no control characters.
        if (c == u'/' || c == u'\\' || c == u':' || c < 0x20) {
            return {};
        }
    }
    std::string folder = mapFolder;
    // Trailing slashes go, so "/maps//" becomes "/maps"; the size test keeps the root "/" from
    // becoming empty.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::string file = folder + "/" + platform::fs::NativePath(value);
    std::error_code ec;
    // symlink_status describes the link itself, where status would follow it and report the target
    // as a regular file. A name that does not exist yet is accepted.
    const auto status = std::filesystem::symlink_status(file, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return {}; // a link or anything but a plain file is never written through
    }
    return file;
}

void CDistanceManager::SetEngineCallbacks(bool on) {
    // Recorded even without a facade, in which case nothing is installed.
    m_bCallbacksOn = on;
    if (!m_facade) {
        return;
    }
    if (on) {
        m_facade->SetProgressCallback([](int32_t value) {
            CDistanceManager* current = CDistanceManager::Current();
            // Without a current manager the answer is true, so the engine carries on.
            return current == nullptr || current->OnEngineProgress(value);
        });
        m_facade->SetViaFunction([](int32_t leg, RouterParameter* parameters) {
            if (CDistanceManager* current = CDistanceManager::Current()) {
                current->OnVia(leg, parameters);
            }
        });
    } else {
        m_facade->SetProgressCallback(nullptr);
        m_facade->SetViaFunction(nullptr);
    }
}

bool CDistanceManager::OnEngineProgress(int32_t value) noexcept {
    if (m_progress == nullptr) {
        return true;
    }
    try {
        const auto raw = static_cast<int16_t>(value);
        // A listing continues the scale above 100: raw 50 is reported as 110 and raw 100 as 120.
        // In the other states the value passes unchanged.
        const int32_t percent = m_engineState == esListing ? raw / 5 + 100 : raw;
        m_progress->Report(percent, false, false);
        return !m_progress->IsCancelled();
    } catch (...) {
        // Nothing may leave this noexcept function, and a failed report does not stop the
        // calculation.
        return true;
    }
}

// Legs count from 0 and sections from 1, so leg 2 works with section 3. The section's options are
// prepared before the router parameters are copied; the other way round the engine would get those
// of the previous section.
void CDistanceManager::OnVia(int32_t leg, RouterParameter* parameters) {
    if (!m_bParameterFile) {
        PrepareSection(static_cast<int16_t>(leg + 1));
    }
    if (parameters != nullptr) {
        *parameters = m_facade->RouterParams();
    }
    m_facade->SetLeg(leg);
    m_facade->PreloadSectionTiles(leg);
    SetTrafficSates(static_cast<uint16_t>(leg + 1));
    m_facade->ApplySectionExceptions(leg + 1);
    m_facade->SetSection(static_cast<int16_t>(leg + 1));
}

CDistanceManager::Smoothing CDistanceManager::SmoothingOf(int32_t filter) noexcept {
    switch (filter) {
    case 1:
        return {3, 0.1, 5.0};
    case 2:
        return {3, 0.2, 12.5};
    case 3:
        return {3, 0.3, 25.0};
    case 4:
        return {3, 0.3, 45.0};
    case 5:
        return {3, 0.4, 90.0};
    default:
        // Level 0 stands for no smoothing; the two factors are still handed on to the facade.
        return {0, 0.3, 10.0};
    }
}

void CDistanceManager::CalcIsochrones(const LinkPoint& centre, int32_t limitType, VARIANT& limits,
                                      int32_t smoothingFilter, int32_t searchMode,
                                      VARIANT* result) {
    RtgRethrowing(u"CalcIsochrones", [&] {
        const Smoothing smoothing = SmoothingOf(smoothingFilter);
        // This check and the next come before the callbacks are switched off, so a refused request
        // leaves them as they were.
        if (limitType > 1) {
            throw RtgException(E_INVALIDARG, ExtBSTR("unknown limit type"));
        }
        if (!m_facade) {
            throw RtgException(kMapNotInitialized, ExtBSTR(kMapNotInitializedText));
        }
        SetEngineCallbacks(false);
        try {
            m_facade->CreateIsochrones(centre, static_cast<int16_t>(limitType), limits,
                                       smoothing.level, smoothing.first, smoothing.second,
                                       searchMode, result);
        } catch (...) {
            // The callbacks must return on the failure path too, otherwise later calculations
            // would run without progress, cancelling and via handling. The exception then goes on
            // to RtgRethrowing.
            SetEngineCallbacks(true);
            throw;
        }
        SetEngineCallbacks(true);
    });
}

} // namespace rtg
