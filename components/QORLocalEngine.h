#pragma once
// The component layer's bridge to the engine: sessions, cursors and their BLOB streams.
#include "components/QORCatalogueDatabase.h"
#include "components/QORLocalBLOBStream.h"
#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"
