// Hostile bases given to the reader through the file input: each is refused by the core with
// its reason, or shown within the sanitizer's bounds, and the tab keeps working.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { desktop, launch, openBase, openSite, pageText, strip, tempFolder } from './harness.mjs';

// A base record: magic, record, header and body sizes, 16 bytes of zeros, the header text,
// the body compressed. `lie` changes the sizes the fixed part claims.
function record(header, body, lie = {}) {
  const head = Buffer.from(header.replace(/\n/g, '\r\n'), 'latin1');
  const packed = deflateSync(body, { level: 9 });
  const fixed = Buffer.alloc(32);
  fixed.write('Psl\0', 0, 'latin1');
  fixed.writeInt32LE(lie.record ?? 32 + head.length + packed.length, 4);
  fixed.writeInt32LE(lie.header ?? head.length, 8);
  fixed.writeInt32LE(lie.body ?? body.length, 12);
  return Buffer.concat([fixed, head, packed]);
}

const header = (id, options = '') => `id=${id}\nname=${id}\ncount=1\noptions=${options}\n`;

let site;
let temp;
const files = {};
before(async () => {
  site = await launch();
  temp = tempFolder();
  const write = (name, bytes) => {
    files[name] = join(temp.folder, name);
    writeFileSync(files[name], bytes);
  };
  // 256 MiB of "a" CR LF in a file of about 260 KB.
  write('bomb.psl', record(header('bomb'), Buffer.alloc(256 * 1024 * 1024, 'a\r\n')));
  // 32 MiB of bare CR: one empty item per byte.
  write('crs.psl', record(header('crs'), Buffer.alloc(32 * 1024 * 1024, '\r')));
  // Sizes that claim more than the file holds.
  const good = record(header('liar'), Buffer.from('text\r\n'));
  write('liar.psl', record(header('liar'), Buffer.from('text\r\n'), { record: good.length + 1000 }));
  write('liar-body.psl', record(header('liar_body'), Buffer.from('text\r\n'), { body: 3 }));
  write('not-a-base.psl', Buffer.from('<html><script>alert(1)</script></html>'));
  // 20 000 tables nested, a script, a picture and a link to fetch: shown, but only as text
  // within the sanitizer's bounds.
  const tables = '<table><tr><td>'.repeat(20000) + 'Самая глубокая клетка' + '</td></tr></table>'.repeat(20000);
  const page = `${tables}<script>document.title='x'</script><img src="http://127.0.0.2/x.png">` +
    '<a href="http://127.0.0.2/">ссылка</a><iframe src="http://127.0.0.2/"></iframe>';
  write('tables.psl', record(header('tables', 'html'), Buffer.from(page.replace(/[^\x00-\x7f]/g, '?'), 'latin1')));
});
after(async () => {
  await site.close();
  temp.remove();
});

const kRefused = [
  ['bomb.psl', 'Данные базы повреждены.'],
  ['crs.psl', 'В базе слишком много записей.'],
  ['liar.psl', 'Данные базы повреждены.'],
  ['liar-body.psl', 'Данные базы повреждены.'],
  ['not-a-base.psl', 'Файл не является базой.'],
];

test('hostile bases are refused with the reason, and the tab keeps working', async () => {
  const { context, page } = await site.open(desktop);
  await openSite(page, site.url);
  for (const [name, reason] of kRefused) {
    await page.locator('#file-input').setInputFiles(files[name]);
    await page.waitForSelector('#message[open]');
    assert.equal(await page.locator('#message-text').innerText(), `Файл «${name}» не добавлен в базы.`, name);
    assert.equal(await page.locator('#message-detail').innerText(), reason, name);
    await page.locator('#message-ok').click();
    await page.waitForSelector('#message', { state: 'hidden' });
  }
  assert.equal(await page.locator('.remove').count(), 0, 'none was added');
  await openBase(page, 'Тосты');
  await page.locator('#next-key').click();
  assert.match(await strip(page), /^Тосты · \d+ \/ \d+$/);
  await context.close();
});

test('a page of nested tables, scripts and links shows its text within the bounds', async () => {
  const { context, page } = await site.open(desktop);
  const outside = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(site.url)) outside.push(request.url());
  });
  await openSite(page, site.url);
  await page.locator('#file-input').setInputFiles(files['tables.psl']);
  await page.locator('.base', { hasText: 'tables' }).waitFor();
  await openBase(page, 'tables');
  assert.match(await pageText(page), /\?+ \?+ \?+/);
  const depth = await page.locator('#page').evaluate((root) => {
    let deepest = 0;
    for (const cell of root.querySelectorAll('table')) {
      let d = 0;
      for (let e = cell; e && e !== root; e = e.parentElement) if (e.tagName === 'TABLE') ++d;
      deepest = Math.max(deepest, d);
    }
    return deepest;
  });
  assert.ok(depth <= 8, `tables nested ${depth} deep`);
  assert.equal(await page.locator('#page script, #page img, #page a, #page iframe').count(), 0);
  assert.notEqual(await page.title(), 'x');
  assert.deepEqual(outside, [], 'nothing fetched from elsewhere');
  await page.keyboard.press('Escape');
  await page.locator('#library').waitFor();
  await context.close();
});
