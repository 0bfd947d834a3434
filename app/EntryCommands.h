#pragma once
// The commands on the main window's current entry: save, new, delete and mark. They act on the
// row current in Query1, whatever view it shows.
class TFormMain;

class TEntryCommands {
public:
    explicit TEntryCommands(TFormMain& form) : form_(form) {}

    // Posts the entry. Nothing to post is said in an information box; a post the engine refuses
    // (a value that does not fit, a lock held elsewhere) shows the engine's reason and keeps the
    // typed values in the editors, so the user can correct them and save again.
    void Save();
    // Appends an entry, in the chosen category when there is one, with the focus in the title box.
    void New();
    // Deletes the entry after the user confirmed it.
    void Trash();
    // Inverts the entry's mark and posts it.
    void Mark();

private:
    TFormMain& form_;
};
