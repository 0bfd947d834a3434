#pragma once
// The database and session components, and the error of refused record operations.
#include "components/QORDatabase.h"
#include "components/QORDatabaseUser.h"
#include "components/QOREngineError.h"
#include "components/QORSession.h"
#include "components/QORSessionList.h"
#include "components/QORUserPrompts.h"
