// Fixture: a device including a front-end, and the host.
#pragma once
#include "platform/pc/machine.h"
#include "frontends/window/window.h"
#include "host/keys.h"
