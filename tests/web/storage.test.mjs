// The best score in local storage, which every tab of the page shares: a save keeps the higher of its own
// and what another tab stored meanwhile, and a storage that cannot be read is kept for the run.

import assert from "node:assert/strict";
import { test } from "node:test";
import {
  HIGH_SCORE_BOX,
  PLAYER,
  TEXT,
  ask,
  click,
  mask,
  moveMouse,
  promptShown,
  useServedGame,
  waitFor,
  waitForFirstPicture,
} from "./harness.mjs";

const openPage = useServedGame();

// The stored text, read past getItem (which a test may make throw).
const stored = (page) => page.evaluate(() => localStorage["hs.txt"] ?? null);

// Waits for a few of the page's animation frames, after which any write back of the game's save is done.
const fewFrames = (page) =>
  page.evaluate(async () => {
    for (let i = 0; i < 3; i++) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
  });

// Plays one game standing still, which the first hazard soon ends.
async function playGame(page) {
  await moveMouse(page, 400, 200);
  await waitFor(async () => String(await ask(page, { pixel: [400, 200] })) === String(PLAYER), 5, "the disc at the cursor");
  await click(page);
  await waitFor(async () => !(await promptShown(page)), 5, "the game to start");
  await waitFor(() => promptShown(page), 30, "the hit that ends the game");
}

// The high score's text on a page that starts with `text` stored.
async function highScoreText(text) {
  const page = await openPage({ storage: text });
  const bits = await mask(page, TEXT, HIGH_SCORE_BOX);
  await page.context().close();
  return bits;
}

// Two tabs of one browser, which share local storage: the first reads -5, the second stores a number
// (as its game's end would), then the first tab's game ends, with a score of 0 or a little more.
const TABS = [
  // [what, the second tab's number, what storage holds at the end, the best the first tab shows]
  ["a tab's save keeps the higher number another tab stored meanwhile, and shows it", "38", /^38$/, "38"],
  ["a tab's higher score replaces a lower one another tab stored meanwhile", "-3", /^\d+$/, null],
];

for (const [what, other, expected, best] of TABS) {
  test(what, async () => {
    const first = await openPage({ storage: "-5" });
    const second = await openPage({ context: first.context() });
    await second.evaluate((text) => localStorage.setItem("hs.txt", text), other);
    await playGame(first);
    await fewFrames(first);
    assert.match(await stored(first), expected, "what the first tab's save left in storage");
    if (best !== null) {
      assert.equal(await mask(first, TEXT, HIGH_SCORE_BOX), await highScoreText(best), "the best in the first tab");
    }
  });
}

// Local storage whose reads of the key throw: always, or only the page's first, before the game's own.
const UNREADABLE = [
  // [what, how many reads throw, the best the game shows, whether the game warns that it keeps the file]
  ["a storage that cannot be read is kept for the run", Infinity, "0", true],
  ["a storage that could not be read at first is read when the game reads it", 1, "77", false],
];

for (const [what, failures, best, gameWarns] of UNREADABLE) {
  test(what + ", with a warning", async () => {
    const refuse = (failures) => {
      const getItem = Storage.prototype.getItem;
      let left = failures === null ? Infinity : failures;
      Storage.prototype.getItem = function (key) {
        if (this === window.localStorage && key === "hs.txt" && left > 0) {
          left--;
          throw new DOMException("The storage may not be read.", "SecurityError");
        }
        return getItem.call(this, key);
      };
    };
    // Infinity does not survive the trip into the page; null stands for it.
    const page = await openPage({ storage: "77", initScript: [refuse, failures === Infinity ? null : failures] });
    await playGame(page);
    await fewFrames(page);
    assert.equal(await stored(page), "77", "the stored number is left as it was");
    const warned = (start) => page.lines.filter((line) => line.startsWith("warning WARNING: " + start)).length;
    assert.equal(warned("STORAGE: [hs.txt] could not be read, so it is kept"), 1, "the page's warning: " + page.lines);
    assert.equal(warned("FILEIO: [hs.txt] High score") > 0, gameWarns, "the game's warning that it is kept");
    assert.equal(await mask(page, TEXT, HIGH_SCORE_BOX), await highScoreText(best), "the best shown");
  });
}

// The game's working folder as the page keeps it: files of any name the game writes there (through the
// file system its writes go through), and nothing it only reads.
const keys = (page) => page.evaluate(() => Object.keys(localStorage).sort());
const writeFile = (page, name, bytes) =>
  page.evaluate(([name, bytes]) => FS.writeFile(name, Uint8Array.from(bytes)), [name, bytes]);

test("every file the game writes in its folder is kept, whatever its name, and the music is not", async () => {
  const page = await openPage({ storage: "12" });
  await playGame(page);
  await fewFrames(page);
  // The finished game's replays are kept (replays.js); hs.txt is as earlier pages left it.
  assert.deepEqual(await keys(page), ["hs.txt", "korvandel/files", "replay-best.rep", "replay-last.rep"], "the game's files, the score as it was");
  assert.equal(await stored(page), "12");

  const bytes = Array.from({ length: 256 }, (_, i) => 255 - i); // every byte, NUL and UTF-8's errors too
  await writeFile(page, "notes.bin", bytes);
  await fewFrames(page);
  assert.deepEqual(await keys(page), ["hs.txt", "korvandel/files", "notes.bin", "replay-best.rep", "replay-last.rep"]);
  const listed = await page.evaluate(() => localStorage.getItem("korvandel/files"));
  assert.deepEqual(JSON.parse(listed), ["hs.txt", "notes.bin", "replay-best.rep", "replay-last.rep"], "the list of kept files");
  await page.reload();
  await waitForFirstPicture(page);
  assert.deepEqual(await page.evaluate(() => Array.from(FS.readFile("notes.bin"))), bytes, "the file after a reload");

  await page.evaluate(() => FS.unlink("notes.bin"));
  await fewFrames(page);
  assert.deepEqual(await keys(page), ["hs.txt", "korvandel/files", "replay-best.rep", "replay-last.rep"], "a file the game removes leaves storage");
});

test("a file past the size the page keeps is not kept, with a warning", async () => {
  const page = await openPage({ storage: "12" });
  await writeFile(page, "large.bin", new Array(1048576).fill(65));
  await fewFrames(page);
  assert.ok(!(await keys(page)).includes("large.bin"));
  assert.ok(
    page.lines.some((line) => line.startsWith("warning WARNING: STORAGE: [large.bin] could not be saved")),
    "the warning: " + page.lines,
  );
  assert.equal(await stored(page), "12", "the other files are kept as they were");
});
