// The logging library: five functions bound by ordinal (JotlogInterface.h) over spdlog. The
// settings come from the configuration file (JotlogConfig.h) that the set-configuration entry
// names; the configure entry adds a file or console output to them. Until one of them gives
// an output the gate stays closed. Every entry may be called from any thread and never throws.

#include "platform/base/WholeFile.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/fs/NativePath.h"
#include "platform/jotlog/JotlogConfig.h"
#include "platform/jotlog/JotlogInterface.h"
#include "platform/jotlog/JotlogString.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace jotlog {

const char* ReadString(const void* object) noexcept {
    if (object == nullptr) {
        return "";
    }
    StringWords words;
    std::memcpy(&words, object, sizeof(words));
    if (words.record == nullptr) {
        return "";
    }
    RecordWords record;
    std::memcpy(&record, words.record, sizeof(record));
    return record.data != nullptr ? record.data : "";
}

namespace {

// A configuration file larger than this is refused rather than read.
constexpr size_t kMaxConfigurationBytes = size_t{1} << 20;

struct Outputs {
    Configuration config;
    std::shared_ptr<spdlog::logger> logger; // null when the configuration has no output
};

std::shared_ptr<const Outputs> Build(Configuration config) {
    auto outputs = std::make_shared<Outputs>();
    std::vector<spdlog::sink_ptr> sinks;
    if (!config.file.empty()) {
        // Appends; spdlog throws when the file cannot be opened.
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(
            platform::fs::NativePath(config.file), false));
    }
    if (config.console) {
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    }
    if (!sinks.empty()) {
        // Not registered with spdlog's registry: each loaded copy of this library owns its
        // logger, and unloading the library frees it.
        outputs->logger = std::make_shared<spdlog::logger>("jotlog", sinks.begin(), sinks.end());
        outputs->logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %t %v");
        outputs->logger->set_level(spdlog::level::trace);
        outputs->logger->flush_on(spdlog::level::trace);
    }
    outputs->config = std::move(config);
    return outputs;
}

bool ReadFile(const std::string& path, std::string& text) {
    platform::base::WholeFile file = platform::base::ReadWholeFile(path, kMaxConfigurationBytes);
    text = std::move(file.bytes);
    return file.status == platform::base::WholeFile::Status::Read;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

class Library {
public:
    static Library& Get() {
        static Library library;
        return library;
    }

    bool Open() const { return m_open.load(std::memory_order_acquire); }

    std::shared_ptr<const Outputs> Current() const {
        std::lock_guard lock(m_mutex);
        return m_current;
    }

    // Reads and applies a configuration file; false (settings unchanged) when it cannot be
    // read, does not parse or names a file that cannot be opened.
    bool LoadFile(const char* path) {
        if (path == nullptr || *path == '\0') {
            return false;
        }
        const std::string file = platform::fs::NativePath(std::string_view(path));
        std::string text;
        if (!ReadFile(file, text)) {
            return false;
        }
        Configuration config;
        int badLine = 0;
        if (!ParseConfiguration(text, config, badLine)) {
            return false;
        }
        if (!config.file.empty() && !platform::fs::IsAbsolutePath(config.file)) {
            config.file = FolderOf(file) + "/" + config.file;
        }
        std::lock_guard lock(m_mutex);
        Install(Build(std::move(config)));
        return true;
    }

    bool AddOutput(int32_t kind, const char* descriptor) {
        std::lock_guard lock(m_mutex);
        Configuration config = m_current ? m_current->config : Configuration();
        if (kind == kOutputFile) {
            config.file = FilePathOfDescriptor(descriptor);
            if (config.file.empty()) {
                return false;
            }
        } else if (kind == kOutputConsole) {
            config.console = true;
        } else {
            return false;
        }
        Install(Build(std::move(config)));
        return true;
    }

private:
    Library() = default;

    // Requires m_mutex.
    void Install(std::shared_ptr<const Outputs> outputs) {
        m_open.store(outputs->config.enabled && outputs->logger != nullptr,
                     std::memory_order_release);
        m_current = std::move(outputs);
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<const Outputs> m_current; // guarded by m_mutex
    std::atomic<bool> m_open{false};
};

// The message text: the format as it stands without arguments, else printf-formatted from a
// copy of the caller's list (which the caller still owns and ends). Formatting a format text
// that the client hands over at run time is this library's job, so clang's check for literal
// formats does not apply here (GCC leaves va_list calls unchecked).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#endif
std::string FormatText(const char* format, va_list* arguments) {
    if (arguments == nullptr) {
        return format;
    }
    char small[1024];
    va_list copy;
    va_copy(copy, *arguments);
    const int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0) {
        return format;
    }
    if (static_cast<size_t>(length) < sizeof(small)) {
        return std::string(small, static_cast<size_t>(length));
    }
    std::string text(static_cast<size_t>(length), '\0');
    va_copy(copy, *arguments);
    std::vsnprintf(text.data(), text.size() + 1, format, copy);
    va_end(copy);
    return text;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

uint8_t Gate() noexcept {
    try {
        return Library::Get().Open() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The gate is the switch: a message handed over is written when it passes the level and
// channel filters, whatever the gate says at that moment.
uint8_t Write(const void* channel, int32_t level, const void* format, va_list* arguments,
              int32_t /*flag*/) noexcept {
    try {
        const std::shared_ptr<const Outputs> outputs = Library::Get().Current();
        if (!outputs || !outputs->logger) {
            return 1;
        }
        const std::string_view channelName = ReadString(channel);
        if (!outputs->config.Accepts(channelName, level)) {
            return 1;
        }
        std::string text = FormatText(ReadString(format), arguments);
        // The line end is the logger's own.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        std::string line(channelName.empty() ? std::string_view("-") : channelName);
        line += ' ';
        line += std::to_string(level);
        line += ' ';
        line += text;
        outputs->logger->log(spdlog::level::info, spdlog::string_view_t(line));
        return 1;
    } catch (...) {
        return 0;
    }
}

uint8_t Configure(int32_t kind, int32_t /*option*/, const void* descriptor,
                  int32_t /*reserved*/) noexcept {
    try {
        return Library::Get().AddOutput(kind, ReadString(descriptor)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t IsEnabled() noexcept {
    return Gate();
}

uint8_t SetConfigurationFile(const char* path) noexcept {
    try {
        return Library::Get().LoadFile(path) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Each entry has the prototype that clients call it through.
static_assert(std::is_convertible_v<decltype(&Gate), GateEntry>);
static_assert(std::is_convertible_v<decltype(&Write), WriteEntry>);
static_assert(std::is_convertible_v<decltype(&Configure), ConfigureEntry>);
static_assert(std::is_convertible_v<decltype(&IsEnabled), EnabledEntry>);
static_assert(std::is_convertible_v<decltype(&SetConfigurationFile), SetConfigurationFileEntry>);

} // namespace
} // namespace jotlog

PLATFORM_ORDINAL_EXPORTS(PLATFORM_ORDINAL(jotlog::kGateOrdinal, jotlog::Gate),
                         PLATFORM_ORDINAL(jotlog::kWriteOrdinal, jotlog::Write),
                         PLATFORM_ORDINAL(jotlog::kConfigureOrdinal, jotlog::Configure),
                         PLATFORM_ORDINAL(jotlog::kEnabledOrdinal, jotlog::IsEnabled),
                         PLATFORM_ORDINAL(jotlog::kSetConfigurationFileOrdinal,
                                          jotlog::SetConfigurationFile));
