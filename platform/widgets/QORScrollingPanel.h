#pragma once
// The base of the scrolling displays: a black panel whose content moves at a set speed while
// running, measured by the clock so that a busy event loop slows nothing down. At position 0 the
// content's start is at the view's start; the position grows while running, and once the content
// has moved fully out of the view (position beyond ContentLength()) it comes back from the far end
// (position -ViewLength()).
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class TQORScrollingPanel : public QWidget {
    Q_OBJECT

public:
    void Start();
    void Stop();
    bool IsScrolling() const { return timer_.isActive(); }

    // Pixels per second; negative speeds count as 0.
    void SetSpeed(int pixelsPerSecond);
    int Speed() const { return speed_; }

protected:
    TQORScrollingPanel(int pixelsPerSecond, QWidget* parent);

    // The length of the content and of the view along the direction of motion, in pixels.
    virtual int ContentLength() const = 0;
    virtual int ViewLength() const = 0;

    // How far the content has moved towards the view's start, in whole pixels.
    int Position() const { return static_cast<int>(position_); }
    // Back to position 0, for new content.
    void Rewind();

private:
    void Tick();

    QTimer timer_;
    QElapsedTimer clock_;
    double position_ = 0;
    int speed_;
};
