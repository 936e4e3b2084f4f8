"""The checks' change scope on a scratch ninja build whose dependency records list a file
before the source, as clang's sanitizer builds do (their ignore list comes first)."""
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import depscope  # noqa: E402

# A compiler stand-in: writes the object and a depfile that names the ignore list first, then
# the source and the headers the source names on its '#include "…"' lines.
FAKE_COMPILER = textwrap.dedent("""\
    import re, sys
    source, obj, depfile, ignore = sys.argv[1:5]
    headers = re.findall(r'#include "([^"]+)"', open(source).read())
    open(obj, "w").write("object")
    open(depfile, "w").write(obj + ": " + " ".join([ignore, source] + ["../" + h for h in headers]) + "\\n")
""")


class DepscopeTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = self.scratch.name
        self.previous = os.getcwd()
        os.chdir(self.root)
        self.addCleanup(os.chdir, self.previous)
        self.addCleanup(self.scratch.cleanup)
        os.makedirs("src")
        os.makedirs("build")
        self.write("src/shared.h", "int shared();\n")
        self.write("src/alone.h", "int alone();\n")
        self.write("src/a.cpp", '#include "src/shared.h"\n')
        self.write("src/b.cpp", '#include "src/shared.h"\n#include "src/alone.h"\n')
        self.write("src/c.cpp", "int c;\n")
        self.write("ignorelist.txt", "")
        self.write("compiler.py", FAKE_COMPILER)
        rules = ["rule cc",
                 f"  command = {sys.executable} ../compiler.py $in $out $out.d ../ignorelist.txt",
                 "  depfile = $out.d", "  deps = gcc"]
        commands = []
        for name in ("a", "b", "c"):
            rules.append(f"build obj/{name}.o: cc ../src/{name}.cpp")
            commands.append({"directory": os.path.join(self.root, "build"),
                             "file": f"../src/{name}.cpp",
                             "command": f"clang++ -c ../src/{name}.cpp -o obj/{name}.o"})
        self.write("build/build.ninja", "\n".join(rules) + "\n")
        self.write("build/compile_commands.json", json.dumps(commands))
        subprocess.run(["ninja", "-C", "build"], check=True, capture_output=True)

    def write(self, path, text):
        with open(os.path.join(self.root, path), "w") as out:
            out.write(text)

    def reached_sources(self, changed):
        records = depscope.dependency_records("build")
        source_of = depscope.object_sources("build")
        return {source_of[obj] for obj in depscope.reached_objects(records, changed)}

    def test_a_changed_file_reaches_the_sources_that_include_it(self):
        cases = [
            ({"src/shared.h"}, {"src/a.cpp", "src/b.cpp"}),
            ({"src/alone.h"}, {"src/b.cpp"}),
            ({"src/c.cpp"}, {"src/c.cpp"}),
            ({"src/unused.h"}, set()),
        ]
        for changed, expected in cases:
            with self.subTest(changed=changed):
                self.assertEqual(self.reached_sources(changed), expected)

    def test_objects_map_to_their_sources_not_to_the_first_dependency(self):
        self.assertEqual(depscope.object_sources("build"),
                         {"build/obj/a.o": "src/a.cpp", "build/obj/b.o": "src/b.cpp",
                          "build/obj/c.o": "src/c.cpp"})
        first = {files[0] for files in depscope.dependency_records("build").values()}
        self.assertEqual(first, {"ignorelist.txt"})


if __name__ == "__main__":
    unittest.main()
