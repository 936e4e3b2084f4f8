#pragma once
// One loaded shared object (dlopen), unloaded when the holder goes. The path is used as given:
// a path with a "/" is opened as that file; a bare name would be looked up by the loader's
// search rules, so callers that load by registered location pass absolute paths.

#include <string>

namespace com {

class SharedObject {
public:
    SharedObject() noexcept = default;
    // Loads path now (all symbols resolved, kept local). Failure leaves the holder empty;
    // Error() then tells why.
    explicit SharedObject(const std::string& path) noexcept;
    SharedObject(SharedObject&& other) noexcept;
    SharedObject& operator=(SharedObject&& other) noexcept;
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    ~SharedObject();

    bool Loaded() const noexcept { return m_handle != nullptr; }
    const std::string& Error() const noexcept { return m_error; }

    // The address of an exported symbol, or null.
    void* Symbol(const char* name) const noexcept;

    // The symbol as a function pointer of type F, or null.
    template <class F> F Function(const char* name) const noexcept {
        return reinterpret_cast<F>(Symbol(name));
    }

    // Unloads now (the holder becomes empty).
    void Unload() noexcept;

private:
    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace com
