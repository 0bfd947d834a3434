#include "engine/sql/parser/QORDefaultExpressionParser.h"

#include <mutex>
#include <string>

#include "engine/sql/expr/QORExprNodeField.h"
#include "engine/sql/expr/QORExpression.h"
#include "engine/sql/lexer/QORLexer.h"
#include "engine/sql/parser/QORExpressionParser.h"

namespace {

bool IsField(const TQORExprNode& node) {
    return dynamic_cast<const TQORExprNodeField*>(&node) != nullptr;
}

// A parsed default shared by every copy of its field definition, and so possibly by several
// threads: evaluation reuses the nodes' result buffers, so it runs under the expression's lock.
class TQORParsedDefault : public TQORDefaultExpression {
public:
    TQORExpression& Expression() { return expression_; }

    TQORVariant Evaluate() const override {
        std::lock_guard guard(mutex_);
        const TQORVariant* value = expression_.GetValue(true);
        return value ? *value : TQORVariant();
    }

private:
    mutable std::mutex mutex_;
    mutable TQORExpression expression_;
};

} // namespace

std::unique_ptr<TQORDefaultExpression> QORParseDefaultExpression(const TQORVariant& defaultValue) {
    if (defaultValue.IsNull() || !defaultValue.IsStringType()) return nullptr;
    const std::string text = defaultValue.AsString();
    if (text.empty()) return nullptr;
    try {
        TQORLexer lexer(text, nullptr);
        if (lexer.CommandCount() != 1 || !lexer.NextCommand()) return nullptr;
        auto parsed = std::make_unique<TQORParsedDefault>();
        TQORExpressionParser::ParseValueExpression(parsed->Expression(), lexer);
        TQORToken next;
        if (lexer.GetToken(next)) return nullptr;
        const TQORExprNode* root = parsed->Expression().Root();
        if (!root || IsField(*root)) return nullptr;
        for (int i = 0; i < root->ChildCount(); ++i)
            if (IsField(root->Child(i))) return nullptr;
        const TQORVariant value = parsed->Evaluate();
        if (!value.IsNull() && value.AsString() == text) return nullptr;
        return parsed;
    } catch (...) {
        return nullptr; // a text that is no expression is a plain default
    }
}
