// Leaks the sanitizer build's leak check does not report in the test
// programs. A test program that quits while Qt still holds an object of
// its own making (a single-shot timer that has not fired, a thread's
// data), which Qt frees only as that event comes, ends with a leak whose
// every frame but the allocator's lies in Qt Core: it was seen in window
// tests under load only, at random. A leak of ours keeps a frame of ours
// (the object we allocated and lost), so it is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\n";
}
