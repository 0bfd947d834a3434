/*
 * Builds the modal preferences dialog with three tabs: category editing, four custom field
 * captions, and display check boxes. Showing it reads the INI settings once, recopies the main
 * window's category list and remembers the captions. Ok applies captions, bold fonts and the
 * tip-of-the-day flag to the main window, while Cancel restores only the captions from when it
 * opened. Category additions and deletions change both lists at once, whichever button closes the
 * dialog. Every hide writes the check boxes back to the INI section.
 */
#include "app/FormPrefs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/CommonPage.h"
#include "app/DetailsPage.h"
#include "app/EntryEditors.h"
#include "app/EntryPages.h"
#include "app/FormMain.h"
#include "app/MainMenu.h"
#include "app/SettingsFiles.h"
#include "platform/os/QORIniFile.h"
#include "platform/widgets/QORDBGrid.h"
#include "platform/widgets/QORTipDialog.h"

namespace {

// Help topic opened by the Help button.
constexpr int kHelpTopic = 180;
// INI file handed to Settings().Guard by both ReadSettings and WriteSettings.
constexpr const char* kIniFile = "MRQ410";
constexpr const char* kSection = "CustomFields";

QLabel* WrappedLine(const QString& text) {
    QLabel* label = PlainLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The main window is the parent, so the dialog is destroyed with it; main_ is used to reach its
// lists, labels and tips dialog.
TFormPrefs::TFormPrefs(TFormMain& main) : QDialog(&main), main_(main) {
    setObjectName("FormPrefs");
    setWindowTitle("Preferences");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget;
    pages->addTab(BuildCategoriesPage(), "Categories");
    pages->addTab(BuildCustomFieldsPage(), "Custom Fields");
    pages->addTab(BuildOtherSettingsPage(), "Other Settings");
    layout->addWidget(pages);
    auto* buttons = new QHBoxLayout;
    butOk = new QPushButton("Ok");
    butOk->setDefault(true);
    butCancel = new QPushButton("Cancel");
    butHelp = new QPushButton("Help");
    buttons->addStretch();
    buttons->addWidget(butOk);
    buttons->addWidget(butCancel);
    buttons->addWidget(butHelp);
    layout->addLayout(buttons);
    // The fixed-size constraint sizes the dialog to its contents and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(butOk, &QPushButton::clicked, this, &TFormPrefs::Ok);
    connect(butCancel, &QPushButton::clicked, this, &TFormPrefs::Cancel);
    connect(butHelp, &QPushButton::clicked, this, [this] { main_.Help().ShowTopic(kHelpTopic); });
    // These buttons and the check box are created by the Build calls above, so the connections
    // must follow them.
    connect(butAddCategory, &QPushButton::clicked, this, &TFormPrefs::AddCategory);
    connect(butDeleteCategory, &QPushButton::clicked, this, &TFormPrefs::DeleteSelectedCategory);
    // A click on the tip box reaches the tips dialog at once, before Ok or Cancel.
    connect(cbTipOfDay, &QCheckBox::clicked, this,
            [this](bool checked) { main_.TipsDlg->SetShowAtStartup(checked); });
}

QWidget* TFormPrefs::BuildCategoriesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BoldLabel("Adding and Removing Categories"));
    layout->addWidget(
        WrappedLine("To add a Category, simply click the Add button and enter a Category title."));
    layout->addWidget(
        WrappedLine("To Remove a Category, select it in the List and click the Delete button."));
    auto* row = new QHBoxLayout;
    lbCategories = new TCategoryList;
    lbCategories->setObjectName("lbPrefsCategories");
    row->addWidget(lbCategories, 1);
    auto* buttons = new QVBoxLayout;
    butAddCategory = new QPushButton("Add New Category");
    butDeleteCategory = new QPushButton("Delete Selected Category");
    buttons->addWidget(butAddCategory);
    buttons->addWidget(butDeleteCategory);
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row);
    return page;
}

QWidget* TFormPrefs::BuildCustomFieldsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BoldLabel("What would you like to call these Fields?"));
    layout->addWidget(
        WrappedLine("These are the Fields that are displayed in the 'Common' and 'Details' Tabs."));
    const char* const groups[] = {"Common Tab", "Details Tab"};
    // g picks the group and i runs over its two fields, e.g. g = 1 gives i = 2 and 3, named
    // editCustom3 and editCustom4, in grid rows 0 and 1.
    for (int g = 0; g < 2; ++g) {
        auto* group = new QGroupBox(groups[g]);
        auto* grid = new QGridLayout(group);
        for (int i = 2 * g; i < 2 * g + 2; ++i) {
            editCustom[i] = new QLineEdit(QString("Custom-%1").arg(i + 1));
            editCustom[i]->setObjectName(QString("editCustom%1").arg(i + 1));
            grid->addWidget(PlainLabel(QString("Custom %1:").arg(i + 1)), i - 2 * g, 0);
            grid->addWidget(editCustom[i], i - 2 * g, 1);
        }
        layout->addWidget(group);
    }
    layout->addStretch();
    return page;
}

