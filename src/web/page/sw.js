// The page's service worker: every file of the page is kept, so that it
// opens offline once it has been loaded. The network is asked first, so a
// newer page replaces the kept one whenever the server can be reached.
'use strict';
const CACHE = 'spirelle-1';
const FILES = ['./', 'index.html', 'page.css', 'page.js', 'spirelle.js', 'spirelle.wasm',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n)))));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  const key = url.origin === location.origin ? url.pathname.replace(/.*\//, '') || './' : null;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok && key !== null) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(event.request.url.split('?')[0], copy));
    }
    return response;
  }).catch(() => caches.match(event.request, { ignoreSearch: true })));
});
