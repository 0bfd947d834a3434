#pragma once
// The silent exception: an event handler throws it to stop the operation that called it (a
// BeforePost that refuses the record, an error handler that answers "abort"). Callers let it pass
// without showing a message.
#include <exception>

class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void QORAbort() {
    throw EAbort();
}
