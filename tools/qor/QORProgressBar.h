#pragma once
// Progress of a long import or export on standard error: a bar with the rows done and the rows
// per second, redrawn at most ten times a second, and nothing at all when standard error is not
// a terminal.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "components/QORTransferProgress.h"

class TQORProgressBar {
public:
    // total is 0 when unknown (the bar then shows only the count and the rate).
    TQORProgressBar(const char* what, std::int64_t total, std::FILE* out = stderr);
    ~TQORProgressBar() { Finish(); }
    void Update(std::int64_t done);
    void Finish();
    // A progress callback for an import or export that draws this bar (taking the total it is
    // given) and never asks to stop.
    TQORTransferProgress Callback();

private:
    void Draw(std::int64_t done);

    const char* what_;
    std::int64_t total_;
    std::FILE* out_;
    bool active_;
    std::int64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};
