/*
 * Wraps a TQORStream so that each transfer either moves the full byte count or raises an
 * EQORException carrying the caller's error code. The exception also carries the start position,
 * the stream size, the requested count and the count actually moved. QORReadText builds on
 * QORReadExact and checks the remaining length before it allocates.
 */
#include "engine/core/QORBinaryStream.h"

#include "engine/core/QORException.h"

namespace {

[[noreturn]] void ReadFailed(std::int64_t position, std::int64_t size, std::int64_t count, std::int64_t done,
                             int errorCode) {
    throw EQORException(errorCode, QORErrorTexts::kCannotReadFromStreamPositionD,
                        position, size, count, done);
}

} // namespace

void QORReadExact(TQORStream& stream, void* buffer, std::int64_t count, int errorCode) {
    // The position is taken before the transfer, so the message reports where the failed item
    // started rather than where the stream stopped.
    const auto position = stream.Position();
    // A count of 0 never calls Read and succeeds with done = 0. A negative count skips Read and
    // fails on the next line.
    const auto done = count > 0 ? stream.Read(buffer, count) : 0;
    if (count < 0 || done != count) ReadFailed(position, stream.Size(), count, done, errorCode);
}

void QORWriteExact(TQORStream& stream, const void* buffer, std::int64_t count, int errorCode) {
    const auto position = stream.Position();
    const auto done = count > 0 ? stream.Write(buffer, count) : 0;
    if (count < 0 || done != count)
        throw EQORException(errorCode, QORErrorTexts::kCannotWriteToStreamPositionD,
                            position, stream.Size(), count, done);
}

std::string QORReadText(TQORStream& stream, std::int64_t count, int errorCode) {
    // Remaining() bounds the allocation. A claimed length of 1,000,000 on a stream with 10 bytes
    // left fails here, reporting 0 bytes done, before any string is built.
    if (count < 0 || count > stream.Remaining())
        ReadFailed(stream.Position(), stream.Size(), count, 0, errorCode);
    std::string text(static_cast<std::size_t>(count), '\0');
    QORReadExact(stream, text.data(), count, errorCode);
    return text;
}
