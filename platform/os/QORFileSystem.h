#pragma once
// Questions about files by name.
#include <string>

bool QORFileExists(const std::string& path);
// True when the file exists and nobody may write it (no write permission bit is set).
bool QORIsReadOnlyFile(const std::string& path);
// Removes a file; true when it is gone afterwards (also when it never existed).
bool QORDeleteFile(const std::string& path);
// Forces the folder entry changes of the file's folder (files created, renamed or removed) to disk.
bool QORSyncFolderOf(const std::string& path);
// The folder temporary files go to: $TMPDIR when set and not empty, else /tmp (no trailing slash).
std::string QORTempFolder();
