// Fontconfig 2.14 loses a block while it parses the system's font configuration, once per
// process; the leak checker of a sanitizer build is told to leave fontconfig's own blocks
// alone, so a clean run of a program ends with its own exit code, and not to list the
// suppressions it used on standard error, where a user reads the program's own messages.
// The sanitizer runtime looks these two hooks up by their reserved names.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
