/*
 * Builds a name pattern in the temporary folder and lets mkostemp create and open a unique file,
 * close-on-exec. It optionally unlinks the file at once and hands descriptor and name to the base
 * handle.
 */
#include "platform/os/QORTempFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

std::string TQORTempFile::Folder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    // Trailing slashes go but a lone "/" stays, so "/tmp/" and "/tmp" give the same pattern.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::optional<TQORTempFile> TQORTempFile::Create(const std::string& prefix, bool unlinkAtOnce,
                                                 std::string* errorText) {
    const std::string pattern = Folder() + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errorText) *errorText = std::strerror(errno);
        return std::nullopt;
    }
    std::string fileName(name.data());
    if (unlinkAtOnce) ::unlink(fileName.c_str());
    TQORTempFile file;
    file.Adopt(fd, std::move(fileName), !unlinkAtOnce);
    return file;
}
