// The waiting screen on the page: the layout the desktop shows, the disc under the cursor, and a page that
// holds the canvas and nothing over it.

import assert from "node:assert/strict";
import { test } from "node:test";
import {
  BACKGROUND,
  PLAYER,
  TEXT,
  TITLE,
  ask,
  moveMouse,
  troubles,
  useServedGame,
  waitFor,
} from "./harness.mjs";

const openPage = useServedGame();

test("the waiting screen's layout, and the disc follows the mouse", async () => {
  const page = await openPage({ storage: "0" });
  assert.equal(await page.title(), TITLE);

  // The canvas fills the 1000 x 1000 view, the largest square in it, and nothing covers it.
  const box = await page.locator("canvas").boundingBox();
  assert.deepEqual([box.x, box.y, box.width, box.height], [0, 0, 1000, 1000]);
  const topmost = await page.evaluate(
    ([x, y]) => document.elementFromPoint(x, y) === document.querySelector("canvas"),
    [box.x + 400, box.y + 400],
  );
  assert.ok(topmost, "something covers the canvas");

  await moveMouse(page, 300, 500);
  await waitFor(async () => String(await ask(page, { pixel: [300, 500] })) === String(PLAYER), 5, "the disc at the cursor");
  const checks = [
    // [what, question, expected]
    ["the disc, radius 20 around the cursor", { bounds: PLAYER }, [280, 480, 320, 520]],
    ["the background, bottom left", { pixel: [5, 795] }, BACKGROUND],
    ["the background, bottom right", { pixel: [790, 790] }, BACKGROUND],
    ["no text between the top line and the prompt", { bounds: TEXT, box: [0, 60, 800, 380] }, null],
  ];
  for (const [what, question, expected] of checks) {
    assert.deepEqual(await ask(page, question), expected, what);
  }
  const score = await ask(page, { bounds: TEXT, box: [0, 0, 100, 60] });
  assert.deepEqual(score.slice(0, 2), [10, 10], "the score at (10, 10)");
  const highScore = await ask(page, { bounds: TEXT, box: [400, 0, 800, 60] });
  assert.equal(highScore[1], 10, "the high score's top");
  assert.ok(highScore[2] <= 790 && highScore[2] >= 786, "the high score 10 px from the right edge: " + highScore);
  const prompt = await ask(page, { bounds: TEXT, box: [0, 380, 800, 440] });
  assert.equal(prompt[1], 400, "the prompt's top on the centre line");
  assert.ok(Math.abs((prompt[0] + prompt[2]) / 2 - 400) <= 3, "the prompt centred: " + prompt);

  await moveMouse(page, 650, 120);
  await waitFor(
    async () => String(await ask(page, { bounds: PLAYER })) === String([630, 100, 670, 140]),
    5,
    "the disc to follow the mouse",
  );

  // Only what changed goes to the canvas: the disc and the texts, redrawn each frame, not the background.
  const put = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const stats = korvandelProbe;
        const start = [stats.pixelsPut, stats.animationFrames];
        setTimeout(() => resolve([stats.pixelsPut - start[0], stats.animationFrames - start[1]]), 500);
      }),
  );
  assert.ok(put[1] > 0 && put[0] / put[1] < 0.1 * 800 * 800, "pixels put per shown frame: " + put[0] / put[1]);
  assert.deepEqual(troubles(page), [], "nothing but log lines on the console");
});
