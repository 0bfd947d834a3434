/*
 * Saves and restores the main window's settings by running a lambda through form_.Settings().Guard
 * with the ini file name, reading or writing through the TQORIniFile it is given. Restore mostly
 * uses each control's current value as the default for its key, so a missing key leaves that
 * control as it is. Save writes the same keys back, and TakeFirstStart reads and clears the
 * first-run flag in one pass.
 */
#include "app/MainFormStorage.h"

#include <QLabel>

#include "app/BrowsePages.h"
#include "app/CategoryList.h"
#include "app/CommonPage.h"
#include "app/DetailsPage.h"
#include "app/EntryPages.h"
#include "app/FormMain.h"
#include "platform/os/QORIniFile.h"
#include "platform/widgets/QORDBGrid.h"
#include "platform/widgets/QORTipDialog.h"

namespace {

constexpr const char* kIniFile = "MRQ4100.ini";
constexpr const char* kSection = "VSet1";
constexpr const char* kCategorySection = "VSet1.lbCats_Items";
constexpr const char* kStartupSection = "Startup";

} // namespace

TMainFormStorage::TMainFormStorage(TFormMain& form) : form_(form) {}

// The first two captions sit on the common page and the last two on the details page.
std::array<QLabel*, 4> TMainFormStorage::CustomLabels() const {
    const TEntryPages& pages = *form_.entryPages;
    return {pages.common->labCust1, pages.common->labCust2, pages.details->labCust3, pages.details->labCust4};
}

void TMainFormStorage::Restore() {
    form_.Settings().Guard(
        [this](TQORIniFile& ini) {
            // Each key is the label's object name plus "_Caption", such as "labCust1_Caption" for
            // a label named labCust1.
            for (QLabel* label : CustomLabels())
                label->setText(QString::fromStdString(ini.ReadString(
                    kSection, label->objectName().toStdString() + "_Caption", label->text().toStdString())));
            form_.TipsDlg->SetShowAtStartup(ini.ReadBool(kSection, "TipsDlg_ShowAtStartup", false));
            const int height = ini.ReadInteger(kSection, "lbCats_Height", 0);
            // A missing or zero height leaves the list at its current height.
            if (height > 0) form_.browsePages->SetCategoryListHeight(height);
            QFont font = form_.browsePages->DBGrid2->font();
            font.setFamily(QString::fromStdString(
                ini.ReadString(kSection, "DBGrid2_Font.Name", font.family().toStdString())));
            const int size = ini.ReadInteger(kSection, "DBGrid2_Font.Size", font.pointSize());
            // A point size of -1, which a pixel-sized font reports, is not applied, and neither is
            // any stored size of 0 or less.
            if (size > 0) font.setPointSize(size);
            font.setBold(ini.ReadBool(kSection, "DBGrid2_Font.Bold", font.bold()));
            form_.browsePages->DBGrid2->setFont(font);

            // A list stored without a positive count keeps the defaults, so an emptied list comes
            // back as the six default categories.
            std::vector<std::string> categories;
            const int count = ini.ReadInteger(kCategorySection, "Count", 0);
            // A count of 3 reads Item0 to Item2; a missing item reads as an empty name.
            for (int i = 0; i < count; ++i)
                categories.push_back(ini.ReadString(kCategorySection, "Item" + std::to_string(i), ""));
            form_.browsePages->lbCats->SetCategories(count > 0 ? categories
                                                               : TCategoryList::DefaultCategories());
        },
        kIniFile);
}

void TMainFormStorage::Save() {
    form_.Settings().Guard(
        [this](TQORIniFile& ini) {
            for (const QLabel* label : CustomLabels())
                ini.WriteString(kSection, label->objectName().toStdString() + "_Caption",
                                label->text().toStdString());
            ini.WriteBool(kSection, "TipsDlg_ShowAtStartup", form_.TipsDlg->ShowAtStartup());
            ini.WriteInteger(kSection, "lbCats_Height", form_.browsePages->CategoryListHeight());
            const QFont font = form_.browsePages->DBGrid2->font();
            ini.WriteString(kSection, "DBGrid2_Font.Name", font.family().toStdString());
            ini.WriteInteger(kSection, "DBGrid2_Font.Size", font.pointSize());
            ini.WriteBool(kSection, "DBGrid2_Font.Bold", font.bold());

            const std::vector<std::string> categories = form_.browsePages->lbCats->Categories();
            // An emptied list leaves no count behind, so the next start shows the defaults.
            ini.EraseSection(kCategorySection);
            if (categories.empty()) return;
            ini.WriteInteger(kCategorySection, "Count", static_cast<int>(categories.size()));
            for (std::size_t i = 0; i < categories.size(); ++i)
                ini.WriteString(kCategorySection, "Item" + std::to_string(i), categories[i]);
        },
        kIniFile);
}

bool TMainFormStorage::TakeFirstStart() {
    bool first = false;
    form_.Settings().Guard(
        [&first](TQORIniFile& ini) {
            // A missing key counts as a first start, while any value other than 1, such as 2, does
            // not. Writing 0 in the same pass makes later calls answer false until the key is
            // changed again.
            first = ini.ReadInteger(kStartupSection, "StartTut", 1) == 1;
            ini.WriteInteger(kStartupSection, "StartTut", 0);
        },
        kIniFile);
    return first;
}
