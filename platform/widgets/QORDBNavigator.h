#pragma once
// A row of tool buttons that move through and change the dataset of a data source. Each button is
// enabled when its action makes sense in the dataset's state: moving back not at the start,
// moving on not at the end, post and cancel only while editing, changes only when the dataset can
// be modified. A failed action is shown in a message box.
#include <QToolButton>
#include <QWidget>
#include <array>
#include <vector>

#include "platform/dataset/QORDataSource.h"

enum class TNavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

class TQORDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TQORDBNavigator(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* dataSource);
    // Only these buttons are shown, in their fixed order.
    void SetVisibleButtons(const std::vector<TNavigateButton>& buttons);
    QToolButton* Button(TNavigateButton button) const { return buttons_[static_cast<int>(button)]; }
    // Runs a button's action as a click does.
    void Click(TNavigateButton button);

private:
    class TLink : public TDataLink {
    public:
        explicit TLink(TQORDBNavigator& owner) : owner_(owner) {}

    protected:
        void ActiveChanged() override { owner_.UpdateButtons(); }
        void DataSetChanged() override { owner_.UpdateButtons(); }
        void EditingChanged() override { owner_.UpdateButtons(); }

    private:
        TQORDBNavigator& owner_;
    };

    static constexpr int kButtonCount = 10;
    void UpdateButtons();

    std::array<QToolButton*, kButtonCount> buttons_{};
    TLink link_{*this};
};
