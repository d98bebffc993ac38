// The web page around the ring field: the canvas at device pixels, the frames
// from requestAnimationFrame held to the settings' frame rate, the tiles each
// frame changed copied into the canvas, full screen, the settings panel and
// the settings file. The field itself is the saver run in WebAssembly
// (spirelle.js, spirelle.wasm); this script only moves pixels and events.
'use strict';

(function () {
  const canvas = document.getElementById('field');
  const message = document.getElementById('message');
  const panel = document.getElementById('panel');
  const noticeList = document.getElementById('notices');
  const KEPT = 'spirelle.settings';
  const japanese = /^ja\b/i.test(navigator.language || '');
  document.documentElement.lang = japanese ? 'ja' : 'en';

  // What the tests and the benchmark read.
  // The sums of the frames' own times (ms), of the WebAssembly's share and of their
  // rectangles: the benchmark reads them twice and takes the difference.
  const state = window.spirelle = {
    ready: false, frames: 0, fields: 0, firstFrameMs: -1, failed: '',
    timed: 0, frameMs: 0, drawMs: 0, rects: 0,
  };

  function plain(text) {
    state.failed = text;
    message.textContent = text;
    message.hidden = false;
  }

  const words = japanese ? {
    noWasm: 'このブラウザーは WebAssembly を実行できないため、Spirelle を表示できません。',
    noMemory: 'この大きさの画面に必要なメモリーを確保できないため、Spirelle を表示できません。',
    noStart: 'Spirelle を起動できませんでした: ',
    save: 'Spirelle.iniを保存', open: 'Spirelle.iniを開く', rate: 'ﾌﾚｰﾑﾚｰﾄ',
    notice: (n) => [`${n.name}=${n.value} は使えません: 既定値 ${n.taken} を使います`,
      `${n.name}=${n.value} は範囲外です: ${n.taken} を使います`, `${n.name}=${n.value} は無視します`][n.kind],
    unsaved: '設定を保存できませんでした。',
  } : {
    noWasm: 'Spirelle cannot be shown: this browser cannot run WebAssembly.',
    noMemory: 'Spirelle cannot be shown: the memory for a picture of this size cannot be had.',
    noStart: 'Spirelle could not start: ',
    save: 'Save Spirelle.ini', open: 'Open Spirelle.ini', rate: 'Frame rate',
    notice: (n) => [`${n.name}=${n.value} is not a value it can use: the default, ${n.taken}, is taken`,
      `${n.name}=${n.value} is out of range: ${n.taken} is taken`, `${n.name}=${n.value} is ignored`][n.kind],
    unsaved: 'The settings could not be saved.',
  };

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    plain(words.noWasm);
    return;
  }

  let M = null;
  let ctx = null;
  let image = null; // ImageData over the WebAssembly memory
  let pixels = 0;   // their address
  let width = 0, height = 0;
  let rafId = 0;
  let wantedSize = null;

  // A text into WebAssembly memory for the length of one call.
  function withText(text, call) {
    const size = M.lengthBytesUTF8(text) + 1;
    const at = M._malloc(size);
    M.stringToUTF8(text, at, size);
    try { return call(at); } finally { M._free(at); }
  }

  // The notices of the last input, in place of those of the one before.
  function showNotices() {
    const text = M.UTF8ToString(M._web_notices());
    if (text) noticeList.textContent = '';
    for (const line of text.split('\n')) {
      if (!line) continue;
      const [name, value, kind, taken] = line.split('\t');
      const item = document.createElement('li');
      item.textContent = words.notice({ name, value, kind: Number(kind), taken });
      noticeList.appendChild(item);
      setTimeout(() => item.remove(), 10000);
    }
  }

  function keep() {
    try { localStorage.setItem(KEPT, M.UTF8ToString(M._web_kept_query())); } catch (e) { /* private mode */ }
  }

  function deviceSize() {
    const ratio = window.devicePixelRatio || 1;
    return [Math.max(1, Math.round(window.innerWidth * ratio)), Math.max(1, Math.round(window.innerHeight * ratio))];
  }

  // The rectangles the last frame changed, from the WebAssembly memory into
  // the canvas. The ImageData is made again only when the memory has moved.
  function copy(count) {
    if (!image || image.data.buffer !== M.HEAPU8.buffer) {
      image = new ImageData(new Uint8ClampedArray(M.HEAPU8.buffer, pixels, width * height * 4), width, height);
    }
    const heap = M.HEAP32;
    const first = M._web_rects() >> 2;
    for (let i = first; i < first + count * 4; i += 4) {
      ctx.putImageData(image, 0, 0, heap[i], heap[i + 1], heap[i + 2], heap[i + 3]);
    }
  }

  // A new field at the canvas's size in device pixels, as a program's start.
  function startField() {
    [width, height] = deviceSize();
    wantedSize = null;
    canvas.width = width;
    canvas.height = height;
    image = null;
    pixels = M._web_start(width, height);
    if (!pixels) {
      plain(words.noMemory);
      return false;
    }
    try {
      copy(M._web_rect_count());
    } catch (e) {
      plain(words.noMemory);
      return false;
    }
    message.hidden = true;
    state.fields += 1;
    state.frames = M._web_frames_drawn();
    run();
    return true;
  }

  // The run in WebAssembly keeps the frame rate: each animation frame asks it
  // to draw the frame that is due.
  function frame(now) {
    rafId = 0;
    if (document.hidden) return;
    if (wantedSize && !startField()) return;
    // Past the frame limit nothing is asked for until the next change.
    if (!pixels || !M._web_drawing()) return;
    run();
    const began = performance.now();
    const count = M._web_frame(now);
    if (count < 0) return;
    const drawn = performance.now();
    copy(count);
    const took = performance.now() - began;
    state.frames = M._web_frames_drawn();
    state.timed += 1;
    state.frameMs += took;
    state.drawMs += drawn - began;
    state.rects += count;
    if (state.firstFrameMs < 0) state.firstFrameMs = performance.now();
  }

  function run() {
    if (!rafId) rafId = requestAnimationFrame(frame);
  }

  function stop() {
    if (rafId) cancelAnimationFrame(rafId);
    rafId = 0;
  }

  // A hidden page draws nothing; it goes on from the same frame.
  document.addEventListener('visibilitychange', () => {
    if (!M) return;
    M._web_pause(document.hidden ? 1 : 0);
    if (document.hidden) {
      stop();
    } else {
      run();
    }
  });

  window.addEventListener('resize', () => {
    const [w, h] = deviceSize();
    if (w !== width || h !== height) {
      wantedSize = [w, h];
      run();
    }
  });

  // Full screen, left by a key, a button or a movement of the pointer as the
  // Windows saver is: the first movement only anchors, a movement must change
  // both coordinates.
  function enterFullScreen() {
    const root = document.documentElement;
    if (document.fullscreenElement || !root.requestFullscreen) return;
    root.requestFullscreen().catch(() => {});
  }
  function leaveFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }
  document.addEventListener('fullscreenchange', () => M && M._web_input_reset());
  document.addEventListener('keydown', (event) => {
    if (document.fullscreenElement) {
      event.preventDefault();
      if (M._web_input(2, 0, 0)) leaveFullScreen();
    } else if ((event.key === 'f' || event.key === 'F') && !event.target.closest('input, button, select')) {
      enterFullScreen();
    }
  });
  document.addEventListener('pointerdown', () => {
    if (document.fullscreenElement && M._web_input(1, 0, 0)) leaveFullScreen();
  });
  document.addEventListener('pointermove', (event) => {
    if (!document.fullscreenElement) return;
    if (M && M._web_input(0, event.clientX, event.clientY)) leaveFullScreen();
  });
  document.getElementById('full').addEventListener('click', (event) => {
    event.stopPropagation();
    enterFullScreen();
  });
  document.getElementById('settings').addEventListener('click', () => { panel.hidden = !panel.hidden; });

  // The panel: one control for each row of the settings table it shows.
  const hex = (c) => '#' + [c & 255, (c >> 8) & 255, (c >> 16) & 255].map((v) => v.toString(16).padStart(2, '0')).join('');
  const stored = (h) => parseInt(h.slice(1, 3), 16) + parseInt(h.slice(3, 5), 16) * 256 + parseInt(h.slice(5, 7), 16) * 65536;

  // After the settings changed: their notices, the kept copy, and the field
  // started afresh.
  function restart() {
    showNotices();
    keep();
    copy(M._web_rect_count());
    state.fields += 1;
    state.frames = M._web_frames_drawn();
    run();
  }

  function change(id, text) {
    withText(String(text), (at) => M._web_set(id, at));
    restart();
  }

  function buildPanel() {
    const table = JSON.parse(M.UTF8ToString(M._web_table(japanese ? 1 : 0)));
    const rows = Object.fromEntries(table.rows.map((r) => [r.name, r]));
    const t = table.texts;
    panel.textContent = '';
    const group = (title) => {
      const f = document.createElement('fieldset');
      const l = document.createElement('legend');
      l.textContent = title;
      f.appendChild(l);
      panel.appendChild(f);
      return f;
    };
    const labelled = (parent, caption, input) => {
      const l = document.createElement('label');
      const s = document.createElement('span');
      s.textContent = caption;
      l.append(s, input);
      parent.appendChild(l);
      return l;
    };
    const colour = (parent, caption, row) => {
      const input = document.createElement('input');
      input.type = 'color';
      input.name = row.name;
      input.value = hex(row.value);
      input.title = hex(row.default);
      input.addEventListener('input', () => {
        change(row.id, String(stored(input.value)));
        const [from, to] = panel.querySelectorAll('input[name=from], input[name=to]');
        panel.querySelector('.gradient').style.background =
          `linear-gradient(to right, ${from.value}, ${to.value})`;
      });
      labelled(parent, caption, input);
    };
    const bar = (parent, caption, row) => {
      const input = document.createElement('input');
      input.type = 'range';
      input.name = row.name;
      input.min = row.min;
      input.max = row.max;
      input.value = row.value;
      input.title = `${row.min} – ${row.max} (${row.default})`;
      const shown = document.createElement('output');
      shown.textContent = row.value;
      input.addEventListener('input', () => {
        shown.textContent = input.value;
        change(row.id, input.value);
      });
      labelled(parent, caption, input).appendChild(shown);
    };
    const range = group(t.colour_range);
    colour(range, t.from.replace('...', ''), rows.from);
    colour(range, t.to.replace('...', ''), rows.to);
    const gradient = document.createElement('div');
    gradient.className = 'gradient';
    gradient.style.background = `linear-gradient(to right, ${hex(rows.from.value)}, ${hex(rows.to.value)})`;
    range.appendChild(gradient);
    colour(group(t.background), t.colour.replace('...', ''), rows.background);
    bar(group(t.ring_size), '', rows.wavelength);
    bar(group(t.tubes), '', rows.tubes);
    const twirl = group(t.twirl);
    bar(twirl, '', rows.twirl);
    const auto = document.createElement('input');
    auto.type = 'checkbox';
    auto.name = rows.auto_twirl.name;
    auto.checked = rows.auto_twirl.value === 1;
    auto.addEventListener('change', () => change(rows.auto_twirl.id, auto.checked ? '1' : '0'));
    labelled(twirl, t.auto_twirl, auto);
    const rate = document.createElement('input');
    rate.type = 'number';
    rate.name = rows.frame_rate.name;
    rate.min = rows.frame_rate.min;
    rate.max = rows.frame_rate.max;
    rate.value = rows.frame_rate.value;
    rate.addEventListener('change', () => { change(rows.frame_rate.id, rate.value); buildPanel(); });
    labelled(group(words.rate), '', rate);

    const files = document.createElement('div');
    files.className = 'files';
    const save = document.createElement('button');
    save.type = 'button';
    save.id = 'save';
    save.textContent = words.save;
    save.addEventListener('click', saveFile);
    const open = document.createElement('label');
    open.textContent = words.open;
    const chooser = document.createElement('input');
    chooser.type = 'file';
    chooser.id = 'open';
    chooser.accept = '.ini,text/plain';
    chooser.hidden = true;
    chooser.addEventListener('change', () => {
      if (chooser.files[0]) chooser.files[0].arrayBuffer().then(openFile);
      chooser.value = '';
    });
    open.appendChild(chooser);
    files.append(save, open);
    panel.appendChild(files);
  }

  // The file as the settings dialog saves it, byte for byte.
  function savedBytes() {
    const at = M._web_save();
    if (!at) return null;
    return M.HEAPU8.slice(at, at + M._web_saved_size());
  }
  function saveFile() {
    const bytes = savedBytes();
    if (!bytes) {
      plainNotice(words.unsaved);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = 'Spirelle.ini';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  function openFile(buffer) {
    const bytes = new Uint8Array(buffer);
    const at = M._malloc(Math.max(1, bytes.length));
    M.HEAPU8.set(bytes, at);
    M._web_open(at, bytes.length);
    M._free(at);
    restart();
    buildPanel();
  }
  function plainNotice(text) {
    const item = document.createElement('li');
    item.textContent = text;
    noticeList.appendChild(item);
  }
  state.savedBytes = () => Array.from(savedBytes() || []);
  state.table = () => JSON.parse(M.UTF8ToString(M._web_table(japanese ? 1 : 0)));
  state.notices = () => Array.from(noticeList.children, (item) => item.textContent);
  state.openBytes = (array) => openFile(new Uint8Array(array).buffer);

  function begin() {
    let kept = '';
    try { kept = localStorage.getItem(KEPT) || ''; } catch (e) { /* private mode */ }
    withText(location.search, (q) => withText(kept, (k) => M._web_settings(q, k)));
    showNotices();
    keep();
    buildPanel();
    ctx = canvas.getContext('2d', { alpha: false });
    if (!ctx) {
      plain(words.noMemory);
      return;
    }
    if (!startField()) return;
    state.ready = true;
    run();
  }

  Spirelle().then((module) => {
    M = module;
    begin();
  }, (error) => plain(words.noStart + error));

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
})();
