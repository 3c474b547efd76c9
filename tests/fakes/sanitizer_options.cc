// A test starts the fakes hundreds of times, and a leak check at every exit is most of what they
// cost there; the code they are built on is leak-checked by its own tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
