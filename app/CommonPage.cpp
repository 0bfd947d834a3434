/*
 * Builds the "Common" entry page, binding its editors to fields of the given data source and
 * laying them out one labelled row at a time. The keypad and the pieces counter change the record
 * through the data set's fields rather than the boxes. They put the record in edit mode first and
 * show data-set errors in a message. When the keypad opens, the run time is copied into the
 * caller's savedRunTime string so that Cancel can write it back. The mark lives in a hidden bound
 * box, mirrored by a visible box whose clicks are reported as markClicked.
 */
#include "app/CommonPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <algorithm>

#include "app/EntryEditors.h"
#include "app/RunTimeKeypad.h"
#include "platform/dataset/QORDataSource.h"
#include "platform/dataset/QORField.h"
#include "platform/widgets/QORDBCheckBox.h"
#include "platform/widgets/QORDBComboBox.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORShowDataSetError.h"

namespace {

constexpr int kPiecesMinimum = 0;
constexpr int kPiecesMaximum = 100;

const QStringList kFormats = {"DVD",  "VCD", "VHS", "SVHS", "Laser Disc",
                              "BETA", "8mm", "Hi8", "File", "Other"};
const QStringList kMPAARatings = {"G - General audiences", "PG - Parental Guidance",
                                  "PG-13 - Parental Guidance", "R - Restricted",
                                  "NC-17 - No Children under 17"};
const QStringList kPersonalRatings = {"* * * * * Excellent", "* * * * Good", "* * * Fair", "* * Bad",
                                      "* Burn this"};

QToolButton* SmallButton(const QString& text, const char* name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    return button;
}

} // namespace

TCommonPage::TCommonPage(TDataSource& entry, std::string& savedRunTime, QWidget* parent)
    : QWidget(parent), entry_(entry), savedRunTime_(savedRunTime) {
    db_Title = EntryEdit(entry, "Title", "db_Title");
    dbEditDirector = EntryEdit(entry, "Director");
    comboCats = EntryCombo(entry, "Category", {});
    comboCats->setObjectName("comboCats");
    comboFormat = EntryCombo(entry, "Format", kFormats);
    comboRated = EntryCombo(entry, "Rated", kMPAARatings);
    comboRating = EntryCombo(entry, "Rating", kPersonalRatings);
    labCust1 = PlainLabel("Custom-1");
    labCust1->setObjectName("labCust1");
    labCust2 = PlainLabel("Custom-2");
    labCust2->setObjectName("labCust2");
    dbEditUser1 = EntryEdit(entry, "User1");
    dbEditUser2 = EntryEdit(entry, "User2");

    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Puts the label in column 0 and the editor in column 1 of the current row, then moves down a
    // row, so the order of the calls is the order on screen.
    const auto add = [&](QWidget* label, QWidget* editor) {
        grid->addWidget(label, row, 0);
        grid->addWidget(editor, row++, 1);
    };
    add(PlainLabel("Title"), db_Title);
    add(PlainLabel("Directed by"), dbEditDirector);
    add(PlainLabel("Category"), comboCats);
    add(PlainLabel("Media Format"), comboFormat);
    add(PlainLabel("Rated (MPAA Rating)"), comboRated);
    add(PlainLabel("Personal Rating"), comboRating);
    add(PlainLabel("Run Time"), RunTimeRow());
    add(labCust1, dbEditUser1);
    add(labCust2, dbEditUser2);
    // The pieces row spans both columns.
    grid->addWidget(PiecesRow(), row++, 0, 1, 2);

    // The hidden box belongs to the page like the visible one, though no layout shows it.
    DBchkMark = EntryCheckBox(entry, "Marked", "Marked");
    DBchkMark->setObjectName("DBchkMark");
    DBchkMark->setParent(this);
    DBchkMark->hide();
    BitchkMark = new QCheckBox("Marked");
    BitchkMark->setObjectName("BitchkMark");
    BitchkMark->setToolTip("Mark or UnMark this Video");
    grid->addWidget(BitchkMark, row++, 0, 1, 2);
    // The stretch row below the last control keeps the rows packed at the top.
    grid->setRowStretch(row, 1);
    // The visible box follows the hidden one without running its own click.
    connect(DBchkMark, &QCheckBox::toggled, BitchkMark, [this](bool checked) {
        const QSignalBlocker quiet(BitchkMark);
        BitchkMark->setChecked(checked);
    });
    connect(BitchkMark, &QCheckBox::clicked, this, &TCommonPage::markClicked);

    connect(comboCats, &TQORDBComboBox::DroppingDown, this, [this] {
        // Without a Categories provider the box keeps whatever items it has.
        if (!Categories) return;
        // Clearing the box would lose the shown text, so it is kept and put back after the
        // rebuild; signals stay blocked meanwhile so the rebuild reports no changes.
        const QString text = comboCats->currentText();
        const QSignalBlocker quiet(comboCats);
        comboCats->clear();
        for (const std::string& category : Categories())
            comboCats->addItem(QString::fromStdString(category));
        comboCats->setEditText(text);
    });

    keypad = new TRunTimeKeypad(this);
    connect(butKeypad, &QToolButton::clicked, this, &TCommonPage::ToggleKeypad);
    connect(keypad, &TRunTimeKeypad::digitPressed, this,
            [this](QChar digit) { EditRunTime([digit](const QString& text) { return text + digit; }); });
    connect(keypad, &TRunTimeKeypad::clearPressed, this,
            [this] { EditRunTime([](const QString&) { return QString(); }); });
    connect(keypad, &TRunTimeKeypad::backspacePressed, this, [this] {
        // Backspace drops the last character; on empty text the length stays at 0.
        EditRunTime([](const QString& text) { return text.left(std::max<int>(0, text.size() - 1)); });
    });
    connect(keypad, &TRunTimeKeypad::okPressed, this, [this] { CloseKeypad(true); });
    connect(keypad, &TRunTimeKeypad::cancelPressed, this, [this] { CloseKeypad(false); });
}

