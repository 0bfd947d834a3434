/*
 * Moves the content by clock time. A 20 ms timer calls Tick, which adds the speed times the
 * milliseconds since the last tick and wraps the position. It asks for a repaint only when the
 * whole-pixel position changes.
 */
#include "platform/widgets/QORScrollingPanel.h"

#include <algorithm>

namespace {
// About 50 steps a second: smooth to the eye without keeping the loop busy.
constexpr int kTickMs = 20;
} // namespace

TQORScrollingPanel::TQORScrollingPanel(int pixelsPerSecond, QWidget* parent)
    : QWidget(parent), speed_(std::max(0, pixelsPerSecond)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &TQORScrollingPanel::Tick);
}

void TQORScrollingPanel::Start() {
    if (IsScrolling()) return;
    clock_.start();
    timer_.start();
}

void TQORScrollingPanel::Stop() {
    timer_.stop();
}

void TQORScrollingPanel::SetSpeed(int pixelsPerSecond) {
    speed_ = std::max(0, pixelsPerSecond);
}

void TQORScrollingPanel::Rewind() {
    position_ = 0;
    update();
}

void TQORScrollingPanel::Tick() {
    const int before = Position();
    // At 30 pixels per second a 20 ms step adds 0.6; the double keeps the fractions, so slow
    // speeds still move.
    position_ += speed_ * static_cast<double>(clock_.restart()) / 1000.0;
    if (position_ > ContentLength() || position_ < -ViewLength()) position_ = -ViewLength();
    if (Position() != before) update();
}
