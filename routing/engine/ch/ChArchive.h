#pragma once
// The archive file object of a ".chData" file: the platform's archive head reader (KxFileRO.h
// for the head layout) over a file on disk, with the member streams that the data object
// reads. The head is read through ReadHead (1024 bytes from offset 0) and given back through
// WriteHead (written back at offset 0 unless the file is read-only). Member offsets are used as
// signed 32-bit values, so members begin below 2 GiB.
//
// Head codes: -1030 a head already read, -1032 no head read, -1038 a file that is not open,
// -1039 a failed positioning, -1000 a failed read or write of the 1024 bytes; members: -1021
// no member of that name (letter case ignored on the first 16 characters).
//
// kx::CResourceException carries the text of a resource that cannot be accessed.

#include "kernel/geoaccess/cache/KxFileRO.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>

namespace kx {

namespace chcode {
inline constexpr int32_t UnknownArchiveError = -1000;
inline constexpr int32_t NoSuchMember = -1021;
inline constexpr int32_t HeadAlreadyRead = -1030;
inline constexpr int32_t HeadNotRead = -1032;
inline constexpr int32_t CannotOpenFile = -1038;
inline constexpr int32_t SeekFailed = -1039;
} // namespace chcode

class KxFile : public ::KxFile {
public:
    // Opens the file (binary; for reading only, or for reading and writing); a failed open is
    // found by the first head read.
    KxFile(std::string path, bool readOnly);
    ~KxFile() override = default;
    KxFile(const KxFile&) = delete;
    KxFile& operator=(const KxFile&) = delete;

    // Reads the head and its member table and opens a stream on the member's first byte. On
    // an error, `error` gets its code and the (closed) member stream is returned. The stream
    // lives as long as this object.
    std::istream& OpenMember(const char16_t* name, int32_t& error);
    // The member's offset from the start of the file, after reading the head.
    int32_t MemberOffset(const char16_t* name, int64_t& offset);
    // The member's first byte and the byte after its last, after reading the head.
    int32_t MemberRange(const char16_t* name, int64_t& begin, int64_t& end);

    int32_t ReadHead() noexcept { return AcquireHead(); }
    int32_t WriteHead() noexcept { return ReleaseHead(); }
    std::array<uint8_t, kHeadSize>& Head() noexcept { return m_headBuffer; }

protected:
    int32_t AcquireHead() noexcept override;
    int32_t ReleaseHead() noexcept override;

private:
    std::string m_path;
    bool m_readOnly;
    bool m_headRead = false;
    std::array<uint8_t, kHeadSize> m_headBuffer = {};
    std::fstream m_file;
    std::ifstream m_member;
};

class CResourceException : public std::exception {
public:
    // `sourcePath` is split at its last separator ("\\" or "/") into folder and file name.
    CResourceException(const std::string& resource, const std::string& sourcePath, int32_t line);
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace kx
