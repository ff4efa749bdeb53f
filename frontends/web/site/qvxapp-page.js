// The page around the program: the start screen, the picture and its layout
// on any device, keys (a physical keyboard, the device's own keyboard and
// input methods, the on-screen PC keys, paste), the screen as text for
// screen readers, the application file's download, the end of a run and
// running again. The sound is qvxapp-sound.js's.
'use strict';
(function () {
  const WIDTH = 720, HEIGHT = 400;      // the VGA's text-mode picture
  const ROWS = 25;                      // text rows of the VGA's text mode
  const COLUMNS = 80;
  const ASPECT = 4 / 3;                 // the monitor it was made for
  const RUN_FOLDER = '/qvx';            // the program's current folder
  const MODULE_FILE = 'zedov.RAD';
  const KEY_SHIFT = 1, KEY_CTRL = 2, KEY_ALT = 4, KEY_NUM_LOCK = 8;   // as in web_host.cpp
  const NO_KEY = 0;                     // the usage of text that comes without a key
  // The page's own key while the program has the keys: it moves the focus
  // between the program and the page's buttons. The program refuses F6.
  const SKIP_KEY = 'F6';
  // The side panel in landscape, and how much larger the picture must come
  // out to put the panel beside it rather than below.
  const SIDE_PANEL_EM = 13;
  const SIDE_GAIN = 1.05;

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
  // Soft keyboards send their named keys without a position (code ''): the
  // PC key of each name.
  const NAMED_KEY = { Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab', Escape: 'Escape', Delete: 'Delete',
                      ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight', ArrowUp: 'ArrowUp',
                      ArrowDown: 'ArrowDown', Home: 'Home', End: 'End', Insert: 'Insert' };

  const app = document.getElementById('app');
  const canvas = document.getElementById('screen');
  const patch = document.getElementById('patch');
  const sink = document.getElementById('keysink');
  const stage = document.getElementById('stage');
  const screenbox = document.getElementById('screenbox');
  const panel = document.getElementById('panel');
  const bar = document.getElementById('bar');
  const pcKeys = document.getElementById('pckeys');
  const showKeys = document.getElementById('showkeys');
  const hint = document.getElementById('hint');
  const message = document.getElementById('message');
  const again = document.getElementById('again');
  const files = document.getElementById('files');
  const rowsText = document.getElementById('rows');
  const fieldText = document.getElementById('field');
  // Desynchronized: the canvas hands its frames to the display by itself,
  // so that a cursor blink costs no frame of the whole page (its style,
  // paint and compositing).
  const view = canvas.getContext('2d', { desynchronized: true });
  const patchView = patch.getContext('2d', { desynchronized: true });
  // The picture at its own size; the visible canvas is drawn from it.
  const picture = document.createElement('canvas');
  picture.width = WIDTH;
  picture.height = HEIGHT;
  const pictureContext = picture.getContext('2d');

  let instance = null;   // the running program's module instance
  let phase = 'loading'; // loading, start, starting, running, ended
  let moduleBytes = null;

  // --- the layout ---
  // The page fills the visual viewport: what the soft keyboard or the
  // browser's bars leave of the screen. The picture at 4:3 as large as fits:
  // on top with the PC keys and the bar below (portrait, desktop), or with
  // them beside it when that makes it larger (landscape phones).
  function layout() {
    const vv = window.visualViewport;
    const W = vv ? vv.width : window.innerWidth, H = vv ? vv.height : window.innerHeight;
    app.style.left = (vv ? vv.offsetLeft : 0) + 'px';
    app.style.top = (vv ? vv.offsetTop : 0) + 'px';
    app.style.width = W + 'px';
    app.style.height = H + 'px';
    let w, h;
    if (document.fullscreenElement === stage) {
      const box = stage.getBoundingClientRect();
      w = Math.min(box.width, box.height * ASPECT);
    } else {
      app.classList.remove('side');
      // Further panels in the bar (the ANSI preview) are scrolled to, not
      // made room for.
      let keysAndBar = panel.getBoundingClientRect().height;
      for (const more of bar.querySelectorAll(':scope > section')) keysAndBar -= more.getBoundingClientRect().height;
      const below = Math.min(W, (H - keysAndBar) * ASPECT);
      const em = parseFloat(getComputedStyle(panel).fontSize) || 16;
      const beside = Math.min(W - SIDE_PANEL_EM * em, H * ASPECT);
      if (beside > below * SIDE_GAIN) {
        app.classList.add('side');
        w = beside;
      } else {
        w = below;
      }
    }
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(w / ASPECT));
    screenbox.style.width = w + 'px';
    screenbox.style.height = h + 'px';
    if (!app.classList.contains('side')) stage.style.height = h + 'px';
    else stage.style.height = '';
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

  let layoutPending = false;
  function relayout() {
    if (layoutPending) return;
    layoutPending = true;
    requestAnimationFrame(() => { layoutPending = false; layout(); });
  }

  // --- the picture ---
  // Draws pixel rows [top, bottom) of the picture onto the visible canvas,
  // each picture pixel a block of k x k. Where the patch lay, the canvas
  // is current again: the patch goes.
  function draw(top = 0, bottom = HEIGHT) {
    if (patchAt && patchAt.y < bottom && patchAt.y + patchAt.h > top) {
      top = Math.min(top, patchAt.y);
      bottom = Math.max(bottom, patchAt.y + patchAt.h);
      patchAt = null;
      patch.hidden = true;
    }
    const k = canvas.width / WIDTH;
    view.imageSmoothingEnabled = false;
    view.drawImage(picture, 0, top, WIDTH, bottom - top, 0, top * k, canvas.width, (bottom - top) * k);
  }

  // A change of a few cells that comes again in the same place (the
  // cursor's blink, above all) is drawn on the patch, a small canvas over
  // the picture, not on the picture's: a frame of the large canvas costs
  // the page a copy of all of it. The patch reaches PATCH_MARGIN picture
  // pixels beyond the change, over pixels both canvases show alike, so
  // that its smoothed edges fall on the same colours; it stays where it is
  // while the changes fall inside it. (The browser puts its box on whole
  // pixels of the display: what it shows may sit a fraction of a pixel
  // off the picture's canvas, which is why a change in a new place, as
  // typing makes, goes to the picture's canvas.)
  const PATCH_MARGIN = 1;
  const PATCH_MOST_WIDTH = 2 * WIDTH / COLUMNS;   // two cells of a row
  const PATCH_MOST_HEIGHT = HEIGHT / ROWS;
  let patchAt = null;        // {x, y, w, h} in picture pixels, while the patch shows
  let lastChange = null;     // the last frame's change, {x, y, w, h}

  // The picture pixels in rows [top, bottom) that `rows` changes, as
  // {x, y, w, h}; null for none; BIG as soon as they are more than the
  // patch takes.
  const BIG = { x: 0, y: 0, w: WIDTH, h: HEIGHT };
  function changed(rows, top, bottom) {
    const was = new Uint32Array(pixels.data.buffer, top * WIDTH * 4, (bottom - top) * WIDTH);
    const now = rows.byteOffset % 4 === 0 ? new Uint32Array(rows.buffer, rows.byteOffset, was.length) : null;
    let x0 = WIDTH, x1 = -1, y0 = -1, y1 = -1;
    for (let y = 0; y < bottom - top; ++y) {
      const at = y * WIDTH;
      let first = -1, last = -1;
      if (now) {
        for (let x = 0; x < WIDTH; ++x) if (was[at + x] !== now[at + x]) { first = x; break; }
        if (first < 0) continue;
        for (let x = WIDTH - 1; x >= first; --x) if (was[at + x] !== now[at + x]) { last = x; break; }
      } else {
        const bytes = new Uint8Array(was.buffer, was.byteOffset + at * 4, WIDTH * 4);
        for (let i = 0; i < WIDTH * 4; ++i) {
          if (bytes[i] !== rows[at * 4 + i]) { if (first < 0) first = i >> 2; last = i >> 2; }
        }
        if (first < 0) continue;
      }
      if (y0 < 0) y0 = y;
      y1 = y;
      x0 = Math.min(x0, first);
      x1 = Math.max(x1, last);
      if (x1 - x0 + 1 > PATCH_MOST_WIDTH || y1 - y0 + 1 > PATCH_MOST_HEIGHT) return BIG;
    }
    return y0 < 0 ? null : { x: x0, y: top + y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
  }

  // Draws the picture's pixels `r` on the patch, moving it there unless it
  // covers them already (where the last change was the same); false where
  // they go to the picture's canvas.
  function drawPatch(r) {
    const again = lastChange && r.x === lastChange.x && r.y === lastChange.y &&
                  r.w === lastChange.w && r.h === lastChange.h;
    lastChange = r;
    if (r.w > PATCH_MOST_WIDTH || r.h > PATCH_MOST_HEIGHT) return false;
    const x = Math.max(0, r.x - PATCH_MARGIN), y = Math.max(0, r.y - PATCH_MARGIN);
    const want = { x: x, y: y, w: Math.min(WIDTH, r.x + r.w + PATCH_MARGIN) - x,
                   h: Math.min(HEIGHT, r.y + r.h + PATCH_MARGIN) - y };
    const k = canvas.width / WIDTH;
    const at = patchAt;
    if (!at || want.x < at.x || want.y < at.y || want.x + want.w > at.x + at.w || want.y + want.h > at.y + at.h) {
      if (!again) return false;
      if (at) {
        // The picture's canvas takes over what the patch showed.
        view.imageSmoothingEnabled = false;
        view.drawImage(picture, at.x, at.y, at.w, at.h, at.x * k, at.y * k, at.w * k, at.h * k);
      }
      patch.width = want.w * k;
      patch.height = want.h * k;
      patch.style.left = (want.x * 100 / WIDTH) + '%';
      patch.style.top = (want.y * 100 / HEIGHT) + '%';
      patch.style.width = (want.w * 100 / WIDTH) + '%';
      patch.style.height = (want.h * 100 / HEIGHT) + '%';
      patch.hidden = false;
      patchAt = want;
    }
    patchView.imageSmoothingEnabled = false;
    patchView.drawImage(picture, patchAt.x, patchAt.y, patchAt.w, patchAt.h, 0, 0, patch.width, patch.height);
    return true;
  }

  // One picture's worth of pixels, kept: a frame brings only the rows that
  // changed, and no garbage for the collector at 70 frames a second.
  const pixels = new ImageData(WIDTH, HEIGHT);

  function frame(rows, top, bottom) {
    const r = changed(rows, top, bottom);
    pixels.data.set(rows, top * WIDTH * 4);
    pictureContext.putImageData(pixels, 0, 0, 0, top, WIDTH, bottom - top);
    // (A frame may change nothing that shows: a blink phase of no
    // blinking cell.)
    if (r && !drawPatch(r)) draw(top, bottom);
    // The text changes with the characters or the cursor's cell, not with
    // a blink phase.
    const version = instance._qvx_screen_version();
    if (version !== screenVersion) {
      screenVersion = version;
      followCursor();
      screenChanged();
    }
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    sink.focus();
  }

  // --- the screen as text ---
  // The 25 rows (code page 437 as Unicode) in the page for screen readers
  // and for copying; the field being typed (the cursor's row, from where the
  // cursor came onto it) announced politely.
  const ANNOUNCE_MS = 400;   // quiet time before the field is announced
  let screenText = '';
  let screenVersion = -1;    // the running program's qvx_screen_version when last read
  let textPending = false;
  let field = null;          // {row, column}: where the cursor came onto its row
  let announceTimer = 0;
  let pendingSaid = '';

  function screenChanged() {
    if (textPending) return;
    textPending = true;
    requestAnimationFrame(readScreen);
  }

  function readScreen() {
    textPending = false;
    if (!instance || !instance._qvx_screen_text) return;
    const text = instance.UTF8ToString(instance._qvx_screen_text());
    const cursor = followCursor();
    if (text !== screenText) {
      screenText = text;
      rowsText.textContent = text.split('\n').slice(0, ROWS).map((r) => r.replace(/\s+$/, '')).join('\n');
    }
    followField(text, cursor);
  }

  // Notes where the cursor came onto its row (the field's start) and
  // returns its cell. Looked at in every frame that changed the text or
  // the cursor, and before each key is handed over: a key that comes right
  // after the cursor arrived is taken before the screen is read again (on
  // the next animation frame), and the field would begin after it.
  function followCursor() {
    const cursor = instance && instance._qvx_screen_cursor ? instance._qvx_screen_cursor() : -1;
    if (cursor < 0 || phase !== 'running') {
      field = null;
      return -1;
    }
    const row = Math.floor(cursor / COLUMNS);
    if (!field || field.row !== row) field = { row: row, column: cursor % COLUMNS };
    return cursor;
  }

  function followField(text, cursor) {
    if (cursor < 0) return;
    const row = field.row;
    const line = text.split('\n')[row] || '';
    // The label: the words left of where the field began; the answer: what
    // follows up to the next wide gap.
    const label = line.slice(0, field.column).replace(/\s+$/, '').split(/\s{2,}/).pop();
    const answer = line.slice(field.column).split(/\s{3,}/)[0].trim();
    const said = (label + ' ' + answer).trim();
    // Said once typing has paused (the blinking cursor's frames change nothing).
    if (said === pendingSaid) return;
    pendingSaid = said;
    clearTimeout(announceTimer);
    announceTimer = setTimeout(() => { if (fieldText.textContent !== said) fieldText.textContent = said; },
                               ANNOUNCE_MS);
  }

  // "Select all, copy" gives the screen's text.
  document.addEventListener('copy', (e) => {
    const selection = document.getSelection();
    if (!selection || selection.isCollapsed || !selection.containsNode(rowsText, true)) return;
    e.clipboardData.setData('text/plain', rowsText.textContent);
    e.preventDefault();
  });

  // --- keys ---
  // Shortcuts the browser keeps even while the program has the focus, and
  // paste (Ctrl+V, Shift+Insert), which comes back as the paste event.
  function browserShortcut(e) {
    if (e.metaKey) return true;
    if (e.code === 'F5' || e.code === 'F11' || e.code === 'F12') return true;
    if (e.ctrlKey && e.shiftKey) return true;
    if (e.ctrlKey && !e.altKey && /^(Key[LNQRTWV]|Tab|PageUp|PageDown)$/.test(e.code)) return true;
    if (e.shiftKey && !e.ctrlKey && !e.altKey && e.code === 'Insert') return true;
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

  function wake() {
    if (instance && instance.qvxWake) instance.qvxWake();
  }

  function send(usage, down, text, mods) {
    followCursor();
    if (instance._qvx_key(down ? 1 : 0, usage, text, mods)) wake();
  }

  // Text that came without a key (the device's keyboard, an input method's
  // commit, a picker): each character a typed keystroke, the host refusing
  // with the beep what code page 437 lacks; a line break is Enter.
  function typeText(text) {
    if (phase !== 'running') return;
    for (const c of Array.from(text.replace(/\r\n?/g, '\n'))) {
      if (c === '\n') tap(USAGE.Enter, 0);
      else send(NO_KEY, true, c.codePointAt(0), 0);
    }
  }

  // A key's press and release, as a keyboard sends them for a short tap.
  function tap(usage, mods) {
    send(usage, true, 0, mods);
    send(usage, false, 0, mods);
  }

  // A paste goes to the host's paste queue whole, which types it as the
  // program takes keys.
  function paste(text) {
    if (phase !== 'running' || !text) return;
    if (!instance._qvx_paste) { typeText(text); return; }
    const bytes = new TextEncoder().encode(text);
    const at = instance._malloc(bytes.length + 1);
    instance.HEAPU8.set(bytes, at);
    instance.HEAPU8[at + bytes.length] = 0;
    instance._qvx_paste(at);
    instance._free(at);
    wake();
  }

  // The keys held down, by code: their releases are owed to the program.
  const held = new Map();

  function key(e, down) {
    if (down && e.altKey && e.code === 'Enter') { e.preventDefault(); toggleFullScreen(); return; }
    if (down && e.key === SKIP_KEY && !e.ctrlKey && !e.altKey && !e.shiftKey) {
      e.preventDefault();
      focusPage();
      return;
    }
    if (phase === 'start' && down) { e.preventDefault(); start(); return; }
    if (phase !== 'running') return;
    // An input method's keys build its text, which comes as its commit; a
    // dead key's accent comes with the next key's character.
    if (e.isComposing || e.keyCode === 229 || e.key === 'Process' || e.key === 'Dead') return;
    if (browserShortcut(e)) return;
    let code = e.code;
    if (USAGE[code] === undefined) code = NAMED_KEY[e.key];
    if (code === undefined) return;   // its text comes as input
    e.preventDefault();
    // The PC's keyboard repeats a held key by itself.
    if (down && e.repeat) return;
    if (down) held.set(code, USAGE[code]);
    else if (!held.delete(code)) return;
    send(USAGE[code], down, down ? typed(e) : 0, modifiers(e));
  }

  // The focus gone (another window, a click elsewhere): the keys held come
  // up for the program, whose keyboard would repeat them forever otherwise.
  function releaseHeld() {
    if (phase === 'running') for (const usage of held.values()) send(usage, false, 0, 0);
    held.clear();
  }

  // What the device's keyboard and input methods deliver into the sink,
  // which stays empty. A composition is shown by the input method and
  // arrives when committed; its keys never reach the program.
  let composing = false;

  function beforeInput(e) {
    if (phase === 'start') { e.preventDefault(); start(); return; }
    if (composing || e.isComposing || e.inputType === 'insertCompositionText') return;
    // Where the browser cannot cancel it, the text lands in the sink and the
    // input event takes it from there.
    if (!e.cancelable) return;
    e.preventDefault();
    switch (e.inputType) {
    case 'insertText': case 'insertReplacementText': typeText(e.data || ''); break;
    case 'insertLineBreak': case 'insertParagraph': tap(USAGE.Enter, 0); break;
    case 'deleteContentBackward': tap(USAGE.Backspace, 0); break;
    case 'deleteContentForward': tap(USAGE.Delete, 0); break;
    default: break;   // formatting, undo, word deletions: the PC has none
    }
  }

  function input(e) {
    if (composing || e.isComposing) return;
    const text = sink.value;
    sink.value = '';
    if (phase === 'start') { start(); return; }
    typeText(text);
  }

  function compositionEnd(e) {
    composing = false;
    sink.value = '';
    if (phase === 'start') { start(); return; }
    typeText(e.data || '');
  }

  sink.addEventListener('keydown', (e) => key(e, true));
  sink.addEventListener('keyup', (e) => key(e, false));
  sink.addEventListener('beforeinput', beforeInput);
  sink.addEventListener('input', input);
  sink.addEventListener('compositionstart', () => { composing = true; });
  sink.addEventListener('compositionend', compositionEnd);
  sink.addEventListener('paste', (e) => {
    e.preventDefault();
    paste(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
  });
  sink.addEventListener('blur', () => { releaseHeld(); showHint(); });
  sink.addEventListener('focus', showHint);
  sink.addEventListener('click', () => { if (phase === 'start') start(); });

  // The start screen takes any key wherever the focus is, as it says; while
  // the program runs, the skip key brings the focus back to it.
  document.addEventListener('keydown', (e) => {
    if (e.target === sink || e.defaultPrevented) return;
    if (e.key === SKIP_KEY && !e.ctrlKey && !e.altKey && !e.shiftKey) {
      e.preventDefault();
      sink.focus();
      return;
    }
    if (phase === 'start' && !isControl(e.target)) { e.preventDefault(); sink.focus(); start(); }
  });

  function isControl(el) {
    return el && el !== document.body && /^(BUTTON|A|INPUT|TEXTAREA|SELECT)$/.test(el.tagName);
  }

  // The page's first button in view.
  function focusPage() {
    const first = Array.from(panel.querySelectorAll('button, a[href]'))
      .find((b) => !b.hidden && b.offsetParent !== null);
    if (first) first.focus();
  }

  function showHint() {
    if (phase !== 'running') hint.textContent = '';
    else if (document.activeElement === sink) {
      hint.textContent = 'The keys go to the program: click outside the picture or press F6 for the page.';
    } else {
      hint.textContent = 'Tap or click the picture to type (F6 goes back to it).';
    }
  }

  // --- the PC keys on screen ---
  // Each button presses its key while held and releases it when let go, as
  // a keyboard does (a long press repeats, by the keyboard's own repeat).
  // They never take the focus: the device's keyboard stays up.
  const CTRL_USAGE = USAGE.ControlLeft;

  function pcKeyDown(button) {
    if (button.classList.contains('down')) return;
    button.classList.add('down');
    if (phase === 'start') { start(); return; }
    if (phase !== 'running') return;
    button.qvxSent = true;
    if (button.hasAttribute('data-ctrl')) send(CTRL_USAGE, true, 0, KEY_CTRL);
    send(USAGE[button.dataset.key], true, 0, button.hasAttribute('data-ctrl') ? KEY_CTRL : 0);
  }

  function pcKeyUp(button) {
    if (!button.classList.contains('down')) return;
    button.classList.remove('down');
    if (!button.qvxSent) return;
    button.qvxSent = false;
    if (phase !== 'running') return;
    const ctrl = button.hasAttribute('data-ctrl');
    send(USAGE[button.dataset.key], false, 0, ctrl ? KEY_CTRL : 0);
    if (ctrl) send(CTRL_USAGE, false, 0, 0);
  }

  for (const button of pcKeys.querySelectorAll('button')) {
    button.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      button.setPointerCapture(e.pointerId);
      button.qvxPointer = true;
      pcKeyDown(button);
    });
    const up = () => pcKeyUp(button);
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('lostpointercapture', up);
    // No focus, no emulated mouse, no click from a touch.
    button.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
    button.addEventListener('mousedown', (e) => e.preventDefault());
    // Keyboard and screen-reader activation: one tap of the key.
    button.addEventListener('click', (e) => {
      if (button.qvxPointer) { button.qvxPointer = false; return; }
      e.preventDefault();
      pcKeyDown(button);
      pcKeyUp(button);
    });
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // Shown on touch screens; a desktop shows them on the button's press.
  const touchScreen = (navigator.maxTouchPoints || 0) > 0 ||
    (window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches);
  function setKeysShown(shown) {
    pcKeys.hidden = !shown;
    showKeys.setAttribute('aria-pressed', shown ? 'true' : 'false');
    layout();
  }
  showKeys.addEventListener('click', () => setKeysShown(pcKeys.hidden));

  // The device's keyboard comes up for an editable element focused by a
  // user's gesture.
  document.getElementById('keyboard').addEventListener('click', () => {
    sink.focus();
    if (phase === 'start') start();
  });
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
  again.addEventListener('click', () => { if (phase === 'ended') runAgain(); });
  window.addEventListener('resize', relayout);
  window.addEventListener('orientationchange', relayout);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', relayout);
    window.visualViewport.addEventListener('scroll', relayout);
  }
  document.addEventListener('fullscreenchange', layout);

  // --- the application file ---
  function offerDownload(path) {
    const name = path.slice(path.lastIndexOf('/') + 1);
    const bytes = instance.FS.readFile(path);
    // The ANSI panel (qvxapp-ansi.js) zips it with the applicant's art.
    document.dispatchEvent(new CustomEvent('qvx-application-file', { detail: { name: name, bytes: bytes } }));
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
    message.textContent = 'The program ended with exit code ' + code + '.';
    again.hidden = false;
    showHint();
    screenChanged();
  }

  function newInstance() {
    return createQvx({
      qvxPage: { frame: frame, ended: ended },
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
    });
  }

  async function start() {
    if (phase !== 'start') return;
    phase = 'starting';
    await QvxSound.start(instance);
    phase = 'running';
    message.textContent = '';
    showHint();
    instance.callMain([]);
  }

  async function runAgain() {
    phase = 'loading';
    again.hidden = true;
    message.textContent = '';
    instance.qvxRetired = true;  // the ended run stops drawing its last screen
    instance = await newInstance();
    screenVersion = -1;
    prepareFiles(instance);
    phase = 'start';
    sink.focus();
    start();
  }

  async function load() {
    setKeysShown(touchScreen);
    // The keys go to the program from the start: the start screen takes a
    // key, as it says.
    sink.focus();
    // Without the module the run is silent, as the program is without it.
    const fetched = fetch(MODULE_FILE).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
    const [bytes, inst] = await Promise.all([fetched, newInstance()]);
    if (bytes) moduleBytes = new Uint8Array(bytes);
    instance = inst;
    prepareFiles(instance);
    instance._qvx_start_screen();
    phase = 'start';
    // While the user reads the start screen.
    setTimeout(() => {
      QvxSound.prepare();
      instance._qvx_picture_warm_up();
    }, 0);
  }

  load();
})();
