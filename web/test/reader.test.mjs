// The reader at a phone's size with touch and at a desktop's size: the same pages as psl
// (the same core through both front-ends), stepping, search, favourites, settings, the show.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  desktop, flat, launch, menu, openBase, openSite, pageText, phone, psl, pslPages, sampleBase, strip,
} from './harness.mjs';

const kToasts = sampleBase('23_toasts.psl');
const kJokes = sampleBase('23_anec.psl');

let site;
before(async () => { site = await launch(); });
after(async () => { await site.close(); });

// Steps with the device's own gesture: a tap on "Далее" on the phone, the key on a desktop.
async function stepForward(page, device) {
  if (device === phone) await page.locator('#next-key').tap();
  else await page.keyboard.press('ArrowRight');
}

// Every page of the ring, read by stepping once round it.
async function readRing(page, device, count) {
  const texts = [];
  for (let i = 0; i < count; ++i) {
    await stepForward(page, device);
    texts.push(await pageText(page));
  }
  return texts;
}

// A swipe made of touch points, as a finger makes it, from one point to another.
async function swipe(page, from, to) {
  const cdp = await page.context().newCDPSession(page);
  const at = (t) => [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  for (let i = 1; i <= 5; ++i) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(i / 5) });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

async function search(page, word) {
  await page.locator('#search-word').fill(word);
  await page.locator('#search-form').getByRole('button', { name: 'Найти' }).click();
}

async function messageText(page) {
  await page.waitForSelector('#message[open]');
  const text = await page.locator('#message-text').innerText();
  await page.locator('#message-ok').click();
  return text;
}

