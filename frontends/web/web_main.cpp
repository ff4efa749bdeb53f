// qvxapp in a web page: the emulated PC on the browser's clock, shown on the
// page's canvas and heard through Web Audio, running the program. The page
// fetches zedov.RAD into the current folder, starts the audio output
// (qvx_audio_start) and then main, after the user's gesture.
#include "app/program_flow.h"
#include "frontends/web/web_host.h"
#include "platform/pc/machine.h"

int main() {
    pc::PowerOn(pc::ClockMode::Host);
    web::WebHostStart();
    ProgramMain();
}
