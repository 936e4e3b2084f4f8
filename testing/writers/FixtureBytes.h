#pragma once
// Little-endian byte building for the fixture writers, and writing a fixture to a file.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

void AppendLE(std::vector<uint8_t>& bytes, uint64_t value, int width);
// The text's bytes and a zero byte.
void AppendText(std::vector<uint8_t>& bytes, const std::string& text);
// Writes the bytes to the file, replacing it; false when that fails.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// For the writers that change a fixture in place: the file's bytes, and writing them back; each
// throws std::runtime_error naming the file when it cannot read or write it.
std::vector<uint8_t> ReadFileBytesOrThrow(const std::string& path);
void WriteFileBytesOrThrow(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace fixtures
