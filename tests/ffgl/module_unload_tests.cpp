// A host may unload the plug-in module with or without deinitialising it
// first, while the slice source's worker, started by the first frame, still
// runs, or while a band stage runs on the band worker of an instance it never
// deinstantiated. The host process must live on: each order runs in a child process
// (unload_child) that has to survive several seconds after the unload.
// Built on Linux against Trellan.so and on Windows against Trellan.dll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace {

#if defined(_WIN32)
std::wstring widen(const std::string& s) {
    std::wstring w;
    for (char c : s) w.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return w;
}

// The child's exit code, or a description of how it ended otherwise.
std::string runChild(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& a : args) line += L"\"" + widen(a) + L"\" ";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return "not started: error " + std::to_string(GetLastError());
    const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process.hProcess, 1);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended) return "still running after 30 s";
    char text[32];
    std::snprintf(text, sizeof text, code > 255 ? "exception 0x%08lX" : "exit %lu",
                  static_cast<unsigned long>(code));
    return text;
}
#else
std::string runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return "not started";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return "lost";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}
#endif

TEST(ModuleUnload, TheHostLivesOnAfterUnloadingInEitherOrder) {
    for (const char* order : {"keep", "deinitialise"}) {
        // The worker wakes once a second: three and a half seconds give it three chances.
        EXPECT_EQ(runChild({TRELLAN_UNLOAD_CHILD, TRELLAN_MODULE_FILE, order, "3.5"}), "exit 0")
            << "unloading after deinstantiate, " << (std::string(order) == "keep" ? "without" : "after")
            << " deinitialise";
    }
}

TEST(ModuleUnload, TheHostLivesOnAfterUnloadingDuringABandBuild) {
    for (const char* order : {"keep", "deinitialise"}) {
        // Long enough for the build to end after the unload, and for the
        // slice source's worker to wake again.
        EXPECT_EQ(runChild({TRELLAN_UNLOAD_CHILD, TRELLAN_MODULE_FILE, order, "3.5", "band-build"}), "exit 0")
            << "unloading while a band stage runs, " << (std::string(order) == "keep" ? "without" : "after")
            << " deinitialise";
    }
}

} // namespace
