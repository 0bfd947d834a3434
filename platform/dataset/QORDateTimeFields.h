#pragma once
// Date, time and date-time fields. They read and write TDateTime values and texts in the locale
// formats of platform/os (QORLocaleFormat.h); a date-time at midnight reads as its date alone.
// A date field drops the time of a value written to it, a time field the date.
#include "platform/dataset/QORField.h"

class TDateTimeField : public TField {
public:
    explicit TDateTimeField(TComponent* owner = nullptr) : TField(owner, ftDateTime, 0) {}

protected:
    // type: ftDate or ftTime.
    TDateTimeField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override;
    std::string GetAsStringValue() const override;
    void SetAsStringValue(const std::string& text) override;
    int DefaultDisplayWidth() const override;

private:
    // Writes a calendar day number and milliseconds in the field's native form.
    void WriteDayTime(std::int32_t dayNumber, std::int32_t ms);
};

class TDateField : public TDateTimeField {
public:
    explicit TDateField(TComponent* owner = nullptr) : TDateTimeField(owner, ftDate) {}
};

class TTimeField : public TDateTimeField {
public:
    explicit TTimeField(TComponent* owner = nullptr) : TDateTimeField(owner, ftTime) {}
};
