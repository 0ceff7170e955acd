// Runs a program on this process's console and sends that console a Ctrl-C for
// each line read from standard input, the way a user at the console would.
// Windows only; the interrupt tests start it with a console of its own.
//
// Usage: console_interrupt [--hold-after TEXT] PROGRAM [ARGUMENTS...]
//
// The program runs in this process's group, reads nothing, and writes to this
// process's standard error and, through it, to its standard output. With
// --hold-after, its output is passed on up to the first TEXT and then held, so
// that the program soon waits at a write, until standard input ends: a reader
// that stops reading, which Qt's pipe reader on Windows never does. At the end
// of the input this process waits for the program and exits with its exit code.
// What fails here is reported on standard error, starting "console_interrupt: ".

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

void Report(const char* what) {
    std::fprintf(stderr, "console_interrupt: %s failed: system error %lu\n", what, GetLastError());
    std::fflush(stderr);
}

// Every Ctrl-C sent reaches this process too, being on the same console.
BOOL WINAPI SurviveOwnEvents(DWORD) {
    return TRUE;
}

// One argument as the program's C runtime and CommandLineToArgvW read it back:
// backslashes count only before a quote.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

struct Relay {
    HANDLE from = nullptr;
    HANDLE to = nullptr;
    std::string holdAfter; // empty: never held
    HANDLE release = nullptr;
};

bool WriteAll(HANDLE to, const char* bytes, DWORD size) {
    DWORD written = 0;
    for (DWORD done = 0; done < size; done += written)
        if (!WriteFile(to, bytes + done, size - done, &written, nullptr))
            return false;
    return true;
}

// Passes the program's output on until the pipe ends; once the text has passed,
// only after the release.
DWORD WINAPI PassOn(LPVOID parameter) {
    const Relay& relay = *static_cast<const Relay*>(parameter);
    std::string seen; // the end of what passed, as long as the text
    bool looking = !relay.holdAfter.empty();
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(relay.from, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        if (!WriteAll(relay.to, buffer, read))
            break;
        if (!looking)
            continue;
        seen.append(buffer, read);
        if (seen.find(relay.holdAfter) != std::string::npos) {
            looking = false;
            WaitForSingleObject(relay.release, INFINITE);
        } else if (seen.size() > relay.holdAfter.size()) {
            seen.erase(0, seen.size() - relay.holdAfter.size());
        }
    }
    // A program still writing learns that nobody reads.
    CloseHandle(relay.from);
    return 0;
}

struct Arguments {
    std::wstring commandLine; // the program's, quoted
    std::string holdAfter;
};

bool ParseArguments(Arguments& parsed) {
    int count = 0;
    wchar_t** const argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr)
        return false;
    int first = 1;
    if (count > 3 && std::wstring(argv[1]) == L"--hold-after") {
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, nullptr, 0, nullptr, nullptr);
        parsed.holdAfter.resize(size > 0 ? size - 1 : 0);
        WideCharToMultiByte(CP_UTF8, 0, argv[2], -1, parsed.holdAfter.data(), size, nullptr,
                            nullptr);
        first = 3;
    }
    for (int i = first; i < count; ++i)
        parsed.commandLine += (i > first ? L" " : L"") + Quoted(argv[i]);
    LocalFree(argv);
    return count > first;
}

// Starts the program paused, on this console and in this group, its output into
// a pipe the relay reads and its standard input empty; false after a report.
bool StartProgram(std::wstring commandLine, Relay& relay, PROCESS_INFORMATION& program) {
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    HANDLE output = nullptr;
    if (!CreatePipe(&relay.from, &output, &inherited, 4096) ||
        !SetHandleInformation(relay.from, HANDLE_FLAG_INHERIT, 0)) {
        Report("CreatePipe");
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherited, OPEN_EXISTING, 0, nullptr);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // No flag but the pause: the program shares this console and this group.
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &program);
    CloseHandle(output); // the pipe ends with the program
    if (!started)
        Report("CreateProcess");
    return started;
}

// Should this process be ended from outside (a failed test), the program ends
// with it instead of running on.
bool EndsWithThisProcess(HANDLE program) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    return job != nullptr &&
           SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits)) &&
           AssignProcessToJobObject(job, program);
}

// A Ctrl-C for each line of standard input, until it ends; false after a report.
bool InterruptForEachLine() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(input, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        for (DWORD i = 0; i < read; ++i) {
            // Group 0: every process on this console, under wine those of this
            // process's group: the program's too. Ctrl-Break, which Windows
            // can send to one group, wine does not deliver at all.
            if (buffer[i] == '\n' && !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
                Report("GenerateConsoleCtrlEvent");
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main() {
    Arguments arguments;
    if (!ParseArguments(arguments)) {
        std::fputs("Usage: console_interrupt [--hold-after TEXT] PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    // An inherited "ignore Ctrl-C" would pass on to the program, and under wine
    // it also puts each child into a process group of its own, which a Ctrl-C
    // sent to this process's group does not reach.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(SurviveOwnEvents, TRUE);

    Relay relay;
    relay.holdAfter = arguments.holdAfter;
    relay.to = GetStdHandle(STD_OUTPUT_HANDLE);
    relay.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PROCESS_INFORMATION program{};
    if (!StartProgram(arguments.commandLine, relay, program))
        return 2;
    if (!EndsWithThisProcess(program.hProcess)) {
        Report("putting the program into a job");
        TerminateProcess(program.hProcess, 1);
        return 2;
    }
    HANDLE passing = CreateThread(nullptr, 0, PassOn, &relay, 0, nullptr);
    if (passing == nullptr) {
        Report("CreateThread");
        TerminateProcess(program.hProcess, 1);
        return 2;
    }
    ResumeThread(program.hThread);
    if (!InterruptForEachLine()) {
        TerminateProcess(program.hProcess, 1);
        return 2;
    }
    SetEvent(relay.release);
    DWORD exitCode = 1;
    if (WaitForSingleObject(program.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(program.hProcess, &exitCode)) {
        Report("waiting for the program");
        return 2;
    }
    WaitForSingleObject(passing, INFINITE);
    return static_cast<int>(exitCode);
}
