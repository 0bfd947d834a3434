/*
 * Turns help topics into local file addresses inside folder_ and passes them to the opener;
 * ShowTopic and ShowMain answer whatever the opener answers.
 */
#include "app/HelpRouter.h"

#include <QCoreApplication>

namespace {

constexpr const char* kMainPage = "index.html";

// Any other number, such as 100, opens the main page.
const char* TopicPage(int topic) {
    switch (topic) {
    case 50:
        return "tutorial.html";
    case 150:
        return "internet.html";
    case 180:
        return "preferences.html";
    case 200:
        return "printing.html";
    default:
        return kMainPage;
    }
}

} // namespace

THelpRouter::THelpRouter(std::string folder, TShellOpener opener)
    : folder_(std::move(folder)), opener_(std::move(opener)) {}

std::string THelpRouter::ProgramHelpFolder() {
    return (QCoreApplication::applicationDirPath() + "/help").toStdString();
}

// Joins folder and page with "/": folder "/opt/help" and topic 200 give the file address of
// "/opt/help/printing.html".
QUrl THelpRouter::PageAddress(const char* page) const {
    return QUrl::fromLocalFile(QString::fromStdString(folder_ + "/" + page));
}

QUrl THelpRouter::TopicAddress(int topic) const {
    return PageAddress(TopicPage(topic));
}
QUrl THelpRouter::MainAddress() const {
    return PageAddress(kMainPage);
}

bool THelpRouter::ShowTopic(int topic) const {
    return opener_(TopicAddress(topic));
}
bool THelpRouter::ShowMain() const {
    return opener_(MainAddress());
}
