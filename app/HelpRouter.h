#pragma once
// The program's help: HTML pages shipped in a folder beside the program, opened in the default
// browser. Topics are numbers (50 the quick tutorial, 150 internet search, 180 preferences, 200
// printing) or the name "Main" (general help); a number without a page of its own opens the
// general help.
#include <string>

#include "app/ShellOpener.h"

class THelpRouter {
public:
    THelpRouter(std::string folder, TShellOpener opener);

    // The folder "help" beside the running program.
    static std::string ProgramHelpFolder();

    bool ShowTopic(int topic) const;
    bool ShowMain() const;
    // The page a topic opens, as a local file address.
    QUrl TopicAddress(int topic) const;
    QUrl MainAddress() const;

private:
    QUrl PageAddress(const char* page) const;

    std::string folder_;
    TShellOpener opener_;
};
