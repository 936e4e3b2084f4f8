#pragma once

#include "platform/base/StdioFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

class AnsiString;
class WideString;

// Reads a text file line by line as bytes. Open skips a byte-order mark (UTF-8, UTF-16 or
// UTF-32) but converts nothing: a line holds the file's bytes up to its line feed, without
// the line feed and without one carriage return before it. Lines of any length are assembled
// across the 64 KB read buffer.
//
// Failures: Open returns false when the file cannot be opened or its first bytes cannot be
// read; ReadLine returns false at the end of the file, on a read error and when no file is
// open. Only the allocator throws (std::bad_alloc).
// Threads: ReadLine takes the reader's lock, so threads may share one open reader and each
// take whole lines; Open and Close belong to the reader's owner.
class TextFileReader {
public:
    TextFileReader();
    virtual ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Closes a file that is open, opens the path (either separator; case-insensitive lookup)
    // for binary reading and positions it after its byte-order mark.
    bool Open(const WideString& path);
    // The next line; false (line empty) at the end of the file. A line ends at its first zero
    // byte.
    bool ReadLine(AnsiString& line);
    // The rest of the file as its bytes, not split into lines: false (bytes holding what was
    // read before it) on a read error or when no file is open.
    bool ReadRest(std::string& bytes);
    void Close();

    // Length in bytes of the byte-order mark that Open skipped; 0 without one.
    int32_t GetStartOffset() const noexcept { return m_startOffset; }
    // The mark Open found: 0 UTF-8, 1 UTF-16 little-endian, 2 UTF-16 big-endian, 3 UTF-32
    // little-endian, 4 UTF-32 big-endian; -1 without one. FF FE 00 00 is read as index 1,
    // since that shorter mark is tested first.
    int32_t GetMarkKind() const noexcept { return m_markKind; }

    static constexpr uint32_t kBufferSize = 65536;

private:
    // Fills the buffer from the file; false at the end of the file or on a read error.
    bool Refill();

    platform::base::StdioFile m_file;
    std::unique_ptr<char[]> m_buffer;
    uint32_t m_position = 0; // next unread byte of m_buffer; guarded by m_lock
    uint32_t m_fill = 0;     // bytes of m_buffer holding data; guarded by m_lock
    int32_t m_startOffset = 0;
    int32_t m_markKind = -1;
    std::mutex m_lock;
};
