#pragma once
// A record operation that the engine refused: the cursor's last-error code (-1 to -13) with its
// text, shown as "Quorum Engine Error # <code> <text>". Code -8 stands for an engine exception
// caught inside the operation and carries that exception's message as its text.
#include <string>

#include "platform/dataset/QORDatabaseError.h"

class EQOREngineError : public EDatabaseError {
public:
    // engineMessage is the text of code -8 (and of a code without a text of its own).
    explicit EQOREngineError(int code, const std::string& engineMessage = {});

    int Code() const noexcept { return code_; }
    const std::string& Text() const noexcept { return text_; }

    // The text of a last-error code; empty for -8 and for codes outside -1..-13.
    static std::string TextOf(int code);

private:
    int code_;
    std::string text_;
};
