// The page's kept files as the browser may leave them: the site's cache cleared while a game plays (a
// player clearing the site's data, storage pressure), or a kept file damaged (a disk fault, an interrupted
// write). Served online, the page plays, and its build's cache is whole again, so it plays offline too.

import assert from "node:assert/strict";
import { readdirSync, statSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { WEB_DIR, click, promptShown, troubles, useServedGame, waitFor, waitForFirstPicture } from "./harness.mjs";

const openServedGame = useServedGame();

// Every file of the build the worker keeps, by its path on the server, with its size; the page's folder
// is kept as its index.html.
function buildFiles() {
  const files = {};
  for (const name of readdirSync(WEB_DIR, { recursive: true })) {
    const file = path.join(WEB_DIR, name);
    if (name !== "service-worker.js" && statSync(file).isFile()) {
      files["/" + name.split(path.sep).join("/")] = statSync(file).size;
    }
  }
  files["/"] = files["/index.html"];
  return files;
}

// What the page's caches hold: each cache's files by path, with their sizes.
const cachesHeld = (page) =>
  page.evaluate(async () => {
    const held = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      held[name] = {};
      for (const request of await cache.keys()) {
        held[name][new URL(request.url).pathname] = (await (await cache.match(request)).arrayBuffer()).byteLength;
      }
    }
    return held;
  });

// Opens the game and waits until its worker has kept the build, whose cache's name it returns.
async function openKept(options) {
  const page = await openServedGame(options);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const held = await cachesHeld(page);
  assert.deepEqual(Object.values(held), [buildFiles()], "the build kept whole at the first visit");
  return { page, cache: Object.keys(held)[0] };
}

const sameFiles = (held, files) =>
  Object.keys(files).length === Object.keys(held).length && Object.entries(files).every(([name, size]) => held[name] === size);

// Waits a little for the build's cache to be whole again, as a player does not go offline the moment a
// page has loaded; whether it is, is for the caller to find.
async function settle(page, cache) {
  try {
    await waitFor(async () => sameFiles((await cachesHeld(page))[cache] || {}, buildFiles()), 10, "");
  } catch {
    // told by the caller's checks
  }
}

test("after the site's cache is cleared during a game, a visit online makes the page play offline again", async () => {
  const { page, cache } = await openKept({ storage: "38" });
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
  await page.evaluate(async () => {
    for (const name of await caches.keys()) {
      await caches.delete(name);
    }
  });
  await page.reload();
  await waitForFirstPicture(page);
  await settle(page, cache);
  assert.deepEqual(await cachesHeld(page), { [cache]: buildFiles() }, "the build's cache, whole again");
  await page.context().setOffline(true);
  await page.reload();
  await waitForFirstPicture(page);
  assert.equal(await page.evaluate(() => localStorage.getItem("hs.txt")), "38", "the stored best, untouched");
  assert.deepEqual(troubles(page), []);
  await page.context().close();
});

// The kept files damaged, by their path on the server: the page's folder is what a visit loads first.
const DAMAGED = ["/korvandel.wasm", "/korvandel.js", "/korvandel.data", "/"];

for (const damaged of DAMAGED) {
  test("a kept " + damaged + " cut to half is fetched again: the page plays, and the cache is whole", async () => {
    const { page, cache } = await openKept();
    await page.reload(); // from the kept files now, as every later visit is
    await waitForFirstPicture(page);
    await page.evaluate(
      async ({ cache, damaged }) => {
        const kept = await caches.open(cache);
        const response = await kept.match(damaged);
        const body = await response.arrayBuffer();
        await kept.put(damaged, new Response(body.slice(0, body.byteLength >> 1), { headers: response.headers }));
      },
      { cache, damaged },
    );
    assert.notDeepEqual((await cachesHeld(page))[cache], buildFiles(), "the kept file damaged");
    await page.reload();
    await waitForFirstPicture(page);
    await settle(page, cache);
    assert.deepEqual(await cachesHeld(page), { [cache]: buildFiles() }, "the build's cache, whole again");
    assert.deepEqual(troubles(page), []);
    await page.context().close();
  });
}
