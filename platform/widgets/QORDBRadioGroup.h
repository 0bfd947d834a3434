#pragma once
// A group of radio buttons bound to a field of the active record: the field holds the caption of
// the chosen item. A value that matches no caption (compared without regard to case) shows no
// button checked. A click writes the field at once.
#include <QGroupBox>
#include <QStringList>
#include <string>

#include "platform/widgets/QORDBFieldBinding.h"

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TQORDBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TQORDBRadioGroup(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return binding_.DataSource(); }
    void SetDataSource(TDataSource* dataSource) { binding_.SetDataSource(dataSource); }
    const std::string& DataField() const { return binding_.DataField(); }
    void SetDataField(const std::string& name) { binding_.SetDataField(name); }
    TField* Field() const { return binding_.Field(); }
    void SetDataReadOnly(bool readOnly) { binding_.SetReadOnly(readOnly); }

    // The items' captions, laid out in columns top to bottom.
    void SetItems(const QStringList& items, int columns = 1);
    const QStringList& Items() const { return items_; }
    QRadioButton* Button(int index) const;
    // The checked item, -1 for none.
    int ItemIndex() const;

signals:
    // The user chose an item.
    void ItemChosen(int index);

private:
    void Show(TField* field);
    void Choose(int index);

    QStringList items_;
    QButtonGroup* group_;
    QGridLayout* layout_;
    TQORDBFieldBinding binding_;
};
