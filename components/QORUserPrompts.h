#pragma once
// The questions and notices that the database components put to the user: the Yes/No question
// before repairing a file, the notice before converting an old one, a warning, and the password
// dialog. The application installs its own implementation (message boxes, its dialog); until it
// does, every question is answered "no" and notices go nowhere. A database with SilentMode set
// asks nothing.
#include <string>

class TQORDatabase;

class TQORUserPrompts {
public:
    virtual ~TQORUserPrompts() = default;
    // A question with Yes and No: true for Yes.
    virtual bool Confirm(const std::string& text) { return false; }
    virtual void Inform(const std::string& text) {}
    virtual void Warn(const std::string& text) {}
    // Asks for the database's password and stores it into the database's Password; true when the
    // user wants to try again with it.
    virtual bool AskPassword(TQORDatabase& database) { return false; }
};

// The prompts in use, process-wide. Null restores the default; the caller keeps ownership and
// keeps the object alive while it is installed.
void QORSetUserPrompts(TQORUserPrompts* prompts);
TQORUserPrompts& QORUserPrompts();
