#pragma once
// The run-time keypad: "1" to "9" in a 3 by 3 block with "0" beside "9", "CLR", "<-", Cancel and
// OK. It only reports the keys; the entry's page decides what they do to the run time. It opens
// with an upward wipe.
#include <QFrame>
#include <QPropertyAnimation>

class TRunTimeKeypad : public QFrame {
    Q_OBJECT
public:
    explicit TRunTimeKeypad(QWidget* parent = nullptr);

    // Shows the keypad growing upward from its bottom edge at bottomLeft (in the parent's
    // coordinates).
    void Open(const QPoint& bottomLeft);

signals:
    void digitPressed(QChar digit);
    void clearPressed();
    void backspacePressed();
    void okPressed();
    void cancelPressed();

private:
    QPropertyAnimation wipe_;
};
