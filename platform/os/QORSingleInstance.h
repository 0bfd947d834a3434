#pragma once
// Keeps a program to one running copy per executable and user.
//
// The first copy binds a listening Unix-domain socket in the abstract namespace under a name made
// from the user id and a hash of the executable's full path in upper case. A later copy finds the
// name taken, connects, sends an activation request and learns that it should end; the first copy
// watches Descriptor() for readability (for example with a socket notifier) and calls
// TakeActivationRequest() to bring itself to the front.
//
// Abstract names belong to the socket, not to a file: the kernel drops the name when the last
// descriptor of the socket closes, also when the owner crashes or is killed, so a stale name that
// locks out every later start cannot exist.
#include <string>

class TQORSingleInstance {
public:
    // identity: the executable's full path (ExecutablePath() for the running program).
    explicit TQORSingleInstance(const std::string& identity);
    ~TQORSingleInstance();
    TQORSingleInstance(const TQORSingleInstance&) = delete;
    TQORSingleInstance& operator=(const TQORSingleInstance&) = delete;

    // False when another copy owns the name (and has been sent an activation request unless it is
    // too busy to take one): the program ends. True otherwise: this object owns the name, or the guard could
    // not work at all (no sockets), and the program goes on.
    bool IsFirst() const { return first_; }
    // The listening socket of the owner (non-blocking, close-on-exec); -1 otherwise.
    int Descriptor() const { return listener_; }
    // Accepts every waiting connection without blocking; true when one of them (from the same
    // user) carried an activation request. A connection that sends nothing within a short grace
    // period, or something else, is dropped.
    bool TakeActivationRequest();

    // The socket name (without the leading zero byte of the abstract namespace) for an identity.
    static std::string SocketName(const std::string& identity);
    // The running program's executable, as a full path.
    static std::string ExecutablePath();

private:
    // Sends the activation request to the owner of the name; true when a running copy owns it
    // (the request was delivered, or the copy has so many connections waiting that it cannot take
    // another), false when nobody listens under the name.
    static bool RequestActivation(const std::string& name);

    int listener_ = -1;
    bool first_ = true;
};
