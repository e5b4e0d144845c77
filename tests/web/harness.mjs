// harness.mjs: the web build served on 127.0.0.1 as scripts/web.sh serves it, opened in headless Chromium
// through playwright-core, and the canvas read back in the page.

import { spawn, execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { after, before } from "node:test";

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const WEB_DIR = process.env.KORVANDEL_WEB_DIR || path.resolve(HERE, "../../build-web/web");
export const ASSETS_DIR = path.resolve(HERE, "../../assets");
// What the tests read of a page (window.korvandelProbe), loaded into each before the page's own scripts.
export const PROBE = path.join(HERE, "probe.js");

export const TITLE = "Korvandel vIvazod";
export const BACKGROUND = [0, 240, 0];
export const PLAYER = [0, 82, 172];
export const HAZARD = [230, 41, 55];
export const TEXT = [80, 80, 80];
export const PAGE = [30, 30, 30]; // the page around the field

// Chromium from the setting KORVANDEL_CHROMIUM, else the first on PATH.
export function chromiumPath() {
  if (process.env.KORVANDEL_CHROMIUM) {
    return process.env.KORVANDEL_CHROMIUM;
  }
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name], { encoding: "utf8" }).trim();
    } catch {
      // not this name
    }
  }
  throw new Error("no chromium found: install Debian's chromium or set KORVANDEL_CHROMIUM");
}

// Chromium's switches for a quiet, reproducible headless run; the sandbox goes only for root.
export function chromiumArgs() {
  const args = [
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-gpu",
    "--disable-quic",
  ];
  if (process.getuid && process.getuid() === 0) {
    args.push("--no-sandbox");
  }
  return args;
}

export const WEB_SERVER = path.resolve(HERE, "../../scripts/lib/web_server.py");

// Serves the web build's folder (or another) on a free port of 127.0.0.1; resolves to { url, stop }.
export function serve(folder = WEB_DIR) {
  if (!existsSync(path.join(folder, "korvandel.wasm"))) {
    throw new Error("no web build in " + folder + ": run scripts/web.sh build first");
  }
  const server = spawn("python3", ["-u", WEB_SERVER, "0", folder], { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port) {
        resolve({ url: "http://127.0.0.1:" + port[1] + "/", stop: () => server.kill() });
      }
    });
    server.stderr.resume(); // the request log
    server.on("exit", (code) => reject(new Error("http.server ended with " + code + ": " + said)));
  });
}

// A headless Chromium; the caller closes it.
export function launch() {
  return chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs(), headless: true });
}

// Serves the page and launches Chromium before a test file's tests, and closes both after them. Returns
// a function that opens the game in a new page of that browser, with openGame's options.
export function useServedGame() {
  let server;
  let browser;
  before(async () => {
    server = await serve();
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });
  return (options) => openGame(browser, server.url, options);
}

// Opens the game's page in a fresh browser context (its own local storage, unless `storage` seeds it) and
// waits for its first picture. Collects the console's lines in page.lines. `viewport`, `deviceScaleFactor`,
// `hasTouch` and `isMobile` set up the context as Playwright's own options do; `context` opens the page in
// a context already made instead, beside its other pages.
export async function openGame(
  browser,
  url,
  {
    storage = null,
    initScript = null,
    viewport = { width: 1000, height: 1000 },
    deviceScaleFactor = 1,
    hasTouch = false,
    isMobile = false,
    context = null,
  } = {},
) {
  if (context !== null) {
    return openPageIn(context, url);
  }
  context = await browser.newContext({ viewport, deviceScaleFactor, hasTouch, isMobile });
  await context.addInitScript({ path: PROBE });
  if (storage !== null) {
    // Seeds the key once per tab, before the page's scripts run, so a reload finds what the game wrote.
    await context.addInitScript((value) => {
      if (sessionStorage.getItem("korvandel-seeded") === null) {
        localStorage.setItem("hs.txt", value);
        sessionStorage.setItem("korvandel-seeded", "1");
      }
    }, storage);
  }
  if (initScript) {
    // A function, or [function, argument].
    await context.addInitScript(...(Array.isArray(initScript) ? initScript : [initScript]));
  }
  return openPageIn(context, url);
}

// Opens the game in a new page of the context and waits for its first picture.
async function openPageIn(context, url) {
  const page = await context.newPage();
  page.lines = [];
  page.on("console", (message) => page.lines.push(message.type() + " " + message.text()));
  page.on("pageerror", (error) => page.lines.push("pageerror " + error.message));
  page.on("response", (response) => {
    if (response.status() >= 400) {
      page.lines.push("http " + response.status() + " " + response.url());
    }
  });
  await page.goto(url);
  await waitForFirstPicture(page);
  return page;
}

// Waits until the game has put its first picture into the canvas.
export async function waitForFirstPicture(page) {
  await page.waitForFunction(() => window.korvandelProbe && korvandelProbe.firstPictureMs !== null, null, {
    timeout: 20000,
  });
}

// The point of the page, in CSS pixels, that shows the game's pixel position (x, y).
export async function pagePoint(page, x, y) {
  const box = await page.locator("canvas").boundingBox();
  return [box.x + (x * box.width) / 800, box.y + (y * box.height) / 800];
}

// Moves the mouse to (x, y) in canvas pixels.
export async function moveMouse(page, x, y) {
  await page.mouse.move(...(await pagePoint(page, x, y)));
}

