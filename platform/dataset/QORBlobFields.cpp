/*
 * Implements BLOB and memo access by opening a fresh dataset stream for every read or write;
 * nothing is cached between calls. A null field skips the stream and gives an empty value or zero
 * size. Any write mode first checks that the field is writable, then asks the dataset for a
 * stream.
 */
#include "platform/dataset/QORBlobFields.h"

#include "platform/dataset/QORDataSet.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"

namespace {

bool IsMemoType(TFieldType type) {
    return type == ftMemo || type == ftFmtMemo;
}

} // namespace

std::unique_ptr<TStream> TBlobField::OpenStream(TBlobStreamMode mode) const {
    // Only the write modes need a writable field, so a read-only field can still be read.
    if (mode != TBlobStreamMode::Read) CheckWritable();
    // CreateBlobStream takes a non-const field, hence the const_cast from this const method.
    std::unique_ptr<TStream> stream = RequireDataSet().CreateBlobStream(const_cast<TBlobField&>(*this), mode);
    if (!stream) throw EDatabaseError(QORFormatText(QORDataSetTexts::kFieldHasNoStream, {DisplayName()}));
    return stream;
}

void TBlobField::LoadFromStream(TStream& source) {
    std::unique_ptr<TStream> stream = OpenStream(TBlobStreamMode::Write);
    stream->CopyFrom(source);
}

void TBlobField::SaveToStream(TStream& target) const {
    if (IsNull()) return;
    std::unique_ptr<TStream> stream = OpenStream(TBlobStreamMode::Read);
    target.CopyFrom(*stream);
}

std::int64_t TBlobField::BlobSize() const {
    if (IsNull()) return 0;
    return OpenStream(TBlobStreamMode::Read)->Size();
}

TVariant TBlobField::GetAsVariant() const {
    if (IsNull()) return {};
    std::string bytes = OpenStream(TBlobStreamMode::Read)->ReadRest();
    // Memo types give their bytes as a string variant; every other blob type gives them as TBytes.
    if (IsMemoType(DataType())) return bytes;
    return TBytes(bytes.begin(), bytes.end());
}

std::string TBlobField::GetAsStringValue() const {
    if (IsNull()) return {};
    return OpenStream(TBlobStreamMode::Read)->ReadRest();
}

void TBlobField::SetAsStringValue(const std::string& text) {
    std::unique_ptr<TStream> stream = OpenStream(TBlobStreamMode::Write);
    stream->Write(text.data(), static_cast<std::int64_t>(text.size()));
}

std::string TBlobField::GetText(bool displayText) const {
    if (!displayText) return GetAsStringValue();
    const bool memo = IsMemoType(DataType());
    // A null ftMemo shows "(memo)" and a filled one "(Memo)"; blobs follow the same pattern.
    if (IsNull()) return memo ? "(memo)" : "(blob)";
    return memo ? "(Memo)" : "(Blob)";
}
