#pragma once
// Undoes a step when the scope that made it is left by an exception: the guard is made right
// after the step and runs its action only while an exception thrown inside that scope unwinds it.
// The original exception is the one that reaches the caller: a failure of the undo itself is
// swallowed, since it can only be a consequence of the state that made the step fail.
#include <exception>
#include <utility>

template <typename Undo> class TQORUndoGuard {
public:
    explicit TQORUndoGuard(Undo undo) : undo_(std::move(undo)), exceptions_(std::uncaught_exceptions()) {}
    ~TQORUndoGuard() {
        if (std::uncaught_exceptions() <= exceptions_) return;
        try {
            undo_();
        } catch (...) {
        }
    }
    TQORUndoGuard(const TQORUndoGuard&) = delete;
    TQORUndoGuard& operator=(const TQORUndoGuard&) = delete;

private:
    Undo undo_;
    int exceptions_;
};
