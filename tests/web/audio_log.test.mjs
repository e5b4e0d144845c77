// The page's log in each case of the audio contract, line for line what the desktop logs.

import assert from "node:assert/strict";
import { test } from "node:test";
import { useServedGame, waitFor } from "./harness.mjs";

const openPage = useServedGame();

// The audio lines of the game's log, as the page's console shows them.
const audioLines = (page) =>
  page.lines.filter((line) => / (AUDIO|FILEIO): /.test(line)).map((line) => line.replace(/^\w+ /, ""));

const NO_OUTPUT = [
  "WARNING: AUDIO: Failed to initialize playback device",
  "WARNING: AUDIO: No playback device, the music is off",
];

const CASES = [
  // [what, script run before the page's own, the audio lines expected]
  [
    "a browser without WebAudio",
    () => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    },
    NO_OUTPUT,
  ],
  [
    "an audio context that cannot be made",
    () => {
      window.AudioContext = function () {
        throw new Error("no audio output");
      };
    },
    NO_OUTPUT,
  ],
];

for (const [what, initScript, expected] of CASES) {
  test(what + " logs what the desktop logs", async () => {
    const page = await openPage({ initScript });
    await waitFor(async () => audioLines(page).length >= expected.length, 10, "the audio lines");
    assert.deepEqual(audioLines(page), expected);
  });
}
