"""The checks' change scope on scratch ninja builds: which sources a change reaches (the
dependency records list a file before the source, as clang's sanitizer builds do: their ignore
list comes first), and compiling exactly those without what the build orders before them."""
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


# A compiler stand-in that takes a compiler's flags: writes the object named by -o, and the
# depfile named by -MF, if any.
FLAG_COMPILER = textwrap.dedent("""\
    import sys
    args = sys.argv[1:]
    open(args[args.index("-o") + 1], "w").write("object")
    if "-MF" in args:
        open(args[args.index("-MF") + 1], "w").write(args[args.index("-o") + 1] + ":\\n")
""")


class CompileAloneTest(unittest.TestCase):
    """A configured build that has never been built, as a fresh clone's gcc build is: its
    objects wait on a custom command (a program of the build that draws a picture, say)."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.root = self.scratch.name
        for folder in ("src", "build/obj", "build/pch", "out"):
            os.makedirs(os.path.join(self.root, folder))
        for name, text in (("src/a.cpp", "int a;\n"), ("src/t.cpp", "int t;\n"),
                           ("build/pch/h.hxx", "int h();\n"), ("compiler.py", FLAG_COMPILER)):
            with open(os.path.join(self.root, name), "w") as out:
                out.write(text)
        cc = f"{sys.executable} ../compiler.py"
        rules = [
            "rule cc", f"  command = {cc} $flags -MD -MT $out -MF $out.d -o $out -c $in",
            "  depfile = $out.d", "  deps = gcc",
            "rule custom", "  command = touch ../ran-custom-command && touch $out",
            "build gen/picture.bmp: custom",
            "build pch/h.hxx.gch: cc ../build/pch/h.hxx || gen/picture.bmp", "  flags = -x c++-header",
            "build obj/a.o: cc ../src/a.cpp || gen/picture.bmp", "  flags =",
            "build obj/t.o: cc ../src/t.cpp || gen/picture.bmp pch/h.hxx.gch",
            f"  flags = -include {self.root}/build/pch/h.hxx",
        ]
        build = os.path.join(self.root, "build")
        commands = [
            {"directory": build, "file": "../src/a.cpp", "command": f"{cc} -o obj/a.o -c ../src/a.cpp"},
            {"directory": build, "file": "../src/t.cpp",
             "command": f"{cc} -include {self.root}/build/pch/h.hxx -o obj/t.o -c ../src/t.cpp"},
            {"directory": build, "file": "pch/h.hxx",
             "command": f"{cc} -x c++-header -include {self.root}/build/pch/h.hxx -o pch/h.hxx.gch -c pch/h.hxx"},
        ]
        with open(os.path.join(build, "build.ninja"), "w") as out:
            out.write("\n".join(rules) + "\n")
        with open(os.path.join(build, "compile_commands.json"), "w") as out:
            json.dump(commands, out)
        self.build, self.out = build, os.path.join(self.root, "out")

    def exists(self, path):
        return os.path.exists(os.path.join(self.root, path))

    def test_the_named_objects_compile_into_scratch_without_what_the_build_orders_before(self):
        cases = [
            # objects, what is compiled into scratch, whether the precompiled header is made
            (["obj/a.o"], ["out/objects/obj/a.o"], False),
            (["obj/t.o"], ["out/objects/obj/t.o"], True),
        ]
        for objects, made, pch in cases:
            with self.subTest(objects=objects):
                out = os.path.join(self.out, objects[0].replace("/", "_"))
                count = depscope.compile_alone(self.build, objects, out, 2)
                self.assertEqual(count, len(objects))
                for path in made:
                    self.assertTrue(os.path.exists(os.path.join(out, path.removeprefix("out/"))), path)
                self.assertFalse(self.exists("ran-custom-command"), "the custom command ran")
                self.assertFalse(self.exists("build/gen/picture.bmp"))
                self.assertFalse(self.exists("build/" + objects[0]), "the build's own object was written")
                self.assertEqual(self.exists("build/pch/h.hxx.gch"), pch)

    def test_an_object_the_build_does_not_know_is_an_error(self):
        with self.assertRaises(subprocess.CalledProcessError):
            depscope.compile_alone(self.build, ["obj/nothing.o"], self.out, 2)


if __name__ == "__main__":
    unittest.main()
