/*
 * Gets the password for a new or existing database file from the first line of --password-file or
 * from the terminal, and refuses an empty one. QORKeepMemoryPrivate is called before any password
 * is read, and every refusal throws with exit status 2.
 */
#include "tools/qor/QORToolPassword.h"

#include <fstream>
#include <iterator>

#include "platform/os/QORTerminal.h"
#include "tools/qor/QORToolFailure.h"

namespace {

// The first line of the password file, without its line end; an empty one is refused.
void ReadPasswordFile(const std::string& fileName, std::string& password) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in.is_open()) throw TQORToolFailure(2, fileName + ": the password file cannot be read");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With no line end, find_first_of gives npos and assign takes the whole content, so "abc\r\n"
    // and "abc" both give "abc".
    const std::size_t end = content.find_first_of("\r\n");
    password.assign(content, 0, end);
    // The copy of the whole file is wiped once the first line is taken, so no second copy of the
    // secret stays in memory.
    QORWipe(content.data(), content.size());
    if (password.empty()) throw TQORToolFailure(2, fileName + ": the password file holds no password");
}

void ReadFromTerminal(const std::string& prompt, std::string& password) {
    if (!QORReadSecretFromTerminal(prompt, password))
        throw TQORToolFailure(2, "no terminal to ask for the password: give --password-file FILE");
    if (password.empty()) throw TQORToolFailure(2, "no password given");
}

} // namespace

TQORDatabasePassword QORToolPasswordForNewFile(const TQORToolCommandLine& line) {
    TQORDatabasePassword result;
    // A negative cipherID means no cipher was asked for, so the empty record is returned without
    // reading a password.
    if (line.cipherID < 0) return result;
    QORKeepMemoryPrivate();
    result.cipherID = static_cast<std::uint8_t>(line.cipherID);
    if (!line.passwordFile.empty()) {
        ReadPasswordFile(line.passwordFile, result.password);
        return result;
    }
    ReadFromTerminal("Password for " + line.fileName + ": ", result.password);
    TQORDatabasePassword again;
    ReadFromTerminal("Repeat the password: ", again.password);
    if (again.password != result.password) throw TQORToolFailure(2, "the two passwords differ");
    return result;
}

TQORDatabasePassword QORToolPasswordForFile(const TQORToolCommandLine& line) {
    TQORDatabasePassword result;
    if (!QORIsEncryptedDatabaseFile(line.fileName)) return result;
    QORKeepMemoryPrivate();
    if (!line.passwordFile.empty())
        ReadPasswordFile(line.passwordFile, result.password);
    else
        ReadFromTerminal("Password for " + line.fileName + ": ", result.password);
    return result;
}
