/*
 * A list widget that keeps its categories in case-insensitive order as they are inserted. It
 * reports each mouse button release and opens an optional pop-up menu on a right-button release or
 * a keyboard menu request.
 */
#include "app/CategoryList.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

TCategoryList::TCategoryList(QWidget* parent) : QListWidget(parent) {
    setObjectName("lbCats");
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int TCategoryList::AddCategory(const QString& category) {
    int row = 0;
    // Uses <= 0 so that an equal item goes after the existing ones. Example: adding "comedy" to
    // Action, Comedy, Drama passes the first two and inserts at row 2.
    while (row < count() && QString::compare(item(row)->text(), category, Qt::CaseInsensitive) <= 0)
        ++row;
    insertItem(row, category);
    return row;
}

std::vector<std::string> TCategoryList::Categories() const {
    std::vector<std::string> categories;
    for (int row = 0; row < count(); ++row)
        categories.push_back(item(row)->text().toStdString());
    return categories;
}

void TCategoryList::SetCategories(const std::vector<std::string>& categories) {
    // Each category goes through AddCategory, so the order of the input does not matter.
    clear();
    for (const std::string& category : categories)
        AddCategory(QString::fromStdString(category));
}

const std::vector<std::string>& TCategoryList::DefaultCategories() {
    static const std::vector<std::string> defaults = {"Action", "Action-Adventure", "Comedy",
                                                      "Drama",  "Fiction",          "Science Fiction"};
    return defaults;
}

void TCategoryList::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first, so the selection is already updated when buttonReleased is
    // emitted and the menu opens.
    QListWidget::mouseReleaseEvent(event);
    emit buttonReleased(event->button());
    if (event->button() == Qt::RightButton && popupMenu_)
        popupMenu_->popup(event->globalPosition().toPoint());
}

void TCategoryList::contextMenuEvent(QContextMenuEvent* event) {
    // The mouse's own context event comes with the press on some desktops and with the release on
    // others; the release handler above opens the menu for the mouse on all of them.
    if (event->reason() != QContextMenuEvent::Mouse && popupMenu_) popupMenu_->popup(event->globalPos());
    // Accepting the event keeps it from reaching the parent widgets.
    event->accept();
}
