/*
 * Turns a folder of C++ headers into a list of dispatch interfaces and a table of callable member
 * names, using a token scan instead of a compiler. ReadPublishedInterfaces collects and sorts the
 * headers, and Tokens and ReadHeader then fill three maps shared by all the headers: interface
 * ids, id aliases and class declarations. Only after the last header is read are the bases and
 * aliases followed, so a class may refer to one declared in a later header. DerivesFromDispatch
 * then picks the classes, and LateBoundMember turns their methods into the names and argument
 * counts to merge.
 */
#include "apptests/sweep/PublishedInterfaces.h"

#include "platform/base/Utf.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace sweep {

namespace {

namespace fs = std::filesystem;

// A header as tokens: identifiers and numbers, string literals (with their quotes) and single
// punctuation characters; comments are dropped.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            // The scan stops on the newline itself, which the whitespace branch then consumes; a
            // comment on the last line without a newline ends the text.
            i = text.find('\n', i);
            i = i == std::string::npos ? n : i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            i = i == std::string::npos ? n : i + 2;
        } else if (c == '"' || c == '\'') {
            size_t end = i + 1;
            while (end < n && text[end] != c) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal. This can carry end past n for unterminated text; substr then clips
                // the token and the outer loop finishes.
                end += text[end] == '\\' ? 2 : 1;
            }
            tokens.push_back(text.substr(i, end + 1 - i));
            i = end + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_') {
            size_t end = i;
            while (end < n &&
                   (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) {
                ++end;
            }
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else {
            // Operators come out one character at a time, so "::" is two ":" tokens and ">>"
            // closes two template levels in CountParameters.
            tokens.emplace_back(1, c);
            ++i;
        }
    }
    return tokens;
}

// Tokens puts numbers and names through the same branch, so the first character has to tell them
// apart: "42" is refused, "_x" accepted.
bool IsIdentifier(const std::string& token) {
    return !token.empty() &&
           (std::isalpha(static_cast<unsigned char>(token[0])) != 0 || token[0] == '_');
}

struct ClassDeclaration {
    // Names as written after the access specifier; they are looked up in the class map later and
    // need not be in it.
    std::vector<std::string> bases;
    // The token assigned to kIid in the class body, or empty when there is none; the reader then
    // falls back to "IID_" plus the class name.
    std::string iidName;
    std::vector<std::pair<std::string, int>> methods; // name, parameters
};

// The parameters of a declaration whose '(' is at tokens[open]; *close gets the index of ')'.
int CountParameters(const std::vector<std::string>& tokens, size_t open, size_t* close) {
    int depth = 0;
    int commas = 0;
    bool any = false;
    size_t i = open;
    for (; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        // The opening parenthesis itself raises the depth to 1, so only commas directly in the
        // parameter list count. For "(std::map<int, long> a, BSTR* b)" the comma inside the angle
        // brackets is at depth 2, which leaves one comma and a result of 2.
        if (t == "(" || t == "<" || t == "[" || t == "{") {
            ++depth;
        } else if (t == ")" || t == ">" || t == "]" || t == "}") {
            if (--depth == 0) {
                break;
            }
        } else if (depth == 1) {
            if (t == ",") {
                ++commas;
            } else if (t != "void" || any) {
                any = true;
            }
        }
    }
    *close = i;
    return any ? commas + 1 : 0;
}

// Adds one header's declarations to the maps, which keep what earlier headers put there; a name
// met again replaces its earlier entry. The loop bound guarantees that tokens[i + 3] exists, and
// anything further ahead is checked where it is used.
void ReadHeader(const std::vector<std::string>& tokens, std::map<std::string, IID>& iids,
                std::map<std::string, std::string>& aliases,
                std::map<std::string, ClassDeclaration>& classes) {
    for (size_t i = 0; i + 3 < tokens.size(); ++i) {
        // IID IID_X = MakeGuid("...");   IID IID_X = IID_Y;
        if (tokens[i] == "IID" && tokens[i + 1].rfind("IID_", 0) == 0 && tokens[i + 2] == "=") {
            // The literal is two tokens on, after the parenthesis, and still has its quotes; a
            // size above 2 means there is text between them. The quotes are exchanged for the
            // braces put around the text for ParseGuid, and a text it refuses leaves no entry.
            if (tokens[i + 3] == "MakeGuid" && i + 5 < tokens.size() && tokens[i + 5].size() > 2) {
                const std::string text =
                    "{" + tokens[i + 5].substr(1, tokens[i + 5].size() - 2) + "}";
                const std::u16string wide = platform::base::Utf8ToUtf16(text);
                GUID guid{};
                if (com::ParseGuid(wide.data(), wide.size(), guid)) {
                    iids[tokens[i + 1]] = guid;
                }
            } else if (tokens[i + 3].rfind("IID_", 0) == 0) {
                aliases[tokens[i + 1]] = tokens[i + 3];
            }
            continue;
        }
        if (tokens[i] != "class" || (i > 0 && tokens[i - 1] == "enum") ||
            !IsIdentifier(tokens[i + 1])) {
            continue;
        }
        const std::string name = tokens[i + 1];
        size_t j = i + 2;
        if (tokens[j] == "final") {
            ++j;
        }
        if (tokens[j] != ":" && tokens[j] != "{") {
            continue; // a forward declaration, a template parameter
        }
        ClassDeclaration declaration;
        // Collects bases up to the body. Only a name preceded by an access specifier is recorded,
        // so a base with implied access does not count.
        for (; j < tokens.size() && tokens[j] != "{" && tokens[j] != ";"; ++j) {
            if ((tokens[j] == "public" || tokens[j] == "protected" || tokens[j] == "private") &&
                j + 1 < tokens.size()) {
                declaration.bases.push_back(tokens[j + 1]);
            }
        }
        if (j >= tokens.size() || tokens[j] != "{") {
            continue;
        }
        int depth = 0;
        // Starts on the opening brace, so depth returns to 0 at the brace that closes the class;
        // inline bodies and nested types in between only raise and lower it.
        for (; j < tokens.size(); ++j) {
            const std::string& t = tokens[j];
            if (t == "{") {
                ++depth;
            } else if (t == "}") {
                if (--depth == 0) {
                    break;
                }
            } else if (t == "kIid" && j + 2 < tokens.size() && tokens[j + 1] == "=") {
                declaration.iidName = tokens[j + 2];
            } else if (t == "virtual" && j + 3 < tokens.size() && tokens[j + 1] == "HRESULT" &&
                       IsIdentifier(tokens[j + 2]) && tokens[j + 3] == "(") {
                size_t close = j + 3;
                const int parameters = CountParameters(tokens, j + 3, &close);
                declaration.methods.emplace_back(tokens[j + 2], parameters);
                // Resumes after the parameter list, so braces in a default argument do not disturb
                // the depth count.
                j = close;
            }
        }
        classes[name] = std::move(declaration);
        // Continues behind the class body; a class nested in it therefore gets no entry of its
        // own.
        i = j;
    }
}

