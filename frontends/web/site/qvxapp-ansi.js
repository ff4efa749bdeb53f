// The panel after the application file: "Add your three best ANSIs". The
// applicant chooses (or drops) ANSI files; each is shown as a VGA shows it,
// drawn by the program's own ANSI interpreter and picture renderer
// (qvxansi.wasm), with its SAUCE title and author; each can be removed or
// replaced. "Download XY-QVX.ZIP" packs the application file and the chosen
// files, each under its own name with its bytes as chosen (fflate; a name
// outside ASCII goes in as UTF-8 with the zip's UTF-8 flag).
//
// The page's main script tells of the application file with the document
// event 'qvx-application-file' ({name, bytes}).
'use strict';
(function () {
  const ASKED = 3;                  // the credits ask for three ANSIs
  const WIDTH = 720, ROW_DOTS = 16; // the picture: 9x16 cells, 80 columns
  const SCREEN_ROWS = 25;           // rows drawn at a time (the module's buffer)
  const TITLE = 0, AUTHOR = 1;      // qvx_ansi_sauce_text
  const HAS_SAUCE = 1, CUT = 4;     // qvx_ansi_flags
  const DEFLATE_LIMIT = 1 << 20;    // bytes: larger files are stored in the zip

  const style = document.createElement('style');
  style.textContent = `
    #ansi-panel { flex: 1 0 100%; box-sizing: border-box; max-height: 50vh; overflow-y: auto;
                  padding: 0.6em 0 1em; border-top: 1px solid #333; user-select: text; -webkit-user-select: text; }
    #ansi-panel h2 { font: inherit; color: #fff; margin: 0 0 0.4em; }
    #ansi-panel.dropping { background: #112; outline: 2px dashed #55f; }
    #ansi-panel button { font: inherit; color: #aaa; background: #111;
                  border: 1px solid #555; padding: 0.1em 0.8em; cursor: pointer; }
    #ansi-panel a { color: #5ff; }
    #ansi-list { display: flex; flex-wrap: wrap; gap: 1em; margin: 0.6em 0; }
    .ansi-item { margin: 0; }
    .ansi-item figcaption { display: flex; flex-wrap: wrap; gap: 0.3em 1em; align-items: center; margin-bottom: 0.3em; }
    .ansi-name { color: #fff; }
    .ansi-view { width: 720px; max-width: 100%; max-height: 400px; overflow-y: auto; background: #000; }
    .ansi-view canvas { display: block; width: 100%; image-rendering: pixelated; }
    .ansi-error { color: #f55; }
  `;
  document.head.appendChild(style);

  const panel = document.createElement('section');
  panel.id = 'ansi-panel';
  panel.hidden = true;
  panel.innerHTML = `
    <h2>Add your three best ANSIs</h2>
    <div><button id="ansi-choose" type="button">Choose ANSI files</button>
      <input id="ansi-files" type="file" multiple hidden> or drop them here.
      <span id="ansi-note" role="status"></span></div>
    <div id="ansi-list"></div>
    <div><button id="ansi-zip" type="button"></button> <span id="ansi-zip-link"></span></div>`;
  // In the page's bar, where its further panels go; the page lays the
  // picture out again when the bar grows.
  (document.getElementById('bar') || document.body).appendChild(panel);
  const relayout = () => window.dispatchEvent(new Event('resize'));
  const chooser = panel.querySelector('#ansi-files');
  panel.querySelector('#ansi-choose').addEventListener('click', () => chooser.click());
  const list = panel.querySelector('#ansi-list');
  const note = panel.querySelector('#ansi-note');
  const zipButton = panel.querySelector('#ansi-zip');
  const zipLink = panel.querySelector('#ansi-zip-link');

  let application = null;  // {name, bytes}
  const chosen = [];       // {file, element}
  let refused = '';        // why the last files were not all taken

  // --- the two scripts the panel needs, loaded beside the page's own ---
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error('cannot load ' + src));
      document.head.appendChild(s);
    });
  }
  // Loaded once the panel opens, so they cost the program's run nothing.
  let ready = null;
  function load() {
    if (!ready) ready = Promise.all([loadScript('fflate.js'), loadScript('qvxansi.js').then(() => createQvxAnsi())]);
    return ready;
  }

  function stem(name) {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(0, dot) : name;
  }
  function zipName() { return stem(application.name) + '.ZIP'; }

  function update() {
    const n = chosen.length;
    let text = n === ASKED ? 'The three ANSIs the credits ask for are chosen.'
      : n + ' of the ' + ASKED + ' ANSIs the credits ask for chosen.';
    if (refused) text += ' ' + refused;
    note.textContent = text;
    zipButton.textContent = 'Download ' + zipName();
    zipButton.title = n === ASKED ? '' : 'The credits ask for three; the zip can be made with ' + n + '.';
    relayout();
  }

  // --- showing one file as a VGA shows it ---
  async function readArt(file) {
    const [, module] = await load();
    const headBytes = Math.min(file.size, module._qvx_ansi_head_bytes());
    const tailBytes = Math.min(file.size, module._qvx_ansi_tail_bytes());
    const [head, tail] = await Promise.all([file.slice(0, headBytes).arrayBuffer(),
      file.slice(file.size - tailBytes).arrayBuffer()]);
    const headAt = module._malloc(Math.max(1, head.byteLength));
    const tailAt = module._malloc(Math.max(1, tail.byteLength));
    module.HEAPU8.set(new Uint8Array(head), headAt);
    module.HEAPU8.set(new Uint8Array(tail), tailAt);
    const rows = module._qvx_ansi_read(headAt, head.byteLength, tailAt, tail.byteLength, file.size);
    module._free(headAt);
    module._free(tailAt);
    const canvas = document.createElement('canvas');
    canvas.width = WIDTH;
    canvas.height = rows * ROW_DOTS;
    const context = canvas.getContext('2d');
    for (let first = 0; first < rows; first += SCREEN_ROWS) {
      const count = Math.min(SCREEN_ROWS, rows - first);
      const at = module._qvx_ansi_draw(first, count);
      const dots = new Uint8ClampedArray(module.HEAPU8.buffer, at, WIDTH * ROW_DOTS * count * 4);
      context.putImageData(new ImageData(new Uint8ClampedArray(dots), WIDTH, ROW_DOTS * count), 0, first * ROW_DOTS);
    }
    const flags = module._qvx_ansi_flags();
    return {
      canvas: canvas,
      rows: rows,
      sauce: (flags & HAS_SAUCE) !== 0,
      cut: (flags & CUT) !== 0,
      title: module.UTF8ToString(module._qvx_ansi_sauce_text(TITLE)),
      author: module.UTF8ToString(module._qvx_ansi_sauce_text(AUTHOR)),
    };
  }

  function button(text, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.addEventListener('click', action);
    return b;
  }

  async function show(entry) {
    const figure = document.createElement('figure');
    figure.className = 'ansi-item';
    const caption = document.createElement('figcaption');
    const name = document.createElement('span');
    name.className = 'ansi-name';
    name.textContent = entry.file.name;
    const about = document.createElement('span');
    about.className = 'ansi-sauce';
    const replacer = document.createElement('input');
    replacer.type = 'file';
    replacer.hidden = true;
    replacer.addEventListener('change', () => {
      if (replacer.files.length) replace(entry, replacer.files[0]);
      replacer.value = '';
    });
    caption.append(name, about, button('Replace', () => replacer.click()), button('Remove', () => remove(entry)), replacer);
    const view = document.createElement('div');
    view.className = 'ansi-view';
    figure.append(caption, view);
    entry.element = figure;
    try {
      const art = await readArt(entry.file);
      if (entry.element !== figure) return;  // replaced or removed meanwhile
      const parts = [];
      if (art.title) parts.push('\u201c' + art.title + '\u201d');
      if (art.author) parts.push('by ' + art.author);
      if (!art.sauce) parts.push('(no SAUCE)');
      if (art.cut) parts.push('(shown as far as ' + art.rows + ' rows)');
      about.textContent = parts.join(' ');
      view.appendChild(art.canvas);
      relayout();
    } catch (e) {
      about.textContent = 'cannot be shown: ' + e.message;
      about.className = 'ansi-error';
    }
    return figure;
  }

  // --- the list ---
  function add(files) {
    refused = '';
    for (const file of files) {
      if (file.name === application.name) {
        refused = file.name + ' has the application file\u2019s name.';
        continue;
      }
      const same = chosen.find((e) => e.file.name === file.name);
      if (same) {
        replace(same, file);
        continue;
      }
      if (chosen.length >= ASKED) {
        refused = 'Three are asked for: remove one to add another.';
        continue;
      }
      const entry = { file: file, element: null };
      chosen.push(entry);
      show(entry);
      list.appendChild(entry.element);
    }
    update();
  }

  function replace(entry, file) {
    if (file.name !== entry.file.name &&
        (file.name === application.name || chosen.some((e) => e !== entry && e.file.name === file.name))) {
      refused = file.name + ' is chosen already.';
      update();
      return;
    }
    const old = entry.element;
    entry.file = file;
    show(entry);
    list.replaceChild(entry.element, old);
    refused = '';
    update();
  }

  function remove(entry) {
    chosen.splice(chosen.indexOf(entry), 1);
    list.removeChild(entry.element);
    entry.element = null;
    refused = '';
    update();
  }

  chooser.addEventListener('change', () => {
    add(Array.from(chooser.files));
    chooser.value = '';
  });
  panel.addEventListener('dragover', (e) => {
    e.preventDefault();
    panel.classList.add('dropping');
  });
  panel.addEventListener('dragleave', () => panel.classList.remove('dropping'));
  panel.addEventListener('drop', (e) => {
    e.preventDefault();
    panel.classList.remove('dropping');
    if (e.dataTransfer && e.dataTransfer.files.length) add(Array.from(e.dataTransfer.files));
  });

  // --- the zip ---
  zipButton.addEventListener('click', async () => {
    zipButton.disabled = true;
    try {
      await load();
      const entries = {};
      entries[application.name] = application.bytes;
      // Art deflates well; a large file (no art, or art packed already) is
      // stored, so that the zip is made at once, while the click that asked
      // for it still counts as the user's for the download.
      for (const e of chosen) {
        const bytes = new Uint8Array(await e.file.arrayBuffer());
        entries[e.file.name] = bytes.length > DEFLATE_LIMIT ? [bytes, { level: 0 }] : bytes;
      }
      const data = await new Promise((resolve, reject) =>
        fflate.zip(entries, { level: 6 }, (error, zipped) => (error ? reject(error) : resolve(zipped))));
      const name = zipName();
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([data], { type: 'application/zip' }));
      link.download = name;
      link.textContent = name;
      zipLink.replaceChildren(link);
      link.click();
    } catch (e) {
      zipLink.textContent = 'The zip could not be made: ' + e.message;
    } finally {
      zipButton.disabled = false;
    }
  });

  document.addEventListener('qvx-application-file', (e) => {
    application = { name: e.detail.name, bytes: new Uint8Array(e.detail.bytes) };
    panel.hidden = false;
    load();
    update();
  });
})();
