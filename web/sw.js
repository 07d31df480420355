// The game's service worker: keeps the whole build so a second visit plays without a
// network. scripts/web.sh fills in the build's version and files. A new build (this file
// changes with it) installs beside the old one, takes over at once and removes the old files;
// the visit that found it keeps playing what it loaded, the next one plays the new build.
'use strict';
const BUILD = /*LS_SW_BUILD*/ { version: 'dev', files: [] };
const CACHE = 'little-school-' + BUILD.version;

self.addEventListener('install', (event) => {
  // The files the page just fetched come from the browser's cache (their names carry their
  // hash and are cached for a year), so this costs no second download.
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(BUILD.files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('little-school-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  // The page itself, whatever its query (?seed=3), is the cached index.html.
  const key = req.mode === 'navigate' ? new URL('index.html', self.registration.scope).href : req;
  event.respondWith(
    caches.open(CACHE).then((c) => c.match(key, { ignoreSearch: req.mode === 'navigate' })).then((hit) => hit || fetch(req)),
  );
});
