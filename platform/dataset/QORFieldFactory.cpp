/*
 * Maps a field type to a new field object of its class and gives it its name. MakeField chooses
 * the class, and QORCreateField turns a type without a class into an error before naming the
 * field. Types that share a class pass their type through, so the object reports the type it was
 * made for. Size reaches only the string, wide string and byte classes.
 */
#include "platform/dataset/QORFieldFactory.h"

#include "platform/dataset/QORBlobFields.h"
#include "platform/dataset/QORBooleanField.h"
#include "platform/dataset/QORBytesFields.h"
#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORDateTimeFields.h"
#include "platform/dataset/QORNumericFields.h"
#include "platform/dataset/QORStringFields.h"

namespace {

// A new field owned by owner (by the caller when owner is nullptr), or nullptr for a type
// without field class.
TField* MakeField(TComponent* owner, TFieldType type, int size) {
    // Every TFieldType enumerator has a case here. Only ftUnknown and ftCursor fall out of the
    // switch and reach the nullptr return.
    switch (type) {
    case ftString:
    case ftFixedChar:
        // ftString and ftFixedChar share TStringField, which is given the type as well as the
        // capacity.
        return new TStringField(owner, size, type);
    case ftWideString:
        return new TWideStringField(owner, size);
    case ftSmallint:
        return new TSmallintField(owner);
    case ftInteger:
        return new TIntegerField(owner);
    case ftWord:
        return new TWordField(owner);
    case ftLargeint:
        return new TLargeintField(owner);
    case ftAutoInc:
        return new TAutoIncField(owner);
    case ftFloat:
    case ftBCD:
        return new TFloatField(owner, type);
    case ftCurrency:
        return new TCurrencyField(owner);
    case ftBoolean:
        return new TBooleanField(owner);
    case ftDate:
        return new TDateField(owner);
    case ftTime:
        return new TTimeField(owner);
    case ftDateTime:
        return new TDateTimeField(owner);
    case ftBytes:
        return new TBytesField(owner, size);
    case ftVarBytes:
        return new TVarBytesField(owner, size);
    case ftMemo:
    case ftFmtMemo:
        // Both memo kinds share TMemoryField's class TMemoField and keep their own type.
        return new TMemoField(owner, type);
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        // All five binary BLOB kinds share TBlobField and keep their own type.
        return new TBlobField(owner, type);
    case ftUnknown:
    case ftCursor:
        break;
    }
    return nullptr;
}

} // namespace

TField* QORCreateField(TComponent* owner, TFieldType type, int size, const std::string& name) {
    TField* field = MakeField(owner, type, size);
    // No object exists on this path, so nothing needs freeing before the throw. The name only
    // fills the message.
    if (!field) throw EDatabaseError(QORFormatText(QORDataSetTexts::kUnknownFieldType, {name}));
    // The name is set only after a class was found, so every returned field is named.
    field->SetFieldName(name);
    return field;
}
