#pragma once
// Access to the program's ini files for every window. A settings file that cannot be read or
// written never stops the program: the work is skipped (defaults stay), and the user is told
// once per run, in a message box that does not wait for an answer.
#include <functional>

class QWidget;
class TQORIniFile;

class TSettingsFiles {
public:
    explicit TSettingsFiles(QWidget& window) : window_(window) {}

    void Guard(const std::function<void(TQORIniFile&)>& work, const char* fileName);

private:
    QWidget& window_;
    bool problemTold_ = false;
};
