#pragma once
// Types text into a widget key by key, as a keyboard with every character would (the test
// library's key clicks know only ASCII). A line break is the Return key.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

inline void QORTypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        const int key = ch == u'\n' ? Qt::Key_Return : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}
