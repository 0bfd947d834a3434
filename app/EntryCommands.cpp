/*
 * Carries out the entry commands against the main form's Query1. Save, Trash and Mark first check
 * that there is something to act on. Each command runs its dataset calls inside a try and shows
 * any exception in the dataset error box rather than letting it leave the slot. Save and Mark
 * post, New appends and Trash deletes.
 */
#include "app/EntryCommands.h"

#include "app/CommonPage.h"
#include "app/EntryPages.h"
#include "app/FormMain.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORField.h"
#include "platform/widgets/QORDBCheckBox.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORShowDataSetError.h"

void TEntryCommands::Save() {
    TQORQuery& query = form_.Query1;
    // Only Edit and Insert hold pending changes. In any other state Post has nothing to write, so
    // the user is told and the status line is reset.
    if (query.State() != TDataSetState::Edit && query.State() != TDataSetState::Insert) {
        form_.Dialogs().Inform(&form_,
                               "Nothing to save. The Database is not in Edit mode or has not detected any "
                               "changes.");
        form_.statusState->setText("Ready...");
        return;
    }
    try {
        query.Post();
        // The count is refreshed only after a successful post. On failure the record is not
        // cancelled here, so it stays in its edit state.
        form_.statusCount->setText("Total Entries: " + QString::number(query.RecordCount()));
    } catch (const std::exception& error) {
        QORShowDataSetError(&form_, error);
        form_.statusState->setText("Ready...");
    }
}

void TEntryCommands::New() {
    TQORDBEdit& title = *form_.entryPages->db_Title;
    title.setFocus();
    try {
        form_.Query1.Append();
        // With no category selected, Category keeps whatever value Append gave it.
        if (!form_.SelectedCategory.empty())
            form_.Query1.FieldByName("Category").SetAsString(form_.SelectedCategory);
        title.setFocus();
    } catch (const std::exception& error) {
        QORShowDataSetError(&form_, error);
    }
}

void TEntryCommands::Trash() {
    if (!form_.Query1.Active()) return;
    if (!form_.Dialogs().Confirm(&form_, "Delete the current Record?")) return;
    try {
        form_.Query1.Delete();
    } catch (const std::exception& error) {
        QORShowDataSetError(&form_, error);
    }
}

void TEntryCommands::Mark() {
    TQORQuery& query = form_.Query1;
    if (!query.Active()) return;
    TQORDBCheckBox& hidden = *form_.entryPages->common->DBchkMark;
    try {
        query.Edit();
        // The new mark comes from the check box rather than the field: checked becomes false and
        // unchecked becomes true. The box is flipped before the field is written, so both agree
        // when Post runs.
        const bool marked = !hidden.isChecked();
        hidden.setChecked(marked);
        query.FieldByName("MARKED").SetAsBoolean(marked);
        query.Post();
    } catch (const std::exception& error) {
        QORShowDataSetError(&form_, error);
    }
}
