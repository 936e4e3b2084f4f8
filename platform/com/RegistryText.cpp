#include "platform/com/RegistryText.h"

#include "platform/registry/Registry.h"

#include <cstring>

namespace com {

namespace {

// Closes a registry handle.
class KeyHandle {
public:
    KeyHandle() noexcept = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() {
        if (m_key != nullptr) {
            RegCloseKey(m_key);
        }
    }
    HKEY* Out() noexcept { return &m_key; }
    HKEY Get() const noexcept { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

std::u16string GuidText(REFGUID guid) {
    OLECHAR buffer[40];
    StringFromGUID2(guid, buffer, 40);
    return std::u16string(buffer);
}

bool ReadRegistryString(HKEY__* root, const std::u16string& path, const char16_t* valueName,
                        std::u16string& text, LONG* error) {
    LONG ignored = 0;
    LONG& code = error != nullptr ? *error : ignored;
    KeyHandle key;
    code = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.Out());
    if (code != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    DWORD size = 0;
    code = RegQueryValueExW(key.Get(), valueName, nullptr, &type, nullptr, &size);
    if (code != ERROR_SUCCESS) {
        return false;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        code = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::u16string buffer(size / sizeof(char16_t) + 1, u'\0');
    size = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
    code = RegQueryValueExW(key.Get(), valueName, nullptr, &type,
                            reinterpret_cast<LPBYTE>(buffer.data()), &size);
    if (code != ERROR_SUCCESS) {
        return false;
    }
    buffer.resize(size / sizeof(char16_t));
    while (!buffer.empty() && buffer.back() == 0) {
        buffer.pop_back();
    }
    text = buffer;
    return true;
}

bool WriteRegistryString(HKEY__* root, const std::u16string& path, const char16_t* valueName,
                         const std::u16string& text) {
    KeyHandle key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        key.Out(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return RegSetValueExW(
               key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
               static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

bool CreateRegistryKey(HKEY__* root, const std::u16string& path) {
    KeyHandle key;
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                           nullptr, key.Out(), nullptr) == ERROR_SUCCESS;
}

std::vector<std::u16string> RegistrySubkeys(HKEY__* root, const std::u16string& path) {
    std::vector<std::u16string> names;
    KeyHandle key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
        return names;
    }
    char16_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        const LONG rc =
            RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

bool DeleteRegistryTree(HKEY__* root, const std::u16string& path) {
    for (const std::u16string& sub : RegistrySubkeys(root, path)) {
        std::u16string child = path;
        child += u"\\";
        child += sub;
        if (!DeleteRegistryTree(root, child)) {
            return false;
        }
    }
    const LONG rc = RegDeleteKeyW(root, path.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

} // namespace com
