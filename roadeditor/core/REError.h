#pragma once
// The error conventions of the road-editor core: the exception the core throws by value
// (kx::CREInternalError), the process-wide last error description (CREError) and the numeric
// codes with their texts.
//
// Inside the core a failure is a thrown CREInternalError; every public operation of the core
// catches it, records its description with CREError::SetLastErrorDescription and returns its
// code, and returns reerr::kUnknown for anything else. The last error description is one
// process-wide text guarded by its own lock; callers that need it to stay consistent with a
// result serialise their core calls (the net state does).

#include "common/text/AnsiString.h"
#include "platform/com/Guard.h"

#include <cstdint>
#include <span>

namespace reerr {
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kUnknown = -5000;
inline constexpr int32_t kAttributeSetMissing = -5115;
inline constexpr int32_t kSetLayerPath = -5201;
inline constexpr int32_t kInitLayer = -5202;
inline constexpr int32_t kAddProperty = -5203;
inline constexpr int32_t kQuery = -5504;

struct ErrorText {
    int32_t code;
    const char* text; // the fixed text, or the fixed start of a text that a detail follows
};
// Every code of this table with its text, in ascending order of magnitude.
std::span<const ErrorText> Catalogue() noexcept;
// The text of a code; nullptr for a code the table lacks.
const char* TextOf(int32_t code) noexcept;
} // namespace reerr

namespace kx {

// The core's exception: a negative code of reerr and a text for the user and the log.
class CREInternalError : public com::SystemError {
public:
    CREInternalError(int32_t code, const AnsiString& description);
    CREInternalError(const CREInternalError& other) = default;
    CREInternalError& operator=(const CREInternalError& other) = default;
    ~CREInternalError() override = default;

    int32_t GetCode() const noexcept { return Code(); }
    const AnsiString& GetDescription() const noexcept { return m_description; }
    // Appends " / " and the text, or only the text when the description is empty.
    void AppendDescription(const AnsiString& text);
    const char* what() const noexcept override;

private:
    AnsiString m_description;
};

} // namespace kx

class CREError {
public:
    // Logs "CREError::SetLastErrorDescription <text>" on channel "Roadeditor" at the error
    // level, then makes the text the last error description. Any thread may call it.
    static void SetLastErrorDescription(const AnsiString& text);
    // A copy of the last error description; empty until the first failure, and kept until the
    // next one (success does not clear it).
    static AnsiString GetLastErrorDescription();
};

// Returns when code is 0; throws the code itself (a plain int) otherwise.
void ThrowIfError(int code);
