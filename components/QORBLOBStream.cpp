/*
 * Adapts the cursor's BLOB stream for one field of the dataset's state buffer to the framework's
 * TStream. The constructor checks the writing preconditions and lends the record buffer to the
 * cursor so that it can open the engine stream. Every read, write, seek or size call then goes to
 * that stream, or answers 0 when there is none. The destructor lends the same buffer again to
 * close the field's streams. If a write or SetSize happened, it then reports the field changed.
 */
#include "components/QORBLOBStream.h"

#include "components/QORCursorBufferLoan.h"
#include "components/QORDataSet.h"
#include "engine/core/QORException.h"
#include "engine/core/QORStream.h"
#include "platform/dataset/QORField.h"

namespace {
// The cursor's stream modes: 0 read, 1 write, 2 read-write.
int CursorMode(TBlobStreamMode mode) {
    // These are the integers that OpenBlob takes; any mode other than Read and Write gives 2.
    switch (mode) {
    case TBlobStreamMode::Read:
        return 0;
    case TBlobStreamMode::Write:
        return 1;
    default:
        return 2;
    }
}

TQORSeekOrigin EngineOrigin(TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::Beginning:
        return TQORSeekOrigin::Beginning;
    case TSeekOrigin::Current:
        return TQORSeekOrigin::Current;
    default:
        return TQORSeekOrigin::End;
    }
}
} // namespace

TQORBLOBStream::TQORBLOBStream(TQORDataSet& dataSet, TField& field, TBlobStreamMode mode)
    : dataSet_(dataSet), field_(field), record_(dataSet.StateBuffer()) {
    // Only writing modes are checked, so reading works on a read-only dataset and in browse state.
    if (mode != TBlobStreamMode::Read) {
        if (dataSet.ReadOnly()) throw EQORException(10106);
        const TDataSetState state = dataSet.State();
        if (state != TDataSetState::Edit && state != TDataSetState::Insert) throw EQORException(10111);
    }
    // With no state buffer there is no record to open a stream on: stream_ stays null and every
    // call below answers 0.
    if (!record_) return;
    TQORLocalCursor& cursor = dataSet.RequireCursor(10303);
    {
        // OpenBlob works on the cursor's RecordBuffer, so the state buffer is lent just for the
        // open and given back at the closing brace.
        TQORCursorBufferLoan loan(cursor, record_);
        stream_ = cursor.OpenBlob(field.FieldNo() - 1, CursorMode(mode));
    }
    // A writing stream replaces the value: truncating here makes the first Write start from empty,
    // and this call does not mark the stream modified.
    if (stream_ && mode == TBlobStreamMode::Write) stream_->SetSize(0);
}

TQORBLOBStream::~TQORBLOBStream() {
    if (stream_ && dataSet_.Cursor()) {
        TQORLocalCursor& cursor = *dataSet_.Cursor();
        try {
            TQORCursorBufferLoan loan(cursor, record_);
            cursor.CloseBlob(dataSet_.TableFieldNo(field_));
        } catch (...) {
            // A stream is freed where nothing can take an error; the value stays as it was.
            modified_ = false;
        }
    }
    // DataChanged runs after CloseBlob, so it sees the value already written back into the record
    // buffer.
    if (modified_) field_.DataChanged();
}

std::int64_t TQORBLOBStream::Read(void* buffer, std::int64_t count) {
    return stream_ ? stream_->Read(buffer, count) : 0;
}

std::int64_t TQORBLOBStream::Write(const void* buffer, std::int64_t count) {
    if (!stream_) return 0;
    const std::int64_t written = stream_->Write(buffer, count);
    // The requested count decides, not the bytes written, so a zero-length write marks nothing.
    if (count > 0) modified_ = true;
    return written;
}

std::int64_t TQORBLOBStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return stream_ ? stream_->Seek(offset, EngineOrigin(origin)) : 0;
}

std::int64_t TQORBLOBStream::Size() {
    return stream_ ? stream_->Size() : 0;
}

void TQORBLOBStream::SetSize(std::int64_t size) {
    if (!stream_) return;
    stream_->SetSize(size);
    modified_ = true;
}
