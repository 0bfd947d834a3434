#pragma once
// The text of a BLOB field of the record in a cursor's buffer: a memo as its text (a wide memo in
// UTF-8), a binary BLOB as hexadecimal text.
#include <cstdint>
#include <string>

#include "components/QORLocalCursor.h"

std::string QORBlobText(TQORLocalCursor& cursor, std::int32_t fieldNo);
