// Fuzz target: the input is the stream form of a table's definitions as a table's metadata holds
// it: the field definitions, the index definitions, then the constraint definitions. Loading may
// refuse the input with an engine error. What loads must save, and what it saves must load again
// and save as the same bytes: a difference means that some value does not survive its stream form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORException.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"
#include "engine/core/QORMemoryStream.h"

namespace {

struct TDefinitions {
    TQORFieldDefs fields;
    TQORIndexDefs indexes;
    TQORConstraintDefs constraints;

    void Load(TQORStream& stream) {
        fields.LoadFromStream(stream);
        fields.CalcOffsets();
        indexes.LoadFromStream(stream);
        constraints.LoadFromStream(stream);
    }
    void Save(TQORMemoryStream& stream) const {
        fields.SaveToStream(stream);
        indexes.SaveToStream(stream);
        constraints.SaveToStream(stream);
        stream.SetPosition(0);
    }
};

bool SameBytes(TQORMemoryStream& a, TQORMemoryStream& b) {
    return a.Size() == b.Size() &&
           (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), static_cast<std::size_t>(a.Size())) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TQORMemoryStream input;
    if (size > 0) input.Write(data, static_cast<std::int64_t>(size));
    input.SetPosition(0);
    TDefinitions loaded;
    try {
        loaded.Load(input);
    } catch (const EQORException&) {
        return 0;
    }
    TQORMemoryStream saved;
    loaded.Save(saved);
    TDefinitions reloaded;
    try {
        reloaded.Load(saved);
    } catch (const EQORException& e) {
        std::fprintf(stderr, "saved definitions do not load again: %s\n", e.Message().c_str());
        std::abort();
    }
    TQORMemoryStream savedAgain;
    reloaded.Save(savedAgain);
    if (!SameBytes(saved, savedAgain)) {
        std::fprintf(stderr, "definitions saved after a reload differ from the first save\n");
        std::abort();
    }
    return 0;
}
