"""What the page's sound did, recorded from outside the page: a script put
into the page before its own (so the shipped site carries no recording)
keeps every batch of events the page posts to its audio worklet, with the
moment it went, and adds a module to the worklet that wraps the player:
for every render quantum it keeps the context frame, the renderer's stream
sample and mapping before and after, the events taken so far and the
samples themselves. The player's own exports tell the stream's place; the
rest is watched, not asked of the page."""
import base64
import struct

PIT_HZ = 1193182
CLOCK = 3  # the kind of a batch's clock (sound_state.h)
QUANTUM_NUMBERS = 5  # frame, stream sample, events taken, offset before, offset after

# Runs in the worklet's scope before the page's module: the player that
# module registers is recorded.
_WORKLET = r"""
const register = globalThis.registerProcessor;
const CHUNK = 64;  // quanta a report carries
globalThis.registerProcessor = (name, Player) => {
  class Recorded extends Player {
    constructor(options) {
      super(options);
      this.taken = 0;
      this.quanta = [];
      this.samples = [];
      const own = this.port.onmessage;
      this.port.onmessage = (e) => {
        // The sound events (a batch's clock, kind 3, is none).
        if (e.data.events) for (let i = 1; i < e.data.events.length; i += 2) this.taken += e.data.events[i] >>> 24 !== 3;
        own(e);
      };
    }
    process(inputs, outputs) {
      const s = this.sound, sample = s.qvx_worklet_stream_sample(), before = s.qvx_worklet_offset();
      const result = super.process(inputs, outputs);
      if (this.running) {
        this.quanta.push(currentFrame, sample, this.taken, before, s.qvx_worklet_offset());
        this.samples.push(outputs[0][0].slice());
        if (this.samples.length >= CHUNK) this.report();
      }
      return result;
    }
    report() {
      this.port.postMessage({ recorded: { quanta: this.quanta, samples: this.samples } });
      this.quanta = [];
      this.samples = [];
    }
  }
  register(name, Recorded);
};
"""

_PAGE = r"""
(() => {
  const rec = window.qvxAudioRecord = { posts: [], quanta: [], samples: [], stamps: [] };
  // The page's batches, copied before they are handed over.
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (m) {
    if (m && m.events) rec.posts.push({ at: performance.now(), events: Array.from(m.events) });
    return post.apply(this, arguments);
  };
  const worklet = URL.createObjectURL(new Blob([%s], { type: 'text/javascript' }));
  const add = AudioWorklet.prototype.addModule;
  AudioWorklet.prototype.addModule = async function () {
    await add.call(this, worklet);
    return add.apply(this, arguments);
  };
  const Node = window.AudioWorkletNode;
  window.AudioWorkletNode = class extends Node {
    constructor(...args) {
      super(...args);
      this.port.addEventListener('message', (e) => {
        if (!e.data.recorded) return;
        // Where the output is, at each report: frames a device was not fed
        // in time it fills with something else (a dropout), and the
        // context's frames are heard that much later from then on.
        const stamp = qvxTest.context.getOutputTimestamp();
        if (stamp.performanceTime > 0) rec.stamps.push([stamp.contextTime, stamp.performanceTime]);
        rec.quanta.push(...e.data.recorded.quanta);
        rec.samples.push(...e.data.recorded.samples);
      });
      this.port.start();
    }
  };
  // The recording so far: the samples as 16-bit values, base64 (null when
  // one is no whole 16-bit value), and how the context's frames map onto
  // the page's clock.
  rec.read = () => {
    const n = rec.samples.reduce((sum, b) => sum + b.length, 0);
    const out = new Int16Array(n);
    let i = 0, whole = true;
    for (const b of rec.samples) for (const v of b) {
      const s = v * 32768;
      if (s !== Math.round(s) || s < -32768 || s > 32767) whole = false;
      out[i++] = s;
    }
    const bytes = new Uint8Array(out.buffer);
    let text = '';
    for (let j = 0; j < bytes.length; j += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(j, j + 0x8000));
    const context = qvxTest.context;
    const stamp = context && context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    return { samples: whole ? btoa(text) : null, quanta: rec.quanta.slice(), posts: rec.posts,
             stamps: rec.stamps, runStart: qvxTest.runStartedAt, rate: context ? context.sampleRate : 0,
             base: context ? context.baseLatency : 0, output: context ? context.outputLatency : 0,
             stamp: stamp && { context: stamp.contextTime, performance: stamp.performanceTime } };
  };
})();
"""


