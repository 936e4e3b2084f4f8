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
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        args = shlex.split(entry["command"])
        if "-o" in args:
            obj = _relative(args[args.index("-o") + 1], entry["directory"])
            sources[obj] = _relative(entry["file"], entry["directory"])
    return sources


def reached_objects(records, changed):
    """The objects whose source or any included file is among changed."""
    return {obj for obj, files in records.items() if any(f in changed for f in files)}
