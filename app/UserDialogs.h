#pragma once
// The small modal questions and notes the windows put to the user: a confirmation with Yes and
// No, an information box, and an input box. Windows take them as functions, so that tests can
// answer them without a person.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct TUserDialogs {
    // True for Yes.
    std::function<bool(QWidget* parent, const QString& question)> Confirm;
    std::function<void(QWidget* parent, const QString& text)> Inform;
    // The typed text, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& prompt)>
        AskText;

    // The desktop's message and input boxes.
    static TUserDialogs Desktop();
};
