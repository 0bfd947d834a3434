#pragma once
// Byte fields: a fixed block of Size bytes (a shorter value is padded with zero bytes), and a
// block of up to Size bytes with its length (var bytes). Longer values are cut to Size bytes.
#include "platform/dataset/QORField.h"

class TBytesField : public TField {
public:
    explicit TBytesField(TComponent* owner = nullptr, int size = 16) : TField(owner, ftBytes, size) {}

protected:
    TBytesField(TComponent* owner, TFieldType type, int size) : TField(owner, type, size) {}
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override;
    // Bytes read and written as text unchanged; an empty text is an empty value, not null.
    void SetAsStringValue(const std::string& text) override { SetAsVariant(TVariant(text)); }
};

class TVarBytesField : public TBytesField {
public:
    explicit TVarBytesField(TComponent* owner = nullptr, int size = 16)
        : TBytesField(owner, ftVarBytes, size) {}
};
