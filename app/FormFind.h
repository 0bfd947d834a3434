#pragma once
// The find window: searches the catalogue as the user types, in the field chosen. Title,
// Director, Producer and ID move the main query to the first entry whose field begins with the
// text (ignoring case); Star and the four custom fields replace the main query's result with the
// entries whose field contains the text. The text reaches the query only as a parameter value.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class TFormMain;
class TQORDBGrid;

class TFormFind : public QWidget {
    Q_OBJECT
public:
    // The field list takes the custom fields' captions as the main window shows them now.
    explicit TFormFind(TFormMain& main);

    QComboBox* comboField;
    QLineEdit* editFind;
    TQORDBGrid* grid;
    QPushButton* butClose;

    void Search(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TFormMain& main_;
    bool placed_ = false;
};
