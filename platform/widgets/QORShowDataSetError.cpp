#include "platform/widgets/QORShowDataSetError.h"

#include <QGuiApplication>
#include <QMessageBox>

void QORShowDataSetError(QWidget* parent, const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    QString::fromUtf8(error.what()), QMessageBox::Ok, parent);
    // Engine texts may hold "<" and "&" (a filter, a file name): never interpret them.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
