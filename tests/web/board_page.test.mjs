// The page and the world board: served by a real korvandel-board (--page), or given its address in the
// page's settings, the page asks for a ticket before each game, sends the game only when the player asks,
// and shows its rank or the plain reason it was not ranked.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import {
  PLAYER,
  WEB_DIR,
  ask,
  click,
  launch,
  moveMouse,
  openGame,
  promptShown,
  serve,
  waitFor,
  waitForFirstPicture,
} from "./harness.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");

// korvandel-board from the setting KORVANDEL_BOARD_BINARY, else the first build of it found.
function boardBinary() {
  const found = [
    process.env.KORVANDEL_BOARD_BINARY,
    path.join(ROOT, "build-test/board/korvandel-board"),
    path.join(ROOT, "build/board/korvandel-board"),
  ].find((candidate) => candidate && existsSync(candidate));
  if (!found) {
    throw new Error("no korvandel-board built: build the project (build-test or build) or set KORVANDEL_BOARD_BINARY");
  }
  return found;
}

// A port of 127.0.0.1 free just now.
function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A board on a free port of 127.0.0.1 in a folder of its own, serving the web build beside its API.
async function serveBoard() {
  const folder = mkdtempSync(path.join(os.tmpdir(), "clients-board-page-"));
  const port = await freePort();
  const server = spawn(boardBinary(), ["--listen", "127.0.0.1:" + port, "--page", path.resolve(WEB_DIR)], {
    cwd: folder,
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const address = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(said);
      if (address) {
        resolve({
          url: address[1],
          stop: () => {
            server.kill();
            rmSync(folder, { recursive: true, force: true });
          },
        });
      }
    });
    let complained = "";
    server.stderr.on("data", (chunk) => (complained += chunk));
    server.on("exit", (code) => reject(new Error("korvandel-board ended with " + code + ": " + said + complained)));
  });
}

let browser;
let board;
let plain;
before(async () => {
  browser = await launch();
  board = await serveBoard();
  plain = await serve();
});
after(async () => {
  await browser?.close();
  board?.stop();
  plain?.stop();
});

// Opens the page and notes every request it makes to the board's API.
async function open(url, options = {}) {
  const page = await openGame(browser, url, options);
  return watched(page);
}

function watched(page) {
  page.apiRequests = page.apiRequests || [];
  if (!page.watchingApi) {
    page.watchingApi = true;
    page.on("request", (request) => {
      const address = new URL(request.url());
      if (address.pathname.startsWith("/api/")) {
        page.apiRequests.push(request.method() + " " + address.pathname);
      }
    });
  }
  return page;
}

// Plays one game standing still at (400, 200), which the first hazard soon ends; `during` runs once the
// game has started.
async function playGame(page, during = null) {
  await moveMouse(page, 400, 200);
  await waitFor(async () => String(await ask(page, { pixel: [400, 200] })) === String(PLAYER), 5, "the disc at the cursor");
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
  if (during) {
    await during();
  }
  await waitFor(() => promptShown(page), 60, "the hit that ends the game");
}

const ticketReady = (page) =>
  waitFor(() => page.evaluate(() => KorvandelPage.ticket !== null), 10, "a ticket from the board");

// The board's list, as its API gives it.
async function boardGames(page) {
  return page.evaluate(async (url) => (await (await fetch(url + "api/board?limit=100")).json()).games, board.url);
}

// Reads a kept file of the game's folder in the page.
const keptFile = (page, name) =>
  page.evaluate((name) => {
    try {
      return Array.from(FS.readFile(name));
    } catch (error) {
      return null;
    }
  }, name);

// Where the page finds its board: the board serves it, or a plain server does and the player gave the
// board's address in the page's settings (another origin, which the board allows).
const FOUND = [
  ["served by a board", () => ({ url: board.url, options: {} })],
  [
    "a board's address in the settings",
    () => ({
      url: plain.url,
      options: { initScript: [(address) => localStorage.setItem("korvandel/board-address", address), board.url] },
    }),
  ],
];

