// The README's pictures of the web reader at a phone's size: the list, an item by day and by
// night, the show.   node web/test/screenshots.mjs [OUT_FOLDER]   (default: docs/)
import { resolve } from 'node:path';
import { launch, openBase, openSite, menu } from './harness.mjs';

const out = resolve(process.argv[2] || 'docs');
const site = await launch();
const { context, page } = await site.open({
  viewport: { width: 360, height: 740 }, deviceScaleFactor: 1, isMobile: true, hasTouch: true,
});
await page.clock.install();
await openSite(page, site.url);
await page.screenshot({ path: `${out}/web-list.png` });
await openBase(page, 'Тосты');
await page.locator('#next-key').tap();
await page.locator('#next-key').tap();
await page.locator('#page').blur();
await page.screenshot({ path: `${out}/web-item-day.png` });
await menu(page, 'Ночной режим');
await page.locator('#page').blur();
await page.screenshot({ path: `${out}/web-item-night.png` });
await menu(page, 'Ночной режим');
await menu(page, 'Показ');
await page.clock.runFor(2000);
await page.locator('#show-pause').blur();
await page.screenshot({ path: `${out}/web-show.png` });
await context.close();
await site.close();
console.log(`Pictures in ${out}`);
