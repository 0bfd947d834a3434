/*
 * Thin wrappers over POSIX and std::filesystem calls; the copy, link and replace helpers follow
 * each change with an fsync of the file or of its folder, so a change they report as done survives
 * a crash.
 */
#include "platform/os/QORFileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

bool QORFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool QORIsReadOnlyFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// ENOENT counts as success: the file is gone either way.
bool QORDeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool QORSyncFolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name such as "data.qor" has an empty parent, so the current folder is synced.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool QORSyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool QORCopyFile(const std::string& from, const std::string& to) {
    std::error_code error;
    if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) &&
        QORSyncFile(to))
        return true;
    // The target name is removed whether the copy or the sync failed.
    QORDeleteFile(to);
    return false;
}

bool QORAddFileName(const std::string& existing, const std::string& newName) {
    if (QORFileExists(newName)) return false;
    // errno below still comes from link, since it is read before anything else runs: EEXIST means
    // the name appeared after the check, other link errors fall back to a copy.
    if (::link(existing.c_str(), newName.c_str()) == 0) return QORSyncFolderOf(newName);
    return errno != EEXIST && QORCopyFile(existing, newName) && QORSyncFolderOf(newName);
}

bool QORReplaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 && QORSyncFolderOf(to);
}

std::string QORTempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    // Keeps a lone "/", while e.g. "/var/tmp//" becomes "/var/tmp".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}
