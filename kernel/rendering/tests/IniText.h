#pragma once
// Helpers of the area settings tests: an ini document made from a text held in the test, and
// the Base64 text of picture bytes.

#include "common/ini/IniDocument.h"
#include "common/text/Base64.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace initext {

inline std::unique_ptr<IniDocument> Document(const std::string& text) {
    auto document = std::make_unique<IniDocument>();
    document->LoadText(text.c_str());
    return document;
}

inline std::string Base64Of(const std::vector<uint8_t>& bytes) {
    AnsiString text;
    Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), text);
    return std::string(text.CStr(), static_cast<size_t>(text.Length()));
}

} // namespace initext
