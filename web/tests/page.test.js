// The page in Debian's chromium: the same verdicts, hints and steps as kalvora-term, the
// practice road with the keyboard alone, the kept work, and a paste of a megabyte.
'use strict';
const { test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '../..');
const webDir = process.env.KALVORA_WEB_DIR || path.join(root, 'build-web/page');
const termProgram = process.env.KALVORA_TERM || path.join(root, 'build/app/kalvora-term');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json', '.wasm': 'application/wasm' };
let server;
let browser;
let origin;
let base;
let profile;
// The page's tasks of Aufgabe come from the address's seed, the same on every run.
const seed = '20270103';

before(async () => {
  server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(webDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(webDir) || !fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}/`;
  base = `${origin}?seed=${seed}`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvora-chromium-'));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1000, height: 800 },
  });
});

// A test that failed leaves no page open to pose as a second tab in the next one.
afterEach(async () => {
  for (const page of browser.pages()) await page.close();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

async function openPage(url = base) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  await page.evaluate(() => window.kalvora.ready);  // and it knows whether it keeps the work
  return page;
}

async function freshPage(url = base) {
  const page = await openPage(url);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await page.evaluate(() => window.kalvora.ready);
  return page;
}

const display = (page) => page.getByRole('textbox', { name: 'Rechenschritte' });
const dialogText = (page) => page.getByRole('alertdialog').locator('#dialogText').textContent();

// The page draws the roles of the display's lines in the animation frame after a change;
// what is read of them waits for that frame to have come.
const drawn = (page) => page.evaluate(() =>
  new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

function kalvoraTerm(...args) {
  try {
    return execFileSync(termProgram, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    return error.stdout;  // a block with a wrong line ends with a status of its own
  }
}

test('the controls are found by their roles and accessible names', async () => {
  const page = await freshPage();
  await assert.doesNotReject(page.getByRole('textbox', { name: 'Term' }).waitFor());
  await assert.doesNotReject(display(page).waitFor());
  for (const name of ['Rechenschritt', 'Löschen', 'Drucken', 'Speichern', 'Öffnen', 'Aufgabe',
    'Prüfen', 'Tipp', 'Stufe 1', 'Fortschritt', 'Arbeitsblatt']) {
    const button = page.getByRole('button', { name, exact: true });
    assert.equal(await button.count(), 1, name);
    assert.equal(await button.isEnabled(), true, name);
  }
  // The desktop's keys, shown on the buttons.
  for (const [name, keys, shown] of [['Speichern', 'Control+S', 'Strg+S'], ['Öffnen', 'Control+O', 'Strg+O'],
    ['Arbeitsblatt', 'Alt+B', 'b']]) {
    const button = page.getByRole('button', { name, exact: true });
    assert.equal(await button.getAttribute('aria-keyshortcuts'), keys, name);
    assert.ok(await button.locator(shown.length > 1 ? 'kbd' : 'u').textContent() === shown, name);
  }
  await page.close();
});

// Blocks typed by the pupil: the task and the pupil's lines.
const blocks = [
  ['3+4*5', '3+20', '23'],
  ['3+4*5', '7*5', '35'],
  ['(2+3)*4', '5*4'],
  ['12-3-4', '12-7', '5'],
  ['8/(4-4)', '8/0'],
  ['2*3+4*5', '6+20'],
];

test('steps, verdicts and hints are those of kalvora-term', async () => {
  const page = await freshPage();
  const term = page.getByRole('textbox', { name: 'Term' });
  for (const task of ['3+4*5-6', '(2+3)*(4-1)', '7/(3-3)', '100-2*3*4', 'x+1']) {
    await page.getByRole('button', { name: 'Löschen' }).click();
    await term.fill(task);
    const expected = kalvoraTerm('steps', task).split('\n').filter((l) => l !== '');
    const seen = [];
    // As kalvora-term does: until the button is off or a click leaves the term as it was.
    for (let i = 0; i < 20 && await page.getByRole('button', { name: 'Rechenschritt' }).isEnabled(); ++i) {
      const before = await term.inputValue();
      await term.press('Enter');
      if (await page.getByRole('alertdialog').isVisible()) {
        seen.push(`Fehler: ${await dialogText(page)}`);
        await page.keyboard.press('Escape');
        break;
      }
      if (await term.inputValue() === before) break;
    }
    seen.unshift(...(await display(page).inputValue()).split('\n').filter((l) => l !== ''));
    const fault = seen.findIndex((l) => l.startsWith('Fehler: '));
    if (fault > 0) seen.push(seen.splice(fault, 1)[0]);
    assert.deepEqual(seen, expected, task);
  }
  for (const block of blocks) {
    await page.getByRole('button', { name: 'Löschen' }).click();
    await display(page).fill(block.join('\n'));
    await page.getByRole('button', { name: 'Prüfen' }).click();
    const checked = JSON.parse(kalvoraTerm('check', ...block));
    const message = await dialogText(page);
    const wrong = checked.verdicts.find((v) => v.kind === 'wrong');
    if (wrong) assert.ok(message.includes(wrong.message), `${block}: ${message}`);
    if (checked.finished) assert.ok(message.includes(checked.result), `${block}: ${message}`);
    await page.keyboard.press('Enter');
    for (const stage of [1, 2]) {
      await page.getByRole('button', { name: 'Tipp' }).click();
      const hint = JSON.parse(kalvoraTerm('hint', '--stage', String(stage), ...block));
      assert.equal(await dialogText(page), hint.message, `${block} stage ${stage}`);
      await page.keyboard.press('Escape');
    }
  }
  await page.close();
});

test("Tipp's last stage strikes the wrong line, writes below it, and Prüfen skips it", async () => {
  const page = await freshPage();
  await display(page).fill('2+3*4\n5*4');
  for (let press = 0; press < 3; ++press) {
    await page.getByRole('button', { name: 'Tipp' }).click();
    await dialogText(page);
    await page.keyboard.press('Escape');
  }
  const shown = async () => {
    await drawn(page);
    return page.evaluate(() => [...document.querySelectorAll('#overlay div')].map((d) => [d.className, d.textContent]));
  };
  assert.deepEqual((await shown()).slice(0, 3), [['pupil', '2+3*4'], ['struck', '5*4'], ['shown', '2+12']]);
  assert.equal(await page.evaluate(() =>
    getComputedStyle(document.querySelector('#overlay div.struck')).textDecorationLine), 'line-through');
  await page.getByRole('button', { name: 'Prüfen' }).click();
  assert.doesNotMatch(await dialogText(page), /Punkt vor Strich/);
  await page.keyboard.press('Escape');
  // Kept with its role over a reload.
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await page.evaluate(() => window.kalvora.ready);
  assert.deepEqual((await shown()).slice(0, 3), [['pupil', '2+3*4'], ['struck', '5*4'], ['shown', '2+12']]);
  await page.close();
});

test('Aufgabe, steps, Prüfen and Tipp with the keyboard alone; a reload keeps the work', async () => {
  const page = await freshPage();
  await page.keyboard.press('Alt+A');
  const term = await page.getByRole('textbox', { name: 'Term' }).inputValue();
  assert.notEqual(term, '');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'steps');
  const solution = kalvoraTerm('steps', term).split('\n').filter((l) => l !== '' && l !== term);
  // The pupil writes the first step, the program's Tipp the next, the pupil checks.
  await page.keyboard.type(solution[0]);
  await page.keyboard.press('Alt+P');
  const dialog = page.getByRole('alertdialog');
  await dialog.waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'OK');
  // The dialog leaves the line it is about in sight.
  const box = await dialog.boundingBox();
  const steps = await display(page).boundingBox();
  const lineHeight = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('steps')).lineHeight));
  const lineTop = steps.y + 1 + 6.4 + lineHeight;
  assert.ok(box.y >= lineTop + lineHeight || box.y + box.height <= lineTop, 'the dialog covers the line');
  await page.keyboard.press('Enter');
  assert.equal(await dialog.isVisible(), false);
  await page.keyboard.press('Alt+T');
  await dialog.waitFor();
  const message = await dialogText(page);
  await page.keyboard.press('Escape');
  assert.ok(message.length > 0);
  const before = await display(page).inputValue();
  await drawn(page);
  const roles = await page.evaluate(() => document.querySelector('#overlay div.task')?.textContent);
  assert.equal(roles, term);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await page.evaluate(() => window.kalvora.ready);
  assert.equal(await display(page).inputValue(), before);
  await drawn(page);
  assert.equal(await page.evaluate(() => document.querySelector('#overlay div.task')?.textContent), term);
  assert.equal(await page.getByRole('status').textContent(), '');
  await page.screenshot({ path: path.join(path.dirname(webDir), 'screenshots/web.png') });
  await page.close();
});

test('the address\'s seed gives the first Aufgabe of kalvora-term task --seed, on every load', async () => {
  const firstTask = async (url) => {
    const page = await freshPage(url);
    await page.getByRole('button', { name: 'Aufgabe', exact: true }).click();
    const task = await page.getByRole('textbox', { name: 'Term' }).inputValue();
    await page.close();
    return task;
  };
  // The largest seed as well: more digits than a JavaScript number holds exactly.
  for (const chosen of [seed, '18446744073709551615']) {
    const task = await firstTask(`${origin}?seed=${chosen}`);
    assert.equal(task, kalvoraTerm('task', '--level', '1', '--seed', chosen).trim(), chosen);
    assert.equal(await firstTask(`${origin}?seed=${chosen}`), task, chosen);
  }
  // A seed that is none is passed over: the clock's tasks, as without one.
  for (const none of ['-1', '12a', '18446744073709551616', '']) {
    assert.notEqual(await firstTask(`${origin}?seed=${encodeURIComponent(none)}`), '', none);
  }
});

// The tasks of a sheet as the sheet's text file holds them.
const sheetTasks = (code) => kalvoraTerm('sheet', '--code', code, '--format', 'text')
  .split('\n').filter((line) => line !== '' && !line.startsWith('#'));
const reloaded = async (page) => {
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await page.evaluate(() => window.kalvora.ready);
};
const taskDivs = async (page) => {
  await drawn(page);
  return page.evaluate(() => [...document.querySelectorAll('#overlay div.task')].map((d) => d.textContent));
};

// The file chooser that a key opens. Chromium has let the chooser of a key press go without
// a word (seen about once in five runs at first, at any load; not once in 50 runs since, at
// rest and with the machine loaded): the user's answer is to press the key again, and so is
// this one's, up to three times. The listener is in place before the press, and a press that
// is repeated says so in the test's output, with the keys the page saw, where the focus was
// and what the page's console said, so that the cause can be found.
async function chooserAfter(page, key) {
  const said = [];
  const log = (message) => said.push(message.text());
  page.on('console', log);
  await page.evaluate(() => {
    window.kalvoraKeysSeen = [];
    document.addEventListener('keydown', (event) => window.kalvoraKeysSeen.push(event.key), { capture: true });
  });
  try {
    for (let press = 1; ; ++press) {
      const chooser = page.waitForEvent('filechooser', { timeout: press < 3 ? 5000 : 30000 })
        .catch((error) => { if (press >= 3) throw error; return null; });
      await page.keyboard.press(key);
      const shown = await chooser;
      if (shown) return shown;
      const seen = await page.evaluate(() => window.kalvoraKeysSeen.join(' '));
      console.log(`${key}: no file chooser after press ${press}, pressed again; the page saw the keys ` +
        `[${seen}], focus on #${await page.evaluate(() => document.activeElement.id)}, console [${said.join(' | ')}]`);
    }
  } finally {
    page.off('console', log);
  }
}

