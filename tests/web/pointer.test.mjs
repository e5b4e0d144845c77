// Pointers on the page: a finger, a pen and the mouse each start a game and steer the disc, a tap after a
// lost game starts the next, a pointer that leaves the field leaves the disc at its last place inside,
// and the page takes no scrolling, zooming or long-press menu.

import assert from "node:assert/strict";
import { test } from "node:test";
import { PLAYER, ask, pagePoint, promptShown, troubles, useServedGame, waitFor } from "./harness.mjs";

const openPage = useServedGame();

// A phone held upright, as players hold one.
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// One kind of pointer, driven through Chromium's own input: down, move and up at pages points.
function pointer(page, cdp, kind) {
  if (kind === "touch") {
    const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
    return {
      down: ([x, y]) => touch("touchStart", [{ x, y, id: 1 }]),
      move: ([x, y]) => touch("touchMove", [{ x, y, id: 1 }]),
      up: () => touch("touchEnd", []),
    };
  }
  let at = [0, 0];
  const mouse = (type, [x, y], held) =>
    cdp.send("Input.dispatchMouseEvent", {
      type,
      x,
      y,
      button: held || type !== "mouseMoved" ? "left" : "none",
      buttons: held ? 1 : 0,
      clickCount: type === "mouseMoved" ? 0 : 1,
      pointerType: kind,
    });
  return {
    down: async (point) => {
      at = point;
      await mouse("mouseMoved", point, false);
      await mouse("mousePressed", point, true);
    },
    move: async (point) => {
      at = point;
      await mouse("mouseMoved", point, true);
    },
    up: () => mouse("mouseReleased", at, false),
  };
}

// Waits until the disc is centred on the game's point (x, y), to within a game pixel.
async function discAt(page, x, y, what) {
  await waitFor(
    async () => {
      const bounds = await ask(page, { bounds: PLAYER });
      return bounds && Math.abs(bounds[0] + 20 - x) <= 1 && Math.abs(bounds[1] + 20 - y) <= 1;
    },
    5,
    what + ": the disc at " + [x, y],
  );
}

const KINDS = [
  // [kind, the page's set-up]
  ["touch", PHONE],
  ["pen", { viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 }],
  ["mouse", { viewport: { width: 1000, height: 700 } }],
];

for (const [kind, setUp] of KINDS) {
  test("a " + kind + " press starts a game where it is, and dragging steers the disc", async () => {
    const page = await openPage(setUp);
    const cdp = await page.context().newCDPSession(page);
    const input = pointer(page, cdp, kind);
    await input.down(await pagePoint(page, 200, 600));
    await input.up();
    await waitFor(async () => !(await promptShown(page)), 5, kind + ": the game to start");
    await discAt(page, 200, 600, kind + " tapped");
    await input.down(await pagePoint(page, 200, 600));
    for (const [x, y] of [
      [300, 500],
      [450, 350],
      [600, 250],
    ]) {
      await input.move(await pagePoint(page, x, y));
      await discAt(page, x, y, kind + " dragged");
    }
    await input.up();
    // Only the first press of a contact counts: the game, already running, is not restarted.
    assert.equal(await promptShown(page), false);
    const audio = await page.evaluate(() => korvandelProbe.audio.context.state);
    assert.equal(audio, "running", kind + ": the press is the gesture that lets the music play");
    assert.deepEqual(troubles(page), []);
  });
}

test("a tap after a lost game starts the next", async () => {
  const page = await openPage(PHONE);
  const cdp = await page.context().newCDPSession(page);
  const finger = pointer(page, cdp, "touch");
  for (let game = 1; game <= 2; game++) {
    await finger.down(await pagePoint(page, 400, 200));
    await finger.up();
    await waitFor(async () => !(await promptShown(page)), 5, "game " + game + " to start");
    await waitFor(() => promptShown(page), 30, "the hazard that ends game " + game);
  }
});

for (const [kind, setUp] of KINDS) {
  test("a " + kind + " that leaves the field leaves the disc at its last place inside", async () => {
    const page = await openPage(setUp);
    const cdp = await page.context().newCDPSession(page);
    const input = pointer(page, cdp, kind);
    const box = await page.locator("canvas").boundingBox();
    const inside = await pagePoint(page, 760, 300);
    await input.down(inside);
    await input.move(inside);
    await discAt(page, 760, 300, kind + " inside");
    // Past the field's right edge, on the page around it, then past the bottom of the page.
    for (const point of [
      [box.x + box.width + 10, inside[1]],
      [box.x + box.width / 2, box.y + box.height + 40],
    ]) {
      await input.move(point);
    }
    await page.waitForTimeout(200); // a dozen animation frames
    await discAt(page, 760, 300, kind + " outside");
    await input.up();
  });
}

test("the page takes no scrolling, zooming, selecting or long-press menu", async () => {
  const page = await openPage(PHONE);
  const found = await page.evaluate(() => {
    const canvas = document.querySelector("canvas");
    const menu = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    canvas.dispatchEvent(menu);
    const style = (element) => {
      const computed = getComputedStyle(element);
      return [computed.touchAction, computed.userSelect];
    };
    return {
      viewport: document.querySelector('meta[name="viewport"]')?.content,
      menuPrevented: menu.defaultPrevented,
      canvas: style(canvas),
      body: style(document.body),
    };
  });
  assert.match(found.viewport || "", /width=device-width/);
  assert.equal(found.menuPrevented, true, "a long press opens the browser's menu");
  assert.deepEqual(found.canvas, ["none", "none"], "the canvas's touch-action and user-select");
  assert.deepEqual(found.body, ["none", "none"], "the page's touch-action and user-select");
});
