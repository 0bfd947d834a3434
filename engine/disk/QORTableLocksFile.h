#pragma once
// A table's locks file: a direct internal file (page type 7) of 12 x N bytes for N allowed
// connections. Content byte t x N + s is locked while session s holds table lock type t
// (t = 0 .. 5); the 6 bytes at 6 x N + 6 x s hold the record ID that session s has locked,
// valid while its type-5 byte is locked. The first byte of the file's first page serialises all
// lock changes of the table; holding it for a whole period is the exclusive lock (type 6).
#include <cstdint>

#include "engine/disk/QORInternalDBDirectAccessFile.h"

class TQORDiskPageManager;

class TQORTableLocksFile {
public:
    TQORTableLocksFile(TQORDiskPageManager& pageManager, int connections);

    // Builds the file in the system session (committed by the caller).
    void CreateFile();
    void OpenFile(std::int32_t firstPageNo);
    void CloseFile() { file_.CloseFile(); }
    // Frees its pages at the system session's commit.
    void DeleteFile() { file_.DeleteFile(); }
    bool IsOpen() const { return file_.IsOpen(); }
    // Identifies the table in lock lists.
    std::int32_t FirstPageNo() const { return file_.FirstPageNo(); }
    int Connections() const { return connections_; }

    bool LockFirstByte() { return file_.LockFile(); }
    bool UnlockFirstByte() { return file_.UnlockFile(); }
    bool LockTypeByte(int type, int session) { return file_.LockByte(type * connections_ + session); }
    bool UnlockTypeByte(int type, int session) { return file_.UnlockByte(type * connections_ + session); }
    bool IsTypeByteLocked(int type, int session) { return file_.IsByteLocked(type * connections_ + session); }
    // Whether any session but `except` holds the type's byte.
    bool IsTypeHeldByOthers(int type, int except);

    // Changes when the database file was reopened and every byte lock taken before was lost.
    std::uint32_t Generation() const;

    void WriteRecordID(int session, const std::uint8_t (&recordID)[6]);
    // The record IDs of every session, 6 bytes each in session order.
    void ReadRecordIDs(std::uint8_t* ids);

private:
    TQORDiskPageManager& pm_;
    TQORInternalDBDirectAccessFile file_;
    int connections_;
};
