// Fixture: the program's music reaching up into the program's flow.
#include "music/player.h"
#include "app/program_flow.h"
