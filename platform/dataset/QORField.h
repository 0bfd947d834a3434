#pragma once
// A field object: one column of a dataset as the application sees it. A field reads and writes
// the record that its dataset's state selects (the active record in browse and edit state, the
// record under test in filter state, ...) through the dataset's GetFieldData/SetFieldData in the
// type's native buffer form (QORFieldType.h), and converts between that form, a TVariant and text.
//
// Fields are components: a dataset owns the default fields it creates from its field definitions
// when it opens without fields of its own; persistent fields belong to whoever created them and
// join a dataset through SetDataSet while it is closed. A field leaves its dataset when freed.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/dataset/QORComponent.h"
#include "platform/dataset/QORFieldType.h"
#include "platform/dataset/QORVariant.h"

class TDataSet;
class TField;

enum class TFieldKind { Data, Calculated, Lookup };

using TFieldNotifyEvent = std::function<void(TField& sender)>;
// Gives the text to show (displayText) or to edit; the handler replaces text.
using TFieldGetTextEvent = std::function<void(TField& sender, std::string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField& sender, const std::string& text)>;

class TField : public TComponent {
public:
    ~TField() override;

    TDataSet* DataSet() const { return dataSet_; }
    // Joins the field list of a closed dataset (nullptr leaves it); "Cannot perform this operation
    // on an open dataset" when the old or the new dataset is open.
    void SetDataSet(TDataSet* dataSet);

    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(std::string name);
    // The caption for the field; the field name when none was set. DisplayName is the same text.
    std::string DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
    std::string DisplayName() const { return DisplayLabel(); }

    TFieldType DataType() const { return dataType_; }
    // Capacity of string and byte fields (characters or bytes), 0 for the others.
    int Size() const { return size_; }
    void SetSize(int size);
    // Bytes of the native buffer (QORFieldType.h); 0 for BLOB fields.
    int DataSize() const { return QORNativeDataSize(dataType_, size_); }
    virtual bool IsBlob() const { return false; }

    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    // Width in characters for grids; the type's default until set.
    int DisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : DefaultDisplayWidth(); }
    void SetDisplayWidth(int width) { displayWidth_ = width; }

    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return fieldKind_ != TFieldKind::Data; }
    // The 1-based number of the bound field definition; 0 for calculated fields and unbound ones.
    int FieldNo() const { return fieldNo_; }
    // The field's position in its dataset's field list, -1 without a dataset.
    int Index() const;
    // Where a calculated or lookup field's value lies in the dataset's calculated-field area.
    int Offset() const { return offset_; }
    bool IsIndexField() const;

    // A lookup field shows the LookupResultField of the record of LookupDataSet whose
    // LookupKeyFields equal this record's KeyFields (field lists "A;B").
    TDataSet* LookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TDataSet* dataSet) { lookupDataSet_ = dataSet; }
    const std::string& KeyFields() const { return keyFields_; }
    void SetKeyFields(std::string fields) { keyFields_ = std::move(fields); }
    const std::string& LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(std::string fields) { lookupKeyFields_ = std::move(fields); }
    const std::string& LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(std::string field) { lookupResultField_ = std::move(field); }
    // The field may be written now: a data field that is not read-only of a dataset that can modify.
    bool CanModify() const;

    bool IsNull() const;
    void Clear() { SetData(nullptr); }
    // A null value clears the field.
    TVariant Value() const { return GetAsVariant(); }
    void SetValue(const TVariant& value);
    // The value of the record before editing began, and the pending new value.
    TVariant OldValue() const;
    TVariant NewValue() const;

    // Typed access; a null field reads as "", 0, false or date-time 0.
    std::string AsString() const;
    void SetAsString(const std::string& text);
    std::int32_t AsInteger() const;
    void SetAsInteger(std::int32_t value) { SetValue(TVariant(value)); }
    std::int64_t AsLargeInt() const;
    void SetAsLargeInt(std::int64_t value) { SetValue(TVariant(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(TVariant(value)); }
    TCurrency AsCurrency() const;
    void SetAsCurrency(TCurrency value) { SetValue(TVariant(value)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(TVariant(value)); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value) { SetValue(TVariant(value)); }

    // The text to show, and the text to edit (both through OnGetText when assigned).
    std::string DisplayText() const { return GetTextFor(true); }
    std::string Text() const { return GetTextFor(false); }
    // Through OnSetText when assigned, else as SetAsString.
    void SetText(const std::string& text);

    // The native value of the record that the dataset's state selects; false when it is null or
    // there is no record. buffer may be nullptr to ask only whether there is a value.
    bool GetData(void* buffer) const;
    // Writes a native value (nullptr: null). The dataset must be in a writing state ("Dataset not
    // in edit or insert mode") and a data field must not be read-only while editing.
    void SetData(const void* buffer);
    // Runs OnValidate with buffer as the value the field reads meanwhile; concrete datasets call
    // it from SetFieldData before they store a data field's value.
    void Validate(const void* buffer);
    // Called by the dataset after the field's value changed: runs OnChange.
    void Change();
    // A BLOB field's data was written through a stream since the record was read; the dataset
    // clears the mark whenever its state changes.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    // For data that changed outside SetData (a BLOB stream that was written and closed): marks
    // the field Modified and raises the dataset's field-change event, except in the calc-fields,
    // filter and new-value states.
    void DataChanged();

    TFieldNotifyEvent OnValidate;
    TFieldNotifyEvent OnChange;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

protected:
    TField(TComponent* owner, TFieldType dataType, int size);

    // The value as a variant, null when the field has no value.
    virtual TVariant GetAsVariant() const = 0;
    // Stores a non-null value, converting it to the native form (EDatabaseError when it does not
    // convert or lies outside the type's range).
    virtual void SetAsVariant(const TVariant& value) = 0;
    // The value as AsString gives it.
    virtual std::string GetAsStringValue() const { return GetAsVariant().AsString(); }
    // Stores a text; an empty text clears every field except strings.
    virtual void SetAsStringValue(const std::string& text);
    // Display and edit texts without OnGetText; both are AsString unless a type shows more.
    virtual std::string GetText(bool displayText) const { return GetAsStringValue(); }
    virtual int DefaultDisplayWidth() const { return 10; }

    // "%value is not a valid value for field 'name'. The allowed range is min to max".
    [[noreturn]] void RangeError(const std::string& value, const std::string& min,
                                 const std::string& max) const;
    TDataSet& RequireDataSet() const;
    // The checks of SetData: a writing state, and a writable field while editing.
    void CheckWritable() const;

private:
    friend class TDataSet;
    std::string GetTextFor(bool displayText) const;

    TDataSet* dataSet_ = nullptr;
    std::string fieldName_;
    std::string displayLabel_;
    TFieldType dataType_;
    int size_;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    int displayWidth_ = 0;
    TFieldKind fieldKind_ = TFieldKind::Data;
    TDataSet* lookupDataSet_ = nullptr;
    std::string keyFields_;
    std::string lookupKeyFields_;
    std::string lookupResultField_;
    int fieldNo_ = 0;
    int offset_ = 0;
    // While OnValidate runs, the value under validation (nullptr: null) replaces the record's.
    const void* validating_ = nullptr;
    bool isValidating_ = false;
    bool modified_ = false;
};
