/*
 * Builds one tool button per TNavigateButton value and wires each one to Click. UpdateButtons
 * keeps their enabled state in step with the dataset. It runs after construction, after a data
 * source change, after every click, and whenever the data link reports an active, dataset or
 * editing change. Click runs the chosen dataset call through RunAction and shows any
 * std::exception in a message box, so the exception does not escape the slot.
 */
#include "platform/widgets/QORDBNavigator.h"

#include <QHBoxLayout>
#include <QStyle>

#include "platform/widgets/QORShowDataSetError.h"

namespace {

struct TButtonLook {
    const char* text;
    const char* hint;
    QStyle::StandardPixmap icon;
};

// Indexed by the button's enum value, so the rows must stay in the order of TNavigateButton; the
// constructor relies on that order when it reads the table.
constexpr TButtonLook kLooks[] = {
    {"First", "First record", QStyle::SP_MediaSkipBackward},
    {"Prior", "Prior record", QStyle::SP_MediaSeekBackward},
    {"Next", "Next record", QStyle::SP_MediaSeekForward},
    {"Last", "Last record", QStyle::SP_MediaSkipForward},
    {"Insert", "Insert record", QStyle::SP_FileDialogNewFolder},
    {"Delete", "Delete record", QStyle::SP_TrashIcon},
    {"Edit", "Edit record", QStyle::SP_FileDialogDetailedView},
    {"Post", "Post edit", QStyle::SP_DialogApplyButton},
    {"Cancel", "Cancel edit", QStyle::SP_DialogCancelButton},
    {"Refresh", "Refresh data", QStyle::SP_BrowserReload},
};

// Every enum value has a case, so each button maps to exactly one dataset call.
void RunAction(TDataSet& dataSet, TNavigateButton button) {
    switch (button) {
    case TNavigateButton::First:
        return dataSet.First();
    case TNavigateButton::Prior:
        return dataSet.Prior();
    case TNavigateButton::Next:
        return dataSet.Next();
    case TNavigateButton::Last:
        return dataSet.Last();
    case TNavigateButton::Insert:
        return dataSet.Insert();
    case TNavigateButton::Delete:
        return dataSet.Delete();
    case TNavigateButton::Edit:
        return dataSet.Edit();
    case TNavigateButton::Post:
        return dataSet.Post();
    case TNavigateButton::Cancel:
        return dataSet.Cancel();
    case TNavigateButton::Refresh:
        return dataSet.Refresh();
    }
}

} // namespace

TQORDBNavigator::TQORDBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    // No margins or spacing, so the buttons sit flush as a single bar.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setText(kLooks[i].text);
        button->setToolTip(kLooks[i].hint);
        button->setIcon(style()->standardIcon(kLooks[i].icon));
        button->setAutoRaise(true);
        // The index is captured by value, so each lambda keeps its own button's enum value.
        connect(button, &QToolButton::clicked, this, [this, i] { Click(static_cast<TNavigateButton>(i)); });
        layout->addWidget(button);
        buttons_[i] = button;
    }
    // With no dataset on the link, active is false and every button starts disabled.
    UpdateButtons();
}

void TQORDBNavigator::SetDataSource(TDataSource* dataSource) {
    link_.SetDataSource(dataSource);
    UpdateButtons();
}

void TQORDBNavigator::SetVisibleButtons(const std::vector<TNavigateButton>& buttons) {
    // Hides every button first, so any button not listed ends up hidden; listing one twice just
    // shows it again.
    for (QToolButton* button : buttons_)
        button->setVisible(false);
    for (TNavigateButton button : buttons)
        Button(button)->setVisible(true);
}

void TQORDBNavigator::Click(TNavigateButton button) {
    TDataSet* dataSet = link_.DataSet();
    // A disabled button's action is refused here too, so a call from code follows the same rules
    // as a click.
    if (!dataSet || !Button(button)->isEnabled()) return;
    try {
        RunAction(*dataSet, button);
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
    // Runs even after a failed action, so the buttons follow whatever state the dataset was left
    // in.
    UpdateButtons();
}

void TQORDBNavigator::UpdateButtons() {
    const TDataSet* dataSet = link_.DataSet();
    // The && chains below only dereference dataSet once active is true, so a missing dataset never
    // reaches CanModify, Bof or Eof.
    const bool active = link_.Active() && dataSet;
    const bool canModify = active && !link_.ReadOnly() && dataSet->CanModify();
    const bool editing = active && link_.Editing();
    const bool up = active && !dataSet->Bof();
    const bool down = active && !dataSet->Eof();
    // One entry per button in enum order. Delete is also off while Bof and Eof hold together. Edit
    // is offered only while not editing, Post and Cancel only while editing, and Refresh whenever
    // active.
    const bool enabled[kButtonCount] = {up,
                                        up,
                                        down,
                                        down,
                                        canModify,
                                        canModify && !(dataSet->Bof() && dataSet->Eof()),
                                        canModify && !editing,
                                        canModify && editing,
                                        canModify && editing,
                                        active};
    for (int i = 0; i < kButtonCount; ++i)
        buttons_[i]->setEnabled(enabled[i]);
}