def prepare(browser):
    """Puts the recorder into the page before it loads: page.Page's
    `before_load`, after the tests' probe (probe.js), whose qvxTest gives
    the context and the moment the program started (machine time 0)."""
    import json
    browser.send("Page.addScriptToEvaluateOnNewDocument", source=_PAGE % json.dumps(_WORKLET))


class Recording:
    """What prepare()'s recorder kept, read out of the page."""

    def __init__(self, web):
        r = web.eval("qvxAudioRecord.read()")
        self.rate = r["rate"]
        self.base_latency = r["base"]
        self.output_latency = r["output"]
        self.run_start = r["runStart"]
        self.stamp = r["stamp"]
        # (context time, page time) of the output as the reports came.
        self.stamps = [tuple(s) for s in r["stamps"]]
        # Every event as (machine time, kind, reg, value, divisor), in order,
        # and the posts as (page time, number of events).
        # The batches' clocks are left out.
        self.events = []
        self.posts = []
        for p in r["posts"]:
            numbers = p["events"]
            events = [decode(numbers[i], numbers[i + 1]) for i in range(0, len(numbers), 2)]
            events = [e for e in events if e[1] != CLOCK]
            self.events += events
            self.posts.append((p["at"], len(events)))
        q = r["quanta"]
        self.quanta = [tuple(int(v) for v in q[i:i + QUANTUM_NUMBERS]) for i in range(0, len(q), QUANTUM_NUMBERS)]
        self.pcm = base64.b64decode(r["samples"]) if r["samples"] is not None else None
        self.quantum = len(self.pcm) // 2 // len(self.quanta) if self.pcm and self.quanta else 0

    def samples(self):
        return struct.unpack("<%dh" % (len(self.pcm) // 2), self.pcm)

    def output_lag(self):
        """How much later than at the first report the output heard the
        context's frames, at most, seconds: a dropout's length (0 when the
        worklet fed the device every time)."""
        if len(self.stamps) < 2:
            return None
        lags = [perf / 1000 - ctx for ctx, perf in self.stamps]
        return max(l - lags[0] for l in lags)

    def latencies(self):
        """For each post after the first: from the moment the program made
        its last event (machine time on the page's clock) to the moment that
        event's sample left the output, seconds."""
        if not self.stamp or not self.quanta:
            return []
        out = []
        first = 0
        qi = 0
        for k, (at, n) in enumerate(self.posts):
            last = first + n - 1
            first += n
            # The quantum that took the event, and the mapping it used.
            while qi < len(self.quanta) and self.quanta[qi][2] <= last:
                qi += 1
            if qi >= len(self.quanta) or k == 0:
                continue
            frame, sample, taken, before, after = self.quanta[qi]
            stream = (self.events[last][0] + after) // 24
            heard_frame = frame + (stream - sample)
            heard = self.stamp["performance"] + (heard_frame / self.rate - self.stamp["context"]) * 1000
            made = self.run_start + self.events[last][0] * 1000.0 / PIT_HZ
            out.append((heard - made) / 1000)
        return out


def decode(time, word):
    word = int(word)
    kind = word >> 24
    if kind == 0:
        return (int(time), kind, (word >> 8) & 0xFF, word & 0xFF, 0)
    return (int(time), kind, 0, 0, word & 0xFFFF)
