/*
 * Implements the time period a host attaches to a road attribute: a validity range plus the
 * numbers of a recurring pattern. The setters check and convert host values into one
 * SegmentAttributeExtra, and the getters convert them back. Begin and End pass through TakeInstant
 * and ShowInstant, which have to stay inverse to each other, sign included. Contains turns a date
 * into seconds and leaves the decision to the stored period's IsActive. Refused values throw
 * ArgumentError inside the guard before the field is assigned, so the old value survives.
 */
#include "roadeditor/objects/RoadEditorObjects.h"

#include "common/component/ObjectLifetime.h"
#include "common/time/OleDate.h"
#include "roadeditor/objects/ObjectSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

using reobjects::ArgumentError;

namespace {

constexpr const char* kDateExpected = "Variant type VT_NULL or VT_DATE expected";

// Stored instants as the host sees them: 0 is VT_NULL, -1 the date -1.0, another negative
// value the negated date of its magnitude.
void ShowInstant(int32_t stored, VARIANT& out) {
    // The out parameter is initialised without being cleared, so whatever it held before is not
    // freed.
    VariantInit(&out);
    if (stored == 0) {
        out.vt = VT_NULL;
        return;
    }
    out.vt = VT_DATE;
    if (stored == -1) {
        out.date = -1.0;
    } else if (stored < 0) {
        // Widened before negation, because the lowest 32-bit value has no positive 32-bit
        // counterpart. For example, -86400 becomes 86400, which is the date 25570.0, and is shown
        // as -25570.0.
        out.date = -OleDateFromSecondsUtc(-static_cast<int64_t>(stored));
    } else {
        out.date = OleDateFromSecondsUtc(stored);
    }
}

// Seconds of a date; a date beyond the 32-bit range is refused, never stored wrapped.
int32_t SecondsOfDate(DATE date) {
    // Seconds count from 1970 in UTC, so 25570.0 gives 86400.
    int32_t seconds = 0;
    if (!OleDateToSecondsChecked(date, true, seconds)) {
        throw ArgumentError("Date out of the range 1970-01-01 to 2038-01-19 03:14:07 UTC");
    }
    return seconds;
}

int32_t TakeInstant(const VARIANT& value) {
    if (value.vt == VT_NULL) {
        return 0;
    }
    if (value.vt != VT_DATE) {
        throw ArgumentError(kDateExpected);
    }
    // Has to come before the conversion: fabs would make it 1.0, an ordinary date in 1899, and the
    // marker would be lost.
    if (value.date == -1.0) {
        return -1;
    }
    // The sign is set aside for the conversion and put back after it: -25570.0 is converted as
    // 25570.0 to 86400 and stored as -86400.
    const int32_t seconds = SecondsOfDate(std::fabs(value.date));
    return value.date >= 0 ? seconds : -seconds;
}

// The instant Contains tests: the seconds of the date, and the instant 0 before 1970. A date
// after 2038 fits no stored instant but is tested as it is: its seconds cut to 32 bits would
// name a day in 1901 and fall outside every open range.
time_t InstantToTest(DATE date) {
    int32_t seconds = 0;
    if (OleDateToSecondsChecked(date, true, seconds)) {
        return seconds;
    }
    // NaN has to be caught before the arithmetic below, since llround gives no defined result for
    // it.
    if (std::isnan(date)) {
        return 0;
    }
    // Only dates past 2038 come here; the OLE dates end with 9999-12-31.
    constexpr double kDaysTo1970 = 25569.0;
    // The upper limit keeps the product within what llround can return, even for an infinite date.
    constexpr double kLastDay = 2958465.0;
    // 1 January 2040 is 51136.0: 25567 days after 1970, or 2208988800 seconds, which is beyond 32
    // bits and needs the wider time_t.
    return static_cast<time_t>(std::llround((std::min(date, kLastDay) - kDaysTo1970) * 86400.0));
}

} // namespace

CoTimePeriod* AsTimePeriod(ITimePeriod2* period) noexcept {
    // The result shares the caller's reference; no new one is taken. A null pointer gives null.
    return dynamic_cast<CoTimePeriod*>(period);
}

CoTimePeriod::CoTimePeriod() {
    CountObjectLifetime("CoTimePeriod", true);
}

CoTimePeriod::~CoTimePeriod() {
    CountObjectLifetime("CoTimePeriod", false);
}

HRESULT CoTimePeriod::InterfaceSupportsErrorInfo(REFIID riid) {
    // The guards in this class report under ITimePeriod, so ITimePeriod2 is answered with S_FALSE.
    return riid == IID_ITimePeriod ? S_OK : S_FALSE;
}

HRESULT CoTimePeriod::get_Begin(VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        ShowInstant(m_period.Begin, *value);
        return S_OK;
    });
}

