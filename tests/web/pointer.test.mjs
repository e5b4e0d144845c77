// Pointers on the page: a finger, a pen and the mouse each start a game and steer the disc, the mouse and a
// pen with the disc at the pointer, a finger by its own movement, from wherever the disc is and never
// under the finger; a tap after a lost game starts the next; a mouse or pen that leaves the field leaves
// the disc at its last place inside, a finger keeps it inside; and the page takes no scrolling, zooming or
// long-press menu.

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

// Waits until the disc is centred on the game's point (x, y), to within a game pixel; the field's edge
// may cut the disc.
async function discAt(page, x, y, what) {
  const centre = (low, high) => (low === 0 ? high - 20 : low + 20);
  await waitFor(
    async () => {
      const bounds = await ask(page, { bounds: PLAYER });
      return bounds && Math.abs(centre(bounds[0], bounds[2]) - x) <= 1 && Math.abs(centre(bounds[1], bounds[3]) - y) <= 1;
    },
    5,
    what + ": the disc at " + [x, y],
  );
}

test("before any pointer comes over the page, the disc waits in the middle of the field, not over the score", async () => {
  const page = await openPage({ viewport: { width: 1000, height: 700 } });
  await discAt(page, 400, 400, "before any pointer");
  assert.deepEqual(troubles(page), []);
});

const KINDS = [
  // [kind, the page's set-up]
  ["pen", { viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 }],
  ["mouse", { viewport: { width: 1000, height: 700 } }],
];

test("a finger moves the disc by its own movement, from where the disc is, and keeps it inside", async () => {
  const page = await openPage(PHONE);
  const cdp = await page.context().newCDPSession(page);
  const finger = pointer(page, cdp, "touch");
  const box = await page.locator("canvas").boundingBox();
  const scale = 800 / box.width; // game pixels per CSS pixel: the disc goes as far on the screen as the finger
  // The disc starts in the middle of the field, as it does before any pointer; a drag from anywhere moves it.
  let at = await pagePoint(page, 600, 600);
  await discAt(page, 400, 400, "before any touch");
  await finger.down(at);
  await finger.up();
  await waitFor(async () => !(await promptShown(page)), 5, "the tap to start a game");
  await discAt(page, 400, 400, "after the tap, which moves nothing");

  // Counts the presses the page hands the game from here on. The game itself cannot tell: a press while a
  // game runs does nothing, and a hazard may end the game during the drag on a slow machine.
  await page.evaluate(() => {
    window.pressesSeen = 0;
    KorvandelPointer.input.pressed = new Proxy(KorvandelPointer.input.pressed, {
      set(buttons, button, value) {
        window.pressesSeen += value === 1 ? 1 : 0;
        buttons[button] = value;
        return true;
      },
    });
  });
  let disc = [400, 400];
  await finger.down(at);
  for (const [dx, dy] of [
    [60, 40],
    [40, 60],
    [-20, 30],
  ]) {
    at = [at[0] + dx, at[1] + dy];
    await finger.move(at);
    disc = [disc[0] + dx * scale, disc[1] + dy * scale];
    await discAt(page, ...disc.map(Math.round), "the finger dragged by " + [dx, dy]);
    const under = [(at[0] - box.x) * scale, (at[1] - box.y) * scale];
    assert.ok(Math.hypot(under[0] - disc[0], under[1] - disc[1]) > 100, "the disc is not under the finger");
  }
  // Far past the right edge, then back: the disc waits at the edge and comes back at once.
  await finger.move([at[0] + 1000, at[1]]);
  await discAt(page, 799, Math.round(disc[1]), "the finger past the edge");
  await finger.move([at[0] + 950, at[1]]);
  await discAt(page, Math.round(799 - 50 * scale), Math.round(disc[1]), "the finger back from past the edge");
  await finger.up();
  assert.equal(await page.evaluate(() => window.pressesSeen), 1, "only the first touch of a contact presses");
  await waitFor(() => page.evaluate(() => korvandelProbe.audio.context.state === "running"), 5, "the tap to let the music play");
  assert.deepEqual(troubles(page), []);
});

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
    const audio = () => page.evaluate(() => korvandelProbe.audio.context.state === "running");
    await waitFor(audio, 5, kind + ": the press to be the gesture that lets the music play");
    assert.deepEqual(troubles(page), []);
  });
}

test("a tap after a lost game starts the next, and a tap on the page around the field counts", async () => {
  const page = await openPage(PHONE);
  const cdp = await page.context().newCDPSession(page);
  const finger = pointer(page, cdp, "touch");
  for (let game = 1; game <= 2; game++) {
    await finger.down(game === 1 ? await pagePoint(page, 400, 200) : [200, 10]);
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
