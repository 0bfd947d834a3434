#pragma once
// Starting the main window on a test catalogue, with the desktop's openers and message boxes
// replaced by recorders: what would be opened, asked and said is kept for the test to check, and
// questions get the answers the test chose. Error boxes (modal QMessageBoxes) are closed as they
// appear and their texts kept.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FormMain.h"
#include "tests/app/MarqueeTestCatalogue.h"

class TMarqueeTestWindow {
public:
    explicit TMarqueeTestWindow(const TMarqueeTestCatalogue& catalogue) : catalogue_(catalogue) {
        // Modal boxes run their own event loop; this timer runs inside it and answers them.
        boxCloser_.setInterval(10);
        QObject::connect(&boxCloser_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text().toStdString());
                box->done(QMessageBox::Ok);
            }
        });
        boxCloser_.start();
    }

    std::unique_ptr<TFormMain> Start() {
        TFormMain::TOptions options;
        options.cataloguePath = catalogue_.Path();
        options.helpFolder = "/opt/marquee/help";
        options.open = [this](const QUrl& address) {
            opened.push_back(address.toString().toStdString());
            return true;
        };
        options.dialogs.Confirm = [this](QWidget*, const QString& question) {
            asked.push_back(question.toStdString());
            const bool answer = confirmAnswers.empty() || confirmAnswers.front();
            if (!confirmAnswers.empty()) confirmAnswers.pop_front();
            return answer;
        };
        options.dialogs.Inform = [this](QWidget*, const QString& text) {
            told.push_back(text.toStdString());
        };
        options.dialogs.AskText = [this](QWidget*, const QString& title,
                                         const QString&) -> std::optional<QString> {
            asked.push_back(title.toStdString());
            if (textAnswers.empty()) return std::nullopt;
            std::optional<QString> answer;
            answer.swap(textAnswers.front());
            textAnswers.pop_front();
            return answer;
        };
        auto form = std::make_unique<TFormMain>(options);
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        return form;
    }

    std::vector<std::string> opened;                // addresses handed to the desktop
    std::vector<std::string> asked;                 // confirmations and input boxes, by question or title
    std::vector<std::string> told;                  // information boxes
    std::vector<std::string> boxes;                 // error boxes closed on their own
    std::deque<bool> confirmAnswers;                // Yes when empty
    std::deque<std::optional<QString>> textAnswers; // cancelled when empty

private:
    const TMarqueeTestCatalogue& catalogue_;
    QTimer boxCloser_;
};
