// The web reader's figures: its size, the time from navigation to the list on the screen and
// from "Далее" to the next page with the processor slowed 4x (fresh profile each run, then a
// second visit served by the service worker), and opening and searching all the Russian
// fortunes in the browser against the native psl in the same run.
//
//   node bench/web_bench.mjs BUILD_DIR FORTUNES.psl [RUNS]
//
// BUILD_DIR holds web/site (scripts/web-build.sh) and tools/psl/psl; bench/web.sh makes
// FORTUNES.psl and runs this.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const { serve } = await import('../web/test/serve.mjs');

const [buildDir = 'build', fortunes, runsText = '5'] = process.argv.slice(2);
const runs = Number(runsText);
const site = join(buildDir, 'web/site');
const psl = join(buildDir, 'tools/psl/psl');
const flags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const range = (values) => `${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)}`;
const row = (what, values, unit = 'ms') =>
  console.log(`| ${what} | ${median(values).toFixed(1)} ${unit} | ${range(values)} ${unit} | ${values.length} |`);

// --- Size ------------------------------------------------------------------------------
function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}
let total = 0;
let totalRaw = 0;
console.log('| file | bytes | gzip -9 |\n|---|---|---|');
for (const path of files(site).sort()) {
  const name = relative(site, path);
  if (name.startsWith('bases/') || name.startsWith('icons/')) continue;
  const bytes = readFileSync(path);
  const packed = gzipSync(bytes, { level: 9 }).length;
  total += packed;
  totalRaw += bytes.length;
  console.log(`| ${name} | ${bytes.length} | ${packed} |`);
}
console.log(`| all but the bases and icons | ${totalRaw} | ${total} |\n`);

// --- Paint times, processor slowed 4x -----------------------------------------------------
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: flags });
const server = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;

async function listPainted(page) {
  await page.waitForFunction(() => performance.getEntriesByName('pestrel-list-painted').length > 0);
  return page.evaluate(() => performance.getEntriesByName('pestrel-list-painted')[0].startTime);
}

const cold = [];
const warm = [];
const steps = [];
for (let run = 0; run < runs; ++run) {
  const context = await browser.newContext({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(url);
  cold.push(await listPainted(page));
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done, { once: true }));
    }
  });
  await page.goto(url);
  const fromCache = await page.evaluate(() => performance.getEntriesByType('navigation')[0].transferSize === 0 &&
    navigator.serviceWorker.controller !== null);
  if (!fromCache) throw new Error('the second visit was not served by the service worker');
  warm.push(await listPainted(page));
  await page.locator('.base', { hasText: 'Тосты' }).click();
  await page.waitForSelector('#viewer:not([hidden])');
  for (let i = 0; i < 20; ++i) {
    steps.push(await page.evaluate(() => new Promise((done) => {
      const start = performance.now();
      document.getElementById('next-key').click();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
    })));
  }
  await context.close();
}
console.log('| with the processor slowed 4x | median | range | runs |\n|---|---|---|---|');
row('navigation to the list painted, fresh profile', cold);
row('the same, second visit (service worker)', warm);
row('"Далее" to the next page painted', steps);
console.log('');

// --- All the fortunes: the browser's core against native psl -------------------------------
if (fortunes) {
  const bytes = readFileSync(fortunes);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('body[data-ready]');
  // A reader of its own in the page, straight on the module, with the base in its files.
  await page.evaluate(async (data) => {
    const { default: PestrelCore } = await import('/pestrel_core.js');
    const module = await PestrelCore();
    module.FS.mkdir('/site');
    module.FS.writeFile('/site/ru_all.psl', new Uint8Array(data));
    window.benchReader = new module.Reader();
    window.benchReader.findBases(1);
  }, [...bytes]);
  // "Найти" (open, then the first match shown) against psl search; "Найти все" (open, then
  // the list of every match with its snippet) against psl search --all, which prints them.
  const cases = [
    { what: 'Найти', pattern: 'мастер', all: false },
    { what: 'Найти', pattern: '*и*о*а*', all: false },
    { what: 'Найти все', pattern: 'мастер', all: true },
    { what: 'Найти все', pattern: '*и*о*а*', all: true },
  ];
  for (const c of cases) Object.assign(c, { browser: [], native: [] });
  for (let run = 0; run < runs * 2 + 1; ++run) {
    for (const c of cases) {
      const result = await page.evaluate(({ word, all }) => {
        const reader = window.benchReader;
        const start = performance.now();
        reader.open(0);
        const found = all ? reader.findAll(word).snippets.length : (reader.find(word), 1);
        const took = performance.now() - start;
        const messages = reader.takeMessages().length;
        reader.closeBase();
        return { took, found, messages };
      }, { word: c.pattern, all: c.all });
      if (result.messages) throw new Error(`${c.pattern}: nothing found in the browser`);
      c.browser.push(result.took);
      const args = ['search', fortunes, c.pattern, ...(c.all ? ['--all'] : [])];
      const start = process.hrtime.bigint();
      const out = execFileSync(psl, args, { maxBuffer: 1 << 28 });
      c.native.push(Number(process.hrtime.bigint() - start) / 1e6);
      const nativeCount = out.toString().split('\n').filter(Boolean).length;
      if (c.all && nativeCount !== result.found) {
        throw new Error(`${c.pattern}: ${result.found} in the browser, ${nativeCount} by psl`);
      }
      c.found = c.all ? result.found : 1;
    }
  }
  console.log('| all 20 899 fortunes, opened and searched | browser: median (range) | native psl: median (range) | ratio |');
  console.log('|---|---|---|---|');
  for (const c of cases) {
    const b = median(c.browser);
    const n = median(c.native);
    const psl = c.all ? 'search --all' : 'search';
    console.log(`| ${c.what} \`${c.pattern}\` (${c.all ? `${c.found} matches` : 'first match'}; psl ${psl}) | ` +
      `${b.toFixed(1)} ms (${range(c.browser)}) | ${n.toFixed(1)} ms (${range(c.native)}) | ${(b / n).toFixed(2)} |`);
  }
  await context.close();
}
await browser.close();
server.close();
