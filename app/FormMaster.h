#pragma once
// The master view: every entry with all its columns in a read-only grid over a table component of
// its own (storage order), with a navigator for moving only and a quick title search. Showing the
// window opens the table, so entries added meanwhile appear; closing it closes the table.
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "components/QORTable.h"
#include "platform/dataset/QORDataSource.h"

class TQORDBGrid;
class TQORDBNavigator;

class TFormMaster : public QWidget {
    Q_OBJECT
public:
    explicit TFormMaster(QWidget* parent = nullptr);
    ~TFormMaster() override;

    TQORTable QORTable1;
    TDataSource DataSource1;
    TQORDBNavigator* navigator;
    QLineEdit* editSearch;
    TQORDBGrid* grid;
    QPushButton* butClose;

    // Opens the table when it is closed; an error is shown and leaves it closed.
    void OpenTable();
    void QuickSearch(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
