// The tests' window into the page (added by page.py before the page's own
// scripts run; never part of the site): window.qvxTest records what the
// page showed, played and downloaded, from the outside, by wrapping the
// program's factory, the audio classes and the download link's click.
'use strict';
(function () {
  const test = window.qvxTest = {
    startShownAt: 0,        // performance.now() when the start screen was drawn
    frames: 0,
    ended: null,            // {code, report}
    downloads: [],          // {name, bytes}, once the bytes are read
    instance: null,
    context: null,          // the page's AudioContext
    soundEvents: [],        // what the page posted to its audio worklet: [machine time, word] each
    runStartedAt: 0,        // performance.now() when main was called
    keysHanded: 0,          // key events the page handed to the program (each wakes it to take them)
    afterFrame: null,       // a test's function, called after each frame the page drew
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
        const drawn = page.frame(rows, top, bottom);
        if (test.afterFrame) test.afterFrame();
        return drawn;
      },
      ended(code, report) {
        test.ended = { code: code, report: report };
        return page.ended(code, report);
      },
    };
    return Promise.resolve(factory(options)).then((inst) => {
      test.instance = inst;
      test.ended = null;
      // The module replaces its export on first use: the count stays
      // around whatever it holds.
      let key = inst._qvx_key;
      const counted = (...args) => {
        const taken = key(...args);
        if (taken) ++test.keysHanded;
        return taken;
      };
      Object.defineProperty(inst, '_qvx_key', {
        configurable: true,
        get() { return counted; },
        set(f) { key = f; },
      });
      const callMain = inst.callMain;
      inst.callMain = (args) => {
        test.runStartedAt = performance.now();
        return callMain(args || []);
      };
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
  // The machine's sound events, as the page posts them to its worklet
  // (frontends/web/sound_batch.h: machine time, then kind << 24 | ...).
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (m) {
    if (m && m.events) for (let i = 0; i < m.events.length; i += 2) test.soundEvents.push([m.events[i], m.events[i + 1]]);
    return post.apply(this, arguments);
  };
  const SPEAKER_ON = 1;

  // The times (machine clocks) the speaker went on: the beeps.
  test.beeps = () => test.soundEvents.filter((e) => e[1] >>> 24 === SPEAKER_ON).map((e) => e[0]);

  // The picture as the visible canvases show it (the patch, where it shows,
  // over the picture's), one pixel of each block of the whole-number
  // scale: 720x400 RGBA, base64.
  test.pictureBase64 = () => {
    const canvas = document.getElementById('screen');
    const k = canvas.width / 720;
    const out = new Uint8Array(720 * 400 * 4);
    const copy = (c, left, top) => {
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let y = 0; y < c.height / k; ++y) {
        for (let x = 0; x < c.width / k; ++x) {
          const from = ((y * k) * c.width + x * k) * 4, to = ((top + y) * 720 + left + x) * 4;
          out[to] = data[from]; out[to + 1] = data[from + 1]; out[to + 2] = data[from + 2]; out[to + 3] = data[from + 3];
        }
      }
    };
    copy(canvas, 0, 0);
    const patch = document.getElementById('patch');
    if (patch && !patch.hidden) {
      copy(patch, Math.round(parseFloat(patch.style.left) * 7.2), Math.round(parseFloat(patch.style.top) * 4));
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
