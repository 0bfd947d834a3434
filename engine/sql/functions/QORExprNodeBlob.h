#pragma once
// MIMETOBIN(text): the bytes that text encodes in MIME base64 (RFC 2045), as a STRING value whose
// data is those bytes and a terminating zero. Characters outside the base64 alphabet (line breaks,
// blanks) are skipped and decoding stops at the first "="; a final group of a single character
// carries no whole byte and is dropped. No input can make it fail. An empty decoding, like a NULL
// argument, gives NULL.
#include <string>
#include <string_view>

#include "engine/sql/expr/QORExprNode.h"

class TQORExprNodeBlob : public TQORExprNode {
public:
    // text is the constant string argument.
    explicit TQORExprNodeBlob(Ptr text) : TQORExprNode(ekMimeToBin, 1, 0, std::move(text)) {}

    const TQORVariant& GetValue() override;
    TQORFieldDataType GetDataType() const override { return fdtString; }
    // The number of decoded bytes.
    std::int32_t GetDataSize() const override;
};

// The bytes that text encodes in base64, under the rules above.
std::string QORDecodeBase64(std::string_view text);
