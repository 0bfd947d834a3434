/*
 * Lays the lines out as a centred column below a 6-pixel margin, each one font height plus a
 * 4-pixel gap tall, and reports that column's height so the scrolling base can move it up through
 * the view.
 */
#include "platform/widgets/QORScrollingCredits.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kMargin = 6;
constexpr int kLineGap = 4;
} // namespace

TQORScrollingCredits::TQORScrollingCredits(QWidget* parent) : TQORScrollingPanel(kDefaultSpeed, parent) {}

void TQORScrollingCredits::SetLines(const QStringList& lines) {
    lines_ = lines;
    Rewind();
}

void TQORScrollingCredits::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::white);
    const int lineHeight = LineHeight();
    // At position 10 the first line's top sits at 6 − 10 = −4, partly above the view.
    int y = kMargin - Position();
    for (const QString& line : lines_) {
        if (y + lineHeight > 0 && y < height())
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

int TQORScrollingCredits::LineHeight() const {
    return QFontMetrics(font()).height() + kLineGap;
}

int TQORScrollingCredits::ContentLength() const {
    return kMargin + static_cast<int>(lines_.size()) * LineHeight();
}
