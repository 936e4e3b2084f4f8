#include "addressmonitor/geoindex/GeoIndexProviders.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "common/variant/VariantArray.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"

#include <array>
#include <filesystem>

namespace addressmonitor {
namespace {

// One bracketed identifier: "[" + text without "]" + "]".
bool IsBracketed(std::u16string_view name) {
    return name.size() >= 2 && name.front() == u'[' && name.back() == u']' &&
           name.substr(1, name.size() - 2).find(u']') == std::u16string_view::npos;
}

// The name in the delimiters, or nullopt when it holds the closing one.
std::optional<std::u16string> Delimited(const std::u16string& name, char16_t open, char16_t close) {
    if (name.find(close) != std::u16string::npos) {
        return std::nullopt;
    }
    return std::u16string(1, open) + name + std::u16string(1, close);
}

// The text of the upper-cased string from the key up to the next ";" (or the end), trimmed.
std::u16string KeyItem(const std::u16string& upper, std::u16string_view key) {
    const auto at = upper.find(key);
    if (at == std::u16string::npos) {
        return {};
    }
    const auto end = upper.find(u';', at);
    return TrimmedBlanks(std::u16string_view(upper).substr(
        at, end == std::u16string::npos ? std::u16string::npos : end - at));
}

// Folder, name and extension of a path written with "\" or "/".
struct PathPieces {
    std::u16string folder; // without the trailing separator
    std::u16string name;
    std::u16string extension;
};

PathPieces Pieces(std::u16string_view path) {
    PathPieces pieces;
    const auto slash = path.find_last_of(u"\\/");
    std::u16string_view file = path;
    if (slash != std::u16string_view::npos) {
        pieces.folder = path.substr(0, slash);
        file = path.substr(slash + 1);
    }
    const auto dot = file.find_last_of(u'.');
    pieces.name = file.substr(0, dot);
    if (dot != std::u16string_view::npos) {
        pieces.extension = file.substr(dot);
    }
    return pieces;
}

std::vector<std::u16string> SplitAt(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::u16string_view::npos ? at : at - start));
        if (at == std::u16string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

// --- Jet ---

bool GeoIndexDBJet::Connect() {
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    if (m_connection->IsOpen()) {
        return true;
    }
    const auto attempt = [this](const std::u16string& connectionString) {
        std::u16string errorText;
        if (m_connection->Connect(connectionString, m_user, m_password, errorText, false)) {
            return true;
        }
        m_lastError = m_connection->GetLastError();
        ReportText(errorText, errorText);
        return false;
    };
    if (attempt(m_connectionString)) {
        return true;
    }
    for (const auto& password : m_passwords) {
        const auto candidate = u"Provider=" + GetProviderName() + u";Jet OLEDB:Database Password=" +
                               password + u";Data Source=" + GetDatabaseName();
        if (attempt(candidate)) {
            m_connectionString = candidate;
            return true;
        }
    }
    return false;
}

bool GeoIndexDBJet::ParseConnectionString() {
    static constexpr std::u16string_view kKey = u"Data Source=";
    const auto at = m_connectionString.find(kKey);
    if (at == std::u16string::npos) {
        ReportText(u"the connection string names no file (Data Source=)", u"ParseConnectionString");
        return false;
    }
    m_path = m_connectionString.substr(at + kKey.size());
    const auto file = Pieces(m_path);
    const auto folder = Pieces(file.folder);
    m_layerName = UpperCased(folder.extension) == u".ADR" ? folder.name : file.name;
    return true;
}

void GeoIndexDBJet::SetPasswords(const VARIANT& passwords) {
    m_passwords.clear();
    auto copy = passwords;
    VariantArray array(copy);
    if (!array.HasData()) {
        return;
    }
    for (int32_t i = 0; i < array.Rows(); ++i) {
        m_passwords.push_back(ToText(array.GetAt(array.RowLowerBound() + i, -1), u""));
    }
}

std::u16string GeoIndexDBJet::GetPath() {
    const auto slash = m_path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : m_path.substr(0, slash + 1);
}

bool GeoIndexDBJet::CreateDatabase() {
    const auto folder = GetPath();
    const auto native = platform::fs::NativePath(folder);
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(native, error) &&
        !std::filesystem::create_directory(native, error)) {
        ReportText(ResourceText(kMsgCreateFolderFailed) + u": " + com::ToUtf16(error.message()),
                   u"CreateDatabase");
        return false;
    }
    try {
        auto catalog = CreateAdoObject<_Catalog>(CLSID_Catalog);
        catalog->Create(u"Provider=" + GetProviderName() + u";Data Source=" + GetDatabaseName() +
                        u";Jet OLEDB:Engine Type=5");
        return true;
    } catch (const _com_error& e) {
        m_lastError = {e.Error(), e.Description()};
        ReportText(e.Description(), u"CreateDatabase");
        return false;
    }
}

bool GeoIndexDBJet::DeleteDatabase() {
    if (m_connection != nullptr && !m_connection->Close(m_lastErrorText)) {
        m_lastError = m_connection->GetLastError();
        m_lastErrorContext = m_lastErrorText;
    }
    std::error_code error;
    if (!std::filesystem::remove(platform::fs::NativePath(GetDatabaseName()), error)) {
        ReportText(ResourceText(kMsgDeleteAccessFailed), u"DeleteDatabase");
        return false;
    }
    return true;
}

std::u16string GeoIndexDBJet::GetTypeName(int32_t type) {
    switch (type) {
    case 2:
    case 3:
        return u" INT";
    case 5:
        return u" FLOAT";
    case 7:
    case 133:
    case 134:
    case 135:
        return u" TIMESTAMP";
    case 11:
        return u" BIT";
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return u" VARCHAR";
    default:
        return {};
    }
}

std::optional<std::u16string> GeoIndexDBJet::QuoteName(const std::u16string& name, bool quote) {
    if (!quote || name.empty()) {
        return name;
    }
    if (IsBracketed(name)) {
        return name;
    }
    return Delimited(name, u'[', u']');
}

std::u16string GeoIndexDBJet::PrepareSelect(const std::u16string& statement) {
    const auto select = statement.find(u"SELECT");
    const auto from = statement.rfind(u"FROM");
    if (select == std::u16string::npos || from == std::u16string::npos || from < select + 6) {
        return statement;
    }
    const auto list =
        TrimmedBlanks(std::u16string_view(statement).substr(select + 6, from - select - 6));
    std::u16string rewritten;
    bool first = true;
    for (auto item : SplitAt(list, u',')) {
        item = TrimmedBlanks(item);
        const auto upper = UpperCased(item);
        std::u16string out;
        if (upper.find(u" AS ") != std::u16string::npos) {
            for (const auto& word : SplitAt(item, u' ')) {
                const auto upperWord = UpperCased(word);
                out += upperWord == u"AS" ? std::u16string(u" AS ") : u"[" + upperWord + u"]";
            }
        } else if (item.find(u'[') != std::u16string::npos || item == u"*" || upper == u"AS" ||
                   upper.find(u"COUNT(") != std::u16string::npos) {
            out = item;
        } else {
            out = u"[" + item + u"]";
        }
        if (!first) {
            rewritten += u',';
        }
        first = false;
        rewritten += out;
    }
    return statement.substr(0, select) + u"SELECT " + rewritten + u" FROM" +
           statement.substr(from + 4);
}

// --- servers ---

bool GeoIndexDBServer::ParseConnectionString() {
    m_layerName.clear();
    static constexpr std::u16string_view kKey = u"LAYERNAME=";
    const auto at = m_connectionString.find(kKey);
    if (at == std::u16string::npos) {
        return false;
    }
    m_layerName = m_connectionString.substr(at + kKey.size());
    const auto upper = UpperCased(m_connectionString);
    const auto dataSource = KeyItem(upper, u"DATA SOURCE");
    const auto catalog = KeyItem(upper, u"INITIAL CATALOG");
    m_imagePath.clear();
    if (const auto image = upper.find(u"IMAGEPATH"); image != std::u16string::npos) {
        const auto end = upper.find(u';', image);
        if (end != std::u16string::npos) {
            const auto item = std::u16string_view(upper).substr(image, end - image);
            const auto eq = item.find(u'=');
            if (eq != std::u16string_view::npos) {
                const auto next = item.find(u'=', eq + 1);
                m_imagePath = TrimmedBlanks(
                    item.substr(eq + 1, next == std::u16string_view::npos ? next : next - eq - 1));
            }
        }
    }
    m_path = u"SQL:" + dataSource + u";" + catalog + u";" + UpperCased(m_layerName);
    return true;
}

std::u16string GeoIndexDBServer::TableName(int32_t kind) {
    static constexpr std::array<std::u16string_view, 5> kSuffixes{u"__IDX", u"__REFS", u"__FLTDEFS",
                                                                  u"__FLTPROPS", u"__PROPS"};
    if (kind < 0 || kind >= static_cast<int32_t>(kSuffixes.size())) {
        return {};
    }
    return u"MAL_" + GetLayerName() + std::u16string(kSuffixes[static_cast<size_t>(kind)]);
}

std::u16string GeoIndexDBServer::GetTypeName(int32_t type) {
    switch (type) {
    case 2:
    case 3:
        return u" INT";
    case 5:
        return u" FLOAT";
    case 7:
    case 133:
    case 134:
    case 135:
        return u" TIMESTAMP";
    case 11:
        return u" BINARY";
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return u" VARCHAR";
    default:
        return {};
    }
}

std::optional<std::u16string> GeoIndexDBSQLServer::QuoteName(const std::u16string& name,
                                                             bool quote) {
    std::u16string plain = name;
    if (const auto colon = name.find(u':'); colon != std::u16string::npos) {
        m_qualifier = name.substr(0, colon);
        plain = name.substr(colon + 1);
    } else {
        m_qualifier.clear();
    }
    plain = TrimmedBlanks(plain);
    if (!quote || plain.empty()) {
        return plain;
    }
    if (IsBracketed(plain)) {
        return plain;
    }
    return Delimited(plain, u'[', u']');
}

int32_t GeoIndexDBOracle::NormalizeType(int32_t type) {
    return type == 72 ? 3 : GeoIndexDB::NormalizeType(type);
}

std::u16string GeoIndexDBOracle::GetTypeName(int32_t type) {
    switch (type) {
    case 2:
    case 3:
        return u" NUMBER";
    case 5:
        return u" FLOAT";
    case 7:
    case 133:
    case 134:
    case 135:
        return u" DATE";
    case 11:
        return u" BOOLEAN";
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return u" VARCHAR2";
    default:
        return {};
    }
}

std::optional<std::u16string> GeoIndexDBOracle::QuoteName(const std::u16string& name, bool quote) {
    if (!quote) {
        return name;
    }
    return Delimited(name, u'"', u'"');
}

std::optional<std::u16string> GeoIndexDBDB2::QuoteName(const std::u16string& name, bool quote) {
    auto plain = TrimmedBlanks(name);
    if (!quote || plain.empty()) {
        return plain;
    }
    return Delimited(plain, u'"', u'"');
}

} // namespace addressmonitor