test('Arbeitsblatt, Strg+S and Strg+O with the keyboard alone: the sheet kept with the work', async () => {
  const page = await freshPage();
  await display(page).focus();
  const code = page.getByRole('textbox', { name: 'Code' });
  // A code that is none.
  await page.keyboard.press('Alt+B');
  await code.waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sheetCode');
  await page.keyboard.type('2-12');
  await page.keyboard.press('Enter');
  assert.equal(await dialogText(page),
    '„2-12“ ist kein Code eines Arbeitsblatts. Ein Code sieht so aus: 2-12-4711 (Stufe, Anzahl der Aufgaben, Nummer).');
  await page.keyboard.press('Escape');
  assert.equal(await display(page).inputValue(), '');

  // Each task a block of its own under its heading, the caret below the first.
  await page.keyboard.press('Alt+B');
  await code.waitFor();
  await page.keyboard.type('2-3-4711');
  await page.keyboard.press('Enter');
  const tasks = sheetTasks('2-3-4711');
  assert.equal(tasks.length, 3);
  const sheetText = tasks.map((task, i) => `# ${i + 1}.\n${task}\n`).join('\n');
  assert.equal(await display(page).inputValue(), sheetText);
  assert.deepEqual(await taskDivs(page), tasks);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.getElementById('steps').selectionStart]),
    ['steps', `# 1.\n${tasks[0]}\n`.length]);

  // Prüfen on the first: kalvora-term's verdict, and no level or record moved by a sheet.
  const solution = kalvoraTerm('steps', tasks[0]).split('\n').filter((l) => l !== '').slice(1)
    .filter((l) => !l.startsWith('Fehler'));
  await page.keyboard.type(solution.join('\n'));
  const check = async () => {
    await page.keyboard.press('Alt+P');
    const message = await dialogText(page);
    await page.keyboard.press('Enter');
    return message;
  };
  const checked = JSON.parse(kalvoraTerm('check', tasks[0], ...solution));
  assert.ok(checked.finished);
  assert.ok((await check()).includes(checked.result));
  await page.keyboard.press('Alt+T');
  assert.notEqual(await dialogText(page), '');
  await page.keyboard.press('Escape');
  const record = () => page.evaluate(() => localStorage.getItem('kalvora.record') || '');
  assert.equal(await record(), '');
  assert.equal(await page.getByRole('button', { name: 'Stufe 1' }).count(), 1);

  // Strg+S: the desktop's file, with the sheet's line and the marks.
  const save = async () => {
    const download = page.waitForEvent('download');
    await page.keyboard.press('Control+S');
    const file = await (await download).path();
    return fs.readFileSync(file, 'utf8');
  };
  page.once('dialog', (dialog) => dialog.accept('Anna'));
  const saved = await save();
  const savedLines = saved.split('\n');
  assert.match(savedLines[0], /^# Kalvora: Anna, \d\d\.\d\d\.\d{4}$/);
  assert.deepEqual(savedLines.slice(1, 5), ['# Blatt: 2-3-4711', '# 1.', `${tasks[0]}  # Aufgabe`, ...solution.slice(0, 1)]);
  assert.ok(savedLines.includes(`${tasks[2]}  # Aufgabe`));
  const shown = await display(page).inputValue();

  // Strg+O of that file after Löschen: the lines, their roles and the code come back.
  await page.keyboard.press('Alt+L');
  assert.equal(await display(page).inputValue(), '');
  await (await chooserAfter(page, 'Control+O')).setFiles({ name: 'kalvora.txt', mimeType: 'text/plain', buffer: Buffer.from(saved) });
  await page.waitForFunction((text) => document.getElementById('steps').value === text, shown);
  assert.deepEqual(await taskDivs(page), tasks);
  assert.equal(await save(), saved);

  // A reload keeps the code: the same file, and a check of a sheet's task still counts nothing.
  await reloaded(page);
  assert.equal(await display(page).inputValue(), shown);
  assert.equal(await save(), saved);
  await display(page).focus();
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('ArrowDown');
  assert.ok((await check()).includes(checked.result));
  assert.equal(await record(), '');

  // A sheet's text file through the dialog's Alt+D: its tasks below, its code kept.
  await display(page).focus();
  await page.keyboard.press('Control+End');
  await page.keyboard.press('Alt+B');
  await code.waitFor();
  await page.waitForFunction(() => document.activeElement.id === 'sheetCode');
  const sheetChooser = await chooserAfter(page, 'Alt+D');
  const sheet = kalvoraTerm('sheet', '--code', '1-2-5', '--format', 'text');
  await sheetChooser.setFiles({ name: 'blatt.txt', mimeType: 'text/plain', buffer: Buffer.from(sheet) });
  await page.waitForFunction(() => document.getElementById('steps').value.includes('# 2.\n') &&
    document.querySelectorAll('#overlay div.task').length === 5);
  assert.deepEqual((await taskDivs(page)).slice(3), sheetTasks('1-2-5'));
  assert.ok((await display(page).inputValue()).endsWith(`\n\n# 1.\n${sheetTasks('1-2-5')[0]}\n\n# 2.\n${sheetTasks('1-2-5')[1]}\n`));
  assert.match(await save(), /^# Blatt: 1-2-5$/m);
  await page.close();
});

