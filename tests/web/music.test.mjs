// The music on the page: silent until the first click, then the audio context runs and the decoded music
// loops, one pass being exactly the composed audio (as LAME's own decoder gives it, delay and padding cut).

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { ASSETS_DIR, click, moveMouse, troubles, useServedGame, waitFor } from "./harness.mjs";

const openPage = useServedGame();

// The left channel of goodmusic.mp3 as `lame --decode` gives it (gapless), in samples of -1 to 1.
function decodeWithLame() {
  const folder = mkdtempSync(path.join(tmpdir(), "korvandel-web-"));
  try {
    const wav = path.join(folder, "music.wav");
    execFileSync("lame", ["--quiet", "--decode", path.join(ASSETS_DIR, "goodmusic.mp3"), wav]);
    const bytes = readFileSync(wav);
    let offset = 12; // past "RIFF", its size and "WAVE"
    let channels = 0;
    while (bytes.toString("ascii", offset, offset + 4) !== "data") {
      if (bytes.toString("ascii", offset, offset + 4) === "fmt ") {
        channels = bytes.readUInt16LE(offset + 10);
      }
      offset += 8 + bytes.readUInt32LE(offset + 4);
    }
    const data = bytes.subarray(offset + 8, offset + 8 + bytes.readUInt32LE(offset + 4));
    const frames = data.length / 2 / channels;
    const left = new Float32Array(frames);
    for (let i = 0; i < frames; i++) {
      left[i] = data.readInt16LE(i * 2 * channels) / 32768;
    }
    return left;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test("the audio context runs after the first click, and the music loops one exact pass", async () => {
  const page = await openPage();
  const music = () =>
    page.evaluate(() => {
      const audio = korvandelProbe.audio;
      const source = audio.source;
      const buffer = source && source.buffer;
      return {
        state: audio.context.state,
        length: buffer ? buffer.length : 0,
        looping: !!(source && source.loop),
        wholeBuffer: !!(source && source.loopStart === 0 && source.loopEnd === 0),
        head: buffer ? Array.from(buffer.getChannelData(0).subarray(0, 4096)) : [],
        tail: buffer ? Array.from(buffer.getChannelData(0).subarray(buffer.length - 4096)) : [],
      };
    });
  await waitFor(async () => (await music()).length > 0, 20, "the music to be decoded");
  assert.equal((await music()).state, "suspended", "no sound before a gesture");

  await moveMouse(page, 400, 600);
  await click(page);
  await waitFor(async () => (await music()).state === "running", 5, "the audio context to run");
  const playing = await music();
  assert.ok(playing.looping && playing.wholeBuffer, "the source loops over its whole buffer");

  const reference = decodeWithLame();
  assert.equal(playing.length, reference.length, "one pass is exactly the composed audio");
  // Two decoders agree to well within a quantisation step or two of 16 bits, sample for sample, at both
  // ends: a pass shifted by even one sample would not.
  const worst = (samples, from) => Math.max(...samples.map((value, i) => Math.abs(value - reference[from + i])));
  assert.ok(worst(playing.head, 0) < 2e-3, "the start of a pass: " + worst(playing.head, 0));
  assert.ok(worst(playing.tail, reference.length - 4096) < 2e-3, "the end of a pass");
  assert.deepEqual(troubles(page), []);
});

// Decoders that keep the encoder's delay, its padding or both, played by wrapping the browser's own: the
// pass the layer keeps must be the same exact audio.
const DECODERS = [
  // [what, samples kept in front, samples kept at the end]
  ["a decoder that keeps the delay and the padding", 576 + 529, 576],
  ["a decoder that keeps only the padding", 0, 576],
];

for (const [what, front, back] of DECODERS) {
  test(what + " still gives one exact pass", async () => {
    const keep = ([front, back]) => {
      const decode = BaseAudioContext.prototype.decodeAudioData;
      BaseAudioContext.prototype.decodeAudioData = function (data) {
        return decode.call(this, data).then((exact) => {
          const kept = this.createBuffer(exact.numberOfChannels, front + exact.length + back, exact.sampleRate);
          for (let channel = 0; channel < exact.numberOfChannels; channel++) {
            const samples = kept.getChannelData(channel);
            samples.fill(0.5); // anything but the music
            samples.set(exact.getChannelData(channel), front);
          }
          return kept;
        });
      };
    };
    const page = await openPage({ initScript: [keep, [front, back]] });
    const pass = () =>
      page.evaluate(() => {
        const source = korvandelProbe.audio.source;
        const buffer = source && source.buffer;
        return buffer
          ? {
              length: buffer.length,
              head: Array.from(buffer.getChannelData(0).subarray(0, 4096)),
              tail: Array.from(buffer.getChannelData(0).subarray(buffer.length - 4096)),
            }
          : null;
      });
    const kept = await waitFor(pass, 20, "the music to be decoded");
    const reference = decodeWithLame();
    assert.equal(kept.length, reference.length);
    const worst = (samples, from) => Math.max(...samples.map((value, i) => Math.abs(value - reference[from + i])));
    assert.ok(worst(kept.head, 0) < 2e-3, "the start of a pass: " + worst(kept.head, 0));
    assert.ok(worst(kept.tail, reference.length - 4096) < 2e-3, "the end of a pass");
  });
}

// Ways a page stops being seen, each with the way back.
const HIDINGS = [
  // [what, hide, show]
  [
    // Headless Chromium does not call such a page hidden, but gives it no animation frames.
    "behind another tab",
    async (page) => {
      page.other = await page.context().newPage();
      await page.other.bringToFront();
    },
    (page) => page.bringToFront(),
  ],
  [
    "hidden, as a minimised window's page is",
    (page) =>
      page.evaluate(() => {
        Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
        Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
        document.dispatchEvent(new Event("visibilitychange"));
      }),
    (page) =>
      page.evaluate(() => {
        delete document.hidden;
        delete document.visibilityState;
        document.dispatchEvent(new Event("visibilitychange"));
      }),
  ],
];

// Starts a game on the page and waits for its music to play.
async function startMusic(page) {
  await moveMouse(page, 400, 600);
  await click(page);
  await waitFor(() => page.evaluate(() => korvandelProbe.audio.source !== null), 20, "the music to play");
  await waitFor(() => page.evaluate(() => korvandelProbe.audio.context.state === "running"), 5, "the audio context to run");
}

// The audio context's state and clock, and the states it went through since the last call.
const audio = (page) =>
  page.evaluate(() => {
    const { context, source } = korvandelProbe.audio;
    if (!window.audioStates) {
      window.audioStates = [];
      context.addEventListener("statechange", () => audioStates.push(context.state));
    }
    const states = audioStates.splice(0);
    return { state: context.state, time: context.currentTime, states, marked: !!(source && source.marked) };
  });

// Waits for the audio context to be in the state, and for its statechange event to have come: Chromium
// changes `state` first and fires the event in a later task, so a change of state read only from `state`
// could still arrive as an event after it, among the changes a test counts from then on.
async function waitForState(page, state, seconds, what) {
  const seen = [];
  await waitFor(
    async () => {
      const now = await audio(page);
      seen.push(...now.states);
      return now.state === state && seen.includes(state);
    },
    seconds,
    what,
  );
}

for (const [what, hide, show] of HIDINGS) {
  test("the music stands still while the page is " + what + ", and goes on where it was", async () => {
    const page = await openPage();
    await startMusic(page);
    await audio(page); // from here on, every change of state is kept
    await page.evaluate(() => (korvandelProbe.audio.source.marked = true));

    await hide(page);
    await waitForState(page, "suspended", 2, "the music to stop");
    const stopped = (await audio(page)).time;
    // A second of standing still, as long as the page's own record of its audio says it stood still.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const after = await audio(page);
    assert.deepEqual(after.states, [], "the audio's changes of state while the page was " + what);
    assert.equal(after.time, stopped, "the music's clock stands still");

    await show(page);
    await waitFor(async () => (await audio(page)).state === "running", 5, "the music to go on");
    await waitFor(async () => (await audio(page)).time > stopped, 5, "the music's clock to go on");
    assert.ok((await audio(page)).marked, "the same pass plays on, not a new one from the start");
    assert.deepEqual(troubles(page), []);
  });
}

// Behind another tab the page still gets the odd animation frame, now and then two close together (as a
// loaded machine delivers them): those start no music. Here the page's pending animation frames are run
// twice, 30 ms apart, as such a pair would run them.
test("two stray animation frames behind another tab start no music", async () => {
  const keepFrames = () => {
    const request = window.requestAnimationFrame;
    window.pendingFrames = new Set();
    window.requestAnimationFrame = (callback) => {
      const once = (time) => {
        if (pendingFrames.delete(once)) {
          callback(time);
        }
      };
      pendingFrames.add(once);
      return request.call(window, once);
    };
    window.runPendingFrames = () => [...pendingFrames].forEach((frame) => frame(performance.now()));
  };
  const page = await openPage({ initScript: keepFrames });
  await startMusic(page);
  await audio(page);
  const other = await page.context().newPage();
  await other.bringToFront();
  await waitForState(page, "suspended", 2, "the music to stop");
  await page.waitForTimeout(300); // the last frames in front are long past
  await page.evaluate(async () => {
    runPendingFrames();
    await new Promise((resolve) => setTimeout(resolve, 30));
    runPendingFrames();
  });
  await page.waitForTimeout(500);
  assert.deepEqual((await audio(page)).states, [], "the audio's changes of state after the two frames");
});
