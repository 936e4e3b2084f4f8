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
// description is still the caught one. A code set deeper down is kept because the body
// returns it. Any thread may call; the error info goes to the calling thread.

#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

#include <new>
#include <stdexcept>
#include <string>

namespace com {

// Who reports: the interface of the method and the object's source name (its program id).
struct ErrorSource {
    const IID& iid;
    const OLECHAR* name;
    // S_OK: the caught code; otherwise the one code every failure returns.
    HRESULT failure = S_OK;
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

template <typename Body> HRESULT Guarded(const ErrorSource& source, Body&& body) noexcept {
    try {
        return body();
    } catch (const SystemError& e) {
        return ReportError(source, e.Code(), e.what());
    } catch (const _com_error& e) {
        return e.Description().empty() ? ReportError(source, e.Error(), e.what())
                                       : ReportError(source, e.Error(), e.Description().c_str());
    } catch (const std::bad_alloc&) {
        return ReportError(source, E_OUTOFMEMORY, "not enough memory for this operation");
    } catch (const std::exception& e) {
        return ReportError(source, E_FAIL, e.what());
    } catch (...) {
        return ReportError(source, E_FAIL, "unknown failure");
    }
}

} // namespace com
