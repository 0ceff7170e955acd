// The sanitizers' settings, built into every program of the sanitizer build:
// a test run by CTest, by hand or in a debugger, and the programs the tests
// start, all run with the same checks. ASAN_OPTIONS and the like still
// override them.

// The runtime's watch on __tls_get_addr is off: GCC 12's runtime takes a
// dynamic TLS block that happens to start 16 bytes into a page for one with the
// header glibc dropped in 2.25 and records the two words before it as a range;
// the leak checker's tracer then dies reading that range at exit ("Tracer
// caught signal 11"), by the luck of the heap's layout. The blocks are found
// all the same: glibc allocates them with malloc and points to them from each
// thread's descriptor.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:"
           "intercept_tls_get_addr=0";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
