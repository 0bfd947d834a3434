#pragma once
// Test helpers for behaviour that needs the real operating system: a private temporary folder
// removed with everything in it, and real child processes that take part in file locking.
//
// A child starts as a fork of the test and ends with _exit, so no test framework code runs in it;
// it reports through its exit code or a byte on a pipe. It shares the open file descriptions the
// test had at the fork, so it must do its own locking through file objects it opens itself.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class TQORTempDir {
public:
    TQORTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qor-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TQORTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TQORTempDir(const TQORTempDir&) = delete;
    TQORTempDir& operator=(const TQORTempDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Starts body in a child process that leaves with body's result (255 when it threw).
inline pid_t QORStartChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 255;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return pid;
}

// Waits for a child started by QORStartChild: its exit code, or -1 when it was killed (or never
// started).
inline int QORWaitForChild(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a child process and returns its exit code: body's result (0..255), or 255 when the
// child threw or was killed.
inline int QORRunInChild(const std::function<int()>& body) {
    const int code = QORWaitForChild(QORStartChild(body));
    return code < 0 ? 255 : code;
}

// A child that runs setup, reports its result (0..255) and then stays alive, holding whatever it
// took, until it is killed.
class TQORChildProcess {
public:
    explicit TQORChildProcess(const std::function<int()>& setup) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            unsigned char code = 255;
            try {
                code = static_cast<unsigned char>(setup());
            } catch (...) {
            }
            if (::write(fds[1], &code, 1) != 1) ::_exit(255);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        unsigned char code = 255;
        result_ = ::read(fds[0], &code, 1) == 1 ? code : 255;
        ::close(fds[0]);
    }
    ~TQORChildProcess() { Kill(); }
    TQORChildProcess(const TQORChildProcess&) = delete;
    TQORChildProcess& operator=(const TQORChildProcess&) = delete;

    // What setup returned (255 when the child failed before reporting).
    int Result() const { return result_; }

    // SIGKILL, and wait until the child is gone (and so are its locks).
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int result_ = 255;
};
