// The page's window: the controls, the roles of the display's lines, the dialog, and the
// work kept in the browser. Every verdict, hint, task and text comes from kalvora-core.js,
// the same code as the desktop's.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const term = $('term');
  const steps = $('steps');
  const overlay = $('overlay');
  const status = $('status');
  const dialog = $('dialog');
  const controls = ['term', 'steps', 'bStep', 'bClear', 'bPrint', 'bSave', 'bOpen', 'bTask',
    'bCheck', 'bHint', 'bLevel', 'bProgress', 'bSheet'].map($);

  // The letter of a key whatever the keyboard's layout or modifiers make of it.
  const letterOf = (event) => ((event.code || '').startsWith('Key') ? event.code.slice(3) : event.key).toLowerCase();

  const STORE = 'kalvora.work';
  const RECORD = 'kalvora.record';
  // Beyond this size the display is shown in one colour: styling every line of a paste of
  // megabytes would hold the page up for seconds.
  const STYLED_LIMIT = 200000;

  let core = null;
  let tutor = null;
  // Who wrote each line of the display: 'p' the pupil, 't' the task of "Aufgabe", 's' and
  // 'h' the program (Rechenschritt, Tipp), 'x' a wrong line struck by Tipp's last stage. A line keeps its role while its
  // text is unchanged, as on the desktop.
  let lines = [''];
  let roles = ['p'];
  let marks = null; // {line, text, ranges: [[first, end]] in UTF-16 units}
  let name = '';
  let sheetCode = '';  // the code of the sheet the display's tasks come from, '' when none
  let keeping = false;
  let lastFocus = null;

  // --- the display and its roles ---------------------------------------------------------
  function syncRoles() {
    const now = steps.value.split('\n');
    if (now.length === lines.length && now.every((line, i) => line === lines[i])) return;
    let head = 0;
    while (head < now.length && head < lines.length && now[head] === lines[head]) ++head;
    let tail = 0;
    while (tail < now.length - head && tail < lines.length - head &&
           now[now.length - 1 - tail] === lines[lines.length - 1 - tail]) ++tail;
    const kept = roles.slice(0, head);
    for (let i = head; i < now.length - tail; ++i) kept.push('p');
    roles = kept.concat(roles.slice(roles.length - tail));
    lines = now;
    if (marks && lines[marks.line] !== marks.text) marks = null;
  }

  function setDisplay(newLines, newRoles, caretLine, caretAtEnd) {
    lines = newLines;
    roles = newRoles;
    steps.value = lines.join('\n');
    let caret = 0;
    const line = Math.min(caretLine, lines.length - 1);
    for (let i = 0; i < line; ++i) caret += lines[i].length + 1;
    if (caretAtEnd) caret += lines[line].length;
    steps.setSelectionRange(caret, caret);
    render();
    keep();
  }

  // Appends lines at the end of the display as the desktop does: each into the empty last
  // line, or below the last line when it holds text, with a fresh empty line after it where
  // the caret is left.
  function appendLines(added, role) {
    syncRoles();
    const newLines = lines.slice();
    const newRoles = roles.slice();
    for (const line of added) {
      if (newLines[newLines.length - 1] === '') { newLines.pop(); newRoles.pop(); }
      newLines.push(line, '');
      newRoles.push(role, 'p');
    }
    setDisplay(newLines, newRoles, newLines.length - 1, false);
  }

  function caretLine() {
    const upto = steps.value.slice(0, steps.selectionStart);
    let count = 0;
    for (let i = upto.indexOf('\n'); i >= 0; i = upto.indexOf('\n', i + 1)) ++count;
    return count;
  }

  function displayJson() {
    syncRoles();
    return JSON.stringify({ lines, roles: roles.join(''), caret: caretLine() });
  }

  let renderPending = false;
  function render() {
    if (renderPending) return;
    renderPending = true;
    requestAnimationFrame(() => {
      renderPending = false;
      syncRoles();
      const plain = steps.value.length > STYLED_LIMIT;
      steps.classList.toggle('plain', plain);
      overlay.textContent = '';
      if (plain) return;
      const fragment = document.createDocumentFragment();
      lines.forEach((line, i) => {
        const div = document.createElement('div');
        div.className = { t: 'task', s: 'shown', h: 'shown', x: 'struck', p: 'pupil' }[roles[i]] || 'pupil';
        if (marks && marks.line === i) {
          let at = 0;
          for (const [first, end] of marks.ranges) {
            div.append(line.slice(at, first));
            const mark = document.createElement('mark');
            mark.textContent = line.slice(first, end);
            div.append(mark);
            at = end;
          }
          div.append(line.slice(at));
        } else {
          div.textContent = line;
        }
        fragment.append(div);
      });
      overlay.append(fragment);
      overlay.scrollTop = steps.scrollTop;
      overlay.scrollLeft = steps.scrollLeft;
    });
  }

  // Byte offsets of the UTF-8 text the code reads, as offsets of the page's UTF-16 text.
  function unitsOf(line, byteOffset) {
    const bytes = new TextEncoder().encode(line).slice(0, byteOffset);
    return new TextDecoder().decode(bytes).length;
  }

  function selectLine(index) {
    let start = 0;
    for (let i = 0; i < index && i < lines.length; ++i) start += lines[i].length + 1;
    steps.focus();
    steps.setSelectionRange(start, start + (lines[index] || '').length);
  }

  // --- the dialog --------------------------------------------------------------------------
  // The dialog stands above or below the lines it is about (the display's line indices).
  function showDialog(message, aboutLines, extra, title = 'Kalvora') {
    lastFocus = document.activeElement;
    $('dialogTitle').textContent = title;
    $('dialogText').textContent = message;
    const more = $('dialogExtra');
    more.textContent = '';
    if (extra) more.append(extra);
    dialog.hidden = false;
    dialog.style.top = '1rem';
    const box = steps.getBoundingClientRect();
    const lineHeight = parseFloat(getComputedStyle(steps).lineHeight) || 24;
    const padding = parseFloat(getComputedStyle(steps).paddingTop) || 0;
    const rows = (aboutLines || []).filter((i) => i !== undefined && i !== null)
      .map((i) => box.top + steps.clientTop + padding + i * lineHeight - steps.scrollTop);
    if (rows.length) {
      const top = Math.min(...rows);
      const bottom = Math.max(...rows) + lineHeight;
      const height = dialog.offsetHeight;
      if (bottom + 8 + height <= window.innerHeight) dialog.style.top = `${bottom + 8}px`;
      else if (top - 8 - height >= 0) dialog.style.top = `${top - 8 - height}px`;
      else dialog.style.top = `${Math.max(0, window.innerHeight - height)}px`;
    }
    $('dialogOk').focus();
  }

  function closeDialog() {
    if (dialog.hidden) return;
    dialog.hidden = true;
    (lastFocus && lastFocus.isConnected ? lastFocus : steps).focus();
  }

  dialog.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' || event.key === 'Enter') {
      event.preventDefault();
      closeDialog();
    } else if (event.key === 'Tab') {
      event.preventDefault();  // the dialog keeps the focus while it is open
      $('dialogOk').focus();
    }
  });
  $('dialogOk').addEventListener('click', closeDialog);

  // --- the clock ----------------------------------------------------------------------------
  function pad(n) { return String(n).padStart(2, '0'); }
  function localIso(date) {
    const offset = -date.getTimezoneOffset();
    const sign = offset >= 0 ? '+' : '-';
    const abs = Math.abs(offset);
    return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T` +
      `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}` +
      `${sign}${pad(Math.floor(abs / 60))}:${pad(abs % 60)}`;
  }
  function dayOf(date) {
    return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
  }

  // --- the buttons ----------------------------------------------------------------------------
  function showLevel() {
    const text = `Stufe ${tutor.level()}`;
    $('bLevel').textContent = text;
    $('bLevel').setAttribute('aria-label', text);
  }

  // A term this long is stepped by a worker: the step takes long enough to hold the page up.
  const WORKER_TERM = 100000;
  let stepWorker = null;
  let stepping = false;

  async function workerStep(text) {
    let wasm;
    if (!stepWorker) {
      stepWorker = new Worker('step-worker.js');
      wasm = self.kalvoraWasm ? await self.kalvoraWasm.catch(() => undefined) : undefined;
    }
    const answer = await new Promise((resolve, reject) => {
      stepWorker.onmessage = (event) => resolve(event.data);
      stepWorker.onerror = reject;
      stepWorker.postMessage({ term: text, wasm });
    });
    if (answer.error !== undefined) throw new Error(answer.error);
    return answer.click;
  }

  function stepClick() {
    if ($('bStep').disabled || stepping) return;
    const text = term.value;
    // A page opened from a file may start no worker: it steps on its own thread.
    if (text.length < WORKER_TERM || location.protocol === 'file:') {
      showStep(JSON.parse(tutor.step(text)));
      return;
    }
    stepping = true;
    $('bStep').disabled = true;
    term.readOnly = true;
    const said = status.textContent;
    status.textContent = 'Ich rechne …';
    workerStep(text)
      .catch(() => {
        stepWorker?.terminate();
        stepWorker = null;
        return tutor.step(text);
      })
      .then((answer) => {
        stepping = false;
        term.readOnly = false;
        status.textContent = said;
        showStep(JSON.parse(answer));
      });
  }

  function showStep(click) {
    if (click.lines.length) appendLines(click.lines, 's');
    term.value = click.term;
    $('bStep').disabled = !click.enabled;
    keep();
    if (click.message) showDialog(click.message, [lines.length - 2]);
  }

  function taskClick() {
    syncRoles();
    const now = new Date();
    const task = JSON.parse(tutor.newTask(JSON.stringify(lines), localIso(now), now.getTime()));
    term.value = task.task;
    const before = task.lines.slice(0, task.taskLine);
    let newLines = lines.slice();
    let newRoles = roles.slice();
    if (newLines.length && newLines[newLines.length - 1] === '') { newLines.pop(); newRoles.pop(); }
    for (const line of before) { newLines.push(line); newRoles.push('p'); }
    newLines.push(task.task, '');
    newRoles.push('t', 'p');
    $('bStep').disabled = false;
    setDisplay(newLines, newRoles, newLines.length - 1, false);
    steps.focus();
  }

  function checkClick() {
    marks = null;
    const now = new Date();
    const answer = JSON.parse(tutor.check(displayJson(), localIso(now), now.getTime()));
    if (answer.entry) appendRecord(answer.entry);
    if (answer.levelMoved) showLevel();
    keep();
    steps.focus();
    if (answer.firstWrong !== undefined) selectLine(answer.firstWrong);
    render();
    // The dialog stands clear of the block it is about, its first wrong line above all.
    const about = [answer.firstWrong];
    if (answer.block) {
      let last = answer.first;
      while (last + 1 < lines.length && lines[last + 1].trim() !== '') ++last;
      about.push(answer.first, last);
    }
    showDialog(answer.message, about);
  }

  function hintClick() {
    marks = null;
    const hint = JSON.parse(tutor.hint(displayJson()));
    const about = [];
    if (hint.hasTerm) {
      let line = hint.line;
      if (hint.mark && hint.marks.length) {
        const text = lines[line];
        marks = { line, text, ranges: hint.marks.map(([a, b]) => [unitsOf(text, a), unitsOf(text, b)]) };
      }
      if (hint.writeNext) {
        // The wrong lines stay, struck through; the program's line comes below them.
        const struck = roles.slice();
        for (const i of hint.strike) struck[i] = 'x';
        line = hint.writeAfter;
        const newLines = lines.slice(0, line + 1).concat([hint.next]);
        const newRoles = struck.slice(0, line + 1).concat(['h']);
        const rest = lines.slice(line + 1);
        const restRoles = struck.slice(line + 1);
        // The caret on a fresh line below it: an empty one that is there, or a new one.
        if (!rest.length || rest[0] !== '') { rest.unshift(''); restRoles.unshift('p'); }
        line += 1;
        setDisplay(newLines.concat(rest), newRoles.concat(restRoles), line + 1, false);
      }
      about.push(line);
    }
    if (hint.first < hint.end) about.push(hint.first);
    render();
    steps.focus();
    showDialog(hint.message, about);
  }

  function clearClick() {
    marks = null;
    setDisplay([''], ['p'], 0, false);
    steps.focus();
  }

  function printClick() {
    syncRoles();
    $('printLines').textContent = lines.join('\n');
    window.print();
  }

  function download(filename, text) {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = filename;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  function saveClick() {
    if (!name) {
      const answer = window.prompt('Wie heißt du? Der Name steht oben in der Datei.', '');
      if (answer === null) return;
      name = answer.trim();
    }
    const now = new Date();
    const date = `${pad(now.getDate())}.${pad(now.getMonth() + 1)}.${now.getFullYear()}`;
    syncRoles();
    download('kalvora.txt', core.savedTextFile(name, date, steps.value, roles.join(''), sheetCode));
    keep();
  }

  async function openChosen() {
    const file = $('openFile').files[0];
    $('openFile').value = '';
    if (!file) return;
    if (steps.value.trim() !== '' &&
        !window.confirm('Im Anzeigefeld steht schon etwas. Soll es durch die Datei ersetzt werden?')) return;
    const opened = JSON.parse(core.openedText(new Uint8Array(await file.arrayBuffer())));
    const newLines = opened.text.split('\n');
    marks = null;
    giveSheetCode(opened.sheet);
    setDisplay(newLines, newLines.map((_, i) => opened.roles[i] || 'p'), newLines.length - 1, true);
    steps.focus();
  }

  function readRecord() { return localStorage.getItem(RECORD) || ''; }
  function appendRecord(line) {
    if (!keeping) return;
    try { localStorage.setItem(RECORD, `${readRecord()}${line}\n`); } catch (error) { storeFailed(error); }
  }

  function progressClick() {
    const days = [];
    const today = new Date();
    for (let i = 13; i >= 0; --i) {
      const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - i);
      days.push(dayOf(day));
    }
    const progress = JSON.parse(core.progress(readRecord(), JSON.stringify(days)));
    const sum = (list) => list.reduce((a, b) => a + b, 0);
    const perLevel = (list) => `(Stufe 1: ${list[0]}, Stufe 2: ${list[1]}, Stufe 3: ${list[2]})`;
    let text = `Stufe ${tutor.level()}\n\nHeute: ${sum(progress.today)} ${perLevel(progress.today)}\n` +
      `Insgesamt: ${sum(progress.all)} ${perLevel(progress.all)}`;
    if (progress.mistakes.length) {
      text += '\n\nFehler:\n' + progress.mistakes.map((m) => `${m.count}× ${m.rule || m.reason}`).join('\n');
    }
    showDialog(text, [], chart(progress.days), 'Fortschritt');
  }

  // The last 14 days as bars, the desktop's three stacked: tasks right at the first check
  // (green), right later (light green), not yet right (red).
  function chart(days) {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    const most = Math.max(1, ...days.map((d) => d.rightFirst + d.rightLater + d.notRight));
    const width = 28 * days.length;
    svg.setAttribute('viewBox', `0 0 ${width} 140`);
    svg.setAttribute('width', width);
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', 'Aufgaben der letzten 14 Tage: ' +
      days.map((d) => `${d.date.slice(8)}.${d.date.slice(5, 7)}. ${d.rightFirst} beim ersten Prüfen richtig, ` +
        `${d.rightLater} später richtig, ${d.notRight} noch nicht richtig`).join('; '));
    days.forEach((day, i) => {
      const bar = (value, from, colour) => {
        const height = (value / most) * 110;
        const rect = document.createElementNS(ns, 'rect');
        rect.setAttribute('x', i * 28 + 4);
        rect.setAttribute('width', 20);
        rect.setAttribute('y', 120 - from - height);
        rect.setAttribute('height', height);
        rect.setAttribute('fill', colour);
        svg.append(rect);
        return height;
      };
      const first = bar(day.rightFirst, 0, '#2e7d32');
      const later = bar(day.rightLater, first, '#8bc34a');
      bar(day.notRight, first + later, '#c62828');
      const label = document.createElementNS(ns, 'text');
      label.setAttribute('x', i * 28 + 14);
      label.setAttribute('y', 136);
      label.setAttribute('text-anchor', 'middle');
      label.setAttribute('font-size', 10);
      label.textContent = day.date.slice(8);
      svg.append(label);
    });
    return svg;
  }

  // The code of the sheet the display's tasks come from: kept, saved, and its tasks known to
  // the session as a sheet's, so that their checks move no level after a reload or Öffnen.
  function giveSheetCode(code) {
    sheetCode = code;
    if (code) tutor.sheetKept(code);
  }

  // «Arbeitsblatt…»: a code typed or a sheet's text file chosen.
  const sheetDialog = $('sheetDialog');
  function sheetClick() {
    lastFocus = document.activeElement;
    $('sheetCode').value = '';
    sheetDialog.hidden = false;
    $('sheetCode').focus();
  }

  function closeSheetDialog() {
    sheetDialog.hidden = true;
    (lastFocus && lastFocus.isConnected ? lastFocus : steps).focus();
  }

  function sheetOk() {
    const typed = $('sheetCode').value;
    closeSheetDialog();
    if (typed.trim() === '') return;
    giveSheet(JSON.parse(core.sheetByCode(typed)));
  }

  async function sheetFileChosen() {
    const file = $('sheetFile').files[0];
    $('sheetFile').value = '';
    closeSheetDialog();
    if (!file) return;
    giveSheet(JSON.parse(core.sheetByFile(new Uint8Array(await file.arrayBuffer()))));
  }

  // The tasks below the display's text as the desktop writes them: an empty line first when
  // the last line holds text, then each task under its heading «# 1.», «# 2.», … with an
  // empty line below it where the pupil writes; the caret on the first of these.
  function giveSheet(given) {
    if (!given.tasks.length) {
      showDialog(given.message, []);
      return;
    }
    tutor.sheetGiven(JSON.stringify(given.tasks));
    sheetCode = given.code;
    marks = null;
    syncRoles();
    const newLines = lines.slice();
    const newRoles = roles.slice();
    const newLine = () => { newLines.push(''); newRoles.push('p'); };
    if (newLines[newLines.length - 1] !== '') newLine();
    if (newLines.length > 1 && newLines[newLines.length - 2] !== '') newLine();
    // The headings and tasks go into the empty last line and the lines after it.
    newLines.pop();
    newRoles.pop();
    let firstAnswer = -1;
    given.tasks.forEach((task, i) => {
      newLines.push(`# ${i + 1}.`, task, '');
      newRoles.push('p', 't', 'p');
      if (firstAnswer < 0) firstAnswer = newLines.length - 1;
    });
    setDisplay(newLines, newRoles, firstAnswer, false);
    steps.focus();
  }

  sheetDialog.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      closeSheetDialog();
    } else if (event.key === 'Enter' && event.target === $('sheetCode')) {
      event.preventDefault();
      sheetOk();
    } else if (event.altKey) {
      // Alt+D as on the desktop's dialog; the access keys of the page behind it do nothing.
      event.preventDefault();
      if (!event.ctrlKey && letterOf(event) === 'd') $('sheetFile').click();
    } else if (event.key === 'Tab') {
      // The focus stays in the dialog while it is open.
      const inside = [$('sheetCode'), $('sheetOk'), $('sheetCancel'), $('sheetFileButton')];
      const at = inside.indexOf(document.activeElement);
      event.preventDefault();
      inside[(at + (event.shiftKey ? inside.length - 1 : 1)) % inside.length].focus();
    }
  });
  $('sheetOk').addEventListener('click', sheetOk);
  $('sheetCancel').addEventListener('click', closeSheetDialog);
  $('sheetFileButton').addEventListener('click', () => $('sheetFile').click());
  $('sheetFile').addEventListener('change', sheetFileChosen);

  // --- the kept work --------------------------------------------------------------------------
  function storeFailed(error) {
    keeping = false;
    status.textContent = `Deine Arbeit kann nicht gespeichert werden: ${error.message}`;
  }

  let keepPending = false;
  // What the store holds now: the work is written only when some part of it changed, as a
  // display of megabytes takes a while to write and most clicks change nothing of it.
  let kept = null;
  function keep() {
    if (!keeping || keepPending) return;
    keepPending = true;
    // Once per frame at most: a paste of a megabyte is written once, not per keystroke.
    setTimeout(() => {
      keepPending = false;
      if (!keeping) return;
      syncRoles();
      const work = {
        format: 1, text: steps.value, roles: roles.join(''), caret: steps.selectionStart,
        level: tutor.levelState(), name, term: term.value, sheet: sheetCode,
      };
      if (kept && Object.keys(work).every((part) => work[part] === kept[part])) return;
      try {
        localStorage.setItem(STORE, JSON.stringify({ ...work, level: JSON.parse(work.level) }));
        kept = work;
      } catch (error) { storeFailed(error); }
    }, 0);
  }

  function restore() {
    const raw = localStorage.getItem(STORE);
    if (raw === null) return;
    try {
      const work = JSON.parse(raw);
      if (work.format !== 1 || typeof work.text !== 'string' || typeof work.roles !== 'string' ||
          !tutor.restoreLevel(JSON.stringify(work.level))) throw new Error('damaged');
      const newLines = work.text.split('\n');
      const newRoles = newLines.map((_, i) => work.roles[i] || 'p');
      name = typeof work.name === 'string' ? work.name : '';
      giveSheetCode(typeof work.sheet === 'string' ? work.sheet : '');
      term.value = typeof work.term === 'string' ? work.term : '';
      setDisplay(newLines, newRoles, 0, false);
      const caret = Math.min(Number(work.caret) || 0, steps.value.length);
      steps.setSelectionRange(caret, caret);
      showLevel();
    } catch {
      // Set aside, never overwritten: a later look may still save the work in it.
      const aside = `${STORE}.damaged.${Date.now()}`;
      try { localStorage.setItem(aside, raw); localStorage.removeItem(STORE); } catch { /* kept as it is */ }
      status.textContent = `Die gespeicherte Arbeit ist beschädigt und liegt unter „${aside}“ beiseite.`;
    }
  }

  // A second tab of this page: the first one keeps the work, the other keeps nothing. A reload
  // is no second tab, as the page it replaces is gone before this one asks.
  function claimKeeping() {
    return new Promise((resolve) => {
      if (!('BroadcastChannel' in window)) { resolve(true); return; }
      const channel = new BroadcastChannel('kalvora');
      let other = false;
      channel.onmessage = (event) => {
        if (event.data === 'hello' && keeping) channel.postMessage('here');
        if (event.data === 'here') other = true;
      };
      channel.postMessage('hello');
      setTimeout(() => resolve(!other), 150);
    });
  }

  // --- start ------------------------------------------------------------------------------------
  steps.addEventListener('input', () => { syncRoles(); render(); keep(); });
  steps.addEventListener('scroll', () => { overlay.scrollTop = steps.scrollTop; overlay.scrollLeft = steps.scrollLeft; });
  steps.addEventListener('keyup', keep);
  steps.addEventListener('click', keep);
  term.addEventListener('input', () => { $('bStep').disabled = false; keep(); });
  term.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { event.preventDefault(); stepClick(); }
  });
  $('bStep').addEventListener('click', stepClick);
  $('bClear').addEventListener('click', clearClick);
  $('bPrint').addEventListener('click', printClick);
  $('bSave').addEventListener('click', saveClick);
  $('bOpen').addEventListener('click', () => $('openFile').click());
  $('openFile').addEventListener('change', openChosen);
  $('bTask').addEventListener('click', taskClick);
  $('bCheck').addEventListener('click', checkClick);
  $('bHint').addEventListener('click', hintClick);
  $('bLevel').addEventListener('click', progressClick);
  $('bProgress').addEventListener('click', progressClick);
  $('bSheet').addEventListener('click', sheetClick);
  // Alt+letter as on the desktop, also where the browser gives access keys another modifier.
  const keys = { r: 'bStep', l: 'bClear', d: 'bPrint', a: 'bTask', p: 'bCheck', t: 'bHint', f: 'bProgress',
    b: 'bSheet' };
  // Strg+S and Strg+O as on the desktop, in place of the browser's own saving and opening.
  const ctrlKeys = { s: 'bSave', o: 'bOpen' };
  document.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey) {
      const id = ctrlKeys[letterOf(event)];
      if (!id) return;
      event.preventDefault();
      if (dialog.hidden && sheetDialog.hidden && !$(id).disabled) $(id).click();
      return;
    }
    if (!event.altKey || event.ctrlKey || event.metaKey || !dialog.hidden || !sheetDialog.hidden) return;
    const id = keys[event.key.toLowerCase()] || keys[letterOf(event)];
    if (!id || $(id).disabled) return;
    event.preventDefault();
    $(id).click();
  });

  // Served over http the code's WebAssembly is compiled while it downloads, started by
  // index.html before the scripts (a host that sends it as no application/wasm: from its
  // bytes). Opened from a file the browser fetches nothing, so it comes as text in a script of
  // its own.
  async function loadCore() {
    if (self.kalvoraWasm) {
      return KalvoraCore({
        instantiateWasm(imports, receive) {
          self.kalvoraWasm
            .catch(() => fetch('kalvora-core.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)))
            .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)));
          return {};
        },
      });
    }
    if (location.protocol !== 'file:') return KalvoraCore();
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'kalvora-core-file.js';
      script.onload = resolve;
      script.onerror = reject;
      document.head.append(script);
    });
    const text = atob(self.KalvoraWasm);
    const wasmBinary = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) wasmBinary[i] = text.charCodeAt(i);
    return KalvoraCore({ wasmBinary });
  }

  window.kalvora = {};
  window.kalvora.ready = (async () => {
    core = await loadCore();
    // The tasks of Aufgabe come from the address's ?seed=N when it has one (digits only; tests
    // fix the tasks with it), else from the clock.
    tutor = new core.Tutor(new URLSearchParams(location.search).get('seed') ?? '', Date.now());
    restore();
    showLevel();
    for (const control of controls) control.disabled = false;
    document.body.dataset.ready = 'true';
    window.kalvora.typableAt = performance.now();
    keeping = await claimKeeping();
    if (!keeping) status.textContent = 'Kalvora ist schon in einem anderen Fenster offen. Dieses Fenster speichert nicht.';
    else keep();
    if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  })();
})();
