/*
 * Converts framework variants and query parameters into engine variants. Store picks an engine
 * setter by the variant's kind, and both public functions rely on it. QORParamEngineValue first
 * fixes the result's base type from the parameter's declared type, so Store's setters convert into
 * that type.
 */
#include "components/QOREngineValue.h"

#include "engine/core/QORTypeCatalogue.h"

namespace {
// Stores value into result by its kind; a result made with a type converts it to that type.
void Store(const TVariant& value, TQORVariant& result) {
    switch (value.Type()) {
    case TVariantType::Null:
        result.SetNull();
        break;
    case TVariantType::Boolean:
        result.SetAsBoolean(value.AsBoolean());
        break;
    case TVariantType::Integer:
        result.SetAsLargeInt(value.AsInt64());
        break;
    case TVariantType::Float:
        result.SetAsFloat(value.AsFloat());
        break;
    case TVariantType::Currency:
        // Currency is held as an integer count of ten-thousandths; for example, 12345 becomes
        // 1.2345.
        result.SetAsCurrency(static_cast<double>(value.AsCurrency().TenThousandths) / 10000.0);
        break;
    case TVariantType::DateTime: {
        const TDateTime dateTime = value.AsDateTime();
        result.SetAsDateTimeStamp({dateTime.DayNumber(), dateTime.TimeMs()});
        break;
    }
    case TVariantType::Bytes: {
        const TBytes bytes = value.AsBytes();
        // An empty byte string is stored as NULL, not as a zero-length BLOB.
        if (bytes.empty())
            result.SetNull();
        else
            result.SetData(bytes.data(), static_cast<std::int32_t>(bytes.size()), bdtBlob);
        break;
    }
    default:
        // Every other kind, strings included, is passed on as text.
        result.SetAsString(value.AsString());
    }
}
} // namespace

TQORVariant QOREngineValue(const TVariant& value) {
    TQORVariant result;
    Store(value, result);
    return result;
}

TQORVariant QORParamEngineValue(const TParam& param) {
    const TFieldType declared = param.DataType();
    // Without a declared type the result has no fixed base type, and the value goes in by its own
    // kind.
    if (declared == ftUnknown) return QOREngineValue(param.Value());
    const TQORFieldDataType fieldType =
        TQORTypeCatalogue::FieldTypeOfComponent(static_cast<TQORComponentFieldType>(declared));
    // The result is typed before the null check, so a null parameter still yields a NULL of the
    // declared type.
    TQORVariant result(TQORTypeCatalogue::BaseTypeOf(fieldType));
    if (param.IsNull()) return result;
    const TVariant& value = param.Value();
    switch (declared) {
    // TIME keeps only the time-of-day milliseconds and DATE only the day number of the date-time.
    case ftTime:
        result.SetAsTime(value.AsDateTime().TimeMs());
        break;
    case ftDate:
        result.SetAsDate(value.AsDateTime().DayNumber());
        break;
    case ftBlob:
    case ftGraphic:
        // The value is rewrapped as bytes so that Store takes its Bytes branch whatever kind the
        // parameter held.
        Store(TVariant(value.AsBytes()), result);
        break;
    default:
        Store(value, result);
    }
    return result;
}