for (const [name, device] of [['phone', phone], ['desktop', desktop]]) {
  describe(`at a ${name}'s size`, () => {
    test('the list and every page of a base are those of the core, as psl shows them', async () => {
      const { context, page } = await site.open(device);
      await openSite(page, site.url);
      const names = await page.locator('.base-name').allInnerTexts();
      const siteList = await page.evaluate(() => globalThis.PESTREL_SITE.bases);
      const expected = siteList.map((file) => psl('list', sampleBase(file)).trim().split('\t')[5]);
      assert.deepEqual(names, expected);

      await openBase(page, 'Тосты');
      assert.equal(await pageText(page), flat(psl('show', kToasts, 'info', '--text')));
      const expectedPages = pslPages(kToasts);
      const count = expectedPages.length;
      assert.equal(await strip(page), `Тосты · ${count}`);
      const strips = [];
      const ring = [];
      for (let i = 0; i < count; ++i) {
        await stepForward(page, device);
        ring.push(await pageText(page));
        strips.push(await strip(page));
      }
      assert.deepEqual([...ring].sort(), [...expectedPages].sort(), 'each item once, as psl shows it');
      assert.deepEqual(strips, ring.map((_, i) => `Тосты · ${i + 1} / ${count}`), 'the items read, counted from the first');
      await stepForward(page, device);
      assert.equal(await pageText(page), ring[0], 'the ring comes round in the same order');
      assert.equal(await strip(page), `Тосты · 1 / ${count} · с начала`, 'a full pass is told once');

      // Backwards to the first place and round the start, by the key or the swipe.
      const back = device === phone ? () => swipe(page, { x: 60, y: 300 }, { x: 320, y: 300 }) : () => page.keyboard.press('ArrowLeft');
      const place = Number(strips[0].match(/· (\d+) \//)[1]);
      for (let p = place - 1; p >= 1; --p) {
        await back();
        assert.equal(await strip(page), `Тосты · ${p} / ${count}`);
      }
      await back();
      assert.equal(await strip(page), `Тосты · ${count} / ${count} · с конца`);
      if (device === phone) {
        await swipe(page, { x: 320, y: 300 }, { x: 60, y: 300 });
        assert.equal(await strip(page), `Тосты · 1 / ${count} · с начала`);
        // Mostly upwards: a scroll, not a step.
        await swipe(page, { x: 200, y: 600 }, { x: 120, y: 300 });
        assert.equal(await strip(page), `Тосты · 1 / ${count} · с начала`);
      }
      await context.close();
    });

    test('night mode and the asterisks give the pages of psl show --night --mask', async () => {
      const { context, page } = await site.open(device);
      await openSite(page, site.url);
      await openBase(page, 'Армейские анекдоты');
      await menu(page, 'Ночной режим');
      await menu(page, 'Звездочки');
      assert.equal(await pageText(page), flat(psl('show', kJokes, 'info', '--text')));
      const colours = await page.locator('#page').evaluate((e) => [getComputedStyle(e).backgroundColor, getComputedStyle(e).color]);
      assert.deepEqual(colours, ['rgb(0, 0, 0)', 'rgb(0, 255, 0)']);
      const expected = pslPages(kJokes, '--mask');
      assert.notDeepEqual(expected, pslPages(kJokes), 'the base has words to mask');
      const ring = await readRing(page, device, expected.length);
      assert.deepEqual(ring.sort(), expected.sort());
      await context.close();
    });

    test('Найти, Найти далее, Найти все and ё = е find what psl search finds', async () => {
      const { context, page } = await site.open(device);
      await openSite(page, site.url);
      await openBase(page, 'Тосты');
      const hits = psl('search', kToasts, 'за', '--all').trim().split('\n').map((line) => Number(line.split('\t')[0]));
      assert.ok(hits.length >= 3);
      await menu(page, 'Найти');
      await search(page, 'за');
      assert.equal(await pageText(page), flat(psl('show', kToasts, String(hits[0]), '--text')));
      await menu(page, 'Найти далее');
      assert.equal(await pageText(page), flat(psl('show', kToasts, String(hits[1]), '--text')));

      await menu(page, 'Найти все');
      await search(page, 'за');
      await page.waitForSelector('#matches[open]');
      assert.equal(await page.locator('#matches-count').innerText(), `Найдено: ${hits.length}`);
      assert.equal(await page.locator('.match').count(), hits.length);
      for (const mark of await page.locator('.match b').allInnerTexts()) assert.equal(mark.toLowerCase(), 'за');
      await page.locator('.match').nth(2).click();
      assert.equal(await pageText(page), flat(psl('show', kToasts, String(hits[2]), '--text')));
      await menu(page, 'Найти далее');
      assert.equal(await pageText(page), flat(psl('show', kToasts, String(hits[3]), '--text')));

      // Wildcards, and a word that is not there.
      const wild = Number(psl('search', kToasts, 'д?м').split('\t')[0]);
      await menu(page, 'Найти');
      await search(page, 'д?м');
      assert.equal(await pageText(page), flat(psl('show', kToasts, String(wild), '--text')));
      await menu(page, 'Найти');
      await search(page, 'щщщ');
      assert.equal(await messageText(page), 'Ничего не найдено.');

      // "ёлка" only through the option.
      await page.keyboard.press('Escape');
      await openBase(page, 'Армейские анекдоты');
      await menu(page, 'Найти');
      await search(page, 'елка');
      assert.equal(await messageText(page), 'Ничего не найдено.');
      await menu(page, 'ё = е в поиске');
      await menu(page, 'Найти');
      await search(page, 'елка');
      const yo = Number(psl('search', kJokes, 'елка', '--yo').split('\t')[0]);
      assert.equal(await pageText(page), flat(psl('show', kJokes, String(yo), '--text')));
      await context.close();
    });
  });
}

test('favourites, sizes, night and "Продолжать с места" outlive a reload', async () => {
  const { context, page } = await site.open(phone);
  await openSite(page, site.url);
  await openBase(page, 'Тосты');
  assert.equal(await page.locator('#favourite-key').isDisabled(), true, 'no item on the information page');
  await page.locator('#next-key').tap();
  await page.locator('#next-key').tap();
  const kept = await pageText(page);
  await page.locator('#favourite-key').tap();
  assert.equal(await page.locator('#favourite-key').getAttribute('aria-pressed'), 'true');
  await menu(page, 'Крупный');
  assert.equal(await page.locator('#page').getAttribute('data-size'), '3');
  await menu(page, 'Ночной режим');
  await menu(page, 'Продолжать с места');
  const place = Number((await strip(page)).match(/· (\d+) \//)[1]);
  await page.locator('#close-base').tap();
  await page.locator('#library').waitFor();

  await page.reload();
  await page.waitForSelector('body[data-ready]');
  assert.equal(await page.locator('.base-name').first().innerText(), 'Избранное');
  assert.equal(await page.locator('html').getAttribute('data-night'), '');
  await openBase(page, 'Избранное');
  assert.equal(await page.locator('#page').getAttribute('data-size'), '3');
  // One favourite: it is shown at once, as a base of one item is.
  assert.equal(await pageText(page), kept);
  assert.equal(await page.locator('#next-key').isHidden(), true);
  await page.locator('#close-base').tap();

  // Reopened in the same order, at the item after the one left.
  await openBase(page, 'Тосты');
  await page.locator('#next-key').tap();
  assert.match(await strip(page), new RegExp(`^Тосты · ${place + 1} /`));
  await page.locator('#previous-key').tap();
  assert.equal(await pageText(page), kept);
  // Taking the mark away; the row goes once the viewer closes.
  await page.keyboard.press('Control+D');
  assert.equal(await page.locator('#favourite-key').getAttribute('aria-pressed'), 'false');
  await page.keyboard.press('Escape');
  await page.locator('#library').waitFor();
  assert.notEqual(await page.locator('.base-name').first().innerText(), 'Избранное');
  await context.close();
});

test('the desktop keys: sizes, night, copy, close', async () => {
  const { context, page } = await site.open(desktop, { permissions: ['clipboard-read', 'clipboard-write'] });
  await openSite(page, site.url);
  await openBase(page, 'Игры и конкурсы');
  await page.keyboard.press('n');
  await page.keyboard.press('Control+Equal');
  assert.equal(await page.locator('#page').getAttribute('data-size'), '3');
  await page.keyboard.press('Control+Minus');
  await page.keyboard.press('Control+Minus');
  assert.equal(await page.locator('#page').getAttribute('data-size'), '1');
  await page.keyboard.press('Control+0');
  assert.equal(await page.locator('#page').getAttribute('data-size'), '2');
  await page.keyboard.press('Control+Shift+N');
  assert.equal(await page.locator('html').getAttribute('data-night'), '');
  await page.keyboard.press('Control+C');
  // The page writes the clipboard asynchronously; a fresh profile's starts empty.
  const copied = await page.evaluate(async () => {
    for (let i = 0; i < 100; ++i) {
      const text = await navigator.clipboard.readText();
      if (text) return text;
      await new Promise((done) => setTimeout(done, 20));
    }
    return '';
  });
  assert.equal(flat(copied), await pageText(page));
  await page.keyboard.press('Escape');
  await page.locator('#library').waitFor();
  await context.close();
});

test('the show: full page, pause, steps, the reading time, and back to the viewer', async () => {
  const { context, page } = await site.open(phone);
  await page.clock.install();
  await openSite(page, site.url);
  await openBase(page, 'Тосты');
  await menu(page, 'Показ');
  await page.waitForSelector('#show:not([hidden])');
  const start = await strip(page);
  assert.match(start, /^Тосты · \d+ \/ \d+$/, 'started on the information page, the show begins with an item');
  const first = await pageText(page, '#show-page');
  assert.equal(first, await pageText(page));
  // A page stays for max(characters / 20, 6) seconds, then the next one comes.
  await page.clock.runFor(5000);
  assert.equal(await strip(page), start);
  await page.clock.runFor(60000);
  assert.notEqual(await strip(page), start);
  await page.keyboard.press('Space');
  assert.equal(await page.locator('#show-pause').getAttribute('aria-pressed'), 'true');
  const paused = await strip(page);
  await page.clock.runFor(120000);
  assert.equal(await strip(page), paused, 'a paused page stays');
  await page.locator('#show-next').tap();
  assert.notEqual(await strip(page), paused);
  const shown = await pageText(page, '#show-page');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#show', { state: 'hidden' });
  assert.equal(await pageText(page), shown, 'the viewer stays at the item shown');
  await context.close();
});

test('a base of one item: no stepping, no search, no show', async () => {
  const { context, page } = await site.open(desktop);
  await openSite(page, site.url);
  await openBase(page, 'О празднике');
  assert.equal(await pageText(page), flat(psl('show', sampleBase('23_about.psl'), '0', '--text')));
  assert.equal(await page.locator('#next-key').isHidden(), true);
  await page.locator('#menu-key').click();
  const entries = await page.locator('#menu [role^="menuitem"]').allInnerTexts();
  for (const absent of ['Назад', 'Найти', 'Найти все', 'Показ']) {
    assert.ok(!entries.some((e) => e.endsWith(absent)), absent);
  }
  await page.keyboard.press('Escape');
  await page.keyboard.press('F5');
  assert.equal(await page.locator('#show').isHidden(), true);
  await context.close();
});
