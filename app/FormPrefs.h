#pragma once
// The preferences dialog: the category list, the names of the four custom fields, and the
// application-wide options (kept in "MRQ410", section "CustomFields"). The custom names start
// each run as "Custom-1" to "Custom-4"; "Cancel" puts back the names the dialog was shown with.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

class TCategoryList;
class TFormMain;

class TFormPrefs : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrefs(TFormMain& main);

    QTabWidget* pages;
    TCategoryList* lbCategories;
    QPushButton* butAddCategory;
    QPushButton* butDeleteCategory;
    QLineEdit* editCustom[4];
    QCheckBox* cbShowTips;
    QCheckBox* cbTipOfDay;
    QCheckBox* cbBoldCat;
    QCheckBox* cbBoldList;
    QPushButton* butOk;
    QPushButton* butCancel;
    QPushButton* butHelp;

    void AddCategory();
    void DeleteSelectedCategory();
    void Ok();
    void Cancel();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* BuildCategoriesPage();
    QWidget* BuildCustomFieldsPage();
    QWidget* BuildOtherSettingsPage();
    void ReadSettings();
    void WriteSettings();

    TFormMain& main_;
    QString namesWhenShown_[4];
    bool settingsRead_ = false;
};
