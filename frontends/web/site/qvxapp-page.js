// The page around the program: the start screen, the canvas, keys, the
// application file's download, the end of a run and running again. The
// sound is qvxapp-sound.js's.
'use strict';
(function () {
  const WIDTH = 720, HEIGHT = 400;      // the VGA's text-mode picture
  const ASPECT = 4 / 3;                 // the monitor it was made for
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
    ended: null,            // {code, report}
    downloads: [],          // {name, bytes}
    instance: null,
    // The picture as the canvas holds it: 720x400 RGBA, base64.
    pictureBase64: () => {
      const data = pictureContext.getImageData(0, 0, WIDTH, HEIGHT).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return btoa(text);
    },
  };

  let instance = null;   // the running program's module instance
  let phase = 'loading'; // loading, start, running, ended
  let moduleBytes = null;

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
    QvxSound.stop();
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
    await QvxSound.start(instance);
    phase = 'running';
    message.textContent = '';
    instance.callMain([]);
  }

  async function runAgain() {
    phase = 'loading';
    again.hidden = true;
    message.textContent = '';
    test.ended = null;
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
      QvxSound.prepare();
      instance._qvx_picture_warm_up();
    }, 0);
  }

  load();
})();