HRESULT CoTimePeriod::put_Begin(VARIANT value) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        m_period.Begin = TakeInstant(value);
        return S_OK;
    });
}

HRESULT CoTimePeriod::get_End(VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        ShowInstant(m_period.End, *value);
        return S_OK;
    });
}

HRESULT CoTimePeriod::put_End(VARIANT value) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        m_period.End = TakeInstant(value);
        return S_OK;
    });
}

HRESULT CoTimePeriod::get_IsPeriodical(VARIANT_BOOL* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_period.IsRecurrent != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CoTimePeriod::put_IsPeriodical(VARIANT_BOOL value) {
    // Any non-zero value counts as true and is stored as 1; the getter returns VARIANT_TRUE for
    // it.
    m_period.IsRecurrent = value != 0 ? 1 : 0;
    return S_OK;
}

HRESULT CoTimePeriod::get_Frequence(LONG* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_period.Frequence;
    return S_OK;
}

HRESULT CoTimePeriod::put_Frequence(LONG value) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        if (value < -2 || value > 255) {
            throw ArgumentError("-2 <= Frequence <= 255 expected");
        }
        // Kept as one signed byte: 0 to 127 stay as they are, while larger values wrap, so 255 is
        // stored as -1 and 254 as -2, the same as those negative inputs.
        m_period.Frequence = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
        return S_OK;
    });
}

HRESULT CoTimePeriod::get_Period(double* days) {
    if (days == nullptr) {
        return E_POINTER;
    }
    *days = m_period.Duration / 86400.0;
    return S_OK;
}

HRESULT CoTimePeriod::put_Period(double days) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        // Days become whole seconds, so 0.5 is stored as 43200 and read back as 0.5. A finer
        // fraction is rounded to the nearest second.
        const double seconds = std::round(days * 86400.0);
        // Checked while still a double, because converting an out-of-range double to an integer is
        // undefined. NaN fails every comparison and needs its own test.
        if (std::isnan(seconds) || seconds > INT32_MAX || seconds < INT32_MIN) {
            throw ArgumentError("Period out of the range of 24855 days");
        }
        m_period.Duration = static_cast<int32_t>(seconds);
        return S_OK;
    });
}

HRESULT CoTimePeriod::get_Reference(VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        // A negative reference (from the database) is no date: shown as not set.
        ShowInstant(m_period.Reference < 0 ? 0 : m_period.Reference, *value);
        return S_OK;
    });
}

HRESULT CoTimePeriod::put_Reference(VARIANT value) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        if (value.vt == VT_NULL) {
            m_period.Reference = 0;
        } else if (value.vt == VT_DATE) {
            // Converted directly, without the sign handling and the -1.0 marker of Begin and End,
            // because a reference is a plain date.
            m_period.Reference = SecondsOfDate(value.date);
        } else {
            throw ArgumentError(kDateExpected);
        }
        return S_OK;
    });
}

HRESULT CoTimePeriod::get_PeriodMonths(unsigned char* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_period.Months;
    return S_OK;
}

HRESULT CoTimePeriod::put_PeriodMonths(unsigned char value) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        // 0 is accepted along with 1 to 12; the unsigned type rules out negative values.
        if (value > 12) {
            throw ArgumentError("Value in the range 1-12 expected");
        }
        m_period.Months = value;
        return S_OK;
    });
}

HRESULT CoTimePeriod::get_PeriodBeginMonth(unsigned char* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_period.BeginMonth;
    return S_OK;
}

HRESULT CoTimePeriod::put_PeriodBeginMonth(unsigned char value) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        // The same limits as for the number of months, with 0 accepted here too.
        if (value > 12) {
            throw ArgumentError("Value in the range 1-12 expected");
        }
        m_period.BeginMonth = value;
        return S_OK;
    });
}

HRESULT CoTimePeriod::get_PeriodBeginDay(double* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = m_period.BeginDay;
    return S_OK;
}

HRESULT CoTimePeriod::put_PeriodBeginDay(double value) {
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well.
        if (!(value >= -30.0 && value <= 31.0)) {
            throw ArgumentError("Value in the range -30 to 31 expected");
        }
        // The fraction is cut towards zero, so 30.9 is stored as 30 and -2.7 as -2, and the getter
        // returns the whole number. The range check keeps the value within a signed byte.
        m_period.BeginDay = static_cast<int8_t>(std::trunc(value));
        return S_OK;
    });
}

HRESULT CoTimePeriod::Contains(DATE date, VARIANT_BOOL* contained) {
    if (contained == nullptr) {
        return E_POINTER;
    }
    return reobjects::Guarded(IID_ITimePeriod, [&]() -> HRESULT {
        *contained = m_period.IsActive(InstantToTest(date)) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}