// Clicks the left button where the mouse is, holding it about 50 ms.
export async function click(page) {
  await page.mouse.down();
  await page.waitForTimeout(50);
  await page.mouse.up();
}

// Reads the canvas in the page and answers `question` about it: { pixel: [x, y] } gives [r, g, b];
// { bounds: colour, box } the exclusive bounds of that colour's pixels within box (or null);
// { count: colour, box } how many there are.
export async function ask(page, question) {
  return page.evaluate((q) => {
    const canvas = document.querySelector("canvas");
    const [left, top, right, bottom] = q.box || [0, 0, canvas.width, canvas.height];
    if (q.pixel) {
      const data = canvas.getContext("2d").getImageData(q.pixel[0], q.pixel[1], 1, 1).data;
      return [data[0], data[1], data[2]];
    }
    const data = canvas.getContext("2d").getImageData(left, top, right - left, bottom - top).data;
    const colour = q.bounds || q.count;
    let count = 0;
    let bounds = null;
    for (let y = 0; y < bottom - top; y++) {
      for (let x = 0; x < right - left; x++) {
        const i = (y * (right - left) + x) * 4;
        if (data[i] === colour[0] && data[i + 1] === colour[1] && data[i + 2] === colour[2]) {
          count++;
          const px = left + x;
          const py = top + y;
          bounds = bounds
            ? [Math.min(bounds[0], px), Math.min(bounds[1], py), Math.max(bounds[2], px + 1), Math.max(bounds[3], py + 1)]
            : [px, py, px + 1, py + 1];
        }
      }
    }
    return q.count ? count : bounds;
  }, question);
}

// Polls `condition` (an async function) until it gives a truthy value, which it returns; fails after
// `seconds` with `what`.
export async function waitFor(condition, seconds, what) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await condition();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error("timed out waiting for " + what);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The pixels of `colour` within box, as a string of 0s and 1s row by row: equal strings, equal text.
export async function mask(page, colour, box) {
  return page.evaluate(
    ({ colour, box }) => {
      const [left, top, right, bottom] = box;
      const data = document.querySelector("canvas").getContext("2d").getImageData(left, top, right - left, bottom - top).data;
      let bits = "";
      for (let i = 0; i < data.length; i += 4) {
        bits += data[i] === colour[0] && data[i + 1] === colour[1] && data[i + 2] === colour[2] ? "1" : "0";
      }
      return bits;
    },
    { colour, box },
  );
}

export const PROMPT_BOX = [0, 390, 800, 430];
export const HIGH_SCORE_BOX = [400, 0, 800, 60];

// Whether the waiting screen's prompt is shown.
export async function promptShown(page) {
  return (await ask(page, { bounds: TEXT, box: PROMPT_BOX })) !== null;
}

// The console's lines that say something went wrong: errors, warnings, failed requests. The browser's hint
// about the tests' own canvas read-backs does not count.
// The page asks its own server once whether it is a world board (board_page.js): a plain server's 404 (and
// the browser's line about it) says it is not, and is no trouble.
export function troubles(page) {
  const lines = page.lines.filter((line) => !line.startsWith("log ") && !line.includes("willReadFrequently"));
  const probe = (line) => /^http 404 http:\/\/127\.0\.0\.1:\d+\/api\/board\?limit=1$/.test(line);
  let probes = lines.filter(probe).length;
  return lines.filter((line) => {
    if (probe(line)) {
      return false;
    }
    if (probes > 0 && line.startsWith("error Failed to load resource: the server responded with a status of 404")) {
      probes--;
      return false;
    }
    return true;
  });
}

// The colours of a picture of the page (PNG bytes), as "r,g,b" strings sorted, decoded in the page; the
// part under `leaveOut` ({ x, y, width, height } in CSS pixels, a list of them, or null) is not counted.
async function colours(page, png, leaveOut = null) {
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  return page.evaluate(
    async ({ png, leaveOut, ratio }) => {
      const image = new Image();
      image.src = "data:image/png;base64," + png;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const data = context.getImageData(0, 0, image.width, image.height).data;
      const boxes = (leaveOut === null ? [] : [].concat(leaveOut)).map((box) =>
        [box.x, box.y, box.x + box.width, box.y + box.height].map((v) => v * ratio),
      );
      const found = new Set();
      for (let i = 0; i < data.length; i += 4) {
        const x = (i / 4) % image.width;
        const y = Math.floor(i / 4 / image.width);
        const under = boxes.some(
          ([left, top, right, bottom]) =>
            x >= Math.floor(left) && x < Math.ceil(right) && y >= Math.floor(top) && y < Math.ceil(bottom),
        );
        if (!under) {
          found.add(data[i] + "," + data[i + 1] + "," + data[i + 2]);
        }
      }
      return [...found].sort();
    },
    { png: png.toString("base64"), leaveOut, ratio },
  );
}

// The colours the whole page shows on screen, at the device's resolution, leaving out the box given.
export async function pageColours(page, leaveOut = null) {
  return colours(page, await page.screenshot(), leaveOut);
}

// The colours the screen shows over the game's pixels box [left, top, right, bottom], as "r,g,b" strings
// sorted: the page's screenshot at the device's own resolution, decoded in the page.
export async function screenColours(page, box) {
  const [left, top] = await pagePoint(page, box[0], box[1]);
  const [right, bottom] = await pagePoint(page, box[2], box[3]);
  return colours(page, await page.screenshot({ clip: { x: left, y: top, width: right - left, height: bottom - top } }));
}
