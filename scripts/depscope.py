"""Which sources a change reaches, from a ninja build's dependency records.

Used by check-tidy and check-gcc to check only what differs from the commit where the whole
tree last passed. Paths are relative to the current folder (the checkout's root).
"""
import json
import os
import shlex
import subprocess


def _relative(path, base):
    return os.path.relpath(os.path.normpath(path if os.path.isabs(path) else os.path.join(base, path)))


def changed_files(baseline):
    """The files that differ from the commit baseline, uncommitted and untracked ones included."""
    diff = subprocess.run(["git", "diff", "--name-only", baseline, "--"], check=True,
                          capture_output=True, text=True).stdout.splitlines()
    untracked = subprocess.run(["git", "ls-files", "--others", "--exclude-standard"], check=True,
                               capture_output=True, text=True).stdout.splitlines()
    return set(diff) | set(untracked)


def dependency_records(build):
    """{object: [source, every file it includes...]} of each object the build has compiled."""
    listing = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                             capture_output=True, text=True).stdout
    records, current = {}, None
    for line in listing.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            current = _relative(line.split(":")[0], build)
            records[current] = []
        elif current is not None:
            records[current].append(_relative(line.strip(), build))
    return records


def object_sources(build):
    """{object: source} of every compilation in the build's compile_commands.json. (The first
    file of an object's dependency record is not always its source: clang's sanitizers list
    their ignore list first.)"""
    sources = {}
    with open(os.path.join(build, "compile_commands.json")) as listing:
        entries = json.load(listing)
    for entry in entries:
        args = shlex.split(entry["command"])
        if "-o" in args:
            obj = _relative(args[args.index("-o") + 1], entry["directory"])
            sources[obj] = _relative(entry["file"], entry["directory"])
    return sources


def reached_objects(records, changed):
    """The objects whose source or any included file is among changed."""
    return {obj for obj, files in records.items() if any(f in changed for f in files)}


def final_commands(build, objects):
    """{object: [argv]} of the command that makes each object in the ninja build (compiler
    launcher and dependency flags included), asked of ninja without building anything."""
    if not objects:
        return {}
    listing = subprocess.run(["ninja", "-C", build, "-t", "commands", "-s", *objects], check=True,
                             capture_output=True, text=True).stdout
    wanted, commands = set(objects), {}
    for line in listing.splitlines():
        args = shlex.split(line)
        if "-o" in args and args[args.index("-o") + 1] in wanted:
            commands[args[args.index("-o") + 1]] = args
    missing = wanted - commands.keys()
    if missing:
        raise RuntimeError("ninja gave no command for " + ", ".join(sorted(missing)))
    return commands


def precompiled_header_objects(build):
    """{header: object} of the precompiled headers in the build's compile_commands.json: the
    header a compilation names with -include, and the object that makes it precompiled."""
    headers = {}
    with open(os.path.join(build, "compile_commands.json")) as listing:
        entries = json.load(listing)
    for entry in entries:
        args = shlex.split(entry["command"])
        if "-o" in args and "-include" in args and args[args.index("-o") + 1].endswith((".gch", ".pch")):
            headers[args[args.index("-include") + 1]] = args[args.index("-o") + 1]
    return headers


def _ninja_escape(text):
    return text.replace("$", "$$")


def compile_alone(build, objects, scratch, jobs):
    """Compiles exactly the named objects of the ninja build, each with the build's own command,
    into scratch (the build's outputs and dependency records stay as they are), without making
    anything the build orders before them: no custom command runs, no library is linked. A
    precompiled header that one of them includes is made first, alone, in its place in the build
    (the compiler looks for it beside the header). Returns the number of objects compiled; a
    failing compilation raises CalledProcessError after ninja has printed its output."""
    if not objects:
        return 0
    build = os.path.abspath(build)
    scratch = os.path.abspath(scratch)
    os.makedirs(scratch, exist_ok=True)
    commands = final_commands(build, objects)
    pch_of = precompiled_header_objects(build)
    needed = sorted({pch_of[args[i + 1]] for args in commands.values()
                     for i, arg in enumerate(args[:-1]) if arg == "-include" and args[i + 1] in pch_of})
    pch_commands = final_commands(build, needed)

    def retarget(args, keep_output):
        out = list(args)
        for flag in ("-o", "-MF"):
            if flag in out and not (flag == "-o" and keep_output):
                i = out.index(flag) + 1
                out[i] = os.path.join(scratch, "objects", out[i])
                os.makedirs(os.path.dirname(out[i]), exist_ok=True)
        return out

    lines = ["rule compile", "  command = cd $dir && $cmd", "  description = $what", ""]
    stamps = []
    for n, pch in enumerate(needed):
        stamp = f"pch{n}.stamp"
        cmd = shlex.join(retarget(pch_commands[pch], keep_output=True)) + " && touch " + shlex.quote(
            os.path.join(scratch, stamp))
        lines += [f"build {stamp}: compile", f"  dir = {_ninja_escape(shlex.quote(build))}",
                  f"  cmd = {_ninja_escape(cmd)}", f"  what = Precompiling {_ninja_escape(pch)}"]
        stamps.append(stamp)
    for obj in sorted(commands):
        target = os.path.join(scratch, "objects", obj)
        lines += [f"build {_ninja_escape(os.path.relpath(target, scratch))}: compile"
                  + (" || " + " ".join(stamps) if stamps else ""),
                  f"  dir = {_ninja_escape(shlex.quote(build))}",
                  f"  cmd = {_ninja_escape(shlex.join(retarget(commands[obj], keep_output=False)))}",
                  f"  what = Compiling {_ninja_escape(obj)}"]
    with open(os.path.join(scratch, "build.ninja"), "w") as out:
        out.write("\n".join(lines) + "\n")
    subprocess.run(["ninja", "-C", scratch, "-j", str(jobs)], check=True)
    return len(commands)