for (const [where, how] of FOUND) {
  test(where + ": a ticket before each game, the game sent only when asked, its rank shown, the name kept", async () => {
    const { url, options } = how();
    const page = await open(url, options);
    await ticketReady(page);
    const before = (await boardGames(page)).length;
    const ticket = await page.evaluate(() => KorvandelPage.ticket.ticket);
    await playGame(page);
    await waitFor(() => page.isVisible("#korvandel-offer"), 5, "the offer to put the game on the board");
    assert.ok(page.apiRequests.includes("POST /api/tickets/" + ticket + "/start"), "the start told: " + page.apiRequests);
    assert.ok(!page.apiRequests.some((request) => request.startsWith("POST /api/games")), "nothing sent unasked");
    // The replay the page kept carries the board's ticket.
    const last = Buffer.from(await keptFile(page, "replay-last.rep"));
    assert.ok(last.includes(Buffer.from(ticket)), "the ticket inside the replay");

    const name = "Zoë ✓ <b>&";
    await page.fill("#korvandel-board-name", name);
    await page.click("#korvandel-send");
    const result = await waitFor(async () => {
      const text = await page.textContent("#korvandel-result");
      return /^Ranked \d+/.test(text) ? text : null;
    }, 20, "the rank");
    const [, rank, score] = /^Ranked (\d+) on the board with (\d+) points/.exec(result);
    const games = await boardGames(page);
    assert.equal(games.length, before + 1);
    assert.deepEqual([games[rank - 1].name, String(games[rank - 1].score)], [name, score], "the game at its rank");
    assert.equal(await page.getAttribute("#korvandel-result a", "href"), board.url + "board", "the link to the board");
    assert.equal(await page.evaluate(() => localStorage.getItem("korvandel/board-name")), name, "the name kept");

    // The next visit: a new ticket, and the name already there.
    await page.reload();
    await waitForFirstPicture(page);
    await ticketReady(page);
    await playGame(page);
    await waitFor(() => page.isVisible("#korvandel-offer"), 5, "the offer after the next game");
    assert.equal(await page.inputValue("#korvandel-board-name"), name);
    await page.context().close();
  });
}

test("served by a board: a game slower than real time is not ranked, and the page says so", async () => {
  const page = await open(board.url);
  await ticketReady(page);
  // The page's thread held for 8 s, as a hidden or stalled tab holds the game: its frames stop meanwhile.
  await playGame(page, () =>
    page.evaluate(() => {
      const end = Date.now() + 8000;
      while (Date.now() < end) {
        // the game waits with everything else on the page
      }
    }),
  );
  await waitFor(() => page.isVisible("#korvandel-offer"), 5, "the offer");
  await page.fill("#korvandel-board-name", "Slow");
  await page.click("#korvandel-send");
  const result = await waitFor(async () => {
    const text = await page.textContent("#korvandel-result");
    return text.startsWith("Not ranked") ? text : null;
  }, 20, "the refusal");
  assert.match(result, /^Not ranked: the game took longer than real time \(.*\): a paused, slowed or hidden game is not ranked\./);
  assert.ok(!(await boardGames(page)).some((game) => game.name === "Slow"));
  assert.ok(!(await page.isEnabled("#korvandel-send")), "the board's refusal is final: nothing to send again");
  await page.context().close();
});

test("served by a board: a ticket too near the end of its window is not used, and a fresh one is asked for", async () => {
  const page = await open(board.url);
  await ticketReady(page);
  const old = await page.evaluate(() => {
    KorvandelPage.ticket.until = Date.now(); // as a tab left open for most of an hour leaves it
    return KorvandelPage.ticket.ticket;
  });
  await playGame(page);
  await waitFor(
    () => page.evaluate((old) => KorvandelPage.ticket !== null && KorvandelPage.ticket.ticket !== old, old),
    10,
    "a fresh ticket",
  );
  assert.ok(!(await page.isVisible("#korvandel-offer")), "a game without a ticket is not offered");
  assert.ok(!page.apiRequests.includes("POST /api/tickets/" + old + "/start"), "the old ticket is not used");
  assert.ok(page.apiRequests.includes("POST /api/tickets"), "the fresh ticket asked for at the click");
  await page.context().close();
});

test("served by a board: an answer that is no board's (a proxy's error page) says so, and the game can be sent again", async () => {
  const page = await open(board.url);
  await ticketReady(page);
  await playGame(page);
  await waitFor(() => page.isVisible("#korvandel-offer"), 5, "the offer");
  // The first sending meets a proxy's page; the second reaches the board.
  let refused = false;
  await page.route("**/api/games?*", (route) => {
    if (refused) {
      return route.continue();
    }
    refused = true;
    return route.fulfill({ status: 502, contentType: "text/html", body: "<html><h1>Bad Gateway</h1></html>" });
  });
  await page.fill("#korvandel-board-name", "Proxied");
  await page.click("#korvandel-send");
  const said = await waitFor(async () => {
    const text = await page.textContent("#korvandel-result");
    return text.startsWith("Not ranked") ? text : null;
  }, 20, "the proxy's refusal");
  assert.match(said, /^Not ranked: the board answered 502\./);
  assert.ok(await page.isEnabled("#korvandel-send"), "the game may be sent again");
  await page.click("#korvandel-send");
  await waitFor(async () => /^Ranked \d+/.test(await page.textContent("#korvandel-result")), 20, "the rank at the second try");
  await page.context().close();
});

test("served without a board and given none: nothing asks a board, nothing is offered", async () => {
  const page = await open(plain.url, { storage: "0" });
  await playGame(page);
  await page.waitForTimeout(500); // a ticket's request would have gone by now
  assert.deepEqual(
    page.apiRequests.filter((request) => !request.startsWith("GET /api/board")),
    [],
    "no ticket, no start, no game",
  );
  assert.ok(!(await page.isVisible("#korvandel-offer")), "no offer");
  assert.equal(await page.evaluate(() => KorvandelPage.board), null);
  await page.context().close();
});
