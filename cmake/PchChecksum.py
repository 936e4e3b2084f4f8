"""Writes <precompiled header>.sum, which ccache hashes in place of the header itself (its
pch_external_checksum setting): clang writes the absolute paths of the build into a precompiled
header, so without the sum every test object of a fresh clone in another folder would miss the
cache. The sum covers what the header is made of: the compiler's version, its command line and
the text the compiler reads for it (every included file), the checkout's and the build's own
folders left out, so a clone elsewhere gets the same sum and a changed system header a new one.

Usage: PchChecksum.py <build folder> <source folder> <header output, relative to the build>
"""
import hashlib
import json
import os
import shlex
import subprocess
import sys

build, source, output = sys.argv[1:4]
build, source = os.path.realpath(build), os.path.realpath(source)
entries = json.load(open(os.path.join(build, "compile_commands.json")))


def output_of(args):
    return args[args.index("-o") + 1] if "-o" in args else None


for entry in entries:
    args = shlex.split(entry["command"])
    if output_of(args) == output:
        break
else:
    sys.exit(f"PchChecksum.py: no compilation writes {output}")

# The same command, preprocessing only.
pre = []
skip = 0
for i, a in enumerate(args):
    if skip:
        skip -= 1
        continue
    if a == "-o":
        skip = 1
        continue
    if a == "-Xclang" and i + 1 < len(args) and args[i + 1] == "-emit-pch":
        skip = 1
        continue
    if a == "-c":
        continue
    pre.append(a)
text = subprocess.run(pre + ["-E", "-o", "-"], cwd=entry["directory"], check=True,
                      stdout=subprocess.PIPE).stdout
version = subprocess.run([args[0], "--version"], check=True, stdout=subprocess.PIPE).stdout


def neutral(data):
    # The build folder lies inside the checkout: replace it first.
    return data.replace(build.encode(), b"@build").replace(source.encode(), b"@source")


h = hashlib.sha256()
h.update(version)
h.update(neutral(" ".join(args).encode()) + b"\0")
h.update(neutral(text))
target = os.path.join(build, output) + ".sum"
digest = h.hexdigest() + "\n"
# Written only when it changes, so a rebuild of the same header keeps the cached objects.
if not os.path.exists(target) or open(target).read() != digest:
    with open(target, "w") as out:
        out.write(digest)
