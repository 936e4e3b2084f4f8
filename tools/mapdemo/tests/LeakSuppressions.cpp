// Fontconfig 2.14 loses a block while it parses the system's font configuration, once per
// process; the leak checker is told to leave fontconfig's own blocks alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
