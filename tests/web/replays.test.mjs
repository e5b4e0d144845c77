// The page's replays: a finished game is kept as the last and the best in local storage and offered for
// download beside the field; a replay file dropped on the page plays, without a click, and leaves the
// best score as it was.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";
import { PLAYER, ask, click, moveMouse, promptShown, troubles, useServedGame, waitFor, waitForFirstPicture } from "./harness.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
// Made by the page's own build (tools/math_check/replay_games): its cursor starts in the middle.
const MADE_ON_THE_PAGE = readFileSync(path.join(HERE, "../replay/made_elsewhere/page-musl.rep"));

const openPage = useServedGame();
const WIDE = { width: 1200, height: 800 }; // a margin beside the field, where the links fit

// The bytes of a kept file, from its local storage key (one character a byte).
const keptBytes = (page, key) =>
  page.evaluate((name) => {
    const text = localStorage.getItem(name);
    return text === null ? null : Array.from(text, (c) => c.charCodeAt(0));
  }, key);

test("a finished game is kept as the last and the best, and each downloads as it is kept", async () => {
  const page = await openPage({ storage: "5", viewport: WIDE });
  assert.equal(await page.locator("#replays").isVisible(), false, "nothing to offer before a game");
  await moveMouse(page, 400, 200);
  await waitFor(async () => String(await ask(page, { pixel: [400, 200] })) === String(PLAYER), 5, "the disc");
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
  await waitFor(() => promptShown(page), 30, "the hit that ends the game");
  const last = await waitFor(() => keptBytes(page, "replay-last.rep"), 5, "the kept replay");
  assert.equal(String.fromCharCode(...last.slice(0, 4)), "KVRP");
  assert.deepEqual(await keptBytes(page, "replay-best.rep"), last);

  await waitFor(() => page.locator("#replays").isVisible(), 5, "the links beside the field");
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByText("Last game").click()]);
  assert.equal(download.suggestedFilename(), "korvandel-last.rep");
  const saved = readFileSync(await download.path());
  assert.deepEqual(Array.from(saved), last);
  assert.deepEqual(troubles(page), []);
});

test("a dropped file that is no replay only warns, and the game plays on", async () => {
  const page = await openPage({ storage: "5", viewport: WIDE });
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array([1, 2, 3, 4, 5])], "notes.txt"));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await waitFor(() => page.lines.some((line) => line.includes("[notes.txt] is no replay")), 5, "the warning");
  await moveMouse(page, 400, 200);
  await waitFor(async () => String(await ask(page, { pixel: [400, 200] })) === String(PLAYER), 5, "the disc at the cursor");
});

test("a dropped replay plays by itself and leaves the best score alone", async () => {
  const page = await openPage({ storage: "5", viewport: WIDE });
  await moveMouse(page, 100, 700); // wherever the pointer is, the replay's disc is where its cursor was
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], "game.rep"));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, Array.from(MADE_ON_THE_PAGE));
  await page.waitForEvent("load");
  await waitForFirstPicture(page);
  await waitFor(async () => !(await promptShown(page)), 10, "the replayed game, with no click");
  // The disc wanders as the recorded hand did, while the pointer rests away from it.
  const first = await ask(page, { bounds: PLAYER });
  await waitFor(async () => String(await ask(page, { bounds: PLAYER })) !== String(first), 5, "the recorded hand moving the disc");
  assert.notEqual(String(await ask(page, { pixel: [100, 700] })), String(PLAYER));
  await waitFor(() => promptShown(page), 60, "the end of the replayed game");
  assert.equal(await page.evaluate(() => localStorage.getItem("hs.txt")), "5");
  assert.equal(await page.evaluate(() => sessionStorage.getItem("korvandel/replay-to-play")), null);
  assert.deepEqual(troubles(page), []);
});
