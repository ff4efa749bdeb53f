// Keys typed ahead: a paste (the terminal's bracketed paste, the window's
// clipboard, the page's paste event) and a terminal's keys that came while
// the BIOS buffer was full. They wait here in order and go into the
// machine as the program takes keys, whenever the BIOS finds its buffer
// empty, as keys typed at speed would: a field takes what fits, and what
// comes after its Enter is taken and dropped by the program's flush of
// keys typed ahead, as typed-ahead keys are.
#pragma once
#include <cstddef>

#include "host/keys.h"

namespace host {

// At most this many keys wait: more than any form takes, few enough that an
// endless paste cannot eat the memory; the rest of a longer one is dropped.
constexpr size_t kMaxKeysAhead = 65536;

// Queues the characters of `utf8` (`size` bytes), each as the key a
// terminal would type it with (KeyOfCharacter): a line end (CR, LF, CR LF)
// is Enter, other control characters are dropped, a character code page 437
// lacks is refused where it comes.
void PasteText(const char* utf8, size_t size);

// Queues one key press (its release follows at once when it goes in).
void QueueKey(const KeyEvent& press);

// True while keys wait.
bool KeysQueued();

// Hands waiting keys to the machine while the BIOS buffer has room (the
// machine's typeAhead hook). True when any went in.
bool FeedQueuedKeys();

// Drops every waiting key (Ctrl-Break, a new run).
void ClearPaste();

// Installs FeedQueuedKeys as the machine's typeAhead hook, keeping the others.
void AttachKeys();

}  // namespace host
