/*
 * Keeps the error texts, builds the exception that carries a code with its description, and stores
 * the last description for the whole process. A new description is logged, then replaces the
 * stored one under a lock; readers get a copy.
 */
#include "roadeditor/core/REError.h"

#include "common/log/LogClient.h"

#include <array>
#include <mutex>

namespace reerr {
namespace {
constexpr std::array<ErrorText, 6> kCatalogue{{
    {kUnknown, "Unknown Error"},
    {kAttributeSetMissing, ""},
    {kSetLayerPath, "Failed to set layer path "},
    {kInitLayer, "Failed to init layer "},
    {kAddProperty, "Failed to add property for segment(s): "},
    {kQuery, "Error on querying '"},
}};
} // namespace

std::span<const ErrorText> Catalogue() noexcept {
    return kCatalogue;
}

// kOk has no entry, so it gives nullptr as an unlisted code does.
const char* TextOf(int32_t code) noexcept {
    for (const ErrorText& entry : kCatalogue) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return nullptr;
}
} // namespace reerr

namespace kx {

CREInternalError::CREInternalError(int32_t code, const AnsiString& description)
    : com::SystemError(code, description.CStr()), m_description(description) {}

// Only m_description grows; the text handed to the base at construction stays. "A" followed by "B"
// reads "A / B".
void CREInternalError::AppendDescription(const AnsiString& text) {
    if (!m_description.IsEmpty()) {
        m_description.Append(" / ");
    }
    m_description.Append(text.CStr());
}

const char* CREInternalError::what() const noexcept {
    return m_description.CStr();
}

} // namespace kx

namespace {
std::mutex& LastErrorLock() {
    static std::mutex lock;
    return lock;
}
AnsiString& LastError() {
    static AnsiString text; // guarded by LastErrorLock()
    return text;
}
constexpr const char* kChannel = "Roadeditor";
} // namespace

void CREError::SetLastErrorDescription(const AnsiString& text) {
    LogFormat(kChannel, loglevel::Error, "CREError::SetLastErrorDescription %s", text.CStr());
    const std::lock_guard<std::mutex> hold(LastErrorLock());
    LastError() = text;
}

AnsiString CREError::GetLastErrorDescription() {
    const std::lock_guard<std::mutex> hold(LastErrorLock());
    // Copied while the lock is held, as another thread may replace the text right after.
    AnsiString copy;
    copy.Assign(LastError().CStr());
    return copy;
}

// The thrown int is no CREInternalError, so a handler for that type lets it pass.
void ThrowIfError(int code) {
    if (code != 0) {
        throw code;
    }
}
