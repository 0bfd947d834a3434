#pragma once
// A database file under a name: tables and queries find it by DatabaseName in its session. Open,
// it holds a connection handle (a local session) of its own, or shares the handle of another
// database component of the same name in the same session (HandleShared). It keeps the list of
// datasets that use it, and closing it closes them first.
//
// While the component is being loaded, the name setters only store their values and a stored
// Connected opens it when loading ends.
//
// A file that needs repair is, unless SilentMode is set or the component is being designed,
// offered for repair (OnNeedRepair, else a Yes/No question through the user prompts); a file of an
// old format is announced and repaired without asking. Repairing rebuilds the file by copying its
// tables into a fresh file that then replaces it (TQORDatabaseRepair); the damaged original stays
// beside it. With SilentMode the file opens as it is.
//
// Threads. Opening and closing, the use count and the dataset list change under the session lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/QORDatabaseRepair.h"
#include "components/QORLocalSession.h"
#include "platform/dataset/QORComponent.h"

class TQORDatabaseUser;
class TQORSession;

class TQORDatabase : public TComponent {
public:
    using TNotifyEvent = std::function<void(TQORDatabase&)>;
    // The database, and the answer to give (false when the handler leaves it).
    using TQuestionEvent = std::function<void(TQORDatabase&, bool&)>;
    // The database, the percentage done, and a stop answer.
    using TProgressEvent = std::function<void(TQORDatabase&, int, bool&)>;

    // Joins the default session.
    explicit TQORDatabase(TComponent* owner = nullptr);
    ~TQORDatabase() override;

    bool GetConnected() const { return handle_ != nullptr; }
    void SetConnected(bool connected);
    std::string CurrentVersion() const { return "5.12 "; }
    const std::string& GetDatabaseFileName() const { return databaseFileName_; }
    // A changed file name closes the database (and its datasets) first.
    void SetDatabaseFileName(const std::string& fileName);
    const std::string& GetDatabaseName() const { return databaseName_; }
    // A changed name needs a closed database ("Cannot perform this operation on an open
    // database"; a component being designed is closed instead) and a name that no other database
    // of the session has ("Duplicate database name '%s'", unless both share handles).
    void SetDatabaseName(const std::string& name);
    bool GetKeepConnection() const { return keepConnection_; }
    // Off closes the database when no dataset uses it.
    void SetKeepConnection(bool keepConnection);
    const std::string& GetSessionName() const { return sessionName_; }
    // Empty names the default session. A changed name needs a closed database, like the database
    // name; the component joins the session of that name if there is one (Open insists on it).
    void SetSessionName(const std::string& sessionName);

    bool Exclusive = false;
    std::string Password;
    // Asked for when opening; once open, what the engine granted.
    bool ReadOnly = false;
    bool HandleShared = false;
    int MaxConnections = 500;
    bool MultiUser = false;
    // Never asks the user anything: every question is answered "no".
    bool SilentMode = false;
    // Handed to the SQL engine.
    bool DisableTempFiles = false;
    // What a new file is made with; opening replaces them with the file's own values.
    std::uint8_t CipherID = 0;
    int PageSize = 4096;
    int ExtentPageCount = 8;

    // Asked when the file's password does not match: store a new Password and set retry.
    TQuestionEvent OnPassword;
    // Asked when the file needs repair: set repair to have it repaired.
    TQuestionEvent OnNeedRepair;
    TNotifyEvent BeforeRepair, AfterRepair;
    TProgressEvent OnRepairProgress;
    // Declared for the compact, password-change and settings-change operations, which this
    // system does not have: nothing raises them.
    TNotifyEvent BeforeCompact, AfterCompact, BeforeChangePassword, AfterChangePassword,
        BeforeChangeDatabaseSettings, AfterChangeDatabaseSettings;
    TProgressEvent OnCompactProgress, OnChangePasswordProgress, OnChangeDatabaseSettingsProgress;

    // "Database name missing" (unless temporary), "Invalid session name '%s'", "Database file '%s'
    // does not exist", "Database open error" when no handle can be made, the engine's errors, and
    // 20238 when a repair that was asked for raised. A failed open leaves it closed.
    void Open();
    // Closes the datasets (queries first, then the others from the last one backwards), and every
    // database sharing this one's handle; then drops the handle and the use count.
    void Close();
    // Makes the file from the creation parameters. Needs a name and a closed database.
    void CreateDatabase();
    // Removes the file; true when it is gone. Needs a name and a closed database.
    bool DeleteDatabase();
    // Rebuilds the file of a closed database; returns an error text, empty on success.
    // BeforeRepair and AfterRepair come around it, OnRepairProgress during it.
    virtual std::string RepairDatabase();
    // What the last repair did, table by table.
    const TQORRepairReport& LastRepairReport() const { return lastRepair_; }
    // Connects for the call when needed and closes again; errors leave the list as it is.
    void GetTableNames(std::vector<std::string>& list);
    // Connects when needed.
    bool TableExists(const std::string& name);
    // All three need an open database ("Cannot perform this operation on a closed database");
    // a second StartTransaction gives "Database already in transaction".
    void StartTransaction();
    void Commit(bool flush);
    void Rollback();

    // The session the component is in (null after its session was freed, or while its
    // SessionName names no session).
    TQORSession* Session() const { return session_; }
    TQORLocalSession* Handle() const { return handle_; }
    bool IsHandleShared() const { return handleShared_; }
    // Created by a session for a name that no component had.
    bool IsTemporary() const { return temporary_; }
    // Uses counted by the session's OpenDatabase and CloseDatabase.
    int UseCount() const { return useCount_; }
    const std::vector<TQORDatabaseUser*>& DataSets() const { return dataSets_; }
    void AddDataSet(TQORDatabaseUser& dataSet);
    void RemoveDataSet(TQORDatabaseUser& dataSet);

    void Loaded() override;

protected:
    // A new, unconnected handle from the component's properties; null when none can be made.
    virtual std::unique_ptr<TQORLocalSession> CreateHandle();

private:
    friend class TQORSession;

    void JoinSession(TQORSession* session);
    // Closes a database being designed; otherwise refuses a change while open.
    void CloseForChange();
    std::unique_ptr<TQORLocalSession> ConnectHandle();
    std::unique_ptr<TQORLocalSession> NewConnectedHandle();
    bool WantsRepair(const TQORLocalSession& handle);
    void RepairOnOpen();
    bool AskPasswordAgain();
    void DisconnectDataSets();
    void RequireOpen() const;

    std::string databaseName_;
    std::string databaseFileName_;
    std::string sessionName_;
    bool keepConnection_ = true;
    bool storedConnected_ = false;
    TQORSession* session_ = nullptr;
    std::unique_ptr<TQORLocalSession> ownHandle_;
    TQORLocalSession* handle_ = nullptr;
    bool handleShared_ = false;
    bool temporary_ = false;
    bool repairing_ = false;
    bool closing_ = false;
    int useCount_ = 0;
    std::vector<TQORDatabaseUser*> dataSets_;
    TQORRepairReport lastRepair_;
};
