/*
 * Runs a piece of settings work on a freshly opened ini file, and turns any exception from opening
 * or working into a warning box over the window, shown at most once per object.
 */
#include "app/SettingsFiles.h"

#include <QMessageBox>

#include "app/MarqueeTexts.h"
#include "platform/os/QORIniFile.h"

void TSettingsFiles::Guard(const std::function<void(TQORIniFile&)>& work, const char* fileName) {
    try {
        TQORIniFile ini(fileName);
        work(ini);
    } catch (const std::exception& error) {
        // Later failures are silent. The box opens without blocking, has the window as parent and
        // deletes itself when closed; plain text keeps the error's text from being read as markup.
        if (problemTold_) return;
        problemTold_ = true;
        auto* box =
            new QMessageBox(QMessageBox::Warning, kMarqueeName,
                            QString("Your settings could not be read or saved; the program goes on with "
                                    "its defaults.\n\n%1")
                                .arg(QString::fromUtf8(error.what())),
                            QMessageBox::Ok, &window_);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}
