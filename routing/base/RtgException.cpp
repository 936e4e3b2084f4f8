#include "routing/base/RtgException.h"

#include "common/log/LogClient.h"
#include "kernel/layers/KernelError.h"

#include <string>
#include <utility>

namespace rtg {

namespace {

std::string Narrow(const ExtBSTR& text) {
    ExtBSTR copy(text);
    return copy.ToNarrow();
}

void AppendNumber(ExtBSTR& text, const char* label, int32_t value) {
    text.Append(ExtBSTR(label));
    text.Append(ExtBSTR(value));
    text.Append(ExtBSTR(u")"));
}

} // namespace

RtgException::RtgException(ExtBSTR location, HRESULT code, const ExtBSTR& message, int32_t section,
                           int32_t altRoute)
    : com::SystemError(code, Narrow(message)), m_Location(std::move(location)), m_Message(message),
      m_Section(section), m_AltRoute(altRoute) {}

RtgException::RtgException(HRESULT code, const ExtBSTR& message, int32_t section, int32_t altRoute)
    : RtgException(ExtBSTR(), code, message, section, altRoute) {}

void RtgException::AddLocation(const ExtBSTR& methodName) {
    if (m_Location.Length() == 0) {
        m_Location = methodName;
        return;
    }
    ExtBSTR location(methodName);
    location.Append(ExtBSTR(u"/"));
    location.Append(m_Location);
    m_Location = location;
}

ExtBSTR RtgException::Format(const ExtBSTR& source) const {
    // A cancel is the user's doing, not a fault at some place: it is shown without location.
    const bool showLocation =
        m_Location.Length() > 0 && Code() != rtgcode::Cancelled && Code() != rtgcode::SilentCode;
    ExtBSTR text;
    if (!showLocation) {
        text = source;
    } else if (source.Length() == 0) {
        text = m_Location;
    } else {
        text = source;
        text.Append(ExtBSTR(u"."));
        text.Append(m_Location);
    }
    text.Append(ExtBSTR(u": "));
    text.Append(m_Message.Length() > 0 ? m_Message : ExtBSTR(u"Unknown error"));
    AppendNumber(text, " (HRESULT: ", Code());
    if (m_Section >= 0) {
        AppendNumber(text, " (Section: ", m_Section);
    }
    if (m_AltRoute >= 0) {
        AppendNumber(text, " (AltRoute: ", m_AltRoute);
    }
    return text;
}

HRESULT RtgException::Report(IUnknown* owner, REFIID iid, const ExtBSTR& source) const noexcept {
    try {
        ExtBSTR description = Format(source);
        if (owner != nullptr) {
            kernel::ReportComError(description, iid, kRoutingLogChannel);
        } else {
            // The logging client asks the library whether logging is on before it writes.
            LogText(kRoutingLogChannel, loglevel::Error, description.ToNarrow());
        }
    } catch (...) {
        // No memory for the text: the caller still gets the code.
    }
    return Code();
}

RtgException FromComError(const char16_t* name, const _com_error& error) {
    ExtBSTR message(u"ComError: ");
    if (!error.Description().empty()) {
        message.Append(ExtBSTR(error.Description().c_str()));
    }
    return RtgException(ExtBSTR(name), error.Error(), message);
}

RtgException FromUnknownFault(const char16_t* name) {
    return RtgException(ExtBSTR(name), E_FAIL, ExtBSTR());
}

namespace guard_detail {

namespace {

// Called by the platform's guard from inside its handler, so the failure is still in flight.
HRESULT ReportInFlight(const com::ErrorSource& common, HRESULT /*code*/,
                       const OLECHAR* /*text*/) noexcept {
    // The guard reports for the source RtgGuarded gave it, which is always an RtgErrorSource.
    const auto& source = static_cast<const RtgErrorSource&>(common);
    try {
        if (source.method == nullptr) {
            try {
                throw;
            } catch (const RtgException& e) {
                return e.Report(source.owner, source.iid, source.prefix);
            } catch (...) {
                return RtgException(E_FAIL, ExtBSTR())
                    .Report(source.owner, source.iid, source.prefix);
            }
        }
        try {
            throw;
        } catch (RtgException& e) {
            e.AddLocation(ExtBSTR(source.method));
            return e.Report(source.owner, source.iid, source.prefix);
        } catch (const _com_error& e) {
            return FromComError(source.method, e).Report(source.owner, source.iid, source.prefix);
        } catch (...) {
            return FromUnknownFault(source.method).Report(source.owner, source.iid, source.prefix);
        }
    } catch (...) {
        // Not even the report's exception could be made (no memory): the code stays.
        return E_FAIL;
    }
}

} // namespace

const com::ErrorReporting kRtgReporting{&ReportInFlight, &ReportInFlight};

} // namespace guard_detail

} // namespace rtg