// Walks up the bases by name. IDispatch is recognised before the lookup, so it need not be
// declared in the headers. The visiting set stops circular bases, and a base reached a second time
// may answer false, because any_of would already have stopped had its first visit found IDispatch.
bool DerivesFromDispatch(const std::string& name,
                         const std::map<std::string, ClassDeclaration>& classes,
                         std::set<std::string>& visiting) {
    if (name == "IDispatch") {
        return true;
    }
    const auto found = classes.find(name);
    if (found == classes.end() || !visiting.insert(name).second) {
        return false;
    }
    return std::any_of(
        found->second.bases.begin(), found->second.bases.end(),
        [&](const std::string& base) { return DerivesFromDispatch(base, classes, visiting); });
}

// The arguments a late-bound call of a declared method takes: a property get returns its
// last parameter, so the call gives the ones before it.
std::pair<std::string, int> LateBoundMember(const std::string& method, int parameters) {
    for (const char* prefix : {"get_", "put_", "putref_"}) {
        const std::string p = prefix;
        // The length check keeps a method called just "get_" from becoming an empty name. With one
        // parameter, get_Name gives Name with 0 arguments; get_Item with an index and a result
        // gives Item with 1; put_Item with an index and a value keeps 2.
        if (method.rfind(p, 0) == 0 && method.size() > p.size()) {
            return {method.substr(p.size()),
                    p == "get_" ? std::max(parameters - 1, 0) : parameters};
        }
    }
    return {method, parameters};
}

} // namespace

PublishedInterfaces ReadPublishedInterfaces(const std::string& folder) {
    std::vector<fs::path> headers;
    std::error_code error;
    // The error code stops the walk instead of an exception, so a folder that cannot be opened
    // ends up as an empty list and the throw below.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".h") {
            headers.push_back(it->path());
        }
    }
    if (headers.empty()) {
        throw std::runtime_error("no published headers in " + folder);
    }
    // Directory iteration has no defined order; sorting makes the result, and which of two equal
    // names wins, repeatable.
    std::sort(headers.begin(), headers.end());

    std::map<std::string, IID> iids;
    std::map<std::string, std::string> aliases;
    std::map<std::string, ClassDeclaration> classes;
    std::vector<std::string> order;
    for (const fs::path& header : headers) {
        std::ifstream in(header);
        std::stringstream text;
        text << in.rdbuf();
        const std::vector<std::string> tokens = Tokens(text.str());
        ReadHeader(tokens, iids, aliases, classes);
        // The class map is sorted by name, so a second pass over the tokens recovers the order of
        // appearance, each name once.
        for (size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i] == "class" && classes.count(tokens[i + 1]) != 0 &&
                std::find(order.begin(), order.end(), tokens[i + 1]) == order.end()) {
                order.push_back(tokens[i + 1]);
            }
        }
    }

    PublishedInterfaces published;
    std::map<std::u16string, int> members;
    for (const std::string& name : order) {
        std::set<std::string> visiting;
        if (!DerivesFromDispatch(name, classes, visiting)) {
            continue;
        }
        const ClassDeclaration& declaration = classes.at(name);
        std::string iidName = declaration.iidName.empty() ? "IID_" + name : declaration.iidName;
        // Follows IID_A = IID_B to the name that has a GUID. The limit of four hops also ends
        // aliases that refer to each other.
        for (int hops = 0; hops < 4 && aliases.count(iidName) != 0; ++hops) {
            iidName = aliases.at(iidName);
        }
        // A class without a known id is left out of the dual interfaces, but its methods below
        // still count.
        if (const auto iid = iids.find(iidName); iid != iids.end()) {
            published.dualInterfaces.push_back({name, iid->second});
        }
        for (const auto& [method, parameters] : declaration.methods) {
            const auto [member, arguments] = LateBoundMember(method, parameters);
            // A new name starts at 0. With get_Name (0 arguments) and put_Name (1), both merge
            // into Name with 1.
            int& most = members[platform::base::Utf8ToUtf16(member)];
            most = std::max(most, arguments);
        }
    }
    for (const auto& [name, arguments] : members) {
        published.members.push_back({name, arguments});
    }
    return published;
}

} // namespace sweep
