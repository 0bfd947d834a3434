#pragma once
// Test fixtures for B-trees: a disk page manager over a scratch file with small pages (so trees
// grow deep quickly) and a two-part test key description.
//
// Test key layout (KeySize bytes): part 0 is a signed 32-bit group (little-endian); part 1 is the
// high 32 bits of a 64-bit name, big-endian, standing for a truncated value whose full name the
// test keeps per record ID. Keys that tie on part 1 are resolved by the full names; the rest of
// the key is zero padding.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/btree/QORBTreeChecker.h"
#include "engine/btree/QORBTreeKeyRef.h"
#include "engine/core/QORLittleEndian.h"
#include "engine/disk/QORDiskPageManager.h"
#include "tests/engine/disk/QORDiskTestSupport.h"

using TTestRID = std::array<std::uint8_t, QOR_RECORD_ID_SIZE>;

inline TTestRID MakeRID(std::int32_t high, std::int16_t low) {
    TTestRID rid;
    QORWriteLE(rid.data(), high);
    QORWriteLE(rid.data() + 4, low);
    return rid;
}

inline std::int64_t RIDNumber(const std::uint8_t* rid) {
    return static_cast<std::int64_t>(QORReadLE<std::int32_t>(rid)) * 65536 + QORReadLE<std::int16_t>(rid + 4);
}

class TTestKeyRef : public TQORBTreeKeyRef {
public:
    explicit TTestKeyRef(int keySize = 16) : TQORBTreeKeyRef(keySize, QOR_RECORD_ID_SIZE, 2) {}

    std::vector<std::uint8_t> MakeKey(std::int32_t group, std::uint64_t name) const {
        std::vector<std::uint8_t> key(static_cast<std::size_t>(KeySize()), 0);
        QORWriteLE(key.data(), group);
        const auto high = static_cast<std::uint32_t>(name >> 32);
        for (int i = 0; i < 4; ++i)
            key[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (24 - 8 * i));
        return key;
    }

    // The full name behind a record ID's truncated part.
    void SetName(const TTestRID& rid, std::uint64_t name) { names_[RIDNumber(rid.data())] = name; }
    mutable int resolutions = 0;

    int CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2, int parts,
                    bool& truncatedTie) const override {
        truncatedTie = false;
        const auto group1 = QORReadLE<std::int32_t>(key1);
        const auto group2 = QORReadLE<std::int32_t>(key2);
        if (group1 != group2) return group1 < group2 ? -1 : 1;
        if (parts < 2) return 0;
        const int c = std::memcmp(key1 + 4, key2 + 4, 4);
        truncatedTie = c == 0;
        return c;
    }

    int ResolveTruncatedTie(const TQORBTreeSearchKey& search, const std::uint8_t* entryKey,
                            const std::uint8_t* entryRecordID) const override {
        ++resolutions;
        std::uint64_t searchName;
        if (search.context)
            searchName = *static_cast<const std::uint64_t*>(search.context);
        else if (search.recordID)
            searchName = names_.at(RIDNumber(search.recordID));
        else
            return 0;
        const std::uint64_t entryName = names_.at(RIDNumber(entryRecordID));
        return searchName < entryName ? -1 : searchName > entryName ? 1 : 0;
    }

private:
    std::unordered_map<std::int64_t, std::uint64_t> names_;
};

class BTreeTestBase : public TQORScratchFolderTest {
protected:
    static constexpr int kPageSize = 512;

    void SetUp() override {
        TQORScratchFolderTest::SetUp();
        path_ = PathOf("btree.QOR");
        pm_.CreateDatabaseFile(path_, {}, QORDatabaseHeader::kDefaultExtentPageCount, kPageSize);
    }
    void TearDown() override {
        pm_.CancelChanges(0);
        pm_.CloseDatabaseFile();
        TQORScratchFolderTest::TearDown();
    }

    // Commits, closes and reopens the file, so that every page comes from disk again.
    void Reopen() {
        pm_.ApplyChanges(0);
        pm_.CloseDatabaseFile();
        TQOROpenDatabaseOptions options;
        pm_.OpenDatabaseFile(path_, "", options);
    }

    std::string ProblemsOf(const TQORBTreeChecker::TReport& report) const {
        std::string text;
        for (const auto& p : report.problems)
            text += p + "\n";
        return text;
    }

    std::string path_;
    TQORDiskPageManager pm_;
};
