// Fontconfig 2.14 loses a block while it parses the system's font configuration, once per
// process; the leak checker leaves fontconfig's own blocks alone, so that what it reports is
// the modules' own. The sanitizer runtime looks this hook up by its reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
