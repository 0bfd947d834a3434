/*
 * Links a field to its dataset and implements its checked reads, writes and typed conversions.
 * GetData returns the value under validation while Validate runs, and otherwise asks the dataset's
 * GetFieldData. SetData first runs CheckWritable, then hands the buffer to SetFieldData. Typed
 * getters read the subclass's GetAsVariant and map null to a zero value. Typed setters go through
 * SetValue, so a null variant clears the field. Changing the name, size, kind or dataset requires
 * the datasets involved to be inactive.
 */
#include "platform/dataset/QORField.h"

#include <cstring>
#include <limits>

#include "platform/dataset/QORDataSet.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"

TField::TField(TComponent* owner, TFieldType dataType, int size)
    : TComponent(owner), dataType_(dataType), size_(size) {}

TField::~TField() {
    // Removes this field from the dataset's list before it is freed.
    if (dataSet_) dataSet_->RemoveField(*this);
}

void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // Both datasets are checked before either list changes, so a failed check leaves the field
    // where it was. The field is added to the new dataset before it leaves the old one.
    if (dataSet_) dataSet_->CheckInactive();
    if (dataSet) {
        dataSet->CheckInactive();
        dataSet->AddField(*this);
    }
    if (dataSet_) dataSet_->RemoveField(*this);
    dataSet_ = dataSet;
}

void TField::SetFieldName(std::string name) {
    if (dataSet_) dataSet_->CheckInactive();
    fieldName_ = std::move(name);
}

void TField::SetSize(int size) {
    if (dataSet_) dataSet_->CheckInactive();
    size_ = size;
}

void TField::SetFieldKind(TFieldKind kind) {
    if (dataSet_) dataSet_->CheckInactive();
    fieldKind_ = kind;
}

int TField::Index() const {
    // Linear search of the dataset's list; -1 also when the field is not in it.
    if (!dataSet_) return -1;
    const auto& fields = dataSet_->Fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == this) return static_cast<int>(i);
    return -1;
}

bool TField::IsIndexField() const {
    return dataSet_ && dataSet_->GetIsIndexField(*this);
}

bool TField::CanModify() const {
    return !readOnly_ && fieldKind_ == TFieldKind::Data && dataSet_ && dataSet_->CanModify();
}

TDataSet& TField::RequireDataSet() const {
    if (!dataSet_)
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kFieldWithoutDataSet, {DisplayName()}));
    return *dataSet_;
}

bool TField::GetData(void* buffer) const {
    if (isValidating_) {
        // While validating, a nullptr buffer stands for null; otherwise DataSize bytes of the
        // value under test are copied.
        if (!validating_) return false;
        if (buffer) std::memcpy(buffer, validating_, static_cast<std::size_t>(DataSize()));
        return true;
    }
    return RequireDataSet().GetFieldData(const_cast<TField&>(*this), buffer);
}

void TField::CheckWritable() const {
    TDataSet& dataSet = RequireDataSet();
    const TDataSetState state = dataSet.State();
    // The read-only and kind check applies only in Edit and Insert; other write states may still
    // write read-only and non-data fields.
    if (!QORIsWriteState(state)) throw QORComponentError(QORDataSetTexts::kNotEditing, &dataSet);
    const bool editing = state == TDataSetState::Edit || state == TDataSetState::Insert;
    if (editing && (readOnly_ || fieldKind_ != TFieldKind::Data))
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kFieldReadOnly, {DisplayName()}));
}

void TField::SetData(const void* buffer) {
    CheckWritable();
    // dataSet_ is non-null here, because CheckWritable throws through RequireDataSet when there is
    // no dataset.
    dataSet_->SetFieldData(*this, buffer);
}

void TField::Validate(const void* buffer) {
    if (!OnValidate) return;
    // Saving the previous state lets nested Validate calls restore the outer value. It is also
    // restored before an exception is rethrown.
    const bool wasValidating = isValidating_;
    const void* const saved = validating_;
    isValidating_ = true;
    validating_ = buffer;
    try {
        OnValidate(*this);
    } catch (...) {
        isValidating_ = wasValidating;
        validating_ = saved;
        throw;
    }
    isValidating_ = wasValidating;
    validating_ = saved;
}

void TField::DataChanged() {
    // Modified is set even in the states whose field-change event is suppressed.
    modified_ = true;
    TDataSet& dataSet = RequireDataSet();
    const TDataSetState state = dataSet.State();
    if (state != TDataSetState::CalcFields && state != TDataSetState::Filter &&
        state != TDataSetState::NewValue)
        dataSet.DataEvent(TDataEvent::FieldChange, this);
}

void TField::Change() {
    if (OnChange) OnChange(*this);
}

bool TField::IsNull() const {
    // A nullptr buffer only asks whether a value exists.
    return !GetData(nullptr);
}

void TField::SetValue(const TVariant& value) {
    if (value.IsNull())
        Clear();
    else
        SetAsVariant(value);
}

TVariant TField::OldValue() const {
    return RequireDataSet().StateFieldValue(TDataSetState::OldValue, const_cast<TField&>(*this));
}

TVariant TField::NewValue() const {
    return RequireDataSet().StateFieldValue(TDataSetState::NewValue, const_cast<TField&>(*this));
}

std::string TField::AsString() const {
    return GetAsStringValue();
}

void TField::SetAsString(const std::string& text) {
    SetAsStringValue(text);
}

void TField::SetAsStringValue(const std::string& text) {
    // The text is handed to the subclass as a string variant for conversion.
    if (text.empty())
        Clear();
    else
        SetAsVariant(TVariant(text));
}

std::int32_t TField::AsInteger() const {
    // Example: 3000000000 exceeds 2147483647 and raises RangeError; a null field reads as 0.
    const std::int64_t value = AsLargeInt();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        RangeError(std::to_string(value), std::to_string(std::numeric_limits<std::int32_t>::min()),
                   std::to_string(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(value);
}

std::int64_t TField::AsLargeInt() const {
    const TVariant value = GetAsVariant();
    return value.IsNull() ? 0 : value.AsInt64();
}

double TField::AsFloat() const {
    const TVariant value = GetAsVariant();
    return value.IsNull() ? 0 : value.AsFloat();
}

TCurrency TField::AsCurrency() const {
    const TVariant value = GetAsVariant();
    return value.IsNull() ? TCurrency{} : value.AsCurrency();
}

bool TField::AsBoolean() const {
    const TVariant value = GetAsVariant();
    return !value.IsNull() && value.AsBoolean();
}

TDateTime TField::AsDateTime() const {
    const TVariant value = GetAsVariant();
    return value.IsNull() ? TDateTime{} : value.AsDateTime();
}

std::string TField::GetTextFor(bool displayText) const {
    std::string text;
    // The handler starts from an empty text, and GetText is not called at all.
    if (OnGetText)
        OnGetText(const_cast<TField&>(*this), text, displayText);
    else
        text = GetText(displayText);
    return text;
}

void TField::SetText(const std::string& text) {
    // OnSetText replaces the conversion entirely, so the field is written only if the handler
    // writes it.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

void TField::RangeError(const std::string& value, const std::string& min, const std::string& max) const {
    // Always throws; the arguments fill the message in the order value, field name, min, max.
    throw EDatabaseError(QORFormatText(QORDataSetTexts::kFieldRange, {value, DisplayName(), min, max}));
}
