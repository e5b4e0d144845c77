// service-worker.js: keeps the page's files, so the page loads and plays without the network after one
// visit. Written into the page's folder by service_worker.cmake, which fills in the build and its files.
//
// Each build is a cache of its own, named by the build (drawn from every file's content), filled whole
// when the worker installs, every file checked against its SHA-256: a file that does not match (an old
// copy from the browser's HTTP cache, say) is fetched again past that cache, and if it still does not
// match the new worker does not install and the old build stays, whole. The new worker takes over once
// no tab of the page runs the old build, and then deletes the old build's cache. The game's stored files
// are in the page's local storage, which no update touches.

const BUILD = "@KORVANDEL_BUILD@";
// [path relative to the page's folder, SHA-256 of its content]
const FILES = @KORVANDEL_FILES@;

// Caches are the origin's, shared with any other copy of the page served from another folder: each
// copy's names begin with its own folder.
const PREFIX = "korvandel " + self.registration.scope + " ";
const CACHE = PREFIX + BUILD;

function hex(digest) {
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The file's content and headers, checked against its SHA-256; fetched past the HTTP cache if that held
// another.
async function checkedFetch(name, sha) {
  for (const cache of ["default", "reload"]) {
    const response = await fetch(name, { cache });
    const body = await response.arrayBuffer();
    if (response.ok && hex(await crypto.subtle.digest("SHA-256", body)) === sha) {
      return { body, headers: response.headers };
    }
  }
  throw new Error("service-worker.js: " + name + " is not this build's");
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const files = await Promise.all(FILES.map(([name, sha]) => checkedFetch(name, sha)));
      const cache = await caches.open(CACHE);
      const keep = (url, { body, headers }) => cache.put(url, new Response(body, { headers }));
      await Promise.all(FILES.map(([name], i) => keep(name, files[i])));
      await keep("./", files[FILES.findIndex(([name]) => name === "index.html")]); // the page's folder
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(PREFIX) && name !== CACHE) {
          await caches.delete(name);
        }
      }
    })(),
  );
});

// The page's files from this build's cache, anything else from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") {
    return;
  }
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      return (await cache.match(event.request, { ignoreSearch: true })) || fetch(event.request);
    })(),
  );
});