QWidget* TFormPrefs::BuildOtherSettingsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BoldLabel("Other Application-wide preference settings"));
    layout->addWidget(WrappedLine(
        "These settings are mosly self-explanitory. Details of each are covered in the Help system."));
    cbShowTips = new QCheckBox("Show Tooltips");
    // These initial states are also ReadSettings's fallbacks for missing keys; only cbBoldList
    // starts unchecked.
    cbShowTips->setChecked(true);
    cbTipOfDay = new QCheckBox("Show Tip-of-the-Day on Startup");
    cbTipOfDay->setChecked(true);
    cbBoldCat = new QCheckBox("Bold Font in Category List box");
    cbBoldCat->setChecked(true);
    cbBoldList = new QCheckBox("Bold Font in Titles List box");
    for (QCheckBox* box : {cbShowTips, cbTipOfDay, cbBoldCat, cbBoldList})
        layout->addWidget(box);
    layout->addStretch();
    return page;
}

void TFormPrefs::showEvent(QShowEvent* event) {
    // The INI file is read only on the first showing; later showings keep the boxes as they were
    // left.
    if (!settingsRead_) {
        settingsRead_ = true;
        ReadSettings();
    }
    // Recopied on each showing so the list matches the browse list, which the same-row deletion
    // relies on.
    lbCategories->SetCategories(main_.browsePages->lbCats->Categories());
    for (int i = 0; i < 4; ++i)
        namesWhenShown_[i] = editCustom[i]->text();
    // The tips dialog's own flag overrides the INI value read above on every showing.
    cbTipOfDay->setChecked(main_.TipsDlg->ShowAtStartup());
    QDialog::showEvent(event);
}

void TFormPrefs::hideEvent(QHideEvent* event) {
    // Written on every hide, so check box changes are kept even when Cancel closes the dialog.
    WriteSettings();
    QDialog::hideEvent(event);
}

void TFormPrefs::AddCategory() {
    const std::optional<QString> category =
        main_.Dialogs().AskText(this, "Add a New Category", "Enter the New Category Name");
    if (!category || category->isEmpty()) {
        main_.Dialogs().Inform(this, "New Category creation cancelled...");
        return;
    }
    lbCategories->AddCategory(*category);
    // Added to both lists in the same call, so the two stay alike.
    main_.browsePages->lbCats->AddCategory(*category);
}

void TFormPrefs::DeleteSelectedCategory() {
    const int row = lbCategories->currentRow();
    // row is -1 with no current item; a current but unselected item is also treated as no
    // selection.
    if (row < 0 || !lbCategories->currentItem()->isSelected()) {
        main_.Dialogs().Inform(
            this, "No Category currently selected. Select the one you wish to remove and try again.");
        return;
    }
    const QString category = lbCategories->currentItem()->text();
    if (!main_.Dialogs().Confirm(
            this, "Delete the " + category +
                      " Category? This will not remove any entries, only the category itself."))
        return;
    // Both lists hold the same items in the same order.
    delete lbCategories->takeItem(row);
    delete main_.browsePages->lbCats->takeItem(row);
    main_.Dialogs().Inform(this, category + " has been removed.");
}

void TFormPrefs::Ok() {
    // The label order matches editCustom, e.g. editCustom[2]'s text goes to the details page's
    // labCust3.
    QLabel* const labels[] = {main_.entryPages->common->labCust1, main_.entryPages->common->labCust2,
                              main_.entryPages->details->labCust3, main_.entryPages->details->labCust4};
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(editCustom[i]->text());
    // Each list keeps its own font and only the bold flag follows its check box.
    QFont categoryFont = main_.browsePages->lbCats->font();
    categoryFont.setBold(cbBoldCat->isChecked());
    main_.browsePages->lbCats->setFont(categoryFont);
    QFont titleFont = main_.browsePages->DBGrid2->font();
    titleFont.setBold(cbBoldList->isChecked());
    main_.browsePages->DBGrid2->setFont(titleFont);
    main_.TipsDlg->SetShowAtStartup(cbTipOfDay->isChecked());
    // The Help menu's check is kept in step with the new flag.
    main_.menu->helpShowTipsAtStartup->setChecked(cbTipOfDay->isChecked());
    accept();
}

void TFormPrefs::Cancel() {
    // Only the captions are restored; check boxes and the tip flag already sent to the tips dialog
    // stay as they are.
    for (int i = 0; i < 4; ++i)
        editCustom[i]->setText(namesWhenShown_[i]);
    reject();
}

void TFormPrefs::ReadSettings() {
    main_.Settings().Guard(
        [this](TQORIniFile& ini) {
            const std::pair<QCheckBox*, const char*> boxes[] = {{cbShowTips, "cbShowTips_Checked"},
                                                                {cbTipOfDay, "cbTipOfDay_Checked"},
                                                                {cbBoldCat, "cbBoldCat_Checked"},
                                                                {cbBoldList, "cbBoldList_Checked"}};
            for (const auto& [box, key] : boxes)
                box->setChecked(ini.ReadBool(kSection, key, box->isChecked()));
        },
        kIniFile);
}

void TFormPrefs::WriteSettings() {
    main_.Settings().Guard(
        [this](TQORIniFile& ini) {
            // The keys match those ReadSettings reads, so the next run restores these states.
            ini.WriteBool(kSection, "cbShowTips_Checked", cbShowTips->isChecked());
            ini.WriteBool(kSection, "cbTipOfDay_Checked", cbTipOfDay->isChecked());
            ini.WriteBool(kSection, "cbBoldCat_Checked", cbBoldCat->isChecked());
            ini.WriteBool(kSection, "cbBoldList_Checked", cbBoldList->isChecked());
        },
        kIniFile);
}
