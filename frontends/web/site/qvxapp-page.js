// The page around the program: the start screen, the canvas, keys, sound,
// the application file's download, the end of a run and running again.
'use strict';
(function () {
  const WIDTH = 720, HEIGHT = 400;      // the VGA's text-mode picture
  const ASPECT = 4 / 3;                 // the monitor it was made for
  const CHIP_RATE = 3579545 / 72;       // the OPL2's own sample rate
  const PIT_HZ = 1193182;               // the machine's clock: PIT input clocks a second
  const BLOCK = 256;                    // samples the worklet asks for at a time
  const QUEUED_BLOCKS = 6;              // blocks the worklet keeps ahead
  const RUN_FOLDER = '/qvx';            // the program's current folder
  const MODULE_FILE = 'zedov.RAD';
  const KEY_SHIFT = 1, KEY_CTRL = 2, KEY_ALT = 4, KEY_NUM_LOCK = 8;   // as in web_host.cpp

  // KeyboardEvent.code -> USB HID usage (keyboard page), the key's name that
  // the program's keyboard understands.
  const USAGE = {};
  'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('').forEach((c, i) => { USAGE['Key' + c] = 0x04 + i; });
  '1234567890'.split('').forEach((c, i) => { USAGE['Digit' + c] = 0x1E + i; });
  Object.assign(USAGE, {
    Enter: 0x28, Escape: 0x29, Backspace: 0x2A, Tab: 0x2B, Space: 0x2C, Minus: 0x2D, Equal: 0x2E,
    BracketLeft: 0x2F, BracketRight: 0x30, Backslash: 0x31, Semicolon: 0x33, Quote: 0x34,
    Backquote: 0x35, Comma: 0x36, Period: 0x37, Slash: 0x38, CapsLock: 0x39,
    PrintScreen: 0x46, ScrollLock: 0x47, Pause: 0x48, Insert: 0x49, Home: 0x4A, PageUp: 0x4B,
    Delete: 0x4C, End: 0x4D, PageDown: 0x4E, ArrowRight: 0x4F, ArrowLeft: 0x50, ArrowDown: 0x51,
    ArrowUp: 0x52, NumLock: 0x53, NumpadDivide: 0x54, NumpadMultiply: 0x55, NumpadSubtract: 0x56,
    NumpadAdd: 0x57, NumpadEnter: 0x58, Numpad1: 0x59, Numpad2: 0x5A, Numpad3: 0x5B, Numpad4: 0x5C,
    Numpad5: 0x5D, Numpad6: 0x5E, Numpad7: 0x5F, Numpad8: 0x60, Numpad9: 0x61, Numpad0: 0x62,
    NumpadDecimal: 0x63, IntlBackslash: 0x64, ContextMenu: 0x65,
    ControlLeft: 0xE0, ShiftLeft: 0xE1, AltLeft: 0xE2, MetaLeft: 0xE3,
    ControlRight: 0xE4, ShiftRight: 0xE5, AltRight: 0xE6, MetaRight: 0xE7,
  });
  for (let i = 1; i <= 12; ++i) USAGE['F' + i] = 0x39 + i;

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  const files = document.getElementById('files');
  const view = canvas.getContext('2d');
  // The picture at its own size; the visible canvas is drawn from it.
  const picture = document.createElement('canvas');
  picture.width = WIDTH;
  picture.height = HEIGHT;
  const pictureContext = picture.getContext('2d');

  // The test hooks (tests/web): what the page showed and played.
  const test = window.qvxTest = {
    startShownAt: 0,        // performance.now() when the start screen was drawn
    frames: 0,
    recordAudio: /[?&]test-record-audio\b/.test(location.search),
    audioBlocks: [],        // every block handed to the worklet, while recording
    ended: null,            // {code, report}
    downloads: [],          // {name, bytes}
    latency: () => audioContext && instance && latency(),  // seconds: renderer lead + worklet queue + the context's own
    underruns: 0,
    underrunTimes: [],      // ms after the run's start
    instance: null,
    // The picture as the canvas holds it: 720x400 RGBA, base64.
    pictureBase64: () => {
      const data = pictureContext.getImageData(0, 0, WIDTH, HEIGHT).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    },
    // What the program's machine recorded (--test-record-audio): 0 its
    // sound events, 1 the timer's programming, 2 the blocks' places.
    recorded: (which) => {
      const inst = test.instance, count = inst._malloc(4);
      const at = inst._qvx_test_recorded(which, count);
      const n = inst.HEAPU32[count >> 2];
      inst._free(count);
      return Array.from(inst.HEAPF64.subarray(at >> 3, (at >> 3) + n));
    },
    // The blocks handed to the worklet as 16-bit samples, base64; null when
    // a sample is not a whole 16-bit value.
    audioBase64: () => {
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
      const bytes = new Uint8Array(out.buffer);
      let text = '';
      for (let j = 0; j < bytes.length; j += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(j, j + 0x8000));
      return btoa(text);
    },
    audio: () => audioContext && { rate: audioContext.sampleRate, base: audioContext.baseLatency,
                                   output: audioContext.outputLatency, state: audioContext.state },
  };

  let instance = null;   // the running program's module instance
  let phase = 'loading'; // loading, start, running, ended
  let audioContext = null, player = null;
  let moduleBytes = null;
  let audioReady = Promise.resolve(false);
  let played = null;       // the worklet's last report: {played: stream sample, frame}
  let runStartedAt = 0;    // performance.now() when the machine was powered on

  // --- the picture ---
  function layout() {
    const box = stage.getBoundingClientRect();
    let w = box.width, h = w / ASPECT;
    if (h > box.height) { h = box.height; w = h * ASPECT; }
    w = Math.max(1, Math.floor(w)); h = Math.max(1, Math.floor(h));
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    // Scaled up by a whole number at least to the shown size, so each VGA
    // pixel becomes a block of equal pixels before the smooth fit.
    const dpr = window.devicePixelRatio || 1;
    const k = Math.max(1, Math.ceil(Math.max(w * dpr / WIDTH, h * dpr / HEIGHT)));
    if (canvas.width !== WIDTH * k || canvas.height !== HEIGHT * k) {
      canvas.width = WIDTH * k;
      canvas.height = HEIGHT * k;
    }
    draw();
  }

  // Draws pixel rows [top, bottom) of the picture onto the visible canvas,
  // each picture pixel a block of k x k.
  function draw(top = 0, bottom = HEIGHT) {
    const k = canvas.width / WIDTH;
    view.imageSmoothingEnabled = false;
    view.drawImage(picture, 0, top, WIDTH, bottom - top, 0, top * k, canvas.width, (bottom - top) * k);
  }

  // One picture's worth of pixels, kept: a frame brings only the rows that
  // changed, and no garbage for the collector at 70 frames a second.
  const pixels = new ImageData(WIDTH, HEIGHT);

  function frame(rows, top, bottom) {
    pixels.data.set(rows, top * WIDTH * 4);
    pictureContext.putImageData(pixels, 0, 0, 0, top, WIDTH, bottom - top);
    draw(top, bottom);
    ++test.frames;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  }

  // --- keys ---
  // Shortcuts the browser keeps even while the program has the focus.
  function browserShortcut(e) {
    if (e.metaKey) return true;
    if (e.code === 'F5' || e.code === 'F11' || e.code === 'F12') return true;
    if (e.ctrlKey && e.shiftKey) return true;
    if (e.ctrlKey && !e.altKey && /^(Key[LNQRTW]|Tab|PageUp|PageDown)$/.test(e.code)) return true;
    return false;
  }

  function modifiers(e) {
    // AltGr (reported as Ctrl+Alt on some systems) types the layout's
    // characters: neither Ctrl nor Alt for the PC.
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    const num = e.getModifierState && e.getModifierState('NumLock');
    return (e.shiftKey ? KEY_SHIFT : 0) | (e.ctrlKey && !altGr ? KEY_CTRL : 0) |
           (e.altKey && !altGr ? KEY_ALT : 0) | (num ? KEY_NUM_LOCK : 0);
  }

  function typed(e) {
    const chars = Array.from(e.key);
    return chars.length === 1 ? chars[0].codePointAt(0) : 0;
  }

  // The keys held down, by code: their releases are owed to the program.
  const held = new Set();

  function send(usage, down, text, mods) {
    if (instance._qvx_key(down ? 1 : 0, usage, text, mods) && instance.qvxWake) instance.qvxWake();
  }

  function key(e, down) {
    if (down && e.altKey && e.code === 'Enter') { e.preventDefault(); toggleFullScreen(); return; }
    if (phase === 'start' && down) { e.preventDefault(); start(); return; }
    if (phase !== 'running' || browserShortcut(e)) return;
    const usage = USAGE[e.code];
    if (usage === undefined) return;
    e.preventDefault();
    // The PC's keyboard repeats a held key by itself.
    if (down && e.repeat) return;
    if (down) held.add(e.code);
    else if (!held.delete(e.code)) return;
    send(usage, down, down ? typed(e) : 0, modifiers(e));
  }

  // The focus gone (another window, a click elsewhere): the keys held come
  // up for the program, whose keyboard would repeat them forever otherwise.
  function releaseHeld() {
    if (phase === 'running') for (const code of held) send(USAGE[code], false, 0, 0);
    held.clear();
  }

  canvas.addEventListener('keydown', (e) => key(e, true));
  canvas.addEventListener('keyup', (e) => key(e, false));
  canvas.addEventListener('blur', releaseHeld);
  canvas.addEventListener('click', () => { canvas.focus(); if (phase === 'start') start(); });
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  again.addEventListener('click', () => { if (phase === 'ended') runAgain(); });
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // --- sound ---
  // The context and the worklet are made while the start screen shows (it
  // takes the main thread a while); the user's gesture then starts them.
  async function prepareAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    try {
      // At the chip's own rate the samples go out as the chip made them.
      try {
        audioContext = new Context({ sampleRate: CHIP_RATE, latencyHint: 'interactive' });
      } catch (e) {
        audioContext = new Context({ latencyHint: 'interactive' });
      }
      await audioContext.audioWorklet.addModule('qvxapp-audio.js');
      player = new AudioWorkletNode(audioContext, 'qvx-player', {
        numberOfInputs: 0, outputChannelCount: [1],
        processorOptions: { block: BLOCK, queued: QUEUED_BLOCKS },
      });
      player.port.onmessage = (e) => {
        if (e.data.more !== undefined) fillBlock(e.data.more);
        else if (e.data.underruns !== undefined) {
          test.underruns = e.data.underruns;
          test.underrunTimes.push(performance.now() - runStartedAt);
        }
        else if (e.data.played !== undefined) played = e.data;
      };
      player.connect(audioContext.destination);
      return true;
    } catch (e) {
      console.warn('qvxapp: no sound:', e);
      audioContext = null;
      player = null;
      return false;
    }
  }

  // Started, an audio device takes a moment to settle into its regular
  // pulls (it may first take several blocks at once); the program starts
  // when the context's clock has run this long.
  const AUDIO_SETTLE_SECONDS = 0.25;

  async function startAudio() {
    if (!(await audioReady)) return false;
    try {
      const from = audioContext.currentTime;
      await audioContext.resume();
      if (audioContext.state !== 'running') return false;
      const deadline = performance.now() + 2000 * AUDIO_SETTLE_SECONDS;
      while (audioContext.currentTime - from < AUDIO_SETTLE_SECONDS && performance.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      return true;
    } catch (e) {
      console.warn('qvxapp: no sound:', e);
      return false;
    }
  }

  function fillBlock(ahead) {
    let block, start = -1;
    if (instance && phase === 'running') {
      const at = instance._qvx_audio_fill(ahead);
      block = instance.HEAPF32.slice(at >> 2, (at >> 2) + BLOCK);
      start = instance._qvx_audio_block_start();
      if (test.recordAudio) test.audioBlocks.push(block.slice());
    } else {
      block = new Float32Array(BLOCK);
    }
    player.port.postMessage({ samples: block, start: start }, [block.buffer]);
  }

  // The latency of the sound, measured: from the moment the program made
  // its last chip write (its machine time on the page's clock) to the moment
  // its sample leaves the output (the context's output timestamp, through
  // the worklet's report of which stream sample it played at which frame).
  function latency() {
    if (!played || !audioContext.getOutputTimestamp) return null;
    const out = instance._malloc(16);
    instance._qvx_audio_last_event(out);
    const machineTime = instance.HEAPF64[out >> 3], sample = instance.HEAPF64[(out >> 3) + 1];
    instance._free(out);
    if (sample < 0) return null;
    const stamp = audioContext.getOutputTimestamp();
    const contextTime = (played.frame + (sample - played.played)) / audioContext.sampleRate;
    const heard = stamp.performanceTime + (contextTime - stamp.contextTime) * 1000;
    const made = runStartedAt + machineTime * 1000 / PIT_HZ;
    return (heard - made) / 1000;
  }

  // --- the application file ---
  function offerDownload(path) {
    const name = path.slice(path.lastIndexOf('/') + 1);
    const bytes = instance.FS.readFile(path);
    test.downloads.push({ name: name, bytes: Array.from(bytes) });
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = 'Download ' + name;
    files.appendChild(link);
    link.click();
  }

  // The program's folder, with the module in it; a file written there is
  // offered once the program has closed it.
  function prepareFiles(inst) {
    const FS = inst.FS;
    FS.mkdir(RUN_FOLDER);
    FS.chdir(RUN_FOLDER);
    if (moduleBytes) FS.writeFile(RUN_FOLDER + '/' + MODULE_FILE, moduleBytes);
    // A file counts as the program's output when it was created, emptied
    // or written through the stream being closed.
    const O_CREAT = 0x40, O_TRUNC = 0x200;
    const write = FS.write;
    FS.write = function (stream) {
      stream.qvxWritten = true;
      return write.apply(this, arguments);
    };
    const close = FS.close;
    FS.close = function (stream) {
      const path = stream.path;
      const output = stream.qvxWritten || (stream.flags & (O_CREAT | O_TRUNC)) !== 0;
      const result = close.apply(this, arguments);
      if (output && phase === 'running' && path && path.startsWith(RUN_FOLDER + '/')) offerDownload(path);
      return result;
    };
  }

  // --- a run ---
  function ended(code, report) {
    held.clear();
    phase = 'ended';
    test.ended = { code: code, report: report };
    message.textContent = 'The program ended with exit code ' + code + '.';
    again.hidden = false;
  }

  function newInstance() {
    return createQvx({
      qvxPage: { frame: frame, ended: ended },
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
    });
  }

  function prepare(inst) {
    prepareFiles(inst);
    test.instance = inst;
    return inst;
  }

  async function start() {
    if (phase !== 'start') return;
    phase = 'starting';
    canvas.focus();
    const sound = await startAudio();
    if (sound) instance._qvx_audio_start(audioContext.sampleRate, BLOCK, BLOCK * QUEUED_BLOCKS);
    phase = 'running';
    message.textContent = '';
    played = null;
    runStartedAt = performance.now();
    instance.callMain(test.recordAudio ? ['--test-record-audio'] : []);
  }

  async function runAgain() {
    phase = 'loading';
    again.hidden = true;
    message.textContent = '';
    test.ended = null;
    instance.qvxRetired = true;  // the ended run stops drawing its last screen
    instance = prepare(await newInstance());
    phase = 'start';
    start();
  }

  async function load() {
    layout();
    // Without the module the run is silent, as the program is without it.
    const fetched = fetch(MODULE_FILE).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
    const [bytes, inst] = await Promise.all([fetched, newInstance()]);
    if (bytes) moduleBytes = new Uint8Array(bytes);
    instance = prepare(inst);
    instance._qvx_start_screen();
    test.startShownAt = performance.now();
    phase = 'start';
    // While the user reads the start screen.
    setTimeout(() => {
      audioReady = prepareAudio();
      instance._qvx_audio_warm_up();
      instance._qvx_picture_warm_up();
    }, 0);
  }

  load();
})();
