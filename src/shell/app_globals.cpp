// The product's globals built before the entry (see entry_globals.h).
#include "shell/entry_globals.h"

ORMA_ENTRY_GLOBALS(COrmaApp);
