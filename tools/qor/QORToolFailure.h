#pragma once
// A command that stops with a message for standard error and the process exit status: 1 when the
// command failed part-way (an import's earlier batches stay), 2 when it found its input unusable
// before changing anything.
#include <stdexcept>
#include <string>

class TQORToolFailure : public std::runtime_error {
public:
    TQORToolFailure(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};
