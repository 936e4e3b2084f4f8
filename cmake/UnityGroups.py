#!/usr/bin/env python3
"""Groups a target's sources into unity batches whose members never define the same name.

Usage: UnityGroups.py BATCH_SIZE LISTING OUTPUT CACHE

LISTING has a line "<target><TAB><source>" per source; OUTPUT becomes CMake code that puts
each target's sources into groups of at most BATCH_SIZE (the UNITY_GROUP property). CACHE
keeps the names read from each file between runs. Sources of one group are compiled as one translation unit, so two sources
that both define a name at file scope (in an unnamed namespace, `static`, or a macro) must not
share a group. The names are read from the text as a reader skims it: declarations directly
inside an unnamed namespace, `static` declarations at namespace scope, and macros. Reading too
many names only makes more, smaller groups; a collision it misses shows as a compile error,
and the source then goes into cmake/UnityExclusions.cmake.
"""
import json
import os
import re
import sys

KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "break", "case", "catch", "char", "char16_t",
    "char32_t", "char8_t", "class", "const", "consteval", "constexpr", "constinit", "continue",
    "decltype", "default", "delete", "do", "double", "else", "enum", "explicit", "extern",
    "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable",
    "namespace", "new", "noexcept", "nullptr", "operator", "private", "protected", "public",
    "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "throw", "true", "try", "typedef", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "while", "override", "final",
    "requires", "concept", "co_return", "co_await", "co_yield", "reinterpret_cast",
    "const_cast", "dynamic_cast", "typeid", "wchar_t",
}

TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
  | (?P<pp>^[ \t]*\#[^\n]*(?:\\\n[^\n]*)*)
  | (?P<number>\d[\w.']*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<scope>::)
  | (?P<punct>[{}()\[\];=,<>:])
  | (?P<space>\s+)
  | (?P<other>.)
""", re.S | re.M | re.X)

IDENT = re.compile(r"[A-Za-z_]\w*")
DEFINE = re.compile(r"^\s*#\s*define\s+(\w+)")
UNDEF = re.compile(r"^\s*#\s*undef\s+(\w+)")


USING_DIRECTIVE = re.compile(r"^using\s+namespace\s", re.M)


def file_names(text):
    """The names a source declares at file scope, and every identifier it mentions; None for
    a source that must be compiled on its own.

    A source that brings a namespace in at file scope (`using namespace`) and declares names
    of its own may meet that namespace's names from the headers its group's other members
    include, and then its own names are ambiguous: it is compiled on its own."""
    declared = file_scope_names(text)
    if declared and USING_DIRECTIVE.search(text):
        return None
    used = set(m.group(0) for m in IDENT.finditer(text))
    return declared, used


def file_scope_names(text):
    names = set()
    undefined = set()
    # Each open brace is a namespace ("named" or "unnamed") or something else ("block").
    braces = []
    statement = []  # tokens of the current statement at namespace scope
    pending_namespace = None  # None, or the tokens since "namespace"
    paren = 0
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        value = match.group(kind)
        if kind in ("comment", "space", "string", "other", "delim", "number"):
            continue
        if kind == "pp":
            define = DEFINE.match(value)
            if define:
                names.add(define.group(1))
            undef = UNDEF.match(value)
            if undef:
                undefined.add(undef.group(1))
            continue
        in_block = any(b == "block" for b in braces)
        if in_block:
            if value == "{":
                braces.append("block")
            elif value == "}":
                braces.pop()
                if not any(b == "block" for b in braces):
                    statement = []
            continue
        if value == "namespace" and paren == 0:
            pending_namespace = []
            continue
        if pending_namespace is not None:
            if value == "{":
                braces.append("unnamed" if not pending_namespace else "named")
                pending_namespace = None
                statement = []
            elif value in (";", "="):
                pending_namespace = None  # a namespace alias or using-directive
                statement = []
            else:
                pending_namespace.append(value)
            continue
        if value == "(":
            paren += 1
        elif value == ")":
            paren = max(0, paren - 1)
        if value == "{" and paren == 0:
            record(statement, braces, names, ends_with_body=True)
            braces.append("block")
            statement = []
            continue
        if value == "}":
            if braces:
                braces.pop()
            statement = []
            continue
        if value == ";" and paren == 0:
            record(statement, braces, names, ends_with_body=False)
            statement = []
            continue
        statement.append((kind, value, paren))
    return names - undefined


def record(statement, braces, names, ends_with_body):
    if not statement:
        return
    unnamed = "unnamed" in braces
    static = any(v == "static" for _, v, p in statement if p == 0)
    words = [v for _, v, p in statement if p == 0]
    # A type alias clashes with another of the same name at any namespace scope.
    if len(words) > 2 and words[0] == "using" and words[2] == "=":
        names.add(words[1])
        return
    if not unnamed and not static:
        return
    if words and words[0] == "using" and len(words) > 1 and words[1] == "namespace":
        return
    # A class head declares the one name after its keyword; the base classes are not declared.
    for i, word in enumerate(words[:-1]):
        if word in ("struct", "class", "union", "enum"):
            following = words[i + 1]
            if following == "class" and i + 2 < len(words):
                following = words[i + 2]
            names.add(following)
            return
    # Every identifier at parenthesis depth 0 that is followed by something other than "::"
    # may be the declared name: more names than declared only make more groups.
    tokens = [(k, v) for k, v, p in statement if p == 0 or (p == 1 and v == "(")]
    for i, (k, v) in enumerate(tokens):
        if k != "ident" or v in KEYWORDS:
            continue
        follower = tokens[i + 1][1] if i + 1 < len(tokens) else None
        # A macro's invocation (TEST_F(...), INSTANTIATE_TEST_SUITE_P(...)) declares nothing
        # that another source may declare too.
        if follower == "(" and len(v) >= 4 and v.upper() == v:
            continue
        if follower == "::":
            continue
        if follower in ("(", "=", "[", ",", None, "{", ":", ";") or i == len(tokens) - 1:
            names.add(v)
        elif i > 0 and tokens[i - 1][1] in ("struct", "class", "enum", "union"):
            names.add(v)


def main():
    batch = int(sys.argv[1])
    listing, output, cache_path = sys.argv[2:5]
    # Names per source, kept between runs while a file's size and time are unchanged.
    try:
        with open(cache_path) as f:
            cache = json.load(f)
    except (OSError, ValueError):
        cache = {}
    targets = {}
    with open(listing) as f:
        for line in f:
            target, _, source = line.rstrip("\n").partition("\t")
            if source:
                targets.setdefault(target, []).append(source)
    fresh = {}
    out = ["# Written by cmake/UnityGroups.py when the build is configured.\n"]
    for target, sources in targets.items():
        groups = []  # [declared names, mentioned names, member count]
        members = []
        for source in sources:
            try:
                stat = os.stat(source)
            except OSError:
                continue
            stamp = [stat.st_size, stat.st_mtime_ns]
            known = fresh.get(source) or cache.get(source)
            if known and known[0] == stamp:
                alone = known[1] is None
                declared, used = (set(), set()) if alone else (set(known[1]), set(known[2]))
            else:
                with open(source, encoding="utf-8", errors="replace") as f:
                    found = file_names(f.read())
                alone = found is None
                declared, used = (set(), set()) if alone else found
            fresh[source] = [stamp, None, None] if alone else [stamp, sorted(declared), sorted(used)]
            if alone:
                continue
            # A source joins a group when no name it declares is mentioned by a member and it
            # mentions no name a member declares: a use could then resolve to, be ambiguous
            # with, or shadow another member's private name.
            for index, group in enumerate(groups):
                if (group[2] < batch and not (group[0] & used)
                        and not (declared & group[1])):
                    group[0] |= declared
                    group[1] |= used
                    group[2] += 1
                    break
            else:
                index = len(groups)
                groups.append([set(declared), set(used), 1])
            members.append((source, index))
        if not members:
            continue
        out.append("set_target_properties(%s PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)\n" % target)
        for source, index in members:
            out.append('set_source_files_properties("%s" TARGET_DIRECTORY %s PROPERTIES UNITY_GROUP %s_u%d)\n'
                       % (source, target, target, index))
    with open(output, "w") as f:
        f.writelines(out)
    with open(cache_path, "w") as f:
        json.dump(fresh, f)


if __name__ == "__main__":
    main()
