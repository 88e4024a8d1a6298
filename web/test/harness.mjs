// What every browser test shares: the site served on the loopback address, Debian's
// Chromium driven through playwright-core, the native psl to compare with, and a watch for
// Content-Security-Policy violations over the whole run.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const buildDir = resolve(here, '../..', process.env.BUILD_DIR || 'build');
export const siteDir = process.env.PESTREL_WEB_SITE || join(buildDir, 'web/site');
export const pslPath = process.env.PESTREL_PSL || join(buildDir, 'tools/psl/psl');
export const chromiumPath = process.env.PESTREL_CHROMIUM || '/usr/bin/chromium';

// Flags that let Debian's Chromium run headless as root, with nothing reaching out.
export const kChromiumFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
  '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-dev-shm-usage'];

export const phone = {
  viewport: { width: 360, height: 740 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
};
export const desktop = { viewport: { width: 1280, height: 800 } };

export function psl(...args) {
  return execFileSync(pslPath, args, { encoding: 'utf8' });
}

export function sampleBase(name) {
  return join(siteDir, 'bases', name);
}

// Text compared the way both front-ends lay it out differently: runs of white space as one.
export function flat(text) {
  return text.replace(/\s+/g, ' ').trim();
}

// A browser with a fresh profile of its own; the profile goes when it closes.
export async function launch() {
  if (!existsSync(join(siteDir, 'site.js'))) {
    throw new Error(`no web site in ${siteDir}: run scripts/web-build.sh first`);
  }
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: kChromiumFlags });
  const server = await serve(siteDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const violations = [];
  return {
    browser,
    url,
    violations,
    // A new context (a profile of its own) and its first page, watched for CSP violations
    // and for errors the page leaves uncaught.
    async open(device = phone, options = {}) {
      const context = await browser.newContext({ ...device, ...options });
      await context.addInitScript(() => {
        document.addEventListener('securitypolicyviolation', (e) => {
          console.error(`CSP violation: ${e.violatedDirective} ${e.blockedURI}`);
        });
      });
      const page = await context.newPage();
      watch(page, violations);
      context.on('page', (p) => watch(p, violations));
      return { context, page };
    },
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      assert.deepEqual(violations, [], 'no Content-Security-Policy violation and no page error');
    },
  };
}

function watch(page, violations) {
  page.on('console', (message) => {
    const text = message.text();
    if (/Content[- ]Security[- ]Policy|CSP violation/i.test(text)) violations.push(text);
  });
  page.on('pageerror', (error) => violations.push(`page error: ${error.message}`));
}

// Opens the site and waits for the list of bases drawn by the core.
export async function openSite(page, url) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready]');
}

export async function openBase(page, name) {
  await page.getByRole('button', { name: new RegExp(`^${name}`) }).first().click();
  await page.waitForSelector('#viewer:not([hidden])');
}

export async function pageText(page, selector = '#page') {
  return flat(await page.locator(selector).innerText());
}

export async function strip(page) {
  return page.locator('#strip').innerText();
}

// Chooses an entry of the viewer's menu, by its accessible name.
export async function menu(page, entry) {
  if (await page.locator('#menu').isHidden()) await page.locator('#menu-key').click();
  const box = page.locator('#menu');
  await box.getByRole('menuitem', { name: entry, exact: true })
    .or(box.getByRole('menuitemcheckbox', { name: entry, exact: true }))
    .or(box.getByRole('menuitemradio', { name: entry, exact: true }))
    .click();
}

// Every item page of a base as psl prints it (plain text, white space flattened).
export function pslPages(file, ...flags) {
  const count = Number(psl('list', file).trim().split('\t')[6]);
  const pages = [];
  for (let i = 0; i < count; ++i) pages.push(flat(psl('show', file, String(i), '--text', ...flags)));
  return pages;
}

// A temporary folder for files the tests make.
export function tempFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'pestrel-web-test-'));
  return { folder, remove: () => rmSync(folder, { recursive: true, force: true }) };
}
