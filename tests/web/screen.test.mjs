// The field on any screen: the largest square the visible area holds, centred, the whole of it in view
// at any size, orientation and devicePixelRatio, sharp (only the game's colours on screen), every pointer
// position mapped into the game's 800 x 800, and all of it kept through a resize during a game.

import assert from "node:assert/strict";
import { test } from "node:test";
import {
  BACKGROUND,
  HAZARD,
  HIGH_SCORE_BOX,
  PAGE,
  PLAYER,
  TEXT,
  ask,
  click,
  moveMouse,
  pageColours,
  promptShown,
  screenColours,
  troubles,
  useServedGame,
  waitFor,
} from "./harness.mjs";

const openPage = useServedGame();

const SCREENS = [
  // [what, width, height, devicePixelRatio, a phone (which lays a page without a viewport tag out at 980)]
  ["a phone upright", 360, 640, 3, true],
  ["a phone on its side", 640, 360, 3, true],
  ["a small square window", 600, 600, 1, false],
  ["a laptop's window under the browser's bars", 1366, 657, 1, false],
  ["a large screen", 1920, 1080, 1, false],
  ["a large screen at twice the pixels", 1920, 1080, 2, false],
  ["a window at twice the pixels, scaled by 1.75", 1000, 700, 2, false],
];

const colour = (rgb) => rgb.join(",");

// Where the field is on the page and whether the page scrolls.
function layout(page) {
  return page.evaluate(() => {
    const box = document.querySelector("canvas").getBoundingClientRect();
    const root = document.documentElement;
    return {
      box: [box.left, box.top, box.width, box.height],
      view: [window.innerWidth, window.innerHeight],
      scrolls: root.scrollWidth > window.innerWidth || root.scrollHeight > window.innerHeight,
      pixels: [document.querySelector("canvas").width, document.querySelector("canvas").height],
    };
  });
}

// The field is the largest square in a width x height view, centred, to within a device pixel.
function assertFits(found, width, height, ratio, what) {
  const side = Math.min(width, height);
  const [left, top, w, h] = found.box;
  const pixel = 1 / ratio + 1e-6;
  assert.deepEqual(found.view, [width, height], what + ": the page is laid out at the view's own size");
  assert.equal(found.scrolls, false, what + ": the page scrolls");
  assert.equal(w, h, what + ": the field is square");
  assert.ok(side - w < pixel && w <= side, what + ": the field is " + w + " wide, the view allows " + side);
  assert.ok(Math.abs(left - (width - w) / 2) < pixel, what + ": centred across: " + left);
  assert.ok(Math.abs(top - (height - h) / 2) < pixel, what + ": centred down: " + top);
  assert.deepEqual(found.pixels, [800, 800], what + ": the game still draws 800 x 800");
}

// Moves the mouse to whole CSS pixels near the game's point (x, y), and finds the disc centred where that
// page point falls in the game's pixels.
async function assertDiscUnderPointer(page, x, y, what) {
  const [left, top, side] = (await layout(page)).box;
  const pointer = [Math.round(left + (x * side) / 800), Math.round(top + (y * side) / 800)];
  await page.mouse.move(...pointer);
  const expected = [((pointer[0] - left) * 800) / side, ((pointer[1] - top) * 800) / side];
  const centre = (bounds) => [(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2];
  await waitFor(
    async () => {
      const bounds = await ask(page, { bounds: PLAYER });
      return bounds !== null && centre(bounds).every((value, i) => Math.abs(value - expected[i]) <= 1);
    },
    5,
    what + ": the disc at " + expected + " under the pointer",
  );
}

for (const [what, width, height, ratio, isMobile] of SCREENS) {
  const name = what + ", " + width + " x " + height + " at " + ratio;
  test("the field on " + name + ": whole, square, sharp, the disc under the pointer", async () => {
    const page = await openPage({
      storage: "38",
      viewport: { width, height },
      deviceScaleFactor: ratio,
      isMobile,
      hasTouch: isMobile,
    });
    assertFits(await layout(page), width, height, ratio, name);
    for (const [x, y] of [
      [100, 700],
      [700, 100],
      [403, 297],
    ]) {
      await assertDiscUnderPointer(page, x, y, name);
    }
    // On screen, at the device's resolution: the disc and the texts in the game's colours only.
    const checks = [
      // [what, the game's box, the colours it shows]
      ["the disc", [373, 267, 433, 327], [BACKGROUND, PLAYER]],
      ["the high score", HIGH_SCORE_BOX, [BACKGROUND, TEXT]],
      ["the score", [0, 0, 60, 40], [BACKGROUND, TEXT]],
      ["the prompt", [200, 390, 600, 430], [BACKGROUND, TEXT]],
    ];
    for (const [part, box, colours] of checks) {
      assert.deepEqual(await screenColours(page, box), colours.map(colour).sort(), name + ": " + part);
    }
    assert.deepEqual(troubles(page), []);
  });
}

test("a resize during a game refits the field, and the game goes on under the pointer", async () => {
  const page = await openPage({ viewport: { width: 1000, height: 1000 } });
  await moveMouse(page, 400, 200);
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
  const frames = () => page.evaluate(() => korvandelProbe.gameFrames);
  for (const [width, height] of [
    [500, 900], // a narrow window
    [900, 500], // turned on its side
    [1366, 657],
  ]) {
    const before = await frames();
    await page.setViewportSize({ width, height });
    const what = "resized to " + width + " x " + height;
    const side = Math.min(width, height);
    const refitted = ([left, top, w]) =>
      w === side && Math.abs(left - (width - side) / 2) < 1 && Math.abs(top - (height - side) / 2) < 1;
    await waitFor(async () => refitted((await layout(page)).box), 5, what);
    assertFits(await layout(page), width, height, 1, what);
    await assertDiscUnderPointer(page, 650, 150, what);
    assert.ok((await frames()) > before, what + ": the game goes on");
  }
});

// Fractional ratios, where a square placed off the device-pixel grid blends its edge rows and columns with
// the page around it.
const FRACTIONAL = [
  // [width, height, devicePixelRatio]
  [800, 600, 1.25],
  [412, 915, 1.5],
  [412, 915, 2.625],
  [915, 412, 2.625],
];

for (const [width, height, ratio] of FRACTIONAL) {
  test("the whole page at " + width + " x " + height + " and ratio " + ratio + " shows only the page's and the game's colours", async () => {
    const page = await openPage({ viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
    await page.mouse.click(5, 5); // the page around the field: no game starts, the control stays as it is
    // The page's controls (full screen, the replays) are the page's own drawing, left out.
    const control = await page.evaluate(() =>
      Array.from(document.querySelectorAll("button"))
        .map((button) => button.getBoundingClientRect())
        .filter((box) => box.width > 0)
        .map((box) => ({ x: box.x, y: box.y, width: box.width, height: box.height })),
    );
    const allowed = [PAGE, BACKGROUND, TEXT, PLAYER, HAZARD].map(colour);
    const found = await pageColours(page, control);
    assert.deepEqual(found.filter((c) => !allowed.includes(c)), [], "colours other than the page's and the game's");
  });
}
