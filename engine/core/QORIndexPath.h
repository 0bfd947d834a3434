#pragma once
// A position in an index (one entry), made by the index and understood only by it. The cursor
// engine keeps one in its position cache and hands it back to the same index.
class TQORIndexPath {
public:
    virtual ~TQORIndexPath() = default;
};

// The state of a range scan over an index, made by the index.
class TQORIndexRangeState {
public:
    virtual ~TQORIndexRangeState() = default;
    bool Started = false;
};
