#pragma once
// The process-wide handler for exceptions that a dataset catches where no caller can take them
// (an event handler run from inside a record source). The application installs it; without one
// the exception is raised again to whoever is running.
#include <exception>
#include <functional>

using TQORApplicationErrorHandler = std::function<void(std::exception_ptr error)>;

// An empty handler removes the installed one.
void QORSetApplicationErrorHandler(TQORApplicationErrorHandler handler);
// Hands error to the installed handler, or rethrows it when there is none.
void QORHandleApplicationError(std::exception_ptr error);
