// Linked into every program of a sanitized build: the options and leak
// suppressions the sanitizer runtime starts with, so that a test, the player or
// the packer run by hand behaves as under the test script. ASAN_OPTIONS and
// LSAN_OPTIONS still add to them or override them.

// intercept_tls_get_addr=0: the runtime of GCC 12 takes some blocks of the
// thread-local storage of libraries loaded at run time (GStreamer's plugins)
// for an old glibc layout and reads a wrong range from them, which makes
// LeakSanitizer's check at exit crash ("Tracer caught signal 11") now and then.
//
// fast_unwind_on_malloc=0: allocation stacks are unwound from the debug
// information, not from frame pointers. The C library and most system
// libraries are built without frame pointers, so the fast unwinder stops at
// their first frame ("#1 __vasprintf_internal #2 0x3000000017"): the report
// then never names the library that allocated and no suppression below can
// match it.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:fast_unwind_on_malloc=0";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// Leaks inside the libraries we build on, never in our own code: each pattern
// names a library file, so a suppression matches wherever in that library the
// allocation was made, and never one of our functions.
extern "C" const char* __lsan_default_suppressions() {
  return
      // Qt keeps process-long allocations (plugin loaders, font database,
      // the multimedia backend) that it frees only with its own shutdown.
      "leak:libQt6\n"
      // Font matching caches.
      "leak:libfontconfig.so\n"
      // GStreamer, its plugins and the GLib type system they register into.
      "leak:libgst\n"
      "leak:libglib-2.0.so\n"
      "leak:libgobject-2.0.so\n"
      "leak:libgio-2.0.so\n"
      // A failed connection to a sound server (none runs in tests) leaves its
      // context and main loop behind.
      "leak:libpulse.so\n"
      "leak:libpulsecommon\n"
      "leak:libasound.so\n"
      // The session bus, where one is asked for.
      "leak:libdbus-1.so\n"
      // The SRT library that GStreamer's plugin scan loads.
      "leak:libsrt-gnutls.so\n"
      // Mesa's GL drivers, loaded by Qt's xcb platform.
      "leak:libEGL\n"
      "leak:libGLX\n"
      "leak:libGL.so\n"
      "leak:_dri.so\n"
      "leak:libgallium\n";
}
