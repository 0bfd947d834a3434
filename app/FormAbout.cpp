/*
 * A frameless modal dialog whose credits scroll only while it is visible: showing it starts them,
 * hiding it stops them, and "Ok" accepts.
 */
#include "app/FormAbout.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "app/MarqueeTexts.h"
#include "platform/widgets/QORScrollingCredits.h"

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("FormAbout");
    setWindowTitle("About Marquee v1.0");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    credits = new TQORScrollingCredits;
    credits->SetLines(QStringList{
        "Marquee (v1.0)",
        "",
        "A catalogue for your videos:",
        "films, television, clips and home movies.",
        "",
        "Made by the Marquee team",
        "on the Quorum database engine.",
        "",
        QString("Support: ") + kMarqueeSupportAddress,
        QString("Web: ") + kMarqueeWebsite,
        "",
        "Thanks for using Marquee!",
    });
    credits->setMinimumSize(320, 200);
    layout->addWidget(credits);
    auto* ok = new QPushButton("Ok");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TFormAbout::showEvent(QShowEvent* event) {
    // The base show runs first so the widget is visible when scrolling begins. On hide, the
    // credits stop before the base hide runs.
    QDialog::showEvent(event);
    credits->Start();
}

void TFormAbout::hideEvent(QHideEvent* event) {
    credits->Stop();
    QDialog::hideEvent(event);
}
