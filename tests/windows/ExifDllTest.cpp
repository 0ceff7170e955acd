// Loads exif.dll the way the program does on Windows (by full path, the three
// exports looked up by name) and reads capture dates through it with ANSI
// paths. Built with mingw-w64 and run under wine by `make test-windows`.
//
// Usage: exif_dll_test EXIF_DLL CAMERA_PHOTO_FOLDER

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using VersionProc = int(__cdecl*)();
using ReadDateProc = double(__cdecl*)(const char*);

constexpr double kNoDate = -700000;
// phone.jpg's DateTimeOriginal, 2013:05:10 15:21:35, in days since 1899-12-30.
constexpr double kPhoneTaken = 41404 + (15 * 3600 + 21 * 60 + 35) / 86400.0;

int failures = 0;

template <typename Proc>
Proc Export(HMODULE plugin, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(plugin, name)));
}

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    failures += ok ? 0 : 1;
}

bool SameDate(double read, double expected) {
    return std::fabs(read - expected) < 0.5 / 86400000; // within half a millisecond
}

struct PipeRead {
    ReadDateProc readDate;
    double date = 0;
};

DWORD WINAPI ReadPipe(LPVOID parameter) {
    auto* read = static_cast<PipeRead*>(parameter);
    read->date = read->readDate("\\\\.\\pipe\\quindle_exif_test");
    return 0;
}

// A pipe nobody writes to: a plugin that read it would wait for ever.
bool PipeReadsNoDateAtOnce(ReadDateProc readDate) {
    HANDLE pipe = CreateNamedPipeA("\\\\.\\pipe\\quindle_exif_test", PIPE_ACCESS_OUTBOUND,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return false;
    PipeRead read{readDate};
    HANDLE thread = CreateThread(nullptr, 0, ReadPipe, &read, 0, nullptr);
    const bool finished = thread != nullptr && WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
    CloseHandle(pipe); // lets a blocked read end
    if (thread != nullptr) {
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
    }
    return finished && read.date == kNoDate;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("Usage: exif_dll_test EXIF_DLL CAMERA_PHOTO_FOLDER\n", stderr);
        return 2;
    }
    HMODULE plugin = LoadLibraryA(argv[1]);
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    const auto version = Export<VersionProc>(plugin, "Exif_DLL_Version");
    const auto threadSafe = Export<VersionProc>(plugin, "Exif_ThreadSafe");
    const auto readDate = Export<ReadDateProc>(plugin, "Exif_ReadDate");
    Check(version != nullptr && threadSafe != nullptr && readDate != nullptr,
          "the three exports are found by name");
    if (readDate == nullptr)
        return 1;
    Check(version() == 1, "Exif_DLL_Version is 1");
    Check(threadSafe() == 1, "Exif_ThreadSafe is 1");

    const std::string folder = argv[2];
    const std::string phone = folder + "\\phone.jpg";
    Check(SameDate(readDate(phone.c_str()), kPhoneTaken), "phone.jpg's DateTimeOriginal");
    // Its seconds read "92": no date.
    Check(readDate((folder + "\\icc_xmp.jpg").c_str()) == kNoDate, "icc_xmp.jpg has no valid date");

    // A copy under a name in the ANSI code page (Windows-1252: "Überflug é.jpg").
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    Check(length > 0 && length < MAX_PATH, "a temporary folder");
    const std::string ansi = std::string(temp) + "\xDC" "berflug \xE9.jpg";
    Check(CopyFileA(phone.c_str(), ansi.c_str(), FALSE) != 0, "a copy under an ANSI name");
    Check(SameDate(readDate(ansi.c_str()), kPhoneTaken), "the date through an ANSI path");
    DeleteFileA(ansi.c_str());

    Check(readDate((folder + "\\missing.jpg").c_str()) == kNoDate, "a missing file has no date");
    Check(readDate(folder.c_str()) == kNoDate, "a folder has no date");
    Check(readDate(nullptr) == kNoDate, "no path has no date");
    Check(readDate("NUL") == kNoDate, "a device is not read");
    Check(PipeReadsNoDateAtOnce(readDate), "a named pipe is not read and does not block");
    FreeLibrary(plugin);
    std::printf("%s\n", failures == 0 ? "all passed" : "some FAILED");
    return failures == 0 ? 0 : 1;
}
