#pragma once
// Result codes of the address search library: 0 for success, a negative code from the one
// table in LocatingError.cpp for each failure (0 and -4000 to -4993). -4150 (time limit) and
// -4601 (result list full) are warnings: the search still delivers what it found.
//
// The library's one exception type, kx::ErrorCodeException, carries a code through the index
// searches of the address index database and never leaves it.

#include <cstdint>
#include <exception>
#include <span>

#include "common/text/AnsiString.h"

namespace locerr {
inline constexpr int32_t NoError = 0;
inline constexpr int32_t Unspecified = -4000;
inline constexpr int32_t DatabaseMissing = -4012;
inline constexpr int32_t DatabaseNotOpened = -4013;
inline constexpr int32_t InvalidDatabaseHandle = -4014;
inline constexpr int32_t TooManyDatabases = -4015;
inline constexpr int32_t InvalidParameter = -4018;
inline constexpr int32_t InputModeNotSupported = -4021;
inline constexpr int32_t InvalidAddressField = -4022;
inline constexpr int32_t GeneralError = -4100;
inline constexpr int32_t FeatureNotSupported = -4111;
inline constexpr int32_t NotInitialized = -4112;
inline constexpr int32_t TimeLimitExceeded = -4150; // warning
// The index file layer.
inline constexpr int32_t FileSeek = -4201;
inline constexpr int32_t FileWrite = -4202;
inline constexpr int32_t FileOpen = -4203;
inline constexpr int32_t FileRead = -4204;
inline constexpr int32_t RecordSize = -4205;
inline constexpr int32_t FileSizes = -4206;
inline constexpr int32_t HeaderSize = -4207;
inline constexpr int32_t HeaderExtensionSize = -4208;
inline constexpr int32_t WrongIdentifier = -4209;
inline constexpr int32_t ReadOnly = -4210;
inline constexpr int32_t BadBufferIndex = -4213;
inline constexpr int32_t FileMissing = -4214;
inline constexpr int32_t FileNotOpen = -4215;
inline constexpr int32_t HeaderEmpty = -4216;
inline constexpr int32_t HeaderExtensionEmpty = -4217;
inline constexpr int32_t FileCreate = -4218;
inline constexpr int32_t IncompatibleFormat = -4219;
inline constexpr int32_t GeoAccess = -4300;
inline constexpr int32_t EndOfRecords = -4401;
inline constexpr int32_t DataLevelNotInitialized = -4402;
inline constexpr int32_t ConnectorNotInitialized = -4403;
// The task queue of the address search.
inline constexpr int32_t NoFurtherTasks = -4501;
inline constexpr int32_t InvalidTaskType = -4502;
inline constexpr int32_t TaskIgnored = -4504;
inline constexpr int32_t ResultListFull = -4601; // warning
inline constexpr int32_t LanguageNotAvailable = -4800;
} // namespace locerr

struct LocatingErrorEntry {
    int32_t code;
    const char* text;
};

// Every code with its text, 0 first, then descending.
std::span<const LocatingErrorEntry> LocatingErrorTable() noexcept;

// A copy of the message of the code; "No error description available" for every code the table
// lacks (positive codes and gaps included). Only the allocator fails. Any thread.
AnsiString LocatingErrorText(int32_t code);

namespace kx {

// Carries an address search code; what() is the same fixed text for every code, so a catcher
// reads the code from Code(), never from the text.
class ErrorCodeException : public std::exception {
public:
    explicit ErrorCodeException(int32_t code) noexcept : m_code(code) {}
    const char* what() const noexcept override;
    int32_t Code() const noexcept { return m_code; }

private:
    int32_t m_code;
};

// Returns when code is 0; throws kx::ErrorCodeException(code) for any other value, positive
// ones included. In this namespace, since the road editor has its own of the same name.
void ThrowIfError(int32_t code);

} // namespace kx
