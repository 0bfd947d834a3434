/*
 * Draws a one-line progress display that each draw overwrites by returning to the start of the
 * line with a carriage return. Update always records the count but draws only on a terminal and at
 * most once per 100 ms. Finish draws the last count, ends the line and turns drawing off, so a
 * second call (as the destructor makes) prints nothing.
 */
#include "tools/qor/QORProgressBar.h"

#include <string>
#include <unistd.h>

TQORProgressBar::TQORProgressBar(const char* what, std::int64_t total, std::FILE* out)
    : what_(what), total_(total), out_(out), active_(::isatty(::fileno(out)) == 1),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void TQORProgressBar::Update(std::int64_t done) {
    done_ = done;
    if (!active_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    Draw(done);
}

void TQORProgressBar::Draw(std::int64_t done) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string bar;
    if (total_ > 0) {
        constexpr int kWidth = 30;
        const auto filled =
            static_cast<int>(kWidth * std::min<double>(1.0, static_cast<double>(done) / total_));
        bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
              std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] ";
    }
    std::fprintf(out_, "\r%s %s%lld rows, %.0f rows/s ", what_, bar.c_str(), static_cast<long long>(done),
                 rate);
    std::fflush(out_);
}

void TQORProgressBar::Finish() {
    if (!active_) return;
    Draw(done_);
    std::fputc('\n', out_);
    active_ = false;
}

TQORTransferProgress TQORProgressBar::Callback() {
    return [this](std::int64_t done, std::int64_t total) {
        total_ = total;
        Update(done);
        return true;
    };
}
