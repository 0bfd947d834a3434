/*
 * Execute has no SELECT to run, so every call raises 30040.
 */
#include "engine/sql/parser/QORPendingSubquery.h"

#include "engine/core/QORException.h"

TQORSubqueryResult& TQORPendingSubquery::Execute() {
    throw EQORException(30040);
}
