#pragma once
// A temporary file made by the system under $TMPDIR (default /tmp) with a chosen name prefix.
// It is removed from its folder at once (it then lives only as long as it is open) or, when the
// caller needs its name, when it is closed.
#include <optional>
#include <string>

#include "platform/os/QORFileHandle.h"

class TQORTempFile : public TQORFileHandle {
public:
    // Nothing when the file could not be made; errorText then holds the reason.
    static std::optional<TQORTempFile> Create(const std::string& prefix, bool unlinkAtOnce,
                                              std::string* errorText = nullptr);

    // The folder temporary files go to: $TMPDIR when set and not empty, else /tmp.
    static std::string Folder();
};
