#pragma once
// The category list of the main window (lbCats): plain strings kept in order without regard to
// case, equal items allowed. A released mouse button is reported with the button, because the
// view it opens depends on which one was released.
#include <QListWidget>
#include <QMenu>
#include <string>
#include <vector>

class TCategoryList : public QListWidget {
    Q_OBJECT
public:
    explicit TCategoryList(QWidget* parent = nullptr);

    // Inserts before the first item that sorts after it, ignoring case; answers its row.
    int AddCategory(const QString& category);
    std::vector<std::string> Categories() const;
    // Replaces the items, sorting them.
    void SetCategories(const std::vector<std::string>& categories);
    // The categories a first start shows.
    static const std::vector<std::string>& DefaultCategories();
    // The pop-up menu opens when the right button is released, after buttonReleased was handled,
    // and from the keyboard's menu key.
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

signals:
    void buttonReleased(Qt::MouseButton button);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* popupMenu_ = nullptr;
};
