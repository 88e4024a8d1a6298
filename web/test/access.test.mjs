// Accessibility: axe-core finds no serious or critical violation on the list, the viewer,
// the menu, the search and the list of matches, by day and by night; every control is
// reached by the keyboard and has a name.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { desktop, launch, openBase, openSite, phone } from './harness.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let site;
before(async () => { site = await launch(); });
after(async () => { await site.close(); });

async function seriousViolations(page) {
  // Given through the driver, as the page's own policy allows no script from elsewhere.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const result = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

for (const [name, device] of [['phone', phone], ['desktop', desktop]]) {
  for (const night of [false, true]) {
    test(`axe at a ${name}'s size${night ? ', at night' : ''}: list, viewer, menu, search, matches`, async () => {
      const { context, page } = await site.open(device);
      await openSite(page, site.url);
      const where = [];
      const check = async (screen) => {
        for (const violation of await seriousViolations(page)) where.push(`${screen}: ${violation}`);
      };
      if (night) {
        await openBase(page, 'Тосты');
        await page.locator('#menu-key').click();
        await page.locator('#menu').getByRole('menuitemcheckbox', { name: 'Ночной режим' }).click();
        await page.locator('#close-base').click();
      }
      await check('list');
      await openBase(page, 'Армейские анекдоты');
      await page.locator('#next-key').click();
      await check('viewer');
      await page.locator('#menu-key').click();
      await check('menu');
      await page.locator('#menu').getByRole('menuitem', { name: 'Найти все' }).click();
      await page.waitForSelector('#search[open]');
      await check('search');
      await page.locator('#search-word').fill('а');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#matches[open]');
      await check('matches');
      assert.deepEqual(where, []);
      await context.close();
    });
  }
}

// The names the keyboard reaches, in order, by Tab from the start of the document.
async function tabStops(page, count) {
  const names = [];
  for (let i = 0; i < count; ++i) {
    await page.keyboard.press('Tab');
    names.push(await page.evaluate(() => {
      const e = document.activeElement;
      const label = e.labels && e.labels.length ? e.labels[0].textContent : '';
      return (e.getAttribute('aria-label') || label || e.textContent || '').trim().split('\n')[0];
    }));
  }
  return names;
}

test('every control is reached by the keyboard, and the reader is used without a pointer', async () => {
  const { context, page } = await site.open(desktop);
  await openSite(page, site.url);
  const list = await tabStops(page, 7);
  const bases = await page.locator('.base-name').allInnerTexts();
  for (const base of bases) assert.ok(list.some((n) => n.startsWith(base)), base);
  assert.ok(list.includes('Открыть файл…'));

  // Open by Enter, step, menu by keys, close.
  await page.locator('.base', { hasText: 'Тосты' }).focus();
  await page.keyboard.press('Enter');
  await page.waitForSelector('#viewer:not([hidden])');
  await page.keyboard.press('ArrowRight');
  const viewer = await tabStops(page, 6);
  for (const control of ['Закрыть', 'В избранное', 'Меню', 'Назад', 'Далее']) {
    assert.ok(viewer.includes(control), `${control} in ${viewer}`);
  }
  await page.locator('#menu-key').focus();
  await page.keyboard.press('Enter');
  const first = await page.evaluate(() => document.activeElement.textContent);
  assert.equal(first, 'Назад');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'В избранное');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-checked')), 'false');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Ночной режим');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#menu').isHidden(), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'menu-key');
  await page.keyboard.press('Escape');
  await page.locator('#library').waitFor();
  await context.close();
});
