#pragma once
// A BLOB field's value opened as a stream. Callers read and write the original bytes; the table
// data stores what the stream holds underneath: the stored (possibly compressed) bytes and the
// figures of the BLOB header.
#include <cstdint>

#include "engine/core/QORStream.h"

// The figures that describe a stored BLOB value. The first two make the 12-byte short header,
// all three the 20-byte full header, little-endian in this order.
struct TQORBLOBHeader {
    std::int32_t NumBlocks = 0;
    std::int64_t UncompressedSize = 0;
    std::int64_t StoredSize = 0;

    static constexpr int kShortSize = 12;
    static constexpr int kFullSize = 20;
    void WriteShort(std::uint8_t* p) const;
    void WriteFull(std::uint8_t* p) const;
    static TQORBLOBHeader ReadShort(const std::uint8_t* p);
    static TQORBLOBHeader ReadFull(const std::uint8_t* p);
};

// How a table data opens a BLOB field as a stream: rewriting starts from an empty value.
enum : int {
    QOR_BLOB_STREAM_REWRITE = 0,
    QOR_BLOB_STREAM_READ = 1,
    QOR_BLOB_STREAM_READ_WRITE = 2,
};

class TQORFieldBLOBStream : public TQORStream {
public:
    // True once a write of at least one byte or a size change happened.
    virtual bool Modified() const = 0;
    virtual TQORBLOBHeader Header() = 0;
    // The stored bytes, from position 0, Header().StoredSize of them.
    virtual TQORStream& StoredBytes() = 0;
};
