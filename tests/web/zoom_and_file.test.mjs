// The page takes no zooming, by a touch pinch or a touchpad's (Chromium delivers the latter as a wheel with
// ctrl held, which the page may refuse); and opened as a file, where the browser loads no game, it says
// that it is to be served.

import assert from "node:assert/strict";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import { WEB_DIR, launch, openGame, serve, troubles } from "./harness.mjs";

let browser;
let server;
before(async () => {
  browser = await launch();
  server = await serve();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const PINCHES = [
  // [what pinches, the page's set-up]
  ["a touchpad", {}],
  ["two fingers", { hasTouch: true }],
];

for (const [what, setUp] of PINCHES) {
  test("a pinch on " + what + " leaves the page at its own size", async () => {
    const page = await openGame(browser, server.url, setUp);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Input.synthesizePinchGesture", {
      x: 500,
      y: 500,
      scaleFactor: 2.5,
      gestureSourceType: setUp.hasTouch ? "touch" : "mouse",
    });
    await page.waitForTimeout(300); // the zoom's last step, had there been one
    assert.deepEqual(await page.evaluate(() => [visualViewport.scale, devicePixelRatio]), [1, 1]);
    assert.deepEqual(troubles(page), []);
  });
}

test("opened as a file, the page says that it is to be served", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(pathToFileURL(path.join(WEB_DIR, "index.html")).href);
  const words = page.locator("p", { hasText: "scripts/web.sh" });
  await words.waitFor({ state: "visible", timeout: 5000 });
  assert.match(await words.textContent(), /is to be served/);
  await context.close();
});
