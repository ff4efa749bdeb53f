// The audio worklet: the sound library's renderer (qvxapp-audio.wasm, whose
// bytes the page hands over) runs here, on the browser's audio thread, and
// makes every render quantum's samples when the output asks for them. The
// page only posts the machine's time-stamped chip and speaker events, in
// batches; nothing here waits for the page.
'use strict';

class QvxPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const module = new WebAssembly.Module(options.processorOptions.wasm);
    // The module asks only for the C library's exit, which never happens.
    const imports = {};
    for (const wanted of WebAssembly.Module.imports(module)) {
      if (!imports[wanted.module]) imports[wanted.module] = {};
      imports[wanted.module][wanted.name] = () => 0;
    }
    this.sound = new WebAssembly.Instance(module, imports).exports;
    if (this.sound._initialize) this.sound._initialize();
    this.sound.qvx_worklet_warm_up();
    this.memory = this.sound.memory.buffer;  // never grows
    this.batch = new Float64Array(this.memory, this.sound.qvx_worklet_batch());
    this.out = null;      // the renderer's output, as a view
    this.running = false; // a run is on: else silence
    this.port.onmessage = (e) => this.message(e.data);
  }

  message(m) {
    if (m.events) {
      const n = Math.min(m.events.length, this.batch.length);
      this.batch.set(m.events.subarray(0, n));
      // The next quantum begins at currentFrame.
      this.sound.qvx_worklet_take(n / 2, m.heardAt >= 0 ? (m.heardAt - currentFrame) / sampleRate : -1);
    } else if (m.start) {
      this.sound.qvx_worklet_start(sampleRate, m.frames);
      this.running = true;
    } else if (m.stop) {
      this.running = false;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.running) return true;  // the output starts as silence
    const at = this.sound.qvx_worklet_render(out.length);
    if (!this.out || this.out.byteOffset !== at || this.out.length !== out.length) {
      this.out = new Float32Array(this.memory, at, out.length);
    }
    out.set(this.out);
    return true;
  }
}
registerProcessor('qvx-player', QvxPlayer);
