// Keeps the site for reading without the network: every file of the site (site.js lists
// them, with a version made from their contents) in one cache per version. A new version is
// fetched whole in the background and takes over from the next load on; older caches go.
importScripts('site.js');

const kSite = self.PESTREL_SITE;
const kCache = `pestrel-${kSite.version}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Fetched past the browser's HTTP cache, so that a version never mixes in older files.
    await cache.addAll(kSite.files.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('pestrel-') && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    // The site's own pages open as its start page.
    const cached = request.mode === 'navigate'
      ? await cache.match('index.html')
      : await cache.match(request, { ignoreSearch: true });
    return cached || fetch(request);
  })());
});
