#pragma once
// A panel of centred text lines on a black background that scroll upward while running. Before
// scrolling starts the first line stands at the top; while scrolling the lines move up at Speed()
// pixels per second and, once the last line has left the top, come back in from the bottom.
// Lines are shown as plain text.
#include <QStringList>

#include "platform/widgets/QORScrollingPanel.h"

class TQORScrollingCredits : public TQORScrollingPanel {
    Q_OBJECT

public:
    static constexpr int kDefaultSpeed = 30;

    explicit TQORScrollingCredits(QWidget* parent = nullptr);

    // Replaces the lines and brings the first back to the top.
    void SetLines(const QStringList& lines);
    QStringList Lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    int ContentLength() const override;
    int ViewLength() const override { return height(); }

private:
    int LineHeight() const;

    QStringList lines_;
};
