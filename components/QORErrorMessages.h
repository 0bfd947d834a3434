#pragma once
// Running a step of a longer operation and taking note of how it failed: the engine's errors and
// the database errors of the components carry the message that a log line or a wrapping error
// quotes. Every other exception passes on untouched.
#include <optional>
#include <string>

#include "engine/core/QORException.h"
#include "platform/dataset/QORDatabaseError.h"

// Runs step and answers the message of the engine or database error it raised, or nothing when it
// ran through.
template <typename Step> std::optional<std::string> QORErrorMessageOf(Step&& step) {
    try {
        step();
    } catch (const EQORException& e) {
        return e.Message();
    } catch (const EDatabaseError& e) {
        return e.Message();
    }
    return std::nullopt;
}

// Runs step; when it raises an engine or database error, hands the error's message to onError and
// raises the error again.
template <typename Step, typename OnError> void QORNoteErrorMessage(Step&& step, OnError&& onError) {
    try {
        step();
    } catch (const EQORException& e) {
        onError(e.Message());
        throw;
    } catch (const EDatabaseError& e) {
        onError(e.Message());
        throw;
    }
}
