// The page's service worker: the first visit keeps this build's files in a
// cache of its own, so later visits start from it and play with no network.
// Every file but the page has a content-hashed name, so one build's files
// never mix with another's; a new build fills its own cache whole before it
// takes over, then the old cache goes.
'use strict';
const FILES = __STILTS_FILES__;
// The page registers the worker with its own finding (sw.js?simd=1 or 0), so
// both take the same build of the program; the cache keeps only that one.
const SIMD = new URL(self.location.href).searchParams.get('simd') !== '0';
// A browser that gains SIMD (an update) takes the other build whole, in a
// cache of its own; the old one goes on activation as an old build's does.
const CACHE = 'stilts-' + FILES.build + (SIMD ? '' : '-plain');
const ASSETS = Object.keys(FILES.names).map((base) => (!SIMD && FILES.plain.names[base]) || FILES.names[base]);

self.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // All or nothing: addAll fails (and the install with it) if any file is missing.
    await cache.addAll(['./', ...ASSETS]);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('stilts-') && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  if (req.mode === 'navigate') {
    // The page from the network when there is one (a new build shows up at
    // once), else this build's copy; its query (?level=3) does not matter.
    e.respondWith((async () => {
      try {
        return await fetch(req);
      } catch (err) {
        const cached = await caches.match('./', { cacheName: CACHE });
        if (cached) return cached;
        throw err;
      }
    })());
    return;
  }
  // A hashed name never changes its bytes: the cache answers for good.
  e.respondWith((async () => {
    const cached = await caches.match(req, { cacheName: CACHE, ignoreSearch: true });
    return cached || fetch(req);
  })());
});
