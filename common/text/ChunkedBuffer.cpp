#include "common/text/ChunkedBuffer.h"

#include <algorithm>
#include <cstring>

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"

ChunkedBuffer::ChunkedBuffer(uint32_t tableSize, uint32_t chunkSize)
    : m_table(std::make_unique<std::unique_ptr<char[]>[]>(std::max<uint32_t>(tableSize, 1))),
      m_tableSize(std::max<uint32_t>(tableSize, 1)), m_chunkSize(std::max<uint32_t>(chunkSize, 1)) {
    m_table[0] = std::make_unique_for_overwrite<char[]>(m_chunkSize);
}

ChunkedBuffer::~ChunkedBuffer() {
    m_table.reset();
    m_fullChunks = 0;
    m_fill = 0;
}

uint32_t ChunkedBuffer::Append(const void* bytes, uint32_t length) {
    const char* source = static_cast<const char*>(bytes);
    while (length != 0) {
        uint32_t n = std::min(length, m_chunkSize - m_fill);
        std::memcpy(m_table[m_fullChunks].get() + m_fill, source, n);
        m_fill += n;
        source += n;
        length -= n;
        if (m_fill == m_chunkSize) {
            ++m_fullChunks;
            m_fill = 0;
            if (m_fullChunks == m_tableSize) {
                auto table = std::make_unique<std::unique_ptr<char[]>[]>(2 * size_t{m_tableSize});
                std::move(m_table.get(), m_table.get() + m_tableSize, table.get());
                m_table = std::move(table);
                m_tableSize *= 2;
            }
            if (m_table[m_fullChunks] == nullptr) {
                m_table[m_fullChunks] = std::make_unique_for_overwrite<char[]>(m_chunkSize);
            }
        }
    }
    return 0;
}

void ChunkedBuffer::CopyOut(std::unique_ptr<char[]>* array, uint32_t* length) const {
    if (array == nullptr) {
        return;
    }
    uint32_t total = GetLength();
    auto out = std::make_unique_for_overwrite<char[]>(total);
    for (uint32_t i = 0; i < m_fullChunks; ++i) {
        std::memcpy(out.get() + size_t{i} * m_chunkSize, m_table[i].get(), m_chunkSize);
    }
    std::memcpy(out.get() + size_t{m_fullChunks} * m_chunkSize, m_table[m_fullChunks].get(),
                m_fill);
    *array = std::move(out);
    if (length != nullptr) {
        *length = total;
    }
}

void ChunkedTextBuffer::Append(const char* text, uint32_t length) {
    if (text == nullptr) {
        return;
    }
    if (length == 0) {
        length = static_cast<uint32_t>(std::strlen(text));
    }
    ChunkedBuffer::Append(text, length);
}

void ChunkedTextBuffer::AppendAnsi(const AnsiString& text) {
    if (!text.IsEmpty()) {
        ChunkedBuffer::Append(text.CStr(), static_cast<uint32_t>(text.Length()));
    }
}

namespace {
template <typename String> uint32_t Take(ChunkedTextBuffer& buffer, String& text) {
    const char zero = 0;
    buffer.ChunkedBuffer::Append(&zero, 1);
    std::unique_ptr<char[]> array;
    uint32_t length = 0;
    buffer.CopyOut(&array, &length);
    text.Attach(array.release(), false);
    return length - 1;
}
} // namespace

uint32_t ChunkedTextBuffer::TakeAnsi(AnsiString& text) {
    return Take(*this, text);
}

uint32_t ChunkedTextBuffer::TakeUtf8(Utf8String& text) {
    return Take(*this, text);
}
