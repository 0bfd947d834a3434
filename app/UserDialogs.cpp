/*
 * Fills TUserDialogs with functions that show the desktop's modal boxes, each waiting until it is
 * answered; the message boxes show their text as plain text under the program's name.
 */
#include "app/UserDialogs.h"

#include <QInputDialog>
#include <QMessageBox>

#include "app/MarqueeTexts.h"

TUserDialogs TUserDialogs::Desktop() {
    TUserDialogs dialogs;
    dialogs.Confirm = [](QWidget* parent, const QString& question) {
        QMessageBox box(QMessageBox::Question, kMarqueeName, question, QMessageBox::Yes | QMessageBox::No,
                        parent);
        box.setTextFormat(Qt::PlainText);
        return box.exec() == QMessageBox::Yes;
    };
    dialogs.Inform = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Information, kMarqueeName, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    dialogs.AskText = [](QWidget* parent, const QString& title,
                         const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
        // Only cancelling gives no value; an accepted empty field returns an empty string.
        if (!ok) return std::nullopt;
        return text;
    };
    return dialogs;
}
