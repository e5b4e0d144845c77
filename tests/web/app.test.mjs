// The page as an app: its manifest and icons, installable as Chromium judges it, loading and playing with
// the network off after one visit, a new build replacing the kept files whole (the stored best kept), and
// the full-screen control in the margin, only where it helps.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { appendFileSync, cpSync, mkdtempSync, readdirSync, rmSync, utimesSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import { chromium } from "playwright-core";
import {
  HIGH_SCORE_BOX,
  PLAYER,
  TEXT,
  WEB_DIR,
  ask,
  chromiumArgs,
  chromiumPath,
  click,
  launch,
  mask,
  moveMouse,
  openGame,
  promptShown,
  serve,
  troubles,
  waitFor,
  waitForFirstPicture,
} from "./harness.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SERVICE_WORKER_SCRIPT = path.resolve(HERE, "../../platform/web/service_worker.cmake");
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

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

// The width, height and whether every pixel is opaque, of the PNG at the page's url.
const picture = (page, url) =>
  page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, image.width, image.height).data;
    let opaque = true;
    for (let i = 3; i < data.length; i += 4) {
      opaque &&= data[i] === 255;
    }
    return { width: image.width, height: image.height, opaque };
  }, url);

// Waits until the page's service worker is active and has kept the page's files.
const kept = (page) =>
  page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return caches.keys();
  });

test("the manifest names the game, its icons are there at 192 and 512, one maskable, and so is the favicon", async () => {
  const page = await openGame(browser, server.url);
  const link = await page.evaluate(() => ({
    manifest: document.querySelector('link[rel="manifest"]')?.href,
    icon: document.querySelector('link[rel="icon"]')?.href,
    theme: document.querySelector('meta[name="theme-color"]')?.content,
  }));
  const response = await page.request.get(link.manifest);
  assert.equal(response.headers()["content-type"], "application/manifest+json");
  const manifest = await response.json();
  assert.equal(manifest.name, "Korvandel vIvazod");
  assert.ok(manifest.short_name && manifest.short_name.length <= 12, "a short name: " + manifest.short_name);
  assert.ok(["fullscreen", "standalone"].includes(manifest.display), manifest.display);
  assert.equal(manifest.start_url, "./", "relative, so the page works from any folder");
  assert.equal(manifest.scope, "./");
  assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
  assert.equal(link.theme, manifest.theme_color, "the page's theme colour is the manifest's");
  const icons = [];
  for (const icon of manifest.icons) {
    const found = await picture(page, new URL(icon.src, link.manifest).href);
    assert.equal(found.width + "x" + found.height, icon.sizes, icon.src);
    icons.push([icon.sizes, icon.purpose, found.opaque]);
  }
  assert.ok(icons.some(([size, purpose]) => size === "192x192" && purpose === "any"), "an icon at 192");
  assert.ok(icons.some(([size, purpose]) => size === "512x512" && purpose === "any"), "an icon at 512");
  assert.ok(icons.some(([, purpose, opaque]) => purpose === "maskable" && opaque), "an opaque maskable icon");
  assert.deepEqual(await picture(page, link.icon), { width: 32, height: 32, opaque: false });
  assert.deepEqual(troubles(page), []);
});

test("the manifest has an id, categories, and screenshots narrow and wide, each there at its size", async () => {
  const page = await openGame(browser, server.url);
  const address = await page.evaluate(() => document.querySelector('link[rel="manifest"]').href);
  const manifest = await (await page.request.get(address)).json();
  assert.equal(manifest.id, "./", "the app's identity, the same wherever its start page moves");
  assert.ok(manifest.categories?.includes("games"), "categories: " + manifest.categories);
  const forms = [];
  for (const shot of manifest.screenshots ?? []) {
    const found = await picture(page, new URL(shot.src, address).href);
    assert.equal(found.width + "x" + found.height, shot.sizes, shot.src);
    assert.equal(shot.type, "image/png");
    assert.ok(shot.label, "a label for " + shot.src);
    // Android's install sheet takes sides from 320 to 3840 pixels, the longer at most 2.3 times the shorter.
    const [width, height] = shot.sizes.split("x").map(Number);
    assert.ok(Math.min(width, height) >= 320 && Math.max(width, height) <= 3840, shot.sizes);
    assert.ok(Math.max(width, height) <= 2.3 * Math.min(width, height), shot.sizes);
    assert.equal(width > height ? "wide" : "narrow", shot.form_factor, shot.src);
    forms.push(shot.form_factor);
  }
  assert.deepEqual(forms.sort(), ["narrow", "wide"]);
  assert.deepEqual(troubles(page), []);
});

