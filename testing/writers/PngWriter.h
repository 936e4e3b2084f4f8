#pragma once
// PNG pictures of test surfaces: the artefacts a failing drawing test leaves for a reader.
//
// Writing goes through the PngWriter interface so that the imaging layer can take over as
// the backend; until then libpng writes the files directly. Pixels are top-down rows of
// 0x00RRGGBB values, written as 8-bit RGB. Reading back (for tests of the artefacts) gives
// the same form.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fixtures {

class PngWriter {
public:
    virtual ~PngWriter() = default;
    // False when the size does not match the pixels or the file cannot be written (a
    // half-written file is removed).
    virtual bool Write(const std::string& path, int width, int height,
                       const std::vector<uint32_t>& pixels) = 0;
};

// The writer artefacts go through: the libpng backend.
PngWriter& DefaultPngWriter();
std::unique_ptr<PngWriter> MakeLibpngWriter();

// Reads a PNG file into top-down 0x00RRGGBB rows (colour types RGB and RGBA, 8 bits, no
// interlacing); false for anything else or a damaged file.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels);

} // namespace fixtures
