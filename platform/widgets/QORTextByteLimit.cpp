/*
 * Refuses any text whose UTF-8 form exceeds a positive limit.
 */
#include "platform/widgets/QORTextByteLimit.h"

QValidator::State TQORTextByteLimit::validate(QString& input, int&) const {
    return limit_ > 0 && input.toUtf8().size() > limit_ ? Invalid : Acceptable;
}