test("Chromium finds nothing that keeps the page from being installed", async () => {
  // In a profile of its own: Chromium installs nothing from a private window, which a fresh context is.
  const profile = mkdtempSync(path.join(tmpdir(), "korvandel-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    args: chromiumArgs(),
    headless: true,
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    await page.goto(server.url);
    await kept(page);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const { errors } = await cdp.send("Page.getAppManifest");
    assert.deepEqual(errors, [], "the manifest as Chromium reads it");
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
});

test("after one visit the page loads and plays with the network off, the best score with it", async () => {
  const page = await openGame(browser, server.url, { storage: "38" });
  const best = await mask(page, TEXT, HIGH_SCORE_BOX);
  await kept(page);
  await page.context().setOffline(true);
  await page.reload();
  await waitForFirstPicture(page);
  assert.equal(await page.evaluate(() => navigator.onLine), false, "the page is offline");
  assert.equal(await mask(page, TEXT, HIGH_SCORE_BOX), best, "the best score, from local storage");
  await moveMouse(page, 400, 200);
  await waitFor(async () => String(await ask(page, { pixel: [400, 200] })) === String(PLAYER), 5, "the disc at the cursor");
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
  await waitFor(() => promptShown(page), 30, "the hit that ends the game");
  await waitFor(() => page.evaluate(() => korvandelProbe.audio.source !== null), 5, "the music, from the kept files");
  assert.deepEqual(troubles(page), []);
});

test("a new build replaces every kept file at once, deletes the old ones, and leaves the stored best", async () => {
  const folder = mkdtempSync(path.join(tmpdir(), "korvandel-page-"));
  cpSync(WEB_DIR, folder, { recursive: true });
  // The build a player already has went up an hour ago. The server's Last-Modified counts whole seconds:
  // a copy made in the same second as the next build would answer the browser's update check with "not
  // modified", and no new worker would be found. An hour's age also leaves the old files fresh in the HTTP
  // cache, so the new worker's install meets the old page there, as a player's browser does.
  const anHourAgo = new Date(Date.now() - 3600 * 1000);
  for (const name of readdirSync(folder, { recursive: true })) {
    utimesSync(path.join(folder, name), anHourAgo, anHourAgo);
  }
  const own = await serve(folder);
  try {
    const first = await openGame(browser, own.url, { storage: "38" });
    const [oldCache] = await kept(first);
    await first.reload(); // now run from the kept files, as every later visit is
    await waitForFirstPicture(first);
    // The next build: another page, and its worker written again, as the build writes it.
    appendFileSync(path.join(folder, "index.html"), "<!-- the next build -->\n");
    execFileSync("cmake", [
      "-DKORVANDEL_WEB_DIR=" + folder,
      "-DKORVANDEL_PAGE_PROGRAM=korvandel",
      "-P",
      SERVICE_WORKER_SCRIPT,
    ]);
    // The update check finds the new worker, which installs (or fails to, and goes redundant).
    const installed = await first.evaluate(async () => {
      const registration = await (await navigator.serviceWorker.getRegistration()).update();
      const worker = registration.installing || registration.waiting;
      while (worker && worker.state === "installing") {
        await new Promise((settled) => worker.addEventListener("statechange", settled, { once: true }));
      }
      return worker ? worker.state : "no new worker found";
    });
    // While the old build runs in a tab, it keeps its own files, whole; the new one waits beside it.
    assert.equal(installed, "installed", "the new build's worker");
    const caches = await first.evaluate(() => caches.keys());
    assert.equal(caches.length, 2, "the old build's cache and the new one's: " + caches);
    assert.ok(caches.includes(oldCache));

    // The old build's last tab closed, the next opens the new build, and only its cache is left.
    const pageContext = first.context();
    await first.close();
    const next = await openGame(browser, own.url, { context: pageContext });
    await waitFor(async () => (await kept(next)).length === 1 && !(await kept(next)).includes(oldCache), 20, "the old cache to go");
    // The comment after </html> is the document's last node.
    const served = await next.evaluate(() => document.lastChild.textContent.includes("the next build"));
    assert.ok(served, "the new build's page");
    const files = await next.evaluate(async () => (await caches.open((await caches.keys())[0])).keys());
    assert.ok(files.length >= 10, "every file of the build is kept: " + files.length);
    assert.equal(await next.evaluate(() => localStorage.getItem("hs.txt")), "38", "the stored best is untouched");
    await pageContext.close();
  } finally {
    own.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

// Whether the full-screen control shows, and where.
const control = (page) =>
  page.evaluate(() => {
    const button = document.getElementById("full-screen");
    const box = button.getBoundingClientRect();
    const field = document.querySelector("canvas").getBoundingClientRect();
    const overlaps = box.left < field.right && box.right > field.left && box.top < field.bottom && box.bottom > field.top;
    return { shown: !button.hidden && box.width > 0, overlaps };
  });

test("on a phone's browser the full-screen control sits beside the field, and a tap on it asks for full screen, not a game", async () => {
  const page = await openGame(browser, server.url, PHONE);
  assert.deepEqual(await control(page), { shown: true, overlaps: false });
  await page.locator("#full-screen").tap();
  await waitFor(() => page.evaluate(() => document.fullscreenElement !== null), 5, "the page to go full screen");
  await waitFor(async () => !(await control(page)).shown, 5, "the control to hide while the page is full screen");
  assert.equal(await promptShown(page), true, "the tap started no game");
  assert.deepEqual(troubles(page), []);
});

// The contrast ratio of two CSS colours "rgb(r, g, b)", as WCAG reckons it.
function contrast(one, two) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(one), luminance(two)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

test("the full-screen control stands out from the page around it by 3:1 at least", async () => {
  const page = await openGame(browser, server.url, PHONE);
  const colours = await page.evaluate(() => ({
    control: getComputedStyle(document.getElementById("full-screen")).color,
    page: getComputedStyle(document.body).backgroundColor,
  }));
  const ratio = contrast(colours.control, colours.page);
  assert.ok(ratio >= 3, colours.control + " on " + colours.page + ": " + ratio.toFixed(2) + ":1");
});

// An installed app's page, as far as the page can tell: its display mode. Headless Chromium shows no app
// window (one installed and launched through its PWA domain still says "browser"), so the page's question
// is answered as an installed app's is.
function installed(mode) {
  const ask = window.matchMedia;
  window.matchMedia = (query) => ask.call(window, query.replace("(display-mode: " + mode + ")", "all"));
}

const HIDDEN = [
  // [where, the page's set-up]
  ["an installed app, standalone", { ...PHONE, initScript: [installed, "standalone"] }],
  ["an installed app, full screen", { ...PHONE, initScript: [installed, "fullscreen"] }],
  [
    "a browser without full screen for pages",
    {
      ...PHONE,
      initScript: () => {
        for (const name of ["fullscreenEnabled", "webkitFullscreenEnabled"]) {
          Object.defineProperty(Document.prototype, name, { get: () => false });
        }
      },
    },
  ],
  ["a square window, which leaves no margin", { viewport: { width: 900, height: 900 } }],
];

for (const [where, setUp] of HIDDEN) {
  test("no full-screen control in " + where, async () => {
    const page = await openGame(browser, server.url, setUp);
    assert.equal((await control(page)).shown, false);
  });
}
