// A page that gets no animation frames (another tab in front) stands still, and does not race through the
// frames it missed when it comes back, as a minimised desktop window does.

import assert from "node:assert/strict";
import { test } from "node:test";
import { useServedGame, waitFor } from "./harness.mjs";

const openPage = useServedGame();

test("a page in the background stands still and resumes without catching up", async () => {
  const page = await openPage();
  const frames = () => page.evaluate(() => korvandelProbe.gameFrames);
  await waitFor(async () => (await frames()) > 240, 10, "a second of game frames");

  const other = await page.context().newPage();
  await other.bringToFront();
  await page.waitForTimeout(500); // let the last animation frame in front pass
  const hidden = await frames();
  await page.waitForTimeout(3000); // 720 game frames' worth of wall time
  // Headless Chromium still gives a page behind another the odd animation frame, about one a second.
  const ranBehind = (await frames()) - hidden;
  assert.ok(ranBehind <= 24, "the game ran " + ranBehind + " frames in the background");

  await page.bringToFront();
  const back = await waitFor(async () => ((await frames()) > hidden ? frames() : 0), 10, "the game to go on");
  // Catching up would run the 720 frames missed at once; the game goes on from where it stood instead.
  assert.ok(back - hidden < 240, "ran " + (back - hidden) + " frames at once on coming back");
});
