#pragma once
// Shared pieces of the file cache and frame tests: a temporary folder, files of known bytes,
// and the log lines the library writes (through the logging library beside the test program,
// with its output sent to a file of the folder).

#include "common/log/LogClient.h"
#include "common/text/WideString.h"
#include "platform/fs/TextCodec.h"
#include "testing/TempTree.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline WideString Wide(const std::string& utf8) {
    const std::u16string text = platform::fs::Utf8ToUtf16(utf8);
    return WideString(text.c_str());
}

// Bytes whose value tells their offset, so a wrong window shows.
inline std::string PatternBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogCapture {
public:
    explicit LogCapture(const TempTree& tree) : m_path(tree / "log.txt") {
        const std::string descriptor = "0," + m_path + ",,,,";
        m_active = LogConfigureOutput(1, descriptor.c_str(), 0) != 0;
    }
    bool Active() const { return m_active; }
    bool Contains(const std::string& text) const {
        return ReadWholeFile(m_path).find(text) != std::string::npos;
    }

private:
    std::string m_path;
    bool m_active = false;
};
