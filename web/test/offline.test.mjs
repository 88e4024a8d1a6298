// Offline and own bases: after the first visit the site opens and reads without the network;
// a base added through the file input is checked by the core, kept, listed again after a
// reload and can be removed.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  chromiumPath, desktop, flat, kChromiumFlags, launch, openBase, openSite, pageText, phone, psl, sampleBase, siteDir, strip, tempFolder,
} from './harness.mjs';
import { serve } from './serve.mjs';
import { chromium } from 'playwright-core';

let site;
let temp;
let ownBase;
before(async () => {
  site = await launch();
  temp = tempFolder();
  const source = join(temp.folder, 'own.txt');
  writeFileSync(source, 'id=web_own\nname=Свои тосты\ndescr=Проверка.\nitems=тост,тоста,тостов\n' +
    'options=noshuffle\ndate=01.02.2009\n\nПервый свой тост.\n%\nВторой свой тост.\n%\nТретий: за ёлку!\n');
  ownBase = join(temp.folder, 'own.psl');
  psl('pack', source, '-o', ownBase);
});
after(async () => {
  await site.close();
  temp.remove();
});

async function waitForServiceWorker(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done, { once: true }));
    }
  });
}

test('after the first visit the reader opens and reads with the network off', async () => {
  const { context, page } = await site.open(phone);
  await openSite(page, site.url);
  await waitForServiceWorker(page);
  const cdp = await context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.equal(parsed.name, 'Пестрел');
  assert.equal(parsed.lang, 'ru');
  assert.deepEqual(parsed.icons.map((i) => `${i.sizes} ${i.purpose}`),
    ['192x192 any', '512x512 any', '512x512 maskable']);
  await cdp.detach();
  await context.setOffline(true);
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  assert.ok((await page.locator('.base').count()) >= 5);
  await openBase(page, 'Игры и конкурсы');
  await page.locator('#next-key').tap();
  assert.match(await strip(page), /^Игры и конкурсы · \d+ \/ 18$/);
  // A new start straight into the site's address, offline too.
  const second = await context.newPage();
  await second.goto(site.url);
  await second.waitForSelector('body[data-ready]');
  await context.close();
});

test('an own base through the file input is checked, kept after a reload and removable', async () => {
  const { context, page } = await site.open(phone);
  await openSite(page, site.url);
  await page.locator('#file-input').setInputFiles(ownBase);
  const row = page.locator('.base', { hasText: 'Свои тосты' });
  await row.waitFor();
  assert.equal(await page.evaluate(() => document.activeElement.textContent.startsWith('Свои тосты')), true,
    'the added base is selected');
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  await openBase(page, 'Свои тосты');
  await page.locator('#next-key').tap();
  // Its order is the stored one ("noshuffle"), and the first step shows its third place:
  // the first item read, numbered 1.
  assert.equal(await strip(page), 'Свои тосты · 1 / 3');
  assert.equal(await pageText(page), flat(psl('show', ownBase, '2', '--text')));
  await page.locator('#close-base').tap();

  // The same file again: the core gives it another name, and the same id is refused.
  await page.locator('#file-input').setInputFiles(ownBase);
  await page.waitForSelector('#message[open]');
  assert.match(await page.locator('#message-text').innerText(), /не добавлен в базы: база «Свои тосты» с тем же id уже есть в списке/);
  await page.locator('#message-ok').click();
  assert.equal(await page.locator('.base', { hasText: 'Свои тосты' }).count(), 1);

  await page.getByRole('button', { name: 'Убрать «Свои тосты» из списка' }).click();
  await page.locator('.base', { hasText: 'Свои тосты' }).waitFor({ state: 'detached' });
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  assert.equal(await page.locator('.base', { hasText: 'Свои тосты' }).count(), 0);
  await context.close();
});

test('a base dropped onto the list on a desktop is added as one picked is', async () => {
  const { context, page } = await site.open(desktop);
  await openSite(page, site.url);
  const dataTransfer = await page.evaluateHandle(({ bytes, name }) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name));
    return transfer;
  }, { bytes: [...readFileSync(ownBase)], name: 'own.psl' });
  await page.dispatchEvent('.library-main', 'drop', { dataTransfer });
  await page.locator('.base', { hasText: 'Свои тосты' }).waitFor();
  assert.equal(await page.locator('.remove').count(), 1);
  await context.close();
});

test('a new version of the site takes over on the next load', async () => {
  // A site of its own, written by psl web from the reader's files, then written again with
  // one more base: a new version.
  const folder = join(temp.folder, 'site');
  const bases = ['23_about.psl', '23_toasts.psl'].map(sampleBase);
  psl('web', folder, '--app', siteDir, ...bases);
  const server = await serve(folder);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const { context, page } = await site.open(phone);
  await openSite(page, url);
  await waitForServiceWorker(page);
  assert.equal(await page.locator('.base').count(), 2);

  psl('web', folder, '--app', siteDir, ...bases, ownBase);
  const version = readFileSync(join(folder, 'site.js'), 'utf8').match(/"version": "(\w+)"/)[1];
  // This load is still the old version's, from its cache; the new one is fetched meanwhile.
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  assert.equal(await page.locator('.base').count(), 2);
  await page.evaluate(async (name) => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    while (!(await caches.has(name)) || registration.installing || registration.waiting) {
      await new Promise((done) => setTimeout(done, 50));
    }
  }, `pestrel-${version}`);
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  assert.equal(await page.locator('.base').count(), 3);
  assert.deepEqual(await page.evaluate(() => caches.keys()), [`pestrel-${version}`], 'the old version is gone');
  // And it too works with the network off.
  await context.setOffline(true);
  await page.reload();
  await page.waitForSelector('body[data-ready]');
  assert.equal(await page.locator('.base', { hasText: 'Свои тосты' }).count(), 1);
  await context.close();
  await new Promise((done) => server.close(done));
});

test('the browser may offer to install it: nothing it needs is missing', async () => {
  // A profile on disk: a private window is no place to install from.
  const profile = tempFolder();
  const context = await chromium.launchPersistentContext(profile.folder, {
    executablePath: chromiumPath, headless: true, args: kChromiumFlags, ...phone,
  });
  const page = await context.newPage();
  await openSite(page, site.url);
  await waitForServiceWorker(page);
  const cdp = await context.newCDPSession(page);
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  await context.close();
  profile.remove();
});
