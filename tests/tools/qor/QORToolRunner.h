#pragma once
// Runs the qor program built beside the test program and collects its exit status and output.
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

inline std::string QorPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tools" / "qor" / "qor").string();
}

// args goes through the shell; standard error is kept in folder/stderr.txt. A launcher (such as
// "setsid", which takes the terminal away) starts the program.
inline RunResult RunQor(const std::string& args, const std::filesystem::path& folder,
                        const std::string& launcher = "") {
    const std::string errFile = (folder / "stderr.txt").string();
    const std::string command = launcher + " " + QorPath() + " " + args + " 2>" + errFile;
    RunResult result{-1, {}, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> chunk;
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        result.out.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result;
}

// Starts qor with the arguments, its output thrown away, and returns its process id.
inline pid_t StartQor(const std::vector<std::string>& args) {
    const std::string program = QorPath();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}
