#include "common/ini/TextFileReader.h"

#include <cstring>
#include <string>

#include "common/text/AnsiString.h"
#include "common/text/ChunkedBuffer.h"
#include "common/text/WideString.h"
#include "platform/fs/NativePath.h"

namespace {

struct ByteOrderMark {
    unsigned char bytes[4];
    uint32_t length;
};

// Tested in this order, so FF FE 00 00 is taken by the UTF-16 entry before the UTF-32 one.
constexpr ByteOrderMark kMarks[] = {
    {{0xEF, 0xBB, 0xBF, 0x00}, 3}, // UTF-8
    {{0xFF, 0xFE, 0x00, 0x00}, 2}, // UTF-16 little-endian
    {{0xFE, 0xFF, 0x00, 0x00}, 2}, // UTF-16 big-endian
    {{0xFF, 0xFE, 0x00, 0x00}, 4}, // UTF-32 little-endian
    {{0x00, 0x00, 0xFE, 0xFF}, 4}, // UTF-32 big-endian
};

} // namespace

// The line buffer comes with the first line read: a reader that takes the whole file at once
// (ReadRest) never needs its 64 KB.
TextFileReader::TextFileReader() = default;

TextFileReader::~TextFileReader() {
    Close();
}

bool TextFileReader::Open(const WideString& path) {
    Close();
    m_position = 0;
    m_fill = 0;
    m_startOffset = 0;
    m_markKind = -1;

    const std::string native = platform::fs::NativePath(std::u16string_view(path.CStr()));
    m_file = platform::base::OpenStdioFile(native.c_str(), "rb");
    if (m_file == nullptr) {
        return false;
    }
    unsigned char head[4] = {};
    const size_t got = std::fread(head, 1, sizeof head, m_file.get());
    if (std::ferror(m_file.get()) != 0) {
        Close();
        return false;
    }
    for (size_t i = 0; i < std::size(kMarks); ++i) {
        const ByteOrderMark& mark = kMarks[i];
        if (mark.length <= got && std::memcmp(head, mark.bytes, mark.length) == 0) {
            m_startOffset = static_cast<int32_t>(mark.length);
            m_markKind = static_cast<int32_t>(i);
            break;
        }
    }
    if (std::fseek(m_file.get(), m_startOffset, SEEK_SET) != 0) {
        Close();
        return false;
    }
    return true;
}

void TextFileReader::Close() {
    m_file.reset();
}

bool TextFileReader::Refill() {
    if (m_buffer == nullptr) {
        m_buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    }
    m_position = 0;
    m_fill = static_cast<uint32_t>(std::fread(m_buffer.get(), 1, kBufferSize - 1, m_file.get()));
    m_buffer[m_fill] = 0;
    return m_fill != 0 && std::ferror(m_file.get()) == 0;
}

bool TextFileReader::ReadLine(AnsiString& line) {
    line.Clear();
    std::lock_guard lock(m_lock);
    if (m_file == nullptr) {
        return false;
    }
    if (m_position >= m_fill && !Refill()) {
        return false;
    }
    ChunkedTextBuffer collected;
    bool result = true;
    for (;;) {
        // The whole unread part is searched, also past a zero byte, so a line holding one
        // does not swallow the lines after it.
        const char* start = m_buffer.get() + m_position;
        const uint32_t unread = m_fill - m_position;
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', unread));
        if (feed != nullptr) {
            const auto length = static_cast<uint32_t>(feed - start);
            collected.ChunkedBuffer::Append(start, length);
            m_position += length + 1;
            break;
        }
        collected.ChunkedBuffer::Append(start, unread);
        m_position = m_fill;
        if (!Refill()) {
            // The end of the file ends the last line; a read error ends the file.
            result = std::ferror(m_file.get()) == 0;
            break;
        }
    }
    collected.TakeAnsi(line);
    const int32_t length = line.Length();
    if (length != 0 && *line.At(length - 1) == '\r') {
        line = line.Left(length - 1);
    }
    if (!result) {
        line.Clear();
    }
    return result;
}

bool TextFileReader::ReadRest(std::string& bytes) {
    bytes.clear();
    std::lock_guard lock(m_lock);
    if (m_file == nullptr) {
        return false;
    }
    if (m_position < m_fill) {
        bytes.append(m_buffer.get() + m_position, m_fill - m_position);
        m_position = m_fill;
    }
    // The file's blocks go straight into the text; a block cut short by a read error is left
    // out, as a line buffer's would be.
    char block[16384];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, m_file.get());
        if (std::ferror(m_file.get()) != 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes.append(block, got);
    }
}
