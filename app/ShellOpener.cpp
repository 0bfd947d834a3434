/*
 * Wraps QDesktopServices::openUrl in a TShellOpener, passing its answer through.
 */
#include "app/ShellOpener.h"

#include <QDesktopServices>

TShellOpener DesktopShellOpener() {
    return [](const QUrl& address) { return QDesktopServices::openUrl(address); };
}
