#pragma once
// Questions about files by name.
#include <string>

bool QORFileExists(const std::string& path);
// True when the file exists and nobody may write it (no write permission bit is set).
bool QORIsReadOnlyFile(const std::string& path);
