#pragma once
// Writes the text of a full "render.ini" for benchmarks and fuzz seeds: fonts, towns, streets,
// width tables, signs by country, and background colours and thresholds for a number of
// countries, so the text holds roughly 200 + 75 x countries keys.

#include <string>

namespace fixtures {

std::string RenderIniText(int countries);

} // namespace fixtures