test('a damaged store is set aside with a message, and a second tab keeps nothing', async () => {
  let page = await freshPage();
  await page.evaluate(() => localStorage.setItem('kalvora.work', '{"format":1,"text":'));
  await page.close();
  page = await openPage();
  assert.match(await page.getByRole('status').textContent(), /beschädigt/);
  const aside = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('kalvora.work.damaged')));
  assert.equal(aside.length, 1);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), aside[0]), '{"format":1,"text":');
  const second = await openPage();
  assert.match(await second.getByRole('status').textContent(), /anderen Fenster/);
  await second.close();
  await page.close();
});

// How long the page's thread was held up at most while run() and what it started went on
// (long tasks), for the log: times are the benchmark's, not the test's.
const heldUp = (page, run) => page.evaluate(`new Promise((resolve) => {
  const tasks = [];
  const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration)));
  observer.observe({ entryTypes: ['longtask'] });
  (${run})().then((value) => setTimeout(() => { observer.disconnect(); resolve([value, Math.max(0, ...tasks)]); }, 200));
})`);

test('a paste of a megabyte is stepped and checked without holding the page up', async () => {
  const page = await freshPage();
  // Just under the longest term kalvora-term reads (1,000,000 bytes), far above the length
  // from which the page steps in its worker.
  const big = Array.from({ length: 499999 }, (_, i) => String((i % 9) + 1)).join('+');
  await page.getByRole('textbox', { name: 'Term' }).fill(big);
  // The step of a term this long runs in a worker: the page says so, and takes no second click.
  const [during, stepHeld] = await heldUp(page, `async () => {
    document.getElementById('bStep').click();
    const during = [document.getElementById('status').textContent, document.getElementById('bStep').disabled,
      document.getElementById('term').readOnly];
    document.getElementById('bStep').click();
    while (document.getElementById('status').textContent !== '') await new Promise((r) => setTimeout(r, 20));
    return during;
  }`);
  assert.deepEqual(during, ['Ich rechne …', true, true]);
  // What the worker's click shows is kalvora-term's first click: the term, and why it stops.
  let expected;
  try {
    expected = execFileSync(termProgram, ['steps', '-'], { input: `${big}\n`, encoding: 'utf8', maxBuffer: 1 << 24, stdio: ['pipe', 'pipe', 'ignore'] });
  } catch (error) {
    expected = error.stdout;
  }
  const seen = (await display(page).inputValue()).split('\n').filter((l) => l !== '');
  if (await page.getByRole('alertdialog').isVisible()) seen.push(`Fehler: ${await dialogText(page)}`);
  await page.keyboard.press('Escape');
  assert.deepEqual(seen, expected.split('\n').filter((l) => l !== '').slice(0, seen.length));
  assert.ok(seen.length >= 2);
  assert.equal(await page.getByRole('textbox', { name: 'Term' }).isEditable(), true);
  const [, checkHeld] = await heldUp(page, `async () => document.getElementById('bCheck').click()`);
  assert.equal(await page.getByRole('alertdialog').isVisible(), true);
  await page.keyboard.press('Escape');
  console.log(`1 MB paste: the page held up at most ${stepHeld.toFixed(0)} ms by Rechenschritt, ` +
    `${checkHeld.toFixed(0)} ms by Prüfen`);
  assert.equal(await page.evaluate(() => document.body.dataset.ready), 'true');
  await page.close();
});

