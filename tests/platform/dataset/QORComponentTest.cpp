/*
 * Checks component ownership and the errors that name a component. An owner frees the components
 * it still holds in the reverse of their creation order, and it drops any component that was
 * deleted before it. QORComponentError puts "name: " before its message only when the component
 * has a non-empty name.
 */
#include <gtest/gtest.h>

#include "platform/dataset/QORComponent.h"
#include "platform/dataset/QORDatabaseError.h"

namespace {

// Records its own destruction so that the order an owner frees its components in can be checked.
class TRecordingComponent : public TComponent {
public:
    TRecordingComponent(TComponent* owner, std::string name, std::vector<std::string>& freed)
        : TComponent(owner), freed_(freed) {
        SetName(std::move(name));
    }
    ~TRecordingComponent() override { freed_.push_back(Name()); }

private:
    std::vector<std::string>& freed_;
};

}  // namespace

TEST(Component, OwnerFreesWhatItOwnsNewestFirstAndForgetsWhatWasFreedEarlier) {
    std::vector<std::string> freed;
    auto* form = new TComponent;
    new TRecordingComponent(form, "a", freed);
    auto* b = new TRecordingComponent(form, "b", freed);
    new TRecordingComponent(form, "c", freed);
    // Deleting b on its own must remove it from form's list, or form would free it a second time
    // later.
    delete b;
    ASSERT_EQ(form->Components().size(), 2u);
    EXPECT_EQ(form->Components()[0]->Name(), "a");
    EXPECT_EQ(form->Components()[1]->Name(), "c");
    delete form;
    // "b" is logged first by its own delete, then form frees the rest newest first: c before a.
    EXPECT_EQ(freed, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(Component, ErrorNamesTheComponentOnlyWhenItHasAName) {
    TComponent unnamed;
    TComponent named;
    named.SetName("tblDetails");
    EXPECT_STREQ(QORComponentError("Dataset not in edit or insert mode", &named).what(),
                 "tblDetails: Dataset not in edit or insert mode");
    EXPECT_EQ(QORComponentError("Database name missing", &unnamed).Message(), "Database name missing");
    // A null component behaves like an unnamed one, so the message stays bare.
    EXPECT_EQ(QORComponentError("Database name missing", nullptr).Message(), "Database name missing");
}
