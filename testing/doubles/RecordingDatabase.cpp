#include "testing/doubles/RecordingDatabase.h"

#include "platform/ado/SqlDialect.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace fixtures {

struct RecordingDatabase::State {
    struct Answer {
        std::string match;
        bool isError = false;
        HRESULT hr = S_OK;
        std::string message;
        std::vector<ado::ResultColumn> columns;
        std::vector<std::vector<ado::DbValue>> rows;
    };

    mutable std::mutex mutex; // guards everything below
    std::condition_variable released;
    bool stalled = false;
    std::deque<Answer> answers;
    std::vector<Statement> statements;
    std::vector<std::u16string> opened;
    std::deque<ado::DatabaseError> openFailures;  // the next opens fail, in order
    std::deque<ado::DatabaseError> beginFailures; // the next transactions fail to begin
    int64_t lastRowId = 0;
    std::vector<std::pair<ado::TableInfo, std::vector<ado::ColumnInfo>>> tables;

    // The first scripted answer for the statement, taken out of the script unless peeking.
    std::optional<Answer> Take(const std::string& sql, bool peek) {
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            if (sql.find(it->match) != std::string::npos) {
                Answer answer = *it;
                if (!peek) {
                    answers.erase(it);
                }
                return answer;
            }
        }
        return std::nullopt;
    }
};

namespace {

class RecordingSession final : public ado::Session {
public:
    explicit RecordingSession(std::shared_ptr<RecordingDatabase::State> state)
        : m_state(std::move(state)) {}

    ado::ResultSet Run(const std::string& sql, std::span<const ado::DbValue> parameters,
                       const ado::RunOptions& options) override {
        std::lock_guard guard(m_state->mutex);
        m_state->statements.push_back({sql, {parameters.begin(), parameters.end()}});
        ado::ResultSet result;
        if (auto answer = m_state->Take(sql, false)) {
            if (answer->isError) {
                throw ado::DatabaseError(answer->hr, answer->message);
            }
            result.isQuery = true;
            result.columns = std::move(answer->columns);
            if (options.wantRows) {
                result.rows = std::move(answer->rows);
            }
            return result;
        }
        DropDefinedColumn(sql);
        const std::string keyword = ado::FirstKeyword(sql);
        result.isQuery = keyword == "SELECT" || keyword == "WITH";
        if (keyword == "INSERT") {
            ++m_state->lastRowId;
        }
        return result;
    }
    std::vector<ado::ResultColumn> Describe(const std::string& sql) override {
        std::lock_guard guard(m_state->mutex);
        auto answer = m_state->Take(sql, true);
        return answer && !answer->isError ? answer->columns : std::vector<ado::ResultColumn>();
    }
    int64_t LastInsertRowId() override {
        std::lock_guard guard(m_state->mutex);
        return m_state->lastRowId;
    }
    void Begin(int level) override {
        {
            std::lock_guard guard(m_state->mutex);
            if (!m_state->beginFailures.empty()) {
                const ado::DatabaseError failure = m_state->beginFailures.front();
                m_state->beginFailures.pop_front();
                throw failure;
            }
        }
        Record("BEGIN " + std::to_string(level));
    }
    void Commit(int level) override { Record("COMMIT " + std::to_string(level)); }
    void Rollback(int level) override { Record("ROLLBACK " + std::to_string(level)); }
    bool HasTable(const std::string&) override { return true; }
    bool HasColumn(const std::string&, const std::string&) override { return true; }
    ado::TableKey KeyOf(const std::string&) override {
        ado::TableKey key;
        key.rowid = true;
        key.hasRowid = true;
        return key;
    }
    bool ReadOnly() const override { return false; }
    std::vector<ado::TableInfo> ListTables() override {
        std::lock_guard guard(m_state->mutex);
        std::vector<ado::TableInfo> tables;
        for (const auto& table : m_state->tables) {
            tables.push_back(table.first);
        }
        return tables;
    }
    std::vector<ado::ColumnInfo> ListColumns(const std::string& table) override {
        std::lock_guard guard(m_state->mutex);
        for (const auto& [info, columns] : m_state->tables) {
            if (EqualNoCase(info.name, table)) {
                return columns;
            }
        }
        throw ado::DatabaseError(DB_E_ERRORSINCOMMAND, "no table " + table);
    }

private:
    // "ALTER TABLE t DROP COLUMN c" on a defined table removes the column from it.
    void DropDefinedColumn(const std::string& sql) {
        std::vector<std::string> words;
        for (const auto& token : ado::Tokenize(sql)) {
            if (token.kind == ado::TokenKind::kWord || token.kind == ado::TokenKind::kQuoted) {
                words.push_back(ado::Unquote(token.text));
            }
        }
        if (words.size() != 6 || !EqualNoCase(words[0], "ALTER") ||
            !EqualNoCase(words[1], "TABLE") || !EqualNoCase(words[3], "DROP") ||
            !EqualNoCase(words[4], "COLUMN")) {
            return;
        }
        for (auto& [info, columns] : m_state->tables) {
            if (EqualNoCase(info.name, words[2])) {
                std::erase_if(columns, [&words](const ado::ColumnInfo& column) {
                    return EqualNoCase(column.name, words[5]);
                });
            }
        }
    }
    static bool EqualNoCase(const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    }

