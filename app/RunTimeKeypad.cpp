/*
 * Builds the keypad as a raised panel of tool buttons in a grid, turns each click into one of the
 * keypad's signals, and starts hidden. Open sizes it from its size hint and plays a geometry
 * animation that grows it upward from a fixed bottom edge.
 */
#include "app/RunTimeKeypad.h"

#include <QGridLayout>
#include <QToolButton>

namespace {

constexpr int kWipeMilliseconds = 150;

QToolButton* Key(const QString& text, QWidget* parent) {
    auto* key = new QToolButton(parent);
    key->setText(text);
    key->setMinimumSize(30, 26);
    return key;
}

} // namespace

// wipe_ animates this frame's own geometry property, so each animation step moves and resizes the
// panel.
TRunTimeKeypad::TRunTimeKeypad(QWidget* parent) : QFrame(parent), wipe_(this, "geometry") {
    setObjectName("RunTimeKeypad");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    for (int digit = 1; digit <= 9; ++digit) {
        QToolButton* key = Key(QString::number(digit), this);
        // Digit d goes to row (d − 1) / 3 and column (d − 1) % 3: 5 lands at row 1, column 1, and
        // 9 at row 2, column 2.
        grid->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
        // digit is captured by value, so each button sends its own character.
        connect(key, &QToolButton::clicked, this, [this, digit] { emit digitPressed(QChar('0' + digit)); });
    }
    QToolButton* zero = Key("0", this);
    grid->addWidget(zero, 2, 3);
    connect(zero, &QToolButton::clicked, this, [this] { emit digitPressed('0'); });
    QToolButton* clear = Key("CLR", this);
    grid->addWidget(clear, 0, 3);
    connect(clear, &QToolButton::clicked, this, &TRunTimeKeypad::clearPressed);
    QToolButton* back = Key("<-", this);
    grid->addWidget(back, 1, 3);
    connect(back, &QToolButton::clicked, this, &TRunTimeKeypad::backspacePressed);
    QToolButton* cancel = Key("Cancel", this);
    // Cancel spans columns 0 and 1 of the last row, and OK spans columns 2 and 3.
    grid->addWidget(cancel, 3, 0, 1, 2);
    connect(cancel, &QToolButton::clicked, this, &TRunTimeKeypad::cancelPressed);
    QToolButton* ok = Key("OK", this);
    grid->addWidget(ok, 3, 2, 1, 2);
    connect(ok, &QToolButton::clicked, this, &TRunTimeKeypad::okPressed);
    hide();
    wipe_.setDuration(kWipeMilliseconds);
}

void TRunTimeKeypad::Open(const QPoint& bottomLeft) {
    const QSize size = sizeHint();
    const QRect open(bottomLeft.x(), bottomLeft.y() - size.height(), size.width(), size.height());
    // Stopping a running wipe first means a second Open starts over from the new start value.
    wipe_.stop();
    wipe_.setStartValue(QRect(open.left(), bottomLeft.y(), size.width(), 0));
    wipe_.setEndValue(open);
    // Setting the collapsed geometry before show means the panel first appears with zero height.
    // For bottomLeft (10, 200) and a 150 × 120 hint, it grows from (10, 200, 150, 0) to (10, 80,
    // 150, 120).
    setGeometry(wipe_.startValue().toRect());
    show();
    raise();
    wipe_.start();
}
