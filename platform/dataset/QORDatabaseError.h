#pragma once
// The error of the data-access layer: misuse of a dataset or database component ("Dataset not in
// edit or insert mode" from a post in browse state, "Database name missing", ...) and, through its
// derived classes, the record operations that the engine refused. Callers that save data catch
// this class to tell a refused change from other failures.
#include <exception>
#include <string>

class TComponent;

class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The error a component raises about itself: the message is prefixed with the component's name
// and ": " when the component has a name.
EDatabaseError QORComponentError(const std::string& message, const TComponent* component);
