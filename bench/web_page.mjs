// web_page.mjs: figures of the web build in headless Chromium, served on 127.0.0.1. Asserts nothing.
//   node bench/web_page.mjs [--seconds 10] [--loads 10] [--smoke]
// Needs the web build (scripts/web.sh build) and the browser tests' packages (npm ci in tests/web). The
// page's own counts are read from outside it by the tests' probe (tests/web/probe.js), which only the
// tests and this load.
//  - game frames per second of wall time, over the given seconds of a game kept going with the mouse;
//  - the main thread's busy time per displayed frame, from Chromium's own performance metrics
//    (TaskDuration, the time its main thread spent in tasks), per animation frame the page showed, and
//    the part of it spent running game frames and putting the picture into the canvas;
//  - the same busy time in a 1920 x 1080 window at devicePixelRatio 1 and 3, where the field is shown
//    large and, at 3, on three times as many device pixels each way;
//  - page load to the first picture in the canvas, and to the first contentful paint;
//  - the same load from the files the service worker keeps (each checked against its SHA-256 as served);
//  - what the page downloads, as the browser's resource timing counts it.

import { statSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { readFileSync } from "node:fs";
import { WEB_DIR, click, launch, moveMouse, openGame, serve, waitForFirstPicture } from "../tests/web/harness.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const smoke = args.includes("--smoke");
const seconds = option("--seconds", smoke ? 1 : 10);
const loads = option("--loads", smoke ? 1 : 10);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => value.toFixed(1) + " ms";

const server = await serve();
const browser = await launch();
try {
  // Page load: each in a fresh context, so nothing comes from a cache.
  const firstPicture = [];
  const firstPaint = [];
  let sizes = null;
  for (let i = 0; i < loads; i++) {
    const page = await openGame(browser, server.url);
    const timing = await page.evaluate(() => ({
      picture: korvandelProbe.firstPictureMs,
      paint: (performance.getEntriesByName("first-contentful-paint")[0] || {}).startTime,
      resources: performance
        .getEntriesByType("resource")
        .map((entry) => [entry.name.split("/").pop(), entry.transferSize, entry.decodedBodySize]),
    }));
    firstPicture.push(timing.picture);
    if (timing.paint !== undefined) {
      firstPaint.push(timing.paint);
    }
    sizes = timing.resources;
    await page.context().close();
  }

  // Loads from the kept files: one context, its worker's cache filled by the first visit, then reloads.
  const fromKept = [];
  {
    const page = await openGame(browser, server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    for (let i = 0; i < loads; i++) {
      await page.reload();
      await waitForFirstPicture(page);
      fromKept.push(await page.evaluate(() => korvandelProbe.firstPictureMs));
    }
    await page.context().close();
  }

  // Frames: games kept going, the mouse circling the centre and clicking once a second (which starts a new
  // game whenever one has ended). Nothing reads the canvas meanwhile, so the busy time is the page's own.
  const measureFrames = async (options) => {
    const page = await openGame(browser, server.url, options);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    const metric = async (name) =>
      (await cdp.send("Performance.getMetrics")).metrics.find((entry) => entry.name === name).value;
    const busy = () => metric("TaskDuration");
    await moveMouse(page, 700, 400);
    await click(page);
    const window = page.evaluate(
      (span) =>
        new Promise((resolve) => {
          const stats = korvandelProbe;
          const figures = () => ({
            gameFrames: stats.gameFrames,
            animationFrames: stats.animationFrames,
            gameMs: stats.gameMs,
            at: performance.now(),
          });
          const start = figures();
          setTimeout(() => resolve([start, figures()]), span * 1000);
        }),
      seconds,
    );
    const busyStart = await busy();
    let done = false;
    window.then(() => (done = true));
    const began = Date.now();
    let clicks = 0;
    while (!done) {
      const angle = ((Date.now() - began) / 2500) * 2 * Math.PI;
      await moveMouse(page, 400 + 300 * Math.cos(angle), 400 + 300 * Math.sin(angle));
      if (Date.now() - began > clicks * 1000) {
        await click(page);
        clicks++;
      }
      await page.waitForTimeout(15);
    }
    const busyEnd = await busy();
    const [start, end] = await window;
    await page.context().close();
    return {
      wall: (end.at - start.at) / 1000,
      gameFrames: end.gameFrames - start.gameFrames,
      shown: end.animationFrames - start.animationFrames,
      busyMs: (busyEnd - busyStart) * 1000,
      gameMs: end.gameMs - start.gameMs,
    };
  };
  const { wall, gameFrames, shown, busyMs, gameMs } = await measureFrames();
  const large = [];
  for (const deviceScaleFactor of [1, 3]) {
    const figures = await measureFrames({ viewport: { width: 1920, height: 1080 }, deviceScaleFactor });
    large.push([deviceScaleFactor, figures]);
  }

  console.log("Web build in headless Chromium (" + (await browser.version()) + "), served on 127.0.0.1");
  console.log("game frames per second of wall time     " + (gameFrames / wall).toFixed(2) + " (" + gameFrames + " frames in " + wall.toFixed(2) + " s)");
  console.log("animation frames shown per second       " + (shown / wall).toFixed(2) + " (" + (gameFrames / shown).toFixed(2) + " game frames each)");
  console.log("main thread busy per displayed frame    " + ms(busyMs / shown) + " (TaskDuration " + busyMs.toFixed(0) + " ms over " + shown + " frames)");
  console.log("  of which the game's frames and present " + ms(gameMs / shown) + " (timed in the page)");
  for (const [ratio, figures] of large) {
    console.log("  in 1920 x 1080 at devicePixelRatio " + ratio + "    " + ms(figures.busyMs / figures.shown) + " (" + ms(figures.gameMs / figures.shown) + " the game's frames and present)");
  }
  console.log("page load to first picture (" + loads + " loads)  min " + ms(Math.min(...firstPicture)) + ", median " + ms(median(firstPicture)) + ", max " + ms(Math.max(...firstPicture)));
  console.log("  from the kept files (" + loads + " loads)    min " + ms(Math.min(...fromKept)) + ", median " + ms(median(fromKept)) + ", max " + ms(Math.max(...fromKept)));
  if (firstPaint.length > 0) {
    console.log("page load to first contentful paint     median " + ms(median(firstPaint)));
  }
  for (const [name, transfer, body] of sizes) {
    console.log("download " + name.padEnd(16) + String(body).padStart(9) + " bytes (" + transfer + " transferred)");
  }
  for (const name of ["index.html", "korvandel.js", "korvandel.wasm", "korvandel.data"]) {
    const file = path.join(WEB_DIR, name);
    console.log("file " + name.padEnd(16) + String(statSync(file).size).padStart(12) + " bytes, gzip -9 " + gzipSync(readFileSync(file), { level: 9 }).length);
  }
} finally {
  await browser.close();
  server.stop();
}
