// Stand-ins for a foreign EXIF plugin: one that reports another version, one
// without the version export, one of version 1 that does not say it may run on
// several threads.
#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifdef FAKE_EXIF_VERSION
FAKE_EXPORT int Exif_DLL_Version() {
    return FAKE_EXIF_VERSION;
}
#endif

FAKE_EXPORT double Exif_ReadDate(const char*) {
    return 42.0;
}
