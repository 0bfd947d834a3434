#pragma once
// Integer fields of 16, 32 and 64 bits (signed, and unsigned 16 bits), auto-increment, float and
// currency. Integer fields refuse values outside their type's range; text must be a whole
// decimal number. Floats and currency amounts are doubles; a currency field reads as an amount of
// ten-thousandths and shows as many decimals as it needs.
#include <cstdint>

#include "platform/dataset/QORField.h"

class TIntegerField : public TField {
public:
    explicit TIntegerField(TComponent* owner = nullptr);
    std::int64_t MinValue() const { return min_; }
    std::int64_t MaxValue() const { return max_; }

protected:
    TIntegerField(TComponent* owner, TFieldType type, std::int64_t min, std::int64_t max);
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override;
    int DefaultDisplayWidth() const override { return DataSize() == 2 ? 6 : DataSize() == 4 ? 11 : 20; }

private:
    std::int64_t min_;
    std::int64_t max_;
};

class TSmallintField : public TIntegerField {
public:
    explicit TSmallintField(TComponent* owner = nullptr);
};

class TWordField : public TIntegerField {
public:
    explicit TWordField(TComponent* owner = nullptr);
};

class TAutoIncField : public TIntegerField {
public:
    explicit TAutoIncField(TComponent* owner = nullptr);
};

class TLargeintField : public TIntegerField {
public:
    explicit TLargeintField(TComponent* owner = nullptr);
};

class TFloatField : public TField {
public:
    // type: ftFloat or ftBCD.
    explicit TFloatField(TComponent* owner = nullptr, TFieldType type = ftFloat) : TField(owner, type, 0) {}

protected:
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override;
    bool ReadDouble(double& value) const { return GetData(&value); }
    void WriteDouble(double value) { SetData(&value); }
};

class TCurrencyField : public TFloatField {
public:
    explicit TCurrencyField(TComponent* owner = nullptr) : TFloatField(owner, ftCurrency) {}

protected:
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override;
};
