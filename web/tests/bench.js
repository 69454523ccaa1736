// The page's benchmark rows for ./benchmark (area, case, Kalvora, reference, ratio, target,
// met), measured in Debian's chromium on loopback. Usage: node bench.js <web dir> <kalvora-term>
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');

const webDir = path.resolve(process.argv[2]);
const termProgram = process.argv[3];
const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
const row = (...cells) => console.log(cells.join('\t'));

(async () => {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname;
    const file = path.join(webDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(webDir) || !fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' }[path.extname(file)];
    response.writeHead(200, { 'Content-Type': type || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvora-bench-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const bytes = ['kalvora-core.js', 'kalvora-core.wasm', 'kalvora.js'].map((f) => zlib.gzipSync(fs.readFileSync(path.join(webDir, f)), { level: 9 }).length)
      .reduce((a, b) => a + b, 0);
    row('web', '.wasm + script, gzipped', `${(bytes / 1024).toFixed(0)} KB`, '', '', '≤ 300 KB', bytes <= 300 * 1024 ? 'yes' : 'no');

    const page = await browser.newPage();
    const ready = [];
    for (let i = 0; i < 9; ++i) {
      await page.goto(url);
      ready.push(await page.evaluate(() => window.kalvora.ready.then(() => window.kalvora.typableAt)));
    }
    const readyMs = median(ready);
    row('web', 'ready to type from navigation (median of 9)', `${readyMs.toFixed(0)} ms`, '', '', '≤ 300 ms', readyMs <= 300 ? 'yes' : 'no');

    const line = Array.from({ length: 16384 }, (_, i) => String((i % 9) + 1)).join('+');  // 32 KB
    const click = (id) => page.evaluate((button) => {
      const start = performance.now();
      document.getElementById(button).click();
      const took = performance.now() - start;
      document.getElementById('dialogOk').click();
      return took;
    }, id);
    const web = [];
    for (let i = 0; i < 5; ++i) {
      await page.getByRole('textbox', { name: 'Rechenschritte' }).fill(line);
      web.push(await click('bCheck'));
    }
    // The native check: kalvora-term on the line less kalvora-term on a line of one number,
    // which leaves the start of the process out.
    const run = (input) => {
      const start = process.hrtime.bigint();
      try { execFileSync(termProgram, ['check', '-'], { input }); } catch { /* a verdict's status */ }
      return Number(process.hrtime.bigint() - start) / 1e6;
    };
    const native = [];
    for (let i = 0; i < 7; ++i) native.push(Math.max(0.01, run(`${line}\n`) - run('1\n')));
    const ratio = median(web) / median(native);
    row('web', 'checking a 32 KB line (Prüfen; kalvora-term check)', `${median(web).toFixed(1)} ms`,
      `${median(native).toFixed(1)} ms`, ratio.toFixed(2), '≤ 2×', ratio <= 2 ? 'yes' : 'no');

    // A 1 MB paste: the longest the page's thread is held up (long tasks) from the click until
    // its answer is shown; Rechenschritt on a term this long runs in a worker.
    const big = Array.from({ length: 1 << 19 }, () => '1').join('+');  // 1 MB
    const heldUp = (run) => page.evaluate(`new Promise((resolve) => {
      const tasks = [];
      const observer = new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration)));
      observer.observe({ entryTypes: ['longtask'] });
      (${run})().then(() => setTimeout(() => {
        observer.disconnect();
        document.getElementById('dialogOk').click();
        resolve(Math.max(0, ...tasks));
      }, 300));
    })`);
    const steps = [];
    const checks = [];
    for (let i = 0; i < 3; ++i) {
      await page.getByRole('button', { name: 'Löschen' }).click();
      await page.getByRole('textbox', { name: 'Term' }).fill(big);
      steps.push(await heldUp(`async () => {
        document.getElementById('bStep').click();
        while (document.getElementById('term').readOnly) await new Promise((r) => setTimeout(r, 20));
      }`));
      checks.push(await heldUp(`async () => document.getElementById('bCheck').click()`));
    }
    const worst = Math.max(median(steps), median(checks));
    row('web', 'a click on a 1 MB paste: the page held up at most (Rechenschritt, Prüfen; median of 3)',
      `${median(steps).toFixed(0)} ms, ${median(checks).toFixed(0)} ms`, '', '', '< 1 s', worst < 1000 ? 'yes' : 'no');
    row('web', 'load average of the machine (1, 5, 15 min)', fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' '),
      '', '', '', '');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
})();
