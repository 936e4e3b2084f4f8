#pragma once
// The in-memory tree of one registry root and its file form.
//
// The file is UTF-8 text, one record per line:
//
//   cartavion-registry 1
//   key <path>
//   value <name> <type> <data>
//
// <path> is the key's path below the root, names joined by "\" (empty for the root itself);
// <name> is the value's name, "@" for the default value; names are written in UTF-8 with "%XX"
// escapes for "%", "@", "\", blanks and control characters. <type> is the decimal value type,
// <data> the value's bytes in hexadecimal ("-" for none). Value lines belong to the key line
// above them; every key has a line, so that empty keys are kept.

#include "platform/base/Types.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

struct RegValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<uint8_t> data;
};

struct RegKey {
    std::u16string name;
    // Sub-keys by their case-folded name, which orders the enumeration.
    std::map<std::u16string, std::unique_ptr<RegKey>> subkeys;
    std::vector<RegValue> values; // in the order they were first set

    RegKey* Find(std::u16string_view keyName) const;
    RegValue* FindValue(std::u16string_view valueName);
};

// The deepest a key may lie below its root (the root's direct sub-keys lie at depth 1). A text
// with a deeper key is damaged, so no deeper key may be made.
inline constexpr size_t kMaxKeyDepth = 512;

// The case-folded form under which names are compared.
std::u16string FoldName(std::u16string_view name);

// The file text of a tree.
std::string WriteRegistryText(const RegKey& root);

// Parses a file text into root (which must be empty). False for a text that is not a registry
// file or is damaged; root is then left empty.
bool ParseRegistryText(std::string_view text, RegKey& root);

} // namespace registry
