#pragma once
// String fields: UTF-8 text up to Size bytes (never cut inside a character), and wide strings
// kept as UTF-16 up to Size code units; both read and write UTF-8 through the field interface.
#include "platform/dataset/QORField.h"

class TStringField : public TField {
public:
    // type: ftString or ftFixedChar.
    explicit TStringField(TComponent* owner = nullptr, int size = 20, TFieldType type = ftString)
        : TField(owner, type, size) {}

protected:
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override { SetAsStringValue(value.AsString()); }
    std::string GetAsStringValue() const override;
    // Stores the text as given, an empty text included; longer text is cut to Size bytes.
    void SetAsStringValue(const std::string& text) override;
    int DefaultDisplayWidth() const override { return Size(); }
};

class TWideStringField : public TField {
public:
    explicit TWideStringField(TComponent* owner = nullptr, int size = 20)
        : TField(owner, ftWideString, size) {}

protected:
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override { SetAsStringValue(value.AsString()); }
    std::string GetAsStringValue() const override;
    void SetAsStringValue(const std::string& text) override;
    int DefaultDisplayWidth() const override { return Size(); }
};
