#pragma once
// A one-line text banner in large letters on a black background, scrolling from right to left
// like a cinema marquee. Every character (grapheme) takes a cell 16 pixels wide, drawn in a bold
// monospace font scaled to fill it. Before scrolling starts the text stands at the left edge; while
// scrolling it moves left at Speed() pixels per second and, once it has left the banner, comes back
// in from the right edge. The text is shown as plain text, never interpreted as markup.
#include <QString>
#include <QStringList>

#include "platform/widgets/QORScrollingPanel.h"

class TQORScrollingBanner : public TQORScrollingPanel {
    Q_OBJECT

public:
    static constexpr int kCellWidth = 16;
    // The speed the catalogue uses: 120 pixels (seven and a half characters) a second.
    static constexpr int kDefaultSpeed = 120;
    // What the banner shows until SetText is first called.
    static QString PlaceholderText();

    explicit TQORScrollingBanner(QWidget* parent = nullptr);

    // Replaces the text and brings it back to the left edge.
    void SetText(const QString& text);
    QString Text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    int ContentLength() const override;
    int ViewLength() const override { return width(); }

private:
    QString text_;
    QStringList graphemes_;
};
