// Keeps the page for offline use: its files are cached when this worker is installed, and
// every visit is then served from that cache. A new build is a new version, which replaces
// the cache. The page's requests never leave for anywhere but its own server.
"use strict";
const version = "@VERSION@";
const files = @FILES@;
const cacheName = "zorabel-" + version;

self.addEventListener("install", (event) => {
  // Revalidated rather than fetched again: the visit that installs the worker has just
  // downloaded them.
  const requests = files.map((file) => new Request(file, { cache: "no-cache" }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(requests))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("zorabel-") && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The page's address may carry a query (the test mode's): it is the same page.
  const navigation = request.mode === "navigate";
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: navigation })
      .then((hit) => hit || (navigation && new URL(request.url).pathname.endsWith("/index.html")
        ? cache.match("./") : undefined)))
    .then((hit) => hit || fetch(request)));
});
