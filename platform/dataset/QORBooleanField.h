#pragma once
// A Boolean field. Its texts are "True" and "False" unless DisplayValues gives others as
// "yes-text;no-text"; setting a text accepts either pair, without regard to case.
#include "platform/dataset/QORField.h"

class TBooleanField : public TField {
public:
    explicit TBooleanField(TComponent* owner = nullptr) : TField(owner, ftBoolean, 0) {}
    const std::string& DisplayValues() const { return displayValues_; }
    void SetDisplayValues(const std::string& values);

protected:
    TVariant GetAsVariant() const override;
    void SetAsVariant(const TVariant& value) override;
    std::string GetAsStringValue() const override;
    void SetAsStringValue(const std::string& text) override;
    int DefaultDisplayWidth() const override { return 5; }

private:
    std::string displayValues_;
    std::string trueText_ = "True";
    std::string falseText_ = "False";
};
