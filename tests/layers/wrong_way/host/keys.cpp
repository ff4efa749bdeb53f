// Fixture: the host including a front-end; the platform and text are fine.
#include "host/keys.h"
#include "platform/pc/keyboard.h"
#include "text/cp437.h"
#include "frontends/terminal/terminal.h"
