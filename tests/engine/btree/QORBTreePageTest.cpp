// A B-tree page header read from a file: the entries it counts must fit the page, whatever the
// counts and sizes, before any entry is read.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/btree/QORBTreePage.h"
#include "engine/core/QORLittleEndian.h"
#include "tests/QORExpectError.h"

namespace {

TEST(BTreePageTest, ValidationRefusesEntriesBeyondThePageEvenWhenTheirSizeOverflows32Bits) {
    constexpr int kLeafValueSize = 6;
    struct Case {
        bool leaf;
        int keySize;
        int entryCount;
        bool fits;
    };
    // 512-byte pages without a page header: 494 bytes for entries.
    const Case cases[] = {
        {false, 16, 24, true},       // 24 node entries of 20 bytes
        {false, 16, 25, false},      // one more does not fit
        {true, 16, 22, true},        // 22 leaf entries of 22 bytes
        {true, 16, 23, false},
        {false, 65533, 65535, false}, // 65535 * 65537 bytes: 2^32 - 1
        {false, 65532, 65535, false}, // 65535 * 65536 bytes
        {true, 65530, 65535, false},  // 65535 * 65536 bytes
    };
    for (const Case& c : cases) {
        TQORPage page(nullptr, 7, 512, 0);
        std::uint8_t* d = page.Data();
        d[1] = c.leaf ? 1 : 0;
        QORWriteLE(d + 12, static_cast<std::uint16_t>(c.keySize));
        QORWriteLE(d + 14, static_cast<std::uint16_t>(c.entryCount));
        const TQORBTreePage view(&page, kLeafValueSize);
        EXPECT_EQ(QORErrorCode([&] { view.Validate(c.keySize); }), c.fits ? 0 : 20352)
            << (c.leaf ? "leaf" : "node") << " key size " << c.keySize << ", " << c.entryCount << " entries";
    }
}

} // namespace
