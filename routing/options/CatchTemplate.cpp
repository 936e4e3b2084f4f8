/*
 * Rethrows the exception in flight to sort it by type and returns a copy that carries the
 * location; a failure while that copy is being built falls to the outer handler.
 */
#include "routing/options/CatchTemplate.h"

#include "platform/com/ComError.h"

#include <exception>

namespace rtg {

RtgException CurrentFailure(const ExtBSTR& name) noexcept {
    try {
        try {
            throw;
        } catch (const RtgException& failure) {
            // AddLocation works on a copy, so the exception in flight keeps its own path.
            RtgException located(failure);
            located.AddLocation(name);
            return located;
        } catch (const _com_error& failure) {
            ExtBSTR text(u"ComError: ");
            text.Append(ExtBSTR(failure.Description().c_str()));
            return RtgException(name, failure.Error(), text);
        } catch (...) {
            return RtgException(name, E_FAIL, ExtBSTR());
        }
    } catch (...) {
        // No memory for the texts: the code alone still reaches the caller.
        return RtgException(E_FAIL, ExtBSTR());
    }
}

} // namespace rtg
