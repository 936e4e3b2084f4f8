/*
 * Wraps dlopen, dlsym and dlclose around one handle, where null means empty. Moves, Release and
 * Unload take the handle out with std::exchange, so the destructor does not close a handle that
 * was passed on or already closed. A failed load is kept as a text and an errno value, and moves
 * carry both along.
 */
#include "platform/base/SharedObject.h"

#include "platform/base/Environment.h"
#include "platform/base/OpenFaults.h"

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <utility>

namespace platform::base {

SharedObject::SharedObject(const std::string& path) noexcept {
    if (openfaults::OpenRefused(path.c_str(), openfaults::OpenKind::Library)) {
        // errno is copied at once, before building the text can change it.
        const int error = errno;
        m_systemError = error;
        try {
            // The loader's own words for a file it cannot open.
            m_error = path + ": cannot open shared object file: " + SystemErrorText(error);
        } catch (...) {
        }
        return;
    }
    // dlopen need not set errno when it fails, so clearing it first keeps a stale value out of
    // m_systemError.
    errno = 0;
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        m_systemError = errno;
        const char* error = ::dlerror(); // NOLINT(concurrency-mt-unsafe): per thread in glibc
        try {
            // Copying the text may throw; the holder then stays empty without a message, and the
            // constructor keeps its noexcept promise.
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
    // A null path yields a handle for the main program, which is a reference to be closed like the
    // others.
    return Adopt(::dlopen(nullptr, RTLD_NOW));
}

void* SharedObject::Release() noexcept {
    return std::exchange(m_handle, nullptr);
}

SharedObject::SharedObject(SharedObject&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)),
      m_systemError(other.m_systemError) {}

SharedObject& SharedObject::operator=(SharedObject&& other) noexcept {
    if (this != &other) {
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
        m_systemError = other.m_systemError;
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
    // The handle is cleared before dlclose, so a failed close is not repeated by the destructor.
    void* handle = std::exchange(m_handle, nullptr);
    return handle == nullptr || ::dlclose(handle) == 0;
}

} // namespace platform::base
