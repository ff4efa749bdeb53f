// The page's sound: an audio context at the chip's own rate with the audio
// worklet (qvxapp-audio.js) that renders the machine's sound itself; this
// side only carries the program's chip and speaker events over, in
// batches: when the program has made some and yields to the page, at most
// POSTS_A_SECOND messages a second (the music's writes come in 50 Hz
// ticks), none while it makes no sound. A tick that comes late after a
// busy moment goes at once: up to BURST posts may follow each other
// closely, as long as the rate holds.
'use strict';
window.QvxSound = (function () {
  const CHIP_RATE = 3579545 / 72;  // the OPL2's own sample rate
  const PIT_HZ = 1193182;          // the machine's clock: PIT input clocks a second
  const QUANTUM = 128;             // samples the worklet renders at a time
  // From the moment the program makes a sound to the moment it leaves the
  // output: the worklet places the batches' clocks so, by the context's
  // own report of when its frames are heard; what the output's latency
  // leaves of it is the lead that covers a busy page's late ticks.
  const LATENCY_SECONDS = 0.090;
  const POSTS_A_SECOND = 50;
  const BURST = 3;
  // Started, an audio device takes a moment to settle into its regular
  // pulls (it may first take several quanta at once); the program starts
  // when the context's clock has run this long.
  const SETTLE_SECONDS = 0.25;

  let context = null, node = null;
  let ready = Promise.resolve(false);
  let instance = null;       // the program being heard
  let epoch = 0;             // performance.now() at machine time 0: the program's start
  let scheduled = false;     // a post is on its way
  let tokens = BURST;        // posts that may go now
  let counted = 0;           // performance.now() when tokens was last brought up to date

  async function make() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    try {
      // At the chip's own rate the samples go out as the chip made them.
      try {
        context = new Context({ sampleRate: CHIP_RATE, latencyHint: 'interactive' });
      } catch (e) {
        context = new Context({ latencyHint: 'interactive' });
      }
      const [wasm] = await Promise.all([
        fetch('qvxapp-audio.wasm').then((r) => { if (!r.ok) throw new Error(r.statusText); return r.arrayBuffer(); }),
        context.audioWorklet.addModule('qvxapp-audio.js'),
      ]);
      node = new AudioWorkletNode(context, 'qvx-player', {
        numberOfInputs: 0, outputChannelCount: [1], processorOptions: { wasm: wasm },
      });
      node.connect(context.destination);
      return true;
    } catch (e) {
      console.warn('qvxapp: no sound:', e);
      context = null;
      node = null;
      return false;
    }
  }

  // The context and the worklet are made while the start screen shows (it
  // takes a while); the user's gesture then starts them.
  function prepare() { ready = make(); }

  // After the user's gesture: the context running, the worklet renders for
  // `inst`, a program not yet started. False when there is no sound.
  async function start(inst) {
    stop();
    if (!(await ready)) return false;
    try {
      const from = context.currentTime;
      await context.resume();
      if (context.state !== 'running') return false;
      const deadline = performance.now() + 2000 * SETTLE_SECONDS;
      while (context.currentTime - from < SETTLE_SECONDS && performance.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
    } catch (e) {
      console.warn('qvxapp: no sound:', e);
      return false;
    }
    node.port.postMessage({ start: true, frames: QUANTUM });
    instance = inst;
    inst.qvxSound = { pending: pending };
    inst._qvx_audio_start();
    // The page calls main right after: the machine's clock starts there.
    epoch = performance.now();
    return true;
  }

  // The program made an event into an empty batch (called from it).
  function pending() {
    if (scheduled) return;
    scheduled = true;
    const now = performance.now();
    tokens = Math.min(BURST, tokens + (now - counted) * POSTS_A_SECOND / 1000);
    counted = now;
    // A microtask runs as soon as the program yields to the page.
    if (tokens >= 1) queueMicrotask(post);
    else setTimeout(post, (1 - tokens) * 1000 / POSTS_A_SECOND);
  }

  function post() {
    scheduled = false;
    if (!instance) return;
    const count = instance._malloc(4);
    const at = instance._qvx_audio_take_batch(count);
    const n = instance.HEAPU32[count >> 2];
    instance._free(count);
    if (n === 0) return;
    const events = instance.HEAPF64.slice(at >> 3, (at >> 3) + 2 * n);
    const now = performance.now();
    // events[0]: the batch's clock, in PIT clocks, and where the page wants
    // it heard: the worklet places the stream by the first batch's wish and
    // comes back to the wishes after a late batch moved it.
    const heard = heardAt(epoch + events[0] * 1000 / PIT_HZ);
    node.port.postMessage({ events: events, heardAt: heard }, [events.buffer]);
    tokens = Math.min(BURST, tokens + (now - counted) * POSTS_A_SECOND / 1000) - 1;
    counted = now;
  }

  // The context frame at which the batch's clock (the machine's time when
  // it was taken, on the page's clock `made`) is to be heard; -1 where the
  // context cannot say when a frame is heard.
  function heardAt(made) {
    if (!context.getOutputTimestamp) return -1;
    const stamp = context.getOutputTimestamp();
    if (!(stamp.performanceTime > 0)) return -1;
    const contextTime = stamp.contextTime + (made + 1000 * LATENCY_SECONDS - stamp.performanceTime) / 1000;
    return Math.round(contextTime * context.sampleRate);
  }

  // The run is over (or another begins): silence, and no more events.
  function stop() {
    if (instance) instance.qvxSound = null;
    instance = null;
    if (node) node.port.postMessage({ stop: true });
  }

  return { prepare: prepare, start: start, stop: stop };
})();
