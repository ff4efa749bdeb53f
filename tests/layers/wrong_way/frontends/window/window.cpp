// Fixture: a front-end on everything below it, and on a test.
#include "app/program_flow.h"
#include "host/keys.h"
#include "platform/pc/vga.h"
#include "tests/test_machine.h"
