// service-worker.js: keeps the page's files, so the page loads and plays without the network after one
// visit. Written into the page's folder by service_worker.cmake, which fills in the build and its files.
//
// Each build is a cache of its own, named by the build (drawn from every file's content), filled whole
// when the worker installs, every file checked against its SHA-256: a file that does not match (an old
// copy from the browser's HTTP cache, say) is fetched again past that cache, and if it still does not
// match the new worker does not install and the old build stays, whole. The new worker takes over once
// no tab of the page runs the old build, and then deletes the old build's cache. The game's stored files
// are in the page's local storage, which no update touches.
//
// The cache is the browser's to clear or lose (a player clearing the site's data, storage pressure, a disk
// fault), and a file in it may come back damaged (an interrupted write): each file is checked against its
// SHA-256 every time it is served, and one missing or damaged is fetched again, checked, and kept anew.
// Every visit online also puts back whatever else of the build's cache is missing or damaged, so the page
// plays offline again after one visit.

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

// The SHA-256 of each of the build's files by its address (without a query), the page's folder as its
// index.html.
const SHAS = new Map(FILES.map(([name, sha]) => [new URL(name, self.location).href, sha]));
SHAS.set(new URL("./", self.location).href, SHAS.get(new URL("index.html", self.location).href));

// The build's file at url from the cache when it is there whole, else null.
async function kept(cache, url, sha) {
  const response = await cache.match(url);
  if (!response) {
    return null;
  }
  const body = await response.arrayBuffer();
  if (hex(await crypto.subtle.digest("SHA-256", body)) !== sha) {
    return null;
  }
  return new Response(body, { headers: response.headers });
}

// The build's file at url, whole: from the cache, else fetched, checked and kept again; null when the
// network cannot give this build's file.
async function whole(cache, url, sha) {
  const found = await kept(cache, url, sha);
  if (found) {
    return found;
  }
  try {
    const { body, headers } = await checkedFetch(url, sha);
    await cache.put(url, new Response(body, { headers }));
    return new Response(body, { headers });
  } catch {
    return null;
  }
}

// Puts back every file of the build that the cache lost or holds damaged.
async function mend(cache) {
  await Promise.all([...SHAS].map(([url, sha]) => whole(cache, url, sha)));
}

// The page's files from this build's cache, anything else from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") {
    return;
  }
  const address = new URL(event.request.url);
  const url = address.origin + address.pathname;
  const sha = SHAS.get(url);
  if (sha !== undefined && event.request.mode === "navigate") {
    event.waitUntil(caches.open(CACHE).then(mend));
  }
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      if (sha === undefined) {
        return (await cache.match(event.request, { ignoreSearch: true })) || fetch(event.request);
      }
      // Without this build's file (offline, or a newer build on the server), the network's answer, as the
      // browser would have it.
      return (await whole(cache, url, sha)) || fetch(event.request);
    })(),
  );
});
