#include "engine/sql/parser/QORParsedSubquery.h"

#include "engine/core/QORException.h"
#include "engine/sql/parser/QORSQLSelect.h"

TQORParsedSubquery::TQORParsedSubquery(int commandIndex, int tokenIndex,
                                       std::shared_ptr<const TQORSQLUnion> select)
    : commandIndex_(commandIndex), tokenIndex_(tokenIndex), select_(std::move(select)),
      correlated_(!select_->OuterQualifiers().empty()) {}

TQORSubqueryResult& TQORParsedSubquery::Execute() {
    throw EQORException(30040);
}
