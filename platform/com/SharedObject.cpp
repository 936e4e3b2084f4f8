#include "platform/com/SharedObject.h"

#include <dlfcn.h>
#include <utility>

namespace com {

SharedObject::SharedObject(const std::string& path) noexcept {
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* error = ::dlerror();
        try {
            m_error = error != nullptr ? error : "cannot load";
        } catch (...) {
        }
    }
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

void SharedObject::Unload() noexcept {
    if (m_handle != nullptr) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}

} // namespace com
