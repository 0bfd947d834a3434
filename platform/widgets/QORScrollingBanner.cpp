/*
 * Splits the text into graphemes and paints each one in a fixed cell. Drawing starts at the margin
 * minus Position(), so the text moves as the scroll position changes. ContentLength and ViewLength
 * tell the panel how far the text reaches and how wide the view is.
 */
#include "platform/widgets/QORScrollingBanner.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace {

constexpr int kMargin = 4;
const QColor kLetterColour(255, 190, 40);

// A bold monospace font whose characters are as wide as a cell.
QFont CellFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    constexpr int kTrialSize = 40;
    font.setPixelSize(kTrialSize);
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('M'));
    // Scales the trial size by the cell width over the width of M. For example, an M 24 pixels
    // wide at size 40 gives 40*16/24 = 26 pixels, kept at least 1.
    if (advance > 0) font.setPixelSize(std::max(1, kTrialSize * TQORScrollingBanner::kCellWidth / advance));
    return font;
}

QStringList Graphemes(const QString& text) {
    QStringList pieces;
    // Grapheme boundaries keep combining marks and characters made of several code units in one
    // cell.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        pieces.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return pieces;
}

} // namespace

QString TQORScrollingBanner::PlaceholderText() {
    return QStringLiteral("Marquee...     ");
}

TQORScrollingBanner::TQORScrollingBanner(QWidget* parent) : TQORScrollingPanel(kDefaultSpeed, parent) {
    setFont(CellFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixed to one line of the font plus the margin above and below.
    setFixedHeight(QFontMetrics(font()).height() + 2 * kMargin);
    SetText(PlaceholderText());
}

void TQORScrollingBanner::SetText(const QString& text) {
    text_ = text;
    graphemes_ = Graphemes(text);
    Rewind();
}

QSize TQORScrollingBanner::sizeHint() const {
    // Twenty cells plus both margins: 20*16 + 8 = 328 pixels wide.
    return {20 * kCellWidth + 2 * kMargin, height()};
}

void TQORScrollingBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(kLetterColour);
    int x = kMargin - Position();
    for (const QString& grapheme : graphemes_) {
        // Only cells that overlap the widget are drawn.
        if (x + kCellWidth > 0 && x < width())
            painter.drawText(QRect(x, 0, kCellWidth, height()), Qt::AlignCenter, grapheme);
        x += kCellWidth;
    }
}

int TQORScrollingBanner::ContentLength() const {
    // The placeholder's 15 graphemes give 4 + 15*16 = 244.
    return kMargin + static_cast<int>(graphemes_.size()) * kCellWidth;
}
