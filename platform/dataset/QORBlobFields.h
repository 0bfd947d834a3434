#pragma once
// BLOB and memo fields. Their data does not pass through a field buffer but through a stream that
// the dataset opens on the field of the record its state selects (CreateBlobStream); the dataset's
// stream marks the field Modified when it was written. A memo's bytes are UTF-8 text.
//
// Texts: AsString and Text are the content; DisplayText is "(Memo)" or "(Blob)", or "(memo)" and
// "(blob)" when the field is null.
#include <memory>

#include "platform/dataset/QORField.h"
#include "platform/dataset/QORStream.h"

class TBlobField : public TField {
public:
    // type: ftBlob, ftGraphic, ftParadoxOle, ftDBaseOle, ftTypedBinary (or, for memos, ftMemo
    // and ftFmtMemo).
    explicit TBlobField(TComponent* owner = nullptr, TFieldType type = ftBlob) : TField(owner, type, 0) {}
    bool IsBlob() const override { return true; }

    // Replaces the content with source's bytes from its position to its end.
    void LoadFromStream(TStream& source);
    // Writes the whole content to target at its position.
    void SaveToStream(TStream& target) const;
    std::int64_t BlobSize() const;

protected:
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override { SetAsStringValue(value.AsString()); }
    std::string GetAsStringValue() const override;
    // Replaces the content; an empty text leaves an empty (not a null) value.
    void SetAsStringValue(const std::string& text) override;
    std::string GetText(bool displayText) const override;

private:
    // The dataset's stream on this field; "cannot be read or written as a stream" without one.
    std::unique_ptr<TStream> OpenStream(TBlobStreamMode mode) const;
};

class TMemoField : public TBlobField {
public:
    // type: ftMemo or ftFmtMemo.
    explicit TMemoField(TComponent* owner = nullptr, TFieldType type = ftMemo) : TBlobField(owner, type) {}
};
