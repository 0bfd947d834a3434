#pragma once
// Keeps a text box's text within a string field's capacity, which counts UTF-8 bytes, not
// characters: an edit that would make the text longer is refused as a whole.
#include <QValidator>

class TQORTextByteLimit : public QValidator {
    Q_OBJECT
public:
    explicit TQORTextByteLimit(QObject* parent = nullptr) : QValidator(parent) {}
    // 0: no limit.
    void SetLimit(int bytes) { limit_ = bytes; }
    State validate(QString& input, int& position) const override;

private:
    int limit_ = 0;
};
