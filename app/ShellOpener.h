#pragma once
// Hands a web address or a file to the desktop ("open" it with the default browser or the
// associated program). Windows take an opener rather than calling the desktop themselves, so that
// tests can see what would be opened without opening anything.
#include <QUrl>
#include <functional>

// Answers whether the desktop accepted the address.
using TShellOpener = std::function<bool(const QUrl& address)>;

// The desktop's own opener (QDesktopServices).
TShellOpener DesktopShellOpener();
