#pragma once
// A tip-of-the-day dialog: a title above one tip from a list, the buttons "&Previous Tip",
// "&Next Tip" and "&OK", and the check box " &Show tips at startup".
//
// In random mode each showing draws a tip at random and "&Next Tip" draws another one, never the
// tip on show when there are two or more; "&Previous Tip" is hidden. Otherwise the tips go round
// in their stored order: each showing moves on to the next tip, and both buttons step through the
// list. The check box starts from ShowAtStartup() every time the dialog is shown, and its state is
// written back to ShowAtStartup() whenever the dialog closes, by any means.
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class TQORTipDialog : public QDialog {
    Q_OBJECT

public:
    // Gives a number in 0 .. bound - 1 (bound > 0).
    using TRandomSource = std::function<int(int bound)>;

    explicit TQORTipDialog(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const;
    void SetTitle(const QString& title);
    QString Title() const;
    void SetTips(const QStringList& tips);
    QStringList Tips() const { return tips_; }
    void SetRandom(bool random);
    bool IsRandom() const { return random_; }
    void SetShowAtStartup(bool show) { showAtStartup_ = show; }
    bool ShowAtStartup() const { return showAtStartup_; }
    // Replaces the generator the random draws come from (a uniform one at first).
    void SetRandomSource(TRandomSource source);

    // The tip on show: an index into Tips() (-1 before the first showing or without tips) and its
    // text.
    int CurrentIndex() const { return current_; }
    QString CurrentTip() const;

    // What the buttons do.
    void NextTip();
    void PreviousTip();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowTip(int index);

    QLabel* title_;
    QLabel* tip_;
    QPushButton* previous_;
    QCheckBox* showAtStartupBox_;
    QStringList tips_;
    bool random_ = false;
    bool showAtStartup_ = false;
    int current_ = -1;
    TRandomSource randomSource_;
};
