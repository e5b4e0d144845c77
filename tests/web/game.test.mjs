// A whole game on the page: a click starts it, hazards fly, a hit ends it; the best score survives a
// reload through local storage, and a storage that refuses writes only warns.

import assert from "node:assert/strict";
import { test } from "node:test";
import {
  HAZARD,
  HIGH_SCORE_BOX,
  PLAYER,
  TEXT,
  ask,
  click,
  mask,
  moveMouse,
  pagePoint,
  promptShown,
  troubles,
  useServedGame,
  waitFor,
  waitForFirstPicture,
} from "./harness.mjs";

const openPage = useServedGame();

// Starts a game with the cursor at (x, y).
async function startGame(page, x, y) {
  await moveMouse(page, x, y);
  await waitFor(async () => String(await ask(page, { pixel: [x, y] })) === String(PLAYER), 5, "the disc at the cursor");
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
}

test("a click starts a game, hazards fly in, a hit ends it", async () => {
  const page = await openPage({ storage: "5" });
  await startGame(page, 400, 200);
  assert.equal(await ask(page, { bounds: TEXT, box: HIGH_SCORE_BOX }), null, "no high score while playing");
  await waitFor(() => ask(page, { count: HAZARD }), 5, "the first hazard");
  await waitFor(
    async () => {
      const bounds = await ask(page, { bounds: HAZARD, box: [20, 20, 780, 780] });
      return bounds !== null;
    },
    10,
    "a hazard in flight",
  );
  await waitFor(() => promptShown(page), 30, "the hit that ends the game");
  assert.equal(await ask(page, { count: HAZARD }), 0, "the end of a game clears every hazard");
  assert.notEqual(await ask(page, { bounds: TEXT, box: HIGH_SCORE_BOX }), null, "the high score is back");
  assert.equal(await page.evaluate(() => localStorage.getItem("hs.txt")), "5", "a lower score leaves the best");
  assert.deepEqual(troubles(page), []);
});

test("the score the game writes is in local storage, and on the waiting screen after a reload", async () => {
  // Stored with blanks around it, which the game reads past and does not write back: the key's new text
  // shows that the game's own write reached local storage.
  const page = await openPage({ storage: " 7\n" });
  const seven = await mask(page, TEXT, HIGH_SCORE_BOX);
  await startGame(page, 400, 200);
  await waitFor(() => promptShown(page), 30, "the hit that ends the game");
  await waitFor(async () => (await page.evaluate(() => localStorage.getItem("hs.txt"))) === "7", 5, "the game's write");
  const keys = await page.evaluate(() => Object.keys(localStorage).sort());
  // The finished game's replays are kept too (replays.js), the last and the best.
  assert.deepEqual(
    keys,
    ["hs.txt", "korvandel/files", "replay-best.rep", "replay-last.rep"],
    "the score, the list of kept files and the game's replays, no file of the save's own",
  );

  await page.reload();
  await waitForFirstPicture(page);
  assert.equal(await mask(page, TEXT, HIGH_SCORE_BOX), seven, "the high score after the reload");
  const zero = await openPage({ storage: "0" });
  assert.notEqual(await mask(zero, TEXT, HIGH_SCORE_BOX), seven, "the high score's text tells numbers apart");
  assert.deepEqual(troubles(page), []);
});

test("a storage that refuses writes warns on the console, and the game goes on", async () => {
  const refuse = () => {
    Storage.prototype.setItem = () => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    };
  };
  const page = await openPage({ initScript: refuse });
  await startGame(page, 400, 200);
  await waitFor(() => promptShown(page), 30, "the hit that ends the game");
  await waitFor(
    () => page.lines.some((line) => line.startsWith("warning WARNING: STORAGE: [hs.txt] could not be saved")),
    5,
    "the warning",
  );
  await startGame(page, 400, 200); // the game goes on
});

test("a press and release between two animation frames still starts a game", async () => {
  const page = await openPage();
  await moveMouse(page, 400, 200);
  await waitFor(async () => String(await ask(page, { pixel: [400, 200] })) === String(PLAYER), 5, "the disc at the cursor");
  const [clientX, clientY] = await pagePoint(page, 400, 200);
  await page.evaluate(
    ([clientX, clientY]) => {
      // Both events in one task, so no animation frame can come between them.
      const canvas = document.querySelector("canvas");
      const at = { clientX, clientY, button: 0, isPrimary: true, pointerType: "mouse", bubbles: true };
      canvas.dispatchEvent(new PointerEvent("pointerdown", { ...at, buttons: 1 }));
      canvas.dispatchEvent(new PointerEvent("pointerup", { ...at, buttons: 0 }));
    },
    [clientX, clientY],
  );
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
});
