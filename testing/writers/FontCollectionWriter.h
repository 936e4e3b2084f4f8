#pragma once
// Writes a TrueType collection ("ttcf", version 1.0) from one TrueType font: every face of the
// collection names the same table directory, whose table offsets are moved by the header the
// collection puts in front. Empty when the font is too short for its table directory.

#include <string>

std::string FontCollectionOf(const std::string& trueType, int faces);