QWidget* TCommonPage::RunTimeRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    DBEditRuntime = EntryEdit(entry_, "Runtime", "DBEditRuntime");
    butKeypad = SmallButton("^", "butKeypad");
    butKeypad->setToolTip("Key in the run time");
    layout->addWidget(DBEditRuntime);
    layout->addWidget(butKeypad);
    return row;
}

QWidget* TCommonPage::PiecesRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    DBchkMulti = EntryCheckBox(entry_, "Multiset", "Multi-Set");
    DBchkMulti->setObjectName("DBchkMulti");
    labTapes = PlainLabel("Number of DVD's, Tapes, etc.");
    DBEditTapes = EntryEdit(entry_, "Tapes", "DBEditTapes");
    DBEditTapes->setMaximumWidth(48);
    UpDown1Up = SmallButton("+", "UpDown1Up");
    UpDown1Down = SmallButton("-", "UpDown1Down");
    layout->addWidget(DBchkMulti);
    layout->addWidget(labTapes, 1, Qt::AlignRight);
    layout->addWidget(DBEditTapes);
    layout->addWidget(UpDown1Down);
    layout->addWidget(UpDown1Up);
    // The pieces controls work only for a multi-set entry.
    const auto enablePieces = [this](bool multiSet) {
        for (QWidget* control :
             std::initializer_list<QWidget*>{labTapes, DBEditTapes, UpDown1Up, UpDown1Down})
            control->setEnabled(multiSet);
    };
    // The controls start disabled, and from then on each change of the multi-set box switches
    // them.
    enablePieces(false);
    connect(DBchkMulti, &QCheckBox::toggled, this, enablePieces);
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { StepPieces(+1); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { StepPieces(-1); });
    return row;
}

void TCommonPage::StepPieces(int step) {
    TDataSet* dataSet = entry_.DataSet();
    // Nothing happens while no active data set is attached.
    if (dataSet == nullptr || !dataSet->Active()) return;
    const QString text = DBEditTapes->text().trimmed();
    bool number = true;
    // An empty box counts as 1, so + stores 2 and - stores 0. Text that is not a whole number,
    // such as "3x", stops with a message.
    const int position = text.isEmpty() ? 1 : text.toInt(&number);
    if (!number) {
        QMessageBox::critical(this, "Marquee", "'" + text + "' is not a valid integer value");
        return;
    }
    // Example: "100" plus 1 stays 100, "0" minus 1 stays 0, and "250" minus 1 is clamped to 100.
    const int next = std::clamp(position + step, kPiecesMinimum, kPiecesMaximum);
    try {
        dataSet->Edit();
        dataSet->FieldByName("Tapes").SetAsString(std::to_string(next));
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
}

bool TCommonPage::EditRunTime(const std::function<QString(const QString&)>& change) {
    TDataSet* dataSet = entry_.DataSet();
    if (dataSet == nullptr || !dataSet->Active()) return false;
    try {
        dataSet->Edit();
        TField& runTime = dataSet->FieldByName("Runtime");
        // Reads the field's text, passes it through change, and writes the result back to the same
        // field.
        runTime.SetAsString(change(QString::fromStdString(runTime.AsString())).toStdString());
        return true;
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
        return false;
    }
}

void TCommonPage::ToggleKeypad() {
    // A second press only hides the keypad, so the digits keyed so far stay in the record.
    if (keypad->isVisible()) {
        keypad->hide();
        return;
    }
    // The unchanged edit only checks that the entry can be edited and puts it in edit mode; if
    // that fails, the keypad stays closed.
    if (!EditRunTime([](const QString& text) { return text; })) return;
    // Taken after Edit has succeeded, so Cancel restores exactly what the box showed when the
    // keypad opened.
    savedRunTime_ = DBEditRuntime->text().toStdString();
    // The point given to the keypad is the run-time box's top-left in page coordinates, raised by
    // 2 pixels.
    const QPoint below = DBEditRuntime->mapTo(this, QPoint(0, 0));
    keypad->Open(QPoint(below.x(), below.y() - 2));
}

void TCommonPage::CloseKeypad(bool keep) {
    keypad->hide();
    // Cancel writes the saved text back through the field, while OK keeps what the keys produced.
    if (!keep) EditRunTime([this](const QString&) { return QString::fromStdString(savedRunTime_); });
}
