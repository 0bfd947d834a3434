/*
 * Passes every call on to the wrapped field stream. A stream opened with mode 0 refuses writes and
 * size changes by throwing before the wrapped stream is touched.
 */
#include "components/QORLocalBLOBStream.h"

#include "engine/core/QORException.h"

TQORLocalBLOBStream::TQORLocalBLOBStream(std::unique_ptr<TQORFieldBLOBStream> stream, std::int32_t fieldNo,
                                         int mode)
    : stream_(std::move(stream)), fieldNo_(fieldNo), mode_(mode), readOnly_(mode == 0) {}

void TQORLocalBLOBStream::SetSize(std::int64_t newSize) {
    // A resize changes the value, so it counts as a write.
    if (readOnly_) throw EQORException(10116);
    stream_->SetSize(newSize);
}

std::int64_t TQORLocalBLOBStream::Write(const void* buffer, std::int64_t count) {
    if (readOnly_) throw EQORException(10115, QORErrorTexts::kCannotWriteToReadOnlyStream);
    return stream_->Write(buffer, count);
}
