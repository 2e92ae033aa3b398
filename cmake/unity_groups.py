#!/usr/bin/env python3
"""Plans the unity batches of one target so that batching never changes what the code means.

Sources of a unity batch are compiled as one translation unit, so file-local names (anonymous
namespaces, `static`) of one file become visible to the files after it: a same-named helper fails
to compile, and worse, an overload with another signature can silently win a call. This planner
reads each source, collects the names it declares file-locally, its file-scope using-directives and
macros, and puts two sources into one batch only when they share no such name and have the same
using-directives. Sources that define macros, or that could not be read, stay on their own.

Usage: unity_groups.py <batch size> <group prefix> <output .cmake> <source>...
The output sets UNITY_GROUP on every batched source.
"""
import json
import os
import re
import sys

KEYWORDS = {
    "alignas", "alignof", "asm", "auto", "bool", "break", "case", "catch", "char", "class", "const",
    "consteval", "constexpr", "constinit", "const_cast", "continue", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float",
    "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept",
    "nullptr", "operator", "private", "protected", "public", "register", "reinterpret_cast",
    "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "override",
    "final", "requires", "concept", "co_await", "co_return", "co_yield",
}

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<rawstr>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\d[\w.']*)
  | (?P<op>::|->|.)
""", re.S | re.M | re.X)


def tokens(text):
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("ws", "comment"):
            continue
        if kind in ("rawstr", "delim"):
            yield "str", m.group(0)
        else:
            yield kind, m.group(0)


def scan(text):
    """Returns (file-local names, using-directives, has macros)."""
    names, usings, macros = set(), set(), False
    toks = list(tokens(text))
    # The brace stack says what each open brace belongs to: "anon", "ns" (a named namespace) or "block".
    stack = []
    paren = 0
    stmt = []  # tokens of the current declaration at namespace scope
    i = 0

    def local_scope():
        # Directly inside an anonymous namespace (possibly within named namespaces).
        return bool(stack) and stack[-1] == "anon"

    def namespace_scope():
        return all(s in ("anon", "ns") for s in stack)

    def in_anon():
        return "anon" in stack

    def declared(stmt_toks):
        """Names a declaration at namespace scope declares: what stands before its initialiser."""
        out = set()
        # using a::B; brings in B, written "B@a::B": the same using-declaration in two files of a
        # batch declares the same thing twice, which is allowed (see clash()).
        if (len(stmt_toks) > 2 and stmt_toks[0][1] == "using" and stmt_toks[1][1] != "namespace"
                and all(t != "=" for _, t in stmt_toks)):
            ids = [t for k, t in stmt_toks[1:] if k == "id" and t != "typename"]
            if ids:
                target = "".join(t for _, t in stmt_toks[1:] if t not in (";", "{", "typename"))
                return {ids[-1] + "@" + target}
        # template <...>: the parameters are not declared names.
        while stmt_toks and stmt_toks[0][1] == "template":
            angle, j = 0, 1
            while j < len(stmt_toks):
                angle += {"<": 1, ">": -1}.get(stmt_toks[j][1], 0)
                j += 1
                if angle == 0:
                    break
            stmt_toks = stmt_toks[j:]
        # A class head declares the name after its keyword; its bases are not declared here.
        for j, (k, t) in enumerate(stmt_toks):
            if t == "(":
                break
            if t in ("struct", "class", "union") or (t == "enum" and j + 1 < len(stmt_toks)):
                rest = [tt for kk, tt in stmt_toks[j + 1:] if kk == "id" and tt not in ("class", "struct", "final")]
                return {rest[0]} if rest else set()
        depth = 0
        for j, (k, t) in enumerate(stmt_toks):
            if t == "=" and depth == 0:
                break
            if t in ("(", "["):
                depth += 1
            elif t in (")", "]"):
                depth -= 1
            if k != "id":
                continue
            prev = stmt_toks[j - 1][1] if j > 0 else ""
            nxt = stmt_toks[j + 1][1] if j + 1 < len(stmt_toks) else ""
            if t == "operator":
                out.add("operator" + "".join(tt for _, tt in stmt_toks[j + 1:j + 3] if tt != "("))
                continue
            if t in KEYWORDS or depth != 0:
                continue
            # A macro call such as TEST_F(Suite, Name) declares nothing of its own name.
            if nxt == "(" and re.fullmatch(r"[A-Z][A-Z0-9_]*", t):
                continue
            if prev in ("struct", "class", "enum", "union", "using", "concept"):
                out.add(t)
            elif nxt in ("(", "=", ";", "{", "[", ":") and prev not in ("::", ".", "->"):
                out.add(t)
        if stmt_toks and stmt_toks[0][1] == "typedef":
            ids = [t for k, t in stmt_toks if k == "id" and t not in KEYWORDS]
            if ids:
                out.add(ids[-1])
        return out

    def file_local(stmt_toks):
        """A declaration whose names stay in its file: in an anonymous namespace, static, or a
        const variable at namespace scope (internal linkage)."""
        heads = [t for _, t in stmt_toks[:4]]
        return in_anon() or "static" in heads or (
            ("const" in heads or "constexpr" in heads) and "extern" not in heads)

    while i < len(toks):
        kind, t = toks[i]
        if kind == "pp":
            if re.match(r"\s*#\s*(define|undef)\b", t):
                macros = True
            i += 1
            continue
        if t == "(":
            paren += 1
        elif t == ")":
            paren -= 1
        if namespace_scope() and paren == 0 and t == "namespace":
            # namespace { | namespace a::b { | namespace x = y;
            j = i + 1
            named = False
            while j < len(toks) and toks[j][1] not in ("{", ";", "="):
                named = True
                j += 1
            if j < len(toks) and toks[j][1] == "{":
                stack.append("ns" if named else "anon")
                stmt = []
                i = j + 1
                continue
        if t == "using" and namespace_scope() and paren == 0 and i + 1 < len(toks) and toks[i + 1][1] == "namespace":
            j = i + 2
            target = []
            while j < len(toks) and toks[j][1] != ";":
                target.append(toks[j][1])
                j += 1
            usings.add("".join(target))
            i = j + 1
            stmt = []
            continue
        if t == "{":
            if namespace_scope() and paren == 0:
                if stmt and file_local(stmt):
                    names |= declared(stmt + [(kind, t)])
                # A body or initialiser: nothing inside declares file-local names, except the
                # enumerators of an unscoped enumeration.
                is_enum = bool(stmt) and stmt[0][1] == "enum" and (len(stmt) < 2 or stmt[1][1] not in ("class", "struct"))
                if is_enum and file_local(stmt):
                    j = i + 1
                    while j < len(toks) and toks[j][1] != "}":
                        if toks[j][0] == "id" and toks[j - 1][1] in ("{", ","):
                            names.add(toks[j][1])
                        j += 1
                stack.append("block")
                stmt = []
            else:
                stack.append("block")
            i += 1
            continue
        if t == "}":
            if stack:
                stack.pop()
            if namespace_scope():
                stmt = []
            i += 1
            continue
        if namespace_scope():
            if t == ";" and paren == 0:
                if stmt and file_local(stmt):
                    names |= declared(stmt + [(kind, t)])
                stmt = []
            else:
                stmt.append((kind, t))
        i += 1
    return names, usings, macros


def clash(a, b):
    """Whether two sets of file-local names (as scan() gives them) would collide in one batch. A
    using-declaration "B@a::B" collides with any other B, but not with the same using-declaration."""
    def split(names):
        plain, used = set(), {}
        for n in names:
            if "@" in n:
                name, target = n.split("@", 1)
                used[name] = target
            else:
                plain.add(n)
        return plain, used
    plain_a, used_a = split(a)
    plain_b, used_b = split(b)
    if plain_a & plain_b or plain_a & used_b.keys() or plain_b & used_a.keys():
        return True
    return any(used_a[n] != used_b[n] for n in used_a.keys() & used_b.keys())


# Bumped whenever scan() changes, so that cached scans of an older planner are read again.
SCAN_VERSION = 2


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    batch = max(1, int(sys.argv[1]))
    prefix = sys.argv[2]
    out_path = sys.argv[3]
    sources = sys.argv[4:]
    groups = []  # each: {"names": set, "usings": frozenset, "files": [...]}
    # Scans are kept beside the plans, by file, size and time, so that configuring again reads only
    # the sources that changed.
    cache_path = os.path.join(os.path.dirname(os.path.abspath(out_path)), "unity_scan_cache.json")
    try:
        with open(cache_path, encoding="utf-8") as f:
            cache = json.load(f)
        if cache.pop("version", None) != SCAN_VERSION:
            cache = {}
    except (OSError, ValueError, AttributeError):
        cache = {}
    cache_changed = False
    for src in sources:
        try:
            st = os.stat(src)
            stamp = [st.st_size, st.st_mtime_ns]
            hit = cache.get(src)
            if hit and hit[0] == stamp:
                names, usings, macros = set(hit[1]), set(hit[2]), hit[3]
            else:
                with open(src, encoding="utf-8", errors="replace") as f:
                    names, usings, macros = scan(f.read())
                cache[src] = [stamp, sorted(names), sorted(usings), bool(macros)]
                cache_changed = True
        except OSError:
            continue
        if macros:
            continue
        key = frozenset(usings)
        for g in groups:
            if g["usings"] == key and len(g["files"]) < batch and not clash(g["names"], names):
                g["files"].append(src)
                g["names"] |= names
                break
        else:
            groups.append({"names": set(names), "usings": key, "files": [src]})
    if cache_changed:
        try:
            with open(cache_path + ".tmp", "w", encoding="utf-8") as f:
                json.dump(dict(cache, version=SCAN_VERSION), f)
            os.replace(cache_path + ".tmp", cache_path)
        except OSError:
            pass
    lines = ["# Generated by unity_groups.py: unity batches without shared file-local names."]
    for n, g in enumerate(groups):
        if len(g["files"]) < 2:
            continue
        files = " ".join('"%s"' % f for f in g["files"])
        lines.append('set_source_files_properties(%s PROPERTIES UNITY_GROUP "%s_%d")' % (files, prefix, n))
    text = "\n".join(lines) + "\n"
    # An unchanged plan keeps its file's time: the build treats it as an input of each target.
    try:
        with open(out_path, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