test('the page works opened from a file, and offline after a first visit', async () => {
  // The folder holds the page alone, as ./package copies it to a web host.
  assert.deepEqual(fs.readdirSync(webDir).sort(), ['icon.svg', 'index.html', 'kalvora-core-file.js',
    'kalvora-core.js', 'kalvora-core.wasm', 'kalvora.css', 'kalvora.js', 'manifest.webmanifest', 'step-worker.js', 'sw.js']);
  const fromFile = await openPage(`file://${path.join(webDir, 'index.html')}?seed=${seed}`);
  await fromFile.getByRole('textbox', { name: 'Term' }).fill('2*3+4');
  await fromFile.getByRole('textbox', { name: 'Term' }).press('Enter');
  await fromFile.getByRole('textbox', { name: 'Term' }).press('Enter');
  assert.match(await display(fromFile).inputValue(), /^2\*3\+4\n6\+4\n/);
  await fromFile.close();

  const page = await openPage();
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();  // now under the worker, which keeps what it fetched
  await page.waitForSelector('body[data-ready="true"]');
  await browser.setOffline(true);
  try {
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    await page.getByRole('textbox', { name: 'Term' }).fill('2*3+4');
    await page.getByRole('textbox', { name: 'Term' }).press('Enter');
    await page.getByRole('textbox', { name: 'Term' }).press('Enter');
    assert.match(await display(page).inputValue(), /6\+4/);
  } finally {
    await browser.setOffline(false);
  }
});
