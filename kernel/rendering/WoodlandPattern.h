#pragma once
// The built-in woodland pattern of the area settings: the Base64 text (one line, 3,784
// characters) of a 32 x 29 BMP image at 24 bits per pixel. Static text; any thread.

const char* WoodlandPatternBase64() noexcept;
