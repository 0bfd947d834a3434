/*
 * Builds the title, tip label, buttons and check box, and wires Previous and Next to PreviousTip
 * and NextTip and OK to accept. ShowTip is the one place that sets the current index and the
 * label's text. showEvent seeds the check box and picks the tip for each showing, and done copies
 * the check box back before the dialog closes.
 */
#include "platform/widgets/QORTipDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

TQORTipDialog::TQORTipDialog(QWidget* parent)
    : QDialog(parent), title_(new QLabel(this)), tip_(new QLabel(this)),
      previous_(new QPushButton(QStringLiteral("&Previous Tip"), this)),
      showAtStartupBox_(new QCheckBox(QStringLiteral(" &Show tips at startup"), this)),
      randomSource_([](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); }) {
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title_->setFont(titleFont);
    // Plain text, so a "<" or "&" in a title or tip is shown as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("title"));

    tip_->setTextFormat(Qt::PlainText);
    tip_->setWordWrap(true);
    tip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tip_->setFrameShape(QFrame::StyledPanel);
    tip_->setMargin(12);
    tip_->setMinimumSize(360, 120);
    tip_->setObjectName(QStringLiteral("tip"));

    auto* next = new QPushButton(QStringLiteral("&Next Tip"), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    previous_->setObjectName(QStringLiteral("previous"));
    next->setObjectName(QStringLiteral("next"));
    ok->setObjectName(QStringLiteral("ok"));
    showAtStartupBox_->setObjectName(QStringLiteral("showAtStartup"));
    connect(previous_, &QPushButton::clicked, this, &TQORTipDialog::PreviousTip);
    connect(next, &QPushButton::clicked, this, &TQORTipDialog::NextTip);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showAtStartupBox_);
    buttons->addStretch();
    buttons->addWidget(previous_);
    buttons->addWidget(next);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(tip_, 1);
    layout->addLayout(buttons);
}

void TQORTipDialog::SetCaption(const QString& caption) {
    setWindowTitle(caption);
}

QString TQORTipDialog::Caption() const {
    return windowTitle();
}

void TQORTipDialog::SetTitle(const QString& title) {
    title_->setText(title);
}

QString TQORTipDialog::Title() const {
    return title_->text();
}

void TQORTipDialog::SetTips(const QStringList& tips) {
    tips_ = tips;
    // New tips reset the index to -1 and empty the label, so in order mode the next showing starts
    // at the first tip.
    ShowTip(-1);
}

void TQORTipDialog::SetRandom(bool random) {
    random_ = random;
    previous_->setVisible(!random);
}

void TQORTipDialog::SetRandomSource(TRandomSource source) {
    randomSource_ = std::move(source);
}

QString TQORTipDialog::CurrentTip() const {
    return current_ >= 0 ? tips_[current_] : QString();
}

void TQORTipDialog::NextTip() {
    const int count = static_cast<int>(tips_.size());
    if (count == 0) return;
    if (!random_) {
        // From -1 this gives 0; with 3 tips, from 2 it wraps to 0.
        ShowTip((current_ + 1) % count);
    } else if (current_ < 0 || count == 1) {
        ShowTip(randomSource_(count));
    } else {
        // Draw among the others: numbers from the current tip on move up by one.
        const int drawn = randomSource_(count - 1);
        // With 4 tips and tip 1 on show, draws 0, 1 and 2 become tips 0, 2 and 3.
        ShowTip(drawn >= current_ ? drawn + 1 : drawn);
    }
}

void TQORTipDialog::PreviousTip() {
    const int count = static_cast<int>(tips_.size());
    // From the first tip, or before any, this goes to the last.
    if (count > 0) ShowTip(current_ <= 0 ? count - 1 : current_ - 1);
}

void TQORTipDialog::done(int result) {
    // Read before QDialog::done hides the dialog, so ShowAtStartup() is already current when
    // exec() returns.
    showAtStartup_ = showAtStartupBox_->isChecked();
    QDialog::done(result);
}

void TQORTipDialog::showEvent(QShowEvent* event) {
    showAtStartupBox_->setChecked(showAtStartup_);
    // A random showing draws over all tips, so it may repeat the last one shown; order mode steps
    // on through NextTip, which does nothing without tips.
    if (random_ && !tips_.isEmpty())
        ShowTip(randomSource_(static_cast<int>(tips_.size())));
    else
        NextTip();
    QDialog::showEvent(event);
}

void TQORTipDialog::ShowTip(int index) {
    current_ = index;
    tip_->setText(CurrentTip());
}
