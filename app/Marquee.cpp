// Marquee's start-up: the single-instance guard, the splash window, the main window on the
// catalogue, and the message loop. The 1500 ms timer of the main window closes the splash.
#include <QApplication>
#include <QSocketNotifier>
#include <memory>

#include "app/CatalogueLocation.h"
#include "app/FormMain.h"
#include "app/MarqueeTexts.h"
#include "platform/os/QORSingleInstance.h"
#include "platform/widgets/QORSplashWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(kMarqueeName);

    // A second start of the same program brings the running one to the front and ends.
    // The guard has already asked the running copy to come forward when it answers false.
    TQORSingleInstance instance(TQORSingleInstance::ExecutablePath());
    if (!instance.IsFirst()) return 0;

    TQORSplashWindow splash;
    splash.ShowNow();

    TFormMain::TOptions options;
    options.cataloguePath = CataloguePathFromArguments(argc - 1, argv + 1);
    options.helpFolder = THelpRouter::ProgramHelpFolder();
    TFormMain formMain(options);
    QObject::connect(&formMain, &TFormMain::splashTimeOver, &splash, &QWidget::close);

    std::unique_ptr<QSocketNotifier> activation;
    if (instance.Descriptor() >= 0) {
        activation = std::make_unique<QSocketNotifier>(instance.Descriptor(), QSocketNotifier::Read);
        QObject::connect(activation.get(), &QSocketNotifier::activated, &formMain, [&] {
            if (!instance.TakeActivationRequest()) return;
            formMain.showNormal();
            formMain.raise();
            formMain.activateWindow();
        });
    }

    formMain.show();
    return QApplication::exec();
}
