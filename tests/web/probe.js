// probe.js: what the browser tests and the page's figures read of the page, gathered from outside it. The
// tests load it into every page before the page's own scripts (an init script); the page never loads it.
//
// window.korvandelProbe holds:
//   gameFrames       game frames run so far, as the page's frame wait is told them
//   mostPerPicture   the most game frames one animation frame ran (the picture after them shows them all)
//   animationFrames  animation frames in which the game went on
//   gameMs           the game's time on the main thread: from each animation frame that resumed it until
//                    it waited for the next
//   pixelsPut        pixels put into canvases with putImageData, and firstPictureMs the time of the first
//   audio            the page's audio context (context), and the source it started last and has not
//                    stopped (source)
(() => {
  const probe = {
    gameFrames: 0,
    mostPerPicture: 0,
    animationFrames: 0,
    gameMs: 0,
    pixelsPut: 0,
    firstPictureMs: null,
    audio: null,
  };
  window.korvandelProbe = probe;

  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    put.call(this, image, x, y, ...dirty);
    probe.pixelsPut += dirty.length === 4 ? dirty[2] * dirty[3] : image.width * image.height;
    if (probe.firstPictureMs === null) {
      probe.firstPictureMs = performance.now();
    }
  };

  // The game's frame wait is the page's import whose name says so; the animation frame it asks for while
  // it runs is the one that resumes the game.
  let waiting = false;
  let resumedAt = performance.now();
  const requestFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    if (!waiting) {
      return requestFrame.call(window, callback);
    }
    waiting = false;
    return requestFrame.call(window, (time) => {
      probe.animationFrames++;
      resumedAt = performance.now();
      callback(time);
    });
  };
  const wrapWait = (imports) => {
    let found = false;
    for (const space of Object.values(imports || {})) {
      for (const [key, original] of Object.entries(space || {})) {
        if (typeof original === "function" && /WaitForAnimationFrame$/.test(original.name)) {
          found = true;
          space[key] = function (gameFrames) {
            probe.mostPerPicture = Math.max(probe.mostPerPicture, gameFrames - probe.gameFrames);
            probe.gameFrames = gameFrames;
            const now = performance.now();
            waiting = true;
            const result = original.apply(this, arguments);
            if (!waiting) {
              probe.gameMs += now - resumedAt; // it asked for a frame: the game's part of this one ends
            }
            waiting = false;
            return result;
          };
        }
      }
    }
    if (!found) {
      throw new Error("probe.js: the page's wasm imports no WaitForAnimationFrame");
    }
  };
  for (const name of ["instantiate", "instantiateStreaming"]) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (source, imports) {
      wrapWait(imports);
      return original.apply(this, arguments);
    };
  }

  const Context = window.AudioContext;
  if (Context) {
    window.AudioContext = class extends Context {
      constructor(...args) {
        super(...args);
        probe.audio = { context: this, source: null };
      }
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      if (probe.audio && this.context === probe.audio.context) {
        probe.audio.source = this;
      }
      return start.apply(this, args);
    };
    const stop = AudioBufferSourceNode.prototype.stop;
    AudioBufferSourceNode.prototype.stop = function (...args) {
      if (probe.audio && probe.audio.source === this) {
        probe.audio.source = null;
      }
      return stop.apply(this, args);
    };
  }
})();
