// The page's sound, on the program's side: every chip and speaker event of
// the machine goes into a batch, and the page (qvxapp-sound.js) is told
// when an empty batch gets its first event; it posts the batch to the
// audio worklet once the program yields, at most one message every few
// ticks of the music and none while the machine makes no sound. The
// worklet renders the samples itself (worklet/sound_worklet.cpp).
#include <emscripten/emscripten.h>

#include <cstddef>
#include <vector>

#include "frontends/web/sound_batch.h"
#include "platform/pc/machine.h"
#include "platform/sound/sound_attach.h"

namespace web {
namespace {

// The page's side: a batch is waiting to be posted.
EM_JS(void, qvx_audio_pending, (), {
    if (Module.qvxSound) Module.qvxSound.pending();
});

struct Batch {
    std::vector<double> numbers;  // kNumbersPerEvent each; first the clock's place
    std::vector<double> posting;  // the batch being read by the page
    unsigned dropped = 0;         // events past a full batch
};

Batch batch;

void Take(void*, const audio::SoundEvent& e) {
    if (batch.numbers.size() >= kMostEventsPerBatch * kNumbersPerEvent) {
        ++batch.dropped;
        return;
    }
    if (batch.numbers.empty()) {
        qvx_audio_pending();
        batch.numbers.resize(kNumbersPerEvent);  // the clock, when the batch is taken
    }
    size_t at = batch.numbers.size();
    batch.numbers.resize(at + kNumbersPerEvent);
    EncodeEvent(e, &batch.numbers[at]);
}

}  // namespace
}  // namespace web

using web::batch;

extern "C" {

// The page's audio worklet is running: from now on the machine's sound
// goes into batches for it.
EMSCRIPTEN_KEEPALIVE void qvx_audio_start() {
    batch.numbers.clear();
    batch.numbers.reserve(web::kMostEventsPerBatch * web::kNumbersPerEvent);
    audio::AttachSound(audio::SoundTarget{web::Take, nullptr});
}

// Hands the batch to the page and starts a new one: returns where its
// numbers are (valid until the next call) and writes how many events,
// the first of them the machine's clock now.
EMSCRIPTEN_KEEPALIVE double* qvx_audio_take_batch(int* events) {
    if (!batch.numbers.empty()) web::EncodeEvent(audio::ClockEvent(pc::Now()), batch.numbers.data());
    batch.posting.swap(batch.numbers);
    batch.numbers.clear();
    *events = static_cast<int>(batch.posting.size() / web::kNumbersPerEvent);
    return batch.posting.data();
}

}  // extern "C"
