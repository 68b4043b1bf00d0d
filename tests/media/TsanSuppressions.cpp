// ThreadSanitizer builds only: the FFmpeg libraries are not instrumented, so the reference
// counts their codec threads share (atomics inside libavutil) are invisible to the sanitizer
// and every buffer handed between those threads and ours would be reported. Reports from
// inside the FFmpeg libraries are suppressed; our own code stays fully checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libavutil.so\n"
           "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavformat.so\n"
           "called_from_lib:libavfilter.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n"
           "called_from_lib:libx264.so\n"
           "race:libavutil.so\n"
           "race:libavcodec.so\n"
           "race:libavfilter.so\n";
}
#endif
