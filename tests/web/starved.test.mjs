// The page on a machine that cannot keep up: Chromium's CPU slowed 60 times over, as on the slowest phones
// under load. The game then plays slower, as the desktop does, never in jumps: one picture shows no more
// game frames than a 30 Hz screen's refresh holds (and one more for its jitter), so a hazard at its fastest
// (7 pixels a frame) moves at most 63 pixels between two pictures.

import assert from "node:assert/strict";
import { test } from "node:test";
import { click, moveMouse, promptShown, troubles, useServedGame, waitFor } from "./harness.mjs";

const openPage = useServedGame();
const THROTTLE = 60; // times slower
const MOST_FRAMES_PER_PICTURE = 9; // 240 fps / 30 Hz, and one more
const WATCHED_MS = 6000;

test("a page starved of CPU plays slower, never more than a 30 Hz refresh's frames in one picture", async () => {
  const page = await openPage({ viewport: { width: 1000, height: 1000 } });
  await moveMouse(page, 500, 500);
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: THROTTLE });
  try {
    const start = await page.evaluate(() => {
      korvandelProbe.mostPerPicture = 0;
      return [korvandelProbe.gameFrames, korvandelProbe.animationFrames, performance.now()];
    });
    await new Promise((resolve) => setTimeout(resolve, WATCHED_MS));
    const end = await page.evaluate(() => [korvandelProbe.gameFrames, korvandelProbe.animationFrames, performance.now(), korvandelProbe.mostPerPicture]);
    const frames = end[0] - start[0];
    const pictures = end[1] - start[1];
    const seconds = (end[2] - start[2]) / 1000;
    const said = frames + " frames in " + pictures + " pictures over " + seconds.toFixed(1) + " s, at most " + end[3] + " in one";
    console.log("starved page: " + said);
    assert.ok(pictures > 0 && frames > 0, "the game goes on: " + said);
    assert.ok(end[3] <= MOST_FRAMES_PER_PICTURE, said);
  } finally {
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  }
  assert.deepEqual(troubles(page), []);
});
