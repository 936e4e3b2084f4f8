#pragma once
// Writes a Type 1 font in its ASCII form (PFA) with the glyphs ".notdef" and "A" (a 500 x 700
// box), and an Adobe font metrics text for it with one kerning pair "A A", so a test can tell
// whether the metrics were attached. The private part and the glyph programs are encrypted
// as the format asks (eexec key 55665, glyph key 4330, four leading bytes).

#include <string>

std::string Type1FontText(const std::string& family);
std::string Type1MetricsText(const std::string& family);
