// Linked into every test program of a sanitizer build. The address sanitizer's record of dynamic
// thread-local blocks goes stale when a module that has one is unloaded (the IDE unloads the
// simulator at each change of mode), and the leak check at exit then reads unmapped memory and
// fails a test that passed; the record is not kept.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
