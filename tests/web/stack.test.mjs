// The page's stack: it is 64 KiB on every emscripten release (newer ones give that by default) and checked,
// so the start-up that reads a stored score fits in it instead of writing over the game's data.

import assert from "node:assert/strict";
import { test } from "node:test";
import { HIGH_SCORE_BOX, TEXT, mask, useServedGame } from "./harness.mjs";

const openPage = useServedGame();

test("a stored score is read at start-up within the page's stack", async () => {
  // A stack too small for the read aborts the page before its first picture, and opening it times out.
  const stored = await openPage({ storage: "57" });
  const lines = stored.lines.join("\n");
  assert.doesNotMatch(lines, /stack overflow|Aborted/, "the page's log:\n" + lines);

  // The score was read: the best shown differs from a page's that has none stored.
  const fresh = await openPage();
  assert.notEqual(await mask(stored, TEXT, HIGH_SCORE_BOX), await mask(fresh, TEXT, HIGH_SCORE_BOX));
  await stored.context().close();
  await fresh.context().close();
});