    void Record(std::string text) {
        std::lock_guard guard(m_state->mutex);
        m_state->statements.push_back({std::move(text), {}});
    }

    std::shared_ptr<RecordingDatabase::State> m_state;
};

} // namespace

RecordingDatabase::RecordingDatabase(std::u16string provider) : m_state(std::make_shared<State>()) {
    std::weak_ptr<State> weak = m_state;
    m_token = ado::RegisterProvider(
        std::move(provider),
        [weak](const ado::ConnectionString& items,
               const ado::SessionSettings& settings) -> std::unique_ptr<ado::Session> {
            auto state = weak.lock();
            if (!state) {
                throw ado::DatabaseError(adErrProviderNotFound, "the fake database is gone");
            }
            std::unique_lock lock(state->mutex);
            std::u16string text;
            for (const auto& item : items.Items()) {
                text += item.key + u"=" + item.value + u";";
            }
            state->opened.push_back(text);
            const auto limit = std::chrono::seconds(settings.connectionTimeoutSeconds);
            if (!state->released.wait_for(lock, limit, [&] { return !state->stalled; })) {
                throw ado::DatabaseError(adErrInvalidConnection, "the connection timed out");
            }
            if (!state->openFailures.empty()) {
                const ado::DatabaseError failure = state->openFailures.front();
                state->openFailures.pop_front();
                throw failure;
            }
            return std::make_unique<RecordingSession>(state);
        });
}

RecordingDatabase::~RecordingDatabase() {
    ado::UnregisterProvider(m_token);
    ReleaseOpens();
}

void RecordingDatabase::AnswerRows(std::string match, std::vector<ado::ResultColumn> columns,
                                   std::vector<std::vector<ado::DbValue>> rows) {
    std::lock_guard guard(m_state->mutex);
    State::Answer answer;
    answer.match = std::move(match);
    answer.columns = std::move(columns);
    answer.rows = std::move(rows);
    m_state->answers.push_back(std::move(answer));
}

void RecordingDatabase::AnswerError(std::string match, HRESULT hr, std::string message) {
    std::lock_guard guard(m_state->mutex);
    State::Answer answer;
    answer.match = std::move(match);
    answer.isError = true;
    answer.hr = hr;
    answer.message = std::move(message);
    m_state->answers.push_back(std::move(answer));
}

void RecordingDatabase::FailNextOpen(HRESULT hr, const std::string& message) {
    std::lock_guard guard(m_state->mutex);
    m_state->openFailures.emplace_back(hr, message);
}

void RecordingDatabase::FailNextBegin(HRESULT hr, const std::string& message) {
    std::lock_guard guard(m_state->mutex);
    m_state->beginFailures.emplace_back(hr, message);
}

void RecordingDatabase::StallOpens() {
    std::lock_guard guard(m_state->mutex);
    m_state->stalled = true;
}

void RecordingDatabase::ReleaseOpens() {
    {
        std::lock_guard guard(m_state->mutex);
        m_state->stalled = false;
    }
    m_state->released.notify_all();
}

std::vector<RecordingDatabase::Statement> RecordingDatabase::Statements() const {
    std::lock_guard guard(m_state->mutex);
    return m_state->statements;
}

std::vector<std::u16string> RecordingDatabase::OpenedConnectionStrings() const {
    std::lock_guard guard(m_state->mutex);
    return m_state->opened;
}

void RecordingDatabase::DefineTable(std::string name, std::vector<ado::ColumnInfo> columns) {
    std::lock_guard guard(m_state->mutex);
    m_state->tables.emplace_back(ado::TableInfo{std::move(name), false}, std::move(columns));
}

} // namespace fixtures
