#include "common/log/LogLoader.h"

#include "common/text/Utf8String.h"
#include "platform/base/Environment.h"
#include "platform/fs/NativePath.h"
#include "platform/jotlog/JotlogInterface.h"

#include <cstdlib>

// The library reads the Utf8String objects it receives as four pointer-sized words; the
// offsets inside are checked by the string tests.
static_assert(sizeof(Utf8String) == 4 * sizeof(void*));

namespace {

constexpr const char* kLibraryNames[] = {
    "jotlog.dll",
    "jotlogd.dll",
    "bin\\jotlog.dll",
    "..\\bin\\jotlog.dll",
    "jotlib.netcore.dll",
    "bin\\jotlib.netcore.dll",
    "..\\bin\\jotlib.netcore.dll",
    nullptr,
};

// Set when the component server's loader is destroyed at unload; constant-initialised and
// trivially destructible, so it can be read at any time.
constinit std::atomic<bool> g_instanceGone{false};

struct InstanceHolder {
    ~InstanceHolder() { g_instanceGone.store(true, std::memory_order_release); }
    LogLoader loader;
};

template <typename Function> Function EntryAs(LogLoader& loader, uint16_t ordinal) {
    return reinterpret_cast<Function>(loader.Entry(ordinal));
}

} // namespace

LogLoader* LogLoader::Instance() {
    if (g_instanceGone.load(std::memory_order_acquire)) {
        return nullptr;
    }
    // Created once even when several threads log first at the same time.
    static InstanceHolder holder;
    return &holder.loader;
}

LogLoader::LogLoader() {
    // No error boxes to suppress here: a library that does not load just fails.
    const std::optional<std::string> setting = platform::base::ReadEnvironment("CARTAVION_JOTLOG");
    if (setting && platform::fs::IsAbsolutePath(std::string_view(*setting))) {
        const char* const names[] = {setting->c_str(), nullptr};
        m_library = platform::dynlib::Library(LoadFirst(names));
    }
    if (!m_library.Loaded()) {
        m_library = platform::dynlib::Library(LoadFirst(kLibraryNames));
    }
}

LogLoader::LogLoader(const char* const* names) : m_library(LoadFirst(names)) {}

LogLoader::~LogLoader() = default;

// Not inlined: the library loading resolves relative names against the folder of the module
// that calls it, which must be this component server.
__attribute__((noinline)) HMODULE LogLoader::LoadFirst(const char* const* names) {
    for (; names != nullptr && *names != nullptr; ++names) {
        if (HMODULE module = LoadLibraryA(*names)) {
            return module;
        }
    }
    return nullptr;
}

FARPROC LogLoader::Entry(uint16_t ordinal) {
    if (ordinal == 0 || ordinal > kMaxOrdinal) {
        return nullptr;
    }
    FARPROC entry = m_entries[ordinal].load(std::memory_order_acquire);
    if (entry == nullptr && m_library.Loaded()) {
        // Two threads resolving at once store the same address.
        entry = GetProcAddress(m_library.Handle(), MAKEINTRESOURCEA(ordinal));
        if (entry != nullptr) {
            m_entries[ordinal].store(entry, std::memory_order_release);
        }
    }
    return entry;
}

uint8_t LogLoader::Gate() {
    const auto gate = EntryAs<jotlog::GateEntry>(*this, jotlog::kGateOrdinal);
    return gate != nullptr ? gate() : 0;
}

uint8_t LogLoader::Write(const Utf8String* channel, int32_t level, const Utf8String* format,
                         va_list* arguments, int32_t flag) {
    const auto write = EntryAs<jotlog::WriteEntry>(*this, jotlog::kWriteOrdinal);
    return write != nullptr ? write(channel, level, format, arguments, flag) : 1;
}

uint8_t LogLoader::Configure(int32_t kind, int32_t option, const Utf8String* descriptor,
                             int32_t reserved) {
    const auto configure = EntryAs<jotlog::ConfigureEntry>(*this, jotlog::kConfigureOrdinal);
    return configure != nullptr ? configure(kind, option, descriptor, reserved) : 0;
}

int32_t LogLoader::IsEnabled() {
    const auto enabled = EntryAs<jotlog::EnabledEntry>(*this, jotlog::kEnabledOrdinal);
    return enabled != nullptr ? enabled() : 0;
}

uint8_t LogLoader::SetIniFile(const char* path) {
    const auto set =
        EntryAs<jotlog::SetConfigurationFileEntry>(*this, jotlog::kSetConfigurationFileOrdinal);
    return set != nullptr ? set(path) : 0;
}

uint8_t LogLoader::FormatV(const char* channel, int32_t level, const char* format,
                           va_list* arguments) {
    // No string is built while logging is off.
    if (Gate() == 0) {
        return 1;
    }
    const Utf8String formatText = Utf8String::FromUtf8(format);
    const Utf8String channelName = Utf8String::FromUtf8(channel);
    return Write(&channelName, level, &formatText, arguments, 0);
}

uint8_t LogLoader::Text(const char* channel, int32_t level, const char* text) {
    if (Gate() == 0) {
        return 1;
    }
    const Utf8String channelName = Utf8String::FromUtf8(channel);
    const Utf8String message = Utf8String::FromUtf8(text);
    // The text goes over as the format with no argument list: it is written as it stands.
    return Write(&channelName, level, &message, nullptr, 0);
}

uint8_t LogLoader::Utf8Channel(const Utf8String* channel, int32_t level, const Utf8String* text) {
    if (Gate() == 0) {
        return 1;
    }
    return Write(channel, level, text, nullptr, 0);
}

uint8_t LogLoader::ConfigureOutput(int32_t kind, const char* descriptor, int32_t option) {
    const Utf8String descriptorText = Utf8String::FromUtf8(descriptor);
    return Configure(kind, option, &descriptorText, 0);
}
