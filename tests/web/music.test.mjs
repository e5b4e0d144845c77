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
      const audio = Module.korvandelAudio;
      const entry = audio.music[audio.playing];
      const buffer = entry && entry.buffer;
      return {
        state: audio.context.state,
        length: buffer ? buffer.length : 0,
        looping: !!(entry && entry.source && entry.source.loop),
        wholeBuffer: !!(entry && entry.source && entry.source.loopStart === 0 && entry.source.loopEnd === 0),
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
        const audio = Module.korvandelAudio;
        const buffer = audio.music[audio.playing] && audio.music[audio.playing].buffer;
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

for (const [what, hide, show] of HIDINGS) {
  test("the music stands still while the page is " + what + ", and goes on where it was", async () => {
    const page = await openPage();
    const audio = () =>
      page.evaluate(() => {
        const audio = Module.korvandelAudio;
        const source = audio.music[audio.playing] && audio.music[audio.playing].source;
        return { state: audio.context.state, time: audio.context.currentTime, marked: !!(source && source.marked) };
      });
    await moveMouse(page, 400, 600);
    await click(page);
    await waitFor(
      () => page.evaluate(() => Module.korvandelAudio.music[Module.korvandelAudio.playing]?.source),
      20,
      "the music to play",
    );
    await waitFor(async () => (await audio()).state === "running", 5, "the audio context to run");
    await page.evaluate(() => (Module.korvandelAudio.music[Module.korvandelAudio.playing].source.marked = true));

    await hide(page);
    await waitFor(async () => (await audio()).state === "suspended", 2, "the music to stop");
    const stopped = (await audio()).time;
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal((await audio()).time, stopped, "the music's clock stands still");

    await show(page);
    await waitFor(async () => (await audio()).state === "running", 5, "the music to go on");
    await waitFor(async () => (await audio()).time > stopped, 5, "the music's clock to go on");
    assert.ok((await audio()).marked, "the same pass plays on, not a new one from the start");
    assert.deepEqual(troubles(page), []);
  });
}
