#pragma once
// Shared fixture pieces for disk tests: a scratch folder, raw file access and a short lock retry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/QORLittleEndian.h"
#include "engine/core/QORLockRetry.h"
#include "tests/QORExpectError.h"

class TQORScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qor-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        savedRetry_ = QORGetLockRetryPolicy();
        QORSetLockRetryPolicy({3, 1});
    }
    void TearDown() override {
        QORSetLockRetryPolicy(savedRetry_);
        std::filesystem::remove_all(folder_);
    }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    static std::vector<std::uint8_t> ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    template <typename T> static T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
        return QORReadLE<T>(bytes.data() + offset);
    }

    std::filesystem::path folder_;
    TQORLockRetryPolicy savedRetry_;
};

// Closes this process's descriptors of a file, as a network failure would invalidate them: the
// next failing operation reopens the file, without the byte locks taken before.
inline void QORBreakFileHandle(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == std::filesystem::path(path))
            ::close(std::stoi(entry.path().filename().string()));
    }
}
