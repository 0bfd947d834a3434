/*
 * Tests the engine's foundation pieces: error texts built from a catalogue or a format with
 * checked arguments, two CRC checksums including chained computation, the shared memory manager's
 * byte accounting with its limit and guard checks, and the lock retry loop driven by a global
 * policy. The memory manager and the retry policy are process-wide, so the tests put back the
 * limit and the policy they change.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/QORCRC32.h"
#include "engine/core/QORCRC32C.h"
#include "engine/core/QORException.h"
#include "engine/core/QORLockRetry.h"
#include "engine/core/QORMemoryManager.h"

TEST(EQORExceptionTest, FormatsMessageAndNativeCode) {
    // The text comes from the error catalogue.
    const EQORException e(20153, 10, 11);
    EXPECT_EQ(e.Code(), 20153);
    EXPECT_EQ(e.Text(), "Invalid page type. Possibly data is corrupted. Expected type 10, but found 11");
    // what() is the text followed by " - Native error: " and the code.
    EXPECT_STREQ(e.what(), "Invalid page type. Possibly data is corrupted. Expected type 10, but found 11 - "
                           "Native error: 20153");
}

TEST(EQORExceptionTest, ArgumentsThatDoNotFitKeepTheUnformattedText) {
    struct Case {
        const char* format;
        std::vector<TQORFormatArg> args;
    };
    const Case cases[] = {
        {"Page: %d already used", {std::string("x")}}, // text for a number
        {"File '%s' of %d", {std::string("a")}},       // missing argument
        {"Open %s", {42}},                             // number for a text
    };
    for (const auto& c : cases) {
        // When an argument's kind does not match its conversion, or an argument is missing, the
        // text keeps the raw format with " Arguments are invalid!" appended instead of throwing.
        const EQORException e(30425, TQORErrorFormat{c.format}, c.args);
        EXPECT_EQ(e.Text(), std::string(c.format) + " Arguments are invalid!");
    }
}

TEST(EQORExceptionTest, CodeIsWrittenWithFiveDigits) {
    // The code is zero-padded to five digits, so 4 becomes 00004, and "%%" prints a single percent
    // sign.
    EXPECT_STREQ(EQORException(4, TQORErrorFormat{"x"}).what(), "x - Native error: 00004");
    EXPECT_STREQ(EQORException(10, TQORErrorFormat{"%s and %%"}, "a").what(), "a and % - Native error: 00010");
}

TEST(QORCRC32Test, MatchesTheEngineChecksum) {
    EXPECT_EQ(QORCRC32("abc", 3), 0xCA6598D0u);
    EXPECT_EQ(QORCRC32("", 0), 0u);
    // Chaining with the previous result as the seed equals one pass over the whole.
    EXPECT_EQ(QORCRC32("bc", 2, QORCRC32("a", 1)), 0xCA6598D0u);
}

TEST(QORCRC32Test, CastagnoliChecksumMatchesPublishedValuesOnEveryLength) {
    // 0xE3069283 is the standard check value of CRC-32C; the iSCSI test pattern of 32 zero bytes
    // gives 0x8A9136AA. Every length up to 40 and a split computation agree with a bitwise
    // reference, so the 8-byte instruction path and its byte tail cannot diverge unseen.
    EXPECT_EQ(QORCRC32C("123456789", 9), 0xE3069283u);
    const std::uint8_t zeros[32] = {};
    EXPECT_EQ(QORCRC32C(zeros, sizeof zeros), 0x8A9136AAu);
    std::uint8_t bytes[40];
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (std::size_t length = 0; length <= sizeof bytes; ++length) {
        // The reference uses the reflected bitwise form: start from all ones, shift right once per
        // bit, XOR with 0x82F63B78 whenever the dropped bit was set, and invert at the end.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < length; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (crc & 1 ? 0x82F63B78u : 0);
        }
        EXPECT_EQ(QORCRC32C(bytes, length), ~crc) << length;
        // The second half is seeded with the first half's result, so the split must equal one pass
        // over the whole.
        EXPECT_EQ(QORCRC32C(bytes + length / 2, length - length / 2, QORCRC32C(bytes, length / 2)), ~crc) << length;
    }
}

class MemoryManagerTest : public ::testing::Test {
protected:
    // The manager is one shared instance, so byte counts are compared with the value read at the
    // start of each test.
    TQORMemoryManager& mm = TQORMemoryManager::Instance();
    // Resetting the limit to 0 after each test keeps a limit set in one test from reaching later
    // ones.
    void TearDown() override { mm.SetLimit(0); }
};

TEST_F(MemoryManagerTest, CountsBytesAndZeroFills) {
    const auto before = mm.BytesInUse();
    // The second argument asks for zero-filled memory.
    auto* p = static_cast<unsigned char*>(mm.Allocate(100, true));
    EXPECT_EQ(mm.BytesInUse(), before + 100);
    EXPECT_EQ(mm.BlockSize(p), 100u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    std::memset(p, 7, 100);
    // Growing from 100 to 300 keeps the first 100 bytes and raises the count by the 200 added.
    p = static_cast<unsigned char*>(mm.Reallocate(p, 300));
    EXPECT_EQ(p[99], 7);
    EXPECT_EQ(mm.BytesInUse(), before + 300);
    mm.Free(p);
    EXPECT_EQ(mm.BytesInUse(), before);
}

TEST_F(MemoryManagerTest, RefusesZeroBytesAndTheLimit) {
    try {
        mm.Allocate(0);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30286);
        EXPECT_EQ(e.Text(), "Cannot allocate 0 bytes");
    }
    // With room for 1000 more bytes, 500 fits, but a further 600 would bring the total to 1100, so
    // that request fails with 30004.
    mm.SetLimit(mm.BytesInUse() + 1000);
    void* ok = mm.Allocate(500);
    try {
        mm.Allocate(600);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30004);
        EXPECT_EQ(e.Text().rfind("Memory limit exceeded (Limit = ", 0), 0u);
    }
    mm.Free(ok);
    EXPECT_LE(mm.AvailableMemory(), mm.Limit());
}

TEST_F(MemoryManagerTest, DetectsOverrunAndForeignPointers) {
    auto* p = static_cast<unsigned char*>(mm.Allocate(16));
    // Free finds the changed guard and throws 30137; restoring the byte lets the block be freed
    // normally.
    p[16] ^= 0xFF; // one byte past the end: the back guard
    try {
        mm.Free(p);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30137);
    }
    p[16] ^= 0xFF;
    mm.Free(p);

    alignas(16) unsigned char foreign[64] = {};
    try {
        // This pointer never came from Allocate, so Free rejects it with 30001.
        mm.Free(foreign + 16);
        FAIL();
    } catch (const EQORException& e) {
        EXPECT_EQ(e.Code(), 30001);
        EXPECT_EQ(e.Text(), "Invalid pointer");
    }
}

TEST(QORLockRetryTest, TriesTheConfiguredNumberOfTimes) {
    const auto saved = QORGetLockRetryPolicy();
    // Five attempts; each callback result says whether that attempt succeeded.
    QORSetLockRetryPolicy({5, 0});
    int tries = 0;
    // The callback never returns true, so the loop stops after exactly five calls and reports
    // failure; in the next run it stops at the third call, which succeeds.
    EXPECT_FALSE(QORLockRetry([&] { return ++tries < 0; }));
    EXPECT_EQ(tries, 5);
    tries = 0;
    EXPECT_TRUE(QORLockRetry([&] { return ++tries == 3; }));
    EXPECT_EQ(tries, 3);
    QORSetLockRetryPolicy(saved);
}
