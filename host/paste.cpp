// The queue of keys typed ahead.
#include "host/paste.h"

#include <deque>

#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "text/utf8.h"

namespace host {
namespace {

struct Queue {
    std::deque<KeyEvent> keys;
    bool afterCarriageReturn = false;  // the LF of a CR LF line end is no second Enter
};

Queue queue;

void Push(const KeyEvent& press) {
    if (queue.keys.size() < kMaxKeysAhead) queue.keys.push_back(press);
}

}  // namespace

void PasteText(const char* utf8, size_t size) {
    queue.afterCarriageReturn = false;
    for (size_t pos = 0; pos < size;) {
        char32_t c = text::DecodeUtf8(utf8, size, pos);
        bool lineFeedOfPair = c == U'\n' && queue.afterCarriageReturn;
        queue.afterCarriageReturn = c == U'\r';
        if (lineFeedOfPair) continue;
        KeyEvent press;
        if (c == text::kInvalidCharacter) {
            press.text = c;  // no character: refused
            Push(press);
        } else if (KeyOfCharacter(c, press)) {
            Push(press);
        }
    }
}

void QueueKey(const KeyEvent& press) { Push(press); }

bool KeysQueued() { return !queue.keys.empty(); }

bool FeedQueuedKeys() {
    bool fed = false;
    while (!queue.keys.empty() && KeystrokesOf(queue.keys.front()) <= pc::KeyBufferRoom()) {
        KeyEvent press = queue.keys.front();
        queue.keys.pop_front();
        TakeKey(press);
        KeyEvent release = press;
        release.down = false;
        TakeKey(release);
        fed = true;
    }
    return fed;
}

void ClearPaste() { queue = Queue{}; }

void AttachKeys() {
    pc::HostHooks hooks = pc::GetHostHooks();
    hooks.typeAhead = [] { FeedQueuedKeys(); };
    pc::SetHostHooks(hooks);
}

}  // namespace host
