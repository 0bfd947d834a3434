#pragma once
// Secrets typed at the controlling terminal, and keeping them out of places they could leak to.
#include <string>

// Writes the prompt to the controlling terminal and reads one line from it with echo off (the
// terminal's settings are restored afterwards). False when the process has no terminal.
bool QORReadSecretFromTerminal(const std::string& prompt, std::string& secret);

// Keeps this process's memory out of core dumps and away from debuggers of the same user, for a
// process that holds a password.
void QORKeepMemoryPrivate();
