#pragma once
// The engine's view of a connection: its session number (-1 until a database attaches it), its
// transaction state and its named objects. The sequence values it keeps answer the field
// manager's questions about the last auto-increment value this session generated or inserted.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/QORBaseFieldManager.h"

class TQORSessionNamedObject {
public:
    TQORSessionNamedObject(std::int32_t objectID, std::string name);
    virtual ~TQORSessionNamedObject() = default;

    std::int32_t ObjectID() const { return objectID_; }
    const std::string& Name() const { return name_; }

private:
    std::int32_t objectID_;
    std::string name_; // at most 255 characters
};

// The last auto-increment value of one field (keyed by the field's object ID).
class TQORSessionNamedObjectSequenceValue : public TQORSessionNamedObject {
public:
    TQORSessionNamedObjectSequenceValue(std::int32_t fieldID, std::int64_t value);
    std::int64_t Value = 0;
};

class TQORBaseSession : public TQORSequenceSession {
public:
    TQORBaseSession() = default;
    ~TQORBaseSession() override;
    TQORBaseSession(const TQORBaseSession&) = delete;
    TQORBaseSession& operator=(const TQORBaseSession&) = delete;

    // Replaces an object with the same object ID (or the same name when the ID is -1).
    virtual void AddNamedObject(std::unique_ptr<TQORSessionNamedObject> object);
    // Case-insensitive.
    virtual TQORSessionNamedObject* FindNamedObjectByName(const std::string& name) const;
    virtual TQORSessionNamedObject* FindNamedObjectByID(std::int32_t objectID) const;
    virtual void RemoveNamedObject(std::int32_t objectID);

    void SetSequenceValue(std::int32_t objectID, std::int64_t value) override;
    std::optional<std::int64_t> SequenceValue(std::int32_t objectID) const override;
    bool RequiresSequenceValue() const override { return RequireSequenceValue; }

    std::int32_t SessionID = -1;
    bool InTransaction = false;
    // The mode asked of a disk database: all sessions of one database object must agree on it.
    bool MultiUser = false;
    bool RequireSequenceValue = false;

private:
    std::vector<std::unique_ptr<TQORSessionNamedObject>> namedObjects_;
};
