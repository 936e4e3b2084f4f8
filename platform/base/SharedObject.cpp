#include "platform/base/SharedObject.h"

#include <dlfcn.h>
#include <utility>

namespace platform::base {

SharedObject::SharedObject(const std::string& path) noexcept {
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* error = ::dlerror(); // NOLINT(concurrency-mt-unsafe): per thread in glibc
        try {
            m_error = error != nullptr ? error : "cannot load";
        } catch (...) {
        }
    }
}

SharedObject SharedObject::Adopt(void* handle) noexcept {
    SharedObject holder;
    holder.m_handle = handle;
    return holder;
}

SharedObject SharedObject::Program() noexcept {
    return Adopt(::dlopen(nullptr, RTLD_NOW));
}

void* SharedObject::Release() noexcept {
    return std::exchange(m_handle, nullptr);
}

SharedObject::SharedObject(SharedObject&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

SharedObject& SharedObject::operator=(SharedObject&& other) noexcept {
    if (this != &other) {
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

SharedObject::~SharedObject() {
    Unload();
}

void* SharedObject::Symbol(const char* name) const noexcept {
    return m_handle == nullptr ? nullptr : ::dlsym(m_handle, name);
}

bool SharedObject::Unload() noexcept {
    void* handle = std::exchange(m_handle, nullptr);
    return handle == nullptr || ::dlclose(handle) == 0;
}

} // namespace platform::base
