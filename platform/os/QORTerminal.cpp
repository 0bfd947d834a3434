/*
 * Prompts and reads a secret through /dev/tty rather than standard input and output, so redirected
 * streams neither receive the prompt nor supply the answer. Echo is switched off for the read and
 * the saved settings are put back afterwards.
 */
#include "platform/os/QORTerminal.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
class TTerminal {
public:
    TTerminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
    ~TTerminal() {
        if (fd_ >= 0) ::close(fd_);
    }
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}
} // namespace

bool QORReadSecretFromTerminal(const std::string& prompt, std::string& secret) {
    const TTerminal terminal;
    if (terminal.Fd() < 0) return false;
    termios saved{};
    const bool canHide = ::tcgetattr(terminal.Fd(), &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the Enter key, so the cursor leaves the prompt line.
        hidden.c_lflag |= ECHONL;
        ::tcsetattr(terminal.Fd(), TCSAFLUSH, &hidden);
    }
    WriteAll(terminal.Fd(), prompt);
    secret.clear();
    secret.reserve(256); // growing would leave copies of the first characters behind
    char c = 0;
    // Stops at newline, end of input or a read error; the line read so far is kept either way.
    while (::read(terminal.Fd(), &c, 1) == 1 && c != '\n')
        secret += c;
    c = 0;
    if (canHide) ::tcsetattr(terminal.Fd(), TCSAFLUSH, &saved);
    // A line ending in CR LF loses its CR too.
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    return true;
}

void QORKeepMemoryPrivate() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
