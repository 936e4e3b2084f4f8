#pragma once
// The one owner of a loaded shared object (dlopen) in the platform: unloaded when the holder
// goes. The path is used as given: a path with a "/" is opened as that file; a bare name would
// be looked up by the loader's search rules, so callers that load by registered location pass
// absolute paths. One thread at a time per holder.

#include <string>

namespace platform::base {

class SharedObject {
public:
    SharedObject() noexcept = default;
    // Loads path now (all symbols resolved, kept local). Failure leaves the holder empty;
    // Error() then tells why.
    explicit SharedObject(const std::string& path) noexcept;
    // Takes over a handle that dlopen returned (each dlopen is one reference).
    static SharedObject Adopt(void* handle) noexcept;
    // The program itself with the libraries it loaded at start, for looking up its symbols.
    static SharedObject Program() noexcept;
    SharedObject(SharedObject&& other) noexcept;
    SharedObject& operator=(SharedObject&& other) noexcept;
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    ~SharedObject();

    bool Loaded() const noexcept { return m_handle != nullptr; }
    const std::string& Error() const noexcept { return m_error; }
    // After a failed load: the system's error the loader left (EMFILE when no descriptor was
    // left to open the file), 0 when it left none.
    int SystemError() const noexcept { return m_systemError; }

    // The address of an exported symbol, or null.
    void* Symbol(const char* name) const noexcept;

    // The symbol as a function pointer of type F, or null.
    template <class F> F Function(const char* name) const noexcept {
        return reinterpret_cast<F>(Symbol(name));
    }

    // The dlopen handle, still owned by the holder.
    void* Handle() const noexcept { return m_handle; }
    // Gives up ownership: the caller closes the returned handle.
    void* Release() noexcept;

    // Unloads now (the holder becomes empty); false when dlclose reports an error.
    bool Unload() noexcept;

private:
    void* m_handle = nullptr;
    std::string m_error;
    int m_systemError = 0;
};

} // namespace platform::base
