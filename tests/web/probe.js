// The tests' window into the page (added by page.py before the page's own
// scripts run; never part of the site): window.qvxTest records what the
// page showed, played and downloaded, from the outside, by wrapping the
// program's factory, the audio classes and the download link's click.
'use strict';
(function () {
  const BLOCK = 256;              // samples a block, as the page asks the worklet for them
  const PIT_HZ = 1193182;         // the machine's clock: PIT input clocks a second
  const test = window.qvxTest = {
    startShownAt: 0,        // performance.now() when the start screen was drawn
    frames: 0,
    recordAudio: /[?&]test-record-audio\b/.test(location.search),
    audioBlocks: [],        // every block handed to the worklet, while recording
    ended: null,            // {code, report}
    downloads: [],          // {name, bytes}, once the bytes are read
    underruns: 0,
    underrunTimes: [],      // ms after the run's start
    instance: null,
    context: null,          // the page's AudioContext
    played: null,           // the worklet's last report: {played: stream sample, frame}
    runStartedAt: 0,        // performance.now() when main was called
  };

  // --- the program's instance ---
  let factory = null;
  Object.defineProperty(window, 'createQvx', {
    configurable: true,
    get() { return factory && wrapped; },
    set(f) { factory = f; },
  });
  function wrapped(options) {
    const page = options.qvxPage;
    options.qvxPage = {
      frame(rows, top, bottom) {
        if (!test.startShownAt) test.startShownAt = performance.now();
        ++test.frames;
        return page.frame(rows, top, bottom);
      },
      ended(code, report) {
        test.ended = { code: code, report: report };
        return page.ended(code, report);
      },
    };
    return Promise.resolve(factory(options)).then((inst) => {
      test.instance = inst;
      test.ended = null;
      const callMain = inst.callMain;
      inst.callMain = (args) => {
        test.runStartedAt = performance.now();
        return callMain((args || []).concat(test.recordAudio ? ['--test-record-audio'] : []));
      };
      // The program's exports replace themselves on their first call: the
      // wrapper stays, calling whatever the export is now.
      let fill = inst._qvx_audio_fill;
      Object.defineProperty(inst, '_qvx_audio_fill', {
        configurable: true,
        get() {
          return function () {
            const at = fill.apply(this, arguments);
            if (test.recordAudio) test.audioBlocks.push(inst.HEAPF32.slice(at >> 2, (at >> 2) + BLOCK));
            return at;
          };
        },
        set(f) { fill = f; },
      });
      return inst;
    });
  }

  // --- downloads: the page's link clicked for the file ---
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download && this.href.startsWith('blob:')) {
      const name = this.download;
      fetch(this.href).then((r) => r.arrayBuffer()).then((b) => {
        test.downloads.push({ name: name, bytes: Array.from(new Uint8Array(b)) });
      });
    }
    return click.apply(this, arguments);
  };

  // --- sound ---
  const Context = window.AudioContext;
  if (Context) {
    window.AudioContext = class extends Context {
      constructor(...args) {
        super(...args);
        test.context = this;
      }
    };
  }
  const Node = window.AudioWorkletNode;
  if (Node) {
    window.AudioWorkletNode = class extends Node {
      constructor(...args) {
        super(...args);
        this.port.addEventListener('message', (e) => {
          if (e.data.underruns !== undefined) {
            test.underruns = e.data.underruns;
            test.underrunTimes.push(performance.now() - test.runStartedAt);
          } else if (e.data.played !== undefined) {
            test.played = e.data;
          }
        });
      }
    };
  }

  // The latency of the sound, in seconds: from the moment the program made
  // its last chip write (its machine time on the page's clock) to the moment
  // its sample leaves the output (the context's output timestamp, through
  // the worklet's report of which stream sample it played at which frame).
  test.latency = () => {
    const inst = test.instance, context = test.context, played = test.played;
    if (!inst || !context || !played || !context.getOutputTimestamp) return null;
    const out = inst._malloc(16);
    inst._qvx_audio_last_event(out);
    const machineTime = inst.HEAPF64[out >> 3], sample = inst.HEAPF64[(out >> 3) + 1];
    inst._free(out);
    if (sample < 0) return null;
    const stamp = context.getOutputTimestamp();
    const contextTime = (played.frame + (sample - played.played)) / context.sampleRate;
    const heard = stamp.performanceTime + (contextTime - stamp.contextTime) * 1000;
    const made = test.runStartedAt + machineTime * 1000 / PIT_HZ;
    return (heard - made) / 1000;
  };

  test.audio = () => test.context && { rate: test.context.sampleRate, base: test.context.baseLatency,
                                       output: test.context.outputLatency, state: test.context.state };

  // What the program's machine recorded (--test-record-audio): 0 its sound
  // events, 1 the timer's programming, 2 the blocks' places.
  test.recorded = (which) => {
    const inst = test.instance, count = inst._malloc(4);
    const at = inst._qvx_test_recorded(which, count);
    const n = inst.HEAPU32[count >> 2];
    inst._free(count);
    return Array.from(inst.HEAPF64.subarray(at >> 3, (at >> 3) + n));
  };

  // The times (machine clocks) the speaker went on: the beeps.
  test.beeps = () => {
    const events = test.recorded(0), times = [];
    for (let i = 0; i < events.length; i += 5) if (events[i + 1] === 1) times.push(events[i]);
    return times;
  };

  // The blocks handed to the worklet as 16-bit samples, base64; null when a
  // sample is not a whole 16-bit value.
  test.audioBase64 = () => {
    const n = test.audioBlocks.reduce((sum, b) => sum + b.length, 0);
    const out = new Int16Array(n);
    let i = 0;
    for (const b of test.audioBlocks) {
      for (const v of b) {
        const s = v * 32768;
        if (s !== Math.round(s) || s < -32768 || s > 32767) return null;
        out[i++] = s;
      }
    }
    return base64(new Uint8Array(out.buffer));
  };

  // The picture as the visible canvas shows it, one pixel of each block of
  // the whole-number scale: 720x400 RGBA, base64.
  test.pictureBase64 = () => {
    const canvas = document.getElementById('screen');
    const k = canvas.width / 720;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint8Array(720 * 400 * 4);
    for (let y = 0; y < 400; ++y) {
      for (let x = 0; x < 720; ++x) {
        const from = ((y * k) * canvas.width + x * k) * 4, to = (y * 720 + x) * 4;
        out[to] = data[from]; out[to + 1] = data[from + 1]; out[to + 2] = data[from + 2]; out[to + 3] = data[from + 3];
      }
    }
    return base64(out);
  };

  // The screen's text as the program's text memory holds it.
  test.screenText = () => test.instance.UTF8ToString(test.instance._qvx_screen_text());

  function base64(bytes) {
    let text = '';
    for (let j = 0; j < bytes.length; j += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(j, j + 0x8000));
    return btoa(text);
  }
})();
