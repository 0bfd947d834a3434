#pragma once
// A group of radio buttons bound to a field of the active record: the field holds the caption of
// the chosen item. A value that matches no caption (compared without regard to case) shows no
// button checked. A click writes the field at once.
#include <QGroupBox>
#include <QStringList>

#include "platform/widgets/QORDBFieldControl.h"

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TQORDBRadioGroup : public TQORDBFieldControl<QGroupBox> {
    Q_OBJECT
public:
    explicit TQORDBRadioGroup(QWidget* parent = nullptr);

    // The items' captions, laid out in columns top to bottom.
    void SetItems(const QStringList& items, int columns = 1);
    const QStringList& Items() const { return items_; }
    QRadioButton* Button(int index) const;
    // The checked item, -1 for none.
    int ItemIndex() const;

signals:
    // The user chose an item.
    void ItemChosen(int index);

protected:
    void ShowField(TField* field) override;
    void WriteField(TField& field) override;

private:
    void Choose(int index);

    QStringList items_;
    QButtonGroup* group_;
    QGridLayout* layout_;
};
