#pragma once
// Questions about files by name.
#include <string>

bool QORFileExists(const std::string& path);
// True when the file exists and nobody may write it (no write permission bit is set).
bool QORIsReadOnlyFile(const std::string& path);
// Removes a file; true when it is gone afterwards (also when it never existed).
bool QORDeleteFile(const std::string& path);
// Forces a file's contents to disk.
bool QORSyncFile(const std::string& path);
// Copies a file's bytes to a new file of another name (replacing one there) and forces them to
// disk; false when anything fails, and then no partial copy is left behind.
bool QORCopyFile(const std::string& from, const std::string& to);
// Gives an existing file a second name (a hard link, or a synced copy where links cannot be made);
// false when neither works or the new name is taken.
bool QORAddFileName(const std::string& existing, const std::string& newName);
// Moves a file over another in one step (rename): at every moment the target name holds either the
// old file or the new one. The folder change is forced to disk.
bool QORReplaceFile(const std::string& from, const std::string& to);
// Forces the folder entry changes of the file's folder (files created, renamed or removed) to disk.
bool QORSyncFolderOf(const std::string& path);
// The folder temporary files go to: $TMPDIR when set and not empty, else /tmp (no trailing slash).
std::string QORTempFolder();
