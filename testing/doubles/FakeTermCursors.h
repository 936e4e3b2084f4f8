/*
 * Serves term rows and full-term-to-abbreviation rows from vectors, with result codes in place of
 * exceptions: 0 for success, a negative number otherwise. A relation cursor walks its rows group
 * by group and positions a term cursor on either side of the current row by looking up the id
 * stored there. Term cursors made by CreateSibling share one table but move independently.
 */
#pragma once
// Small in-memory term and relation tables, read through the same cursor interfaces as the
// map's tables (for the dictionary tests and the preprocessor benchmark).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/locating/index/TermCursors.h"

struct FakeTerm {
    uint32_t id = 0;
    std::string text;
    uint16_t language = 57;
    uint8_t position = 1;
    int8_t weight = 0;
    uint8_t separator = 0;
    int32_t code = 0;
};

class FakeTermCursor : public TermRecordCursor {
public:
    // The table sits behind a shared pointer so that siblings can read the same rows without
    // copying them.
    explicit FakeTermCursor(std::vector<FakeTerm> terms)
        : m_terms(std::make_shared<std::vector<FakeTerm>>(std::move(terms))) {}

    int32_t MoveFirst() override { return Set(0); }
    int32_t MoveNext() override { return Set(m_index + 1); }
    // Searches for the term's id, not its row number, and takes the first match. An unknown id
    // answers -1036 and leaves the cursor where it was.
    int32_t MoveToIndex(uint32_t number) override {
        for (size_t i = 0; i < m_terms->size(); ++i) {
            if ((*m_terms)[i].id == number) {
                return Set(static_cast<int32_t>(i));
            }
        }
        return -1036;
    }
    int32_t GetText(Utf8String& text) const override {
        return Read([&](const FakeTerm& t) { text = Utf8String::FromUtf8(t.text.c_str()); });
    }
    int32_t GetCode(int32_t& code) const override {
        return Read([&](const FakeTerm& t) { code = t.code; });
    }
    int32_t GetLanguage(uint16_t& language) const override {
        return Read([&](const FakeTerm& t) { language = t.language; });
    }
    int32_t GetPosition(uint8_t& position) const override {
        return Read([&](const FakeTerm& t) { position = t.position; });
    }
    int32_t GetWeight(int8_t& weight) const override {
        return Read([&](const FakeTerm& t) { weight = t.weight; });
    }
    int32_t GetSeparator(uint8_t& separator) const override {
        return Read([&](const FakeTerm& t) { separator = t.separator; });
    }
    std::unique_ptr<TermRecordCursor> CreateSibling() const override {
        // The sibling is built with an empty table, then pointed at this one's; it starts before
        // the first row, whatever the position here.
        auto sibling = std::make_unique<FakeTermCursor>(std::vector<FakeTerm>());
        sibling->m_terms = m_terms;
        return sibling;
    }

private:
    int32_t Set(int32_t index) {
        // The index is stored even when it lies outside the table, so after running off the end
        // the getters answer -1043 until a move lands on a row again.
        m_index = index;
        return index >= 0 && index < static_cast<int32_t>(m_terms->size()) ? 0 : -1043;
    }
    template <typename F> int32_t Read(F&& read) const {
        if (m_index < 0 || m_index >= static_cast<int32_t>(m_terms->size())) {
            return -1043;
        }
        read((*m_terms)[static_cast<size_t>(m_index)]);
        return 0;
    }

    std::shared_ptr<std::vector<FakeTerm>> m_terms;
    // Before the first row: getters fail until a move, and a first MoveNext lands on row 0.
    int32_t m_index = -1;
};

// Rows {full term id, abbreviation id}; the rows of one full term lie together.
class FakeRelationCursor : public TermRelationCursor {
public:
    explicit FakeRelationCursor(std::vector<std::pair<uint32_t, uint32_t>> rows)
        : m_rows(std::move(rows)) {}

    int32_t MoveFirst() override {
        m_index = m_groupStart = 0;
        return m_rows.empty() ? -1043 : 0;
    }
    int32_t NextGroup() override {
        // The scan starts at the group's first row, so it does not matter how far NextInGroup
        // went. With rows {1,5}, {1,6}, {2,7} it goes from row 0 to row 2; a further call answers
        // -1043 and leaves the cursor in the last group.
        size_t i = m_groupStart;
        while (i < m_rows.size() && m_rows[i].first == m_rows[m_groupStart].first) {
            ++i;
        }
        if (i >= m_rows.size()) {
            return -1043;
        }
        m_index = m_groupStart = i;
        return 0;
    }
    int32_t FirstInGroup() override {
        m_index = m_groupStart;
        return m_index < m_rows.size() ? 0 : -1043;
    }
    int32_t NextInGroup() override {
        if (m_index + 1 < m_rows.size() && m_rows[m_index + 1].first == m_rows[m_index].first) {
            ++m_index;
            return 0;
        }
        return -1043;
    }
    // Passes on the term cursor's own answer, so an id missing from a FakeTermCursor comes back as
    // -1036, while having no current row gives -1043.
    int32_t PositionFullTerm(TermRecordCursor& terms) const override {
        return m_index < m_rows.size() ? terms.MoveToIndex(m_rows[m_index].first) : -1043;
    }
    int32_t PositionAbbreviation(TermRecordCursor& terms) const override {
        return m_index < m_rows.size() ? terms.MoveToIndex(m_rows[m_index].second) : -1043;
    }

private:
    std::vector<std::pair<uint32_t, uint32_t>> m_rows;
    size_t m_index = 0;
    size_t m_groupStart = 0;
};
