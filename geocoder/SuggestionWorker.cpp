#include "geocoder/SuggestionWorker.h"

namespace geocoder {

void CSuggestionWorker::Request(const ExtBSTR& text, int32_t tableIndex) {
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_closed) {
            return;
        }
        m_pending = text;
        m_pendingIndex = tableIndex;
        if (!m_active) {
            m_active = true;
            start = true;
        }
    }
    if (start) {
        // A thread that has just decided to end may still be held: wait for it, so Start
        // really starts the next one.
        Wait(INFINITE);
        Start(0, m_owner);
    }
}

void CSuggestionWorker::Close() noexcept {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        m_pending = ExtBSTR();
    }
    Wait(INFINITE);
}

bool CSuggestionWorker::Run() {
    for (;;) {
        ExtBSTR text;
        int32_t index = 0;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_closed || m_pending.Length() == 0) {
                m_pending = ExtBSTR();
                m_active = false;
                return true;
            }
            text = m_pending;
            m_pending = ExtBSTR();
            index = m_pendingIndex;
        }
        try {
            m_search(text, index);
        } catch (...) {
            // The search reports its own failures; the worker goes on with the next request.
        }
    }
}

} // namespace geocoder
