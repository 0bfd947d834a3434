/*
 * Keeps one process-wide error handler behind a mutex. The handler is copied out under the lock
 * and called after the lock is released, so a handler may install another.
 */
#include "platform/dataset/QORApplicationErrors.h"

#include <mutex>

namespace {
std::mutex gMutex;
TQORApplicationErrorHandler gHandler;
} // namespace

void QORSetApplicationErrorHandler(TQORApplicationErrorHandler handler) {
    std::lock_guard lock(gMutex);
    gHandler = std::move(handler);
}

void QORHandleApplicationError(std::exception_ptr error) {
    TQORApplicationErrorHandler handler;
    {
        std::lock_guard lock(gMutex);
        handler = gHandler;
    }
    if (!handler) std::rethrow_exception(error);
    handler(error);
}
