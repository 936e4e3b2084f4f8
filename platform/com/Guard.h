#pragma once
// The one guard around the body of every exported component method: no exception leaves a
// method; each becomes an HRESULT, with error info (the method's interface, the object's
// source name and a description) left in the calling thread's slot.
//
//   HRESULT CWidget::Frob(LONG* out) {
//       if (out == nullptr) return E_POINTER;           // arguments first, unguarded
//       return com::Guarded(kFrobSource, [&] { ...; return S_OK; });
//   }
//
// What a throw becomes:
//   SystemError (the base of the libraries' own exception types)  its code, its text
//   _com_error (a failed call through a throwing wrapper)         its code, its description
//   std::bad_alloc                                                E_OUTOFMEMORY
//   any other std::exception                                      E_FAIL, its what()
//   anything else                                                 E_FAIL, "unknown failure"
// A class whose contract fixes one code for every failure sets ErrorSource::failure; the
// description is still the caught one. A module whose contract fixes how it describes and
// where else it writes failures (a log channel, another source name) sets
// ErrorSource::reporting: the guard still sorts each throw, the module reports it. A code set
// deeper down is kept because the body returns it. Any thread may call; the error info goes
// to the calling thread.

#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

#include <new>
#include <stdexcept>
#include <string>

namespace com {

struct ErrorSource;

// A module's own reporting of what the guard caught. Both functions fill the thread's error
// info and return the code the method returns; neither may throw. The guard calls them from
// inside its handler, so the failure is still in flight: a module may rethrow it to read its
// own exception type.
struct ErrorReporting {
    // A failure that carries a result code (SystemError, _com_error) with its description,
    // empty when it has none.
    HRESULT (*resultCode)(const ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept;
    // Any other fault (std::bad_alloc, any other exception, anything else), with the text the
    // default reporting would give it.
    HRESULT (*otherFault)(const ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept;
};

// Who reports: the interface of the method and the object's source name (its program id).
struct ErrorSource {
    const IID& iid;
    const OLECHAR* name;
    // S_OK: the caught code; otherwise the one code every failure returns.
    HRESULT failure = S_OK;
    // Null: the default reporting described above. Borrowed; lives as long as the module.
    const ErrorReporting* reporting = nullptr;
};

// A failure with its HRESULT: the libraries' own exception types derive from it.
class SystemError : public std::runtime_error {
public:
    SystemError(HRESULT code, const std::string& text) : std::runtime_error(text), m_code(code) {}
    HRESULT Code() const noexcept { return m_code; }

private:
    HRESULT m_code;
};

// Sets the thread's error info for source and returns the code (source.failure when set).
HRESULT ReportError(const ErrorSource& source, HRESULT code, const char* text) noexcept;
HRESULT ReportError(const ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept;
// As ReportError, for a fault that carries no result code of its own.
HRESULT ReportFault(const ErrorSource& source, HRESULT code, const char* text) noexcept;

template <typename Body> HRESULT Guarded(const ErrorSource& source, Body&& body) noexcept {
    try {
        return body();
    } catch (const SystemError& e) {
        return ReportError(source, e.Code(), e.what());
    } catch (const _com_error& e) {
        return e.Description().empty() && source.reporting == nullptr
                   ? ReportError(source, e.Error(), e.what())
                   : ReportError(source, e.Error(), e.Description().c_str());
    } catch (const std::bad_alloc&) {
        return ReportFault(source, E_OUTOFMEMORY, "not enough memory for this operation");
    } catch (const std::exception& e) {
        return ReportFault(source, E_FAIL, e.what());
    } catch (...) {
        return ReportFault(source, E_FAIL, "unknown failure");
    }
}

} // namespace com
