// audio.js: the page's side of the music, through the browser's WebAudio. Runs before main (as a pre-js);
// audio.cpp calls into it.
//
// Browsers allow no sound before the player's first gesture, so the audio context starts suspended and
// the first click or tap on the page resumes it (a touch counts as a gesture only when the finger lifts).
// The music stands still while the game does: while the page is hidden, and while it gets no animation
// frames, as behind another tab where the browser does not call it hidden. Suspending the context holds
// its clock, so the music goes on where it was. A page behind another still gets the odd animation frame,
// now and then two close together; the music goes on only once frames have come steadily for a while.

var KorvandelAudio = {
  STALL_MS: 125, // the music stops within two to three of these after the last animation frame
  STEADY_MS: 250, // frames at most STALL_MS / 2 apart for this long before the music goes on

  current: null, // the open device: { context, gestured, music: { id: entry } }

  // Opens a suspended audio context at the rate; false where the browser has none or refuses one.
  open: function (sampleRate) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      return false;
    }
    let context;
    try {
      context = new Context({ sampleRate: sampleRate });
    } catch (error) {
      return false;
    }
    // Held until the player's first gesture even where the browser would allow sound at once, so the
    // music always starts with the first click.
    context.suspend();
    const audio = { context: context, gestured: false, music: {} };
    KorvandelAudio.current = audio;
    const STALL_MS = KorvandelAudio.STALL_MS;
    let lastFrame = performance.now();
    let steadySince = null; // the first frame of the latest run of frames close together
    const still = () => document.hidden || performance.now() - lastFrame > 2 * STALL_MS;
    const steady = () => steadySince !== null && lastFrame - steadySince >= KorvandelAudio.STEADY_MS;
    const resume = () => {
      if (audio.gestured && !still() && steady() && context.state === "suspended") {
        context.resume();
      }
    };
    const pause = () => {
      if (still()) {
        steadySince = null;
        if (context.state === "running") {
          context.suspend();
        }
      }
    };
    const gesture = () => {
      audio.gestured = true;
      resume();
    };
    const watch = setInterval(pause, STALL_MS);
    const frame = () => {
      if (KorvandelAudio.current !== audio) {
        clearInterval(watch); // the device was closed
        return;
      }
      const now = performance.now();
      if (steadySince === null || now - lastFrame > STALL_MS / 2) {
        steadySince = now;
      }
      lastFrame = now;
      resume();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    window.addEventListener("pointerdown", gesture, true);
    window.addEventListener("pointerup", gesture, true);
    document.addEventListener("visibilitychange", () => {
      pause();
      resume();
    });
    return true;
  },

  close: function () {
    if (KorvandelAudio.current) {
      KorvandelAudio.current.context.close();
      KorvandelAudio.current = null;
    }
  },

  // Plays the music's one pass from its start, looping unless told otherwise.
  start: function (id) {
    const audio = KorvandelAudio.current;
    const music = audio.music[id];
    if (music.source) {
      music.source.stop();
    }
    const source = audio.context.createBufferSource();
    source.buffer = music.buffer;
    source.loop = music.loop;
    source.connect(audio.context.destination);
    source.start();
    music.source = source;
  },

  // Starts decoding the file's bytes; when done, keeps one pass of `samples` frames at the file's
  // `fileRate` (the decoder's output trimmed by `skip` frames in front when it kept the encoder's delay),
  // and starts it if asked to meanwhile.
  decode: function (id, bytes, fileName, samples, skip, fileRate) {
    const audio = KorvandelAudio.current;
    const entry = { buffer: null, source: null, wanted: false, loop: true };
    audio.music[id] = entry;
    audio.context.decodeAudioData(bytes.buffer).then(
      (decoded) => {
        const ratio = decoded.sampleRate / fileRate;
        const pass = Math.round(samples * ratio);
        // More than the pass: a decoder that kept the delay has at least that much extra in front;
        // one that cut the delay but kept the padding has the extra only at the end.
        const start = decoded.length - pass >= Math.round(skip * ratio) ? Math.round(skip * ratio) : 0;
        let buffer = decoded;
        if (pass > 0 && decoded.length > pass) {
          buffer = audio.context.createBuffer(decoded.numberOfChannels, pass, decoded.sampleRate);
          for (let channel = 0; channel < decoded.numberOfChannels; channel++) {
            buffer.copyToChannel(decoded.getChannelData(channel).subarray(start, start + pass), channel);
          }
        }
        entry.buffer = buffer;
        if (entry.wanted && KorvandelAudio.current === audio) {
          KorvandelAudio.start(id);
        }
      },
      (error) => {
        console.warn("WARNING: FILEIO: [" + fileName + "] Music file could not be decoded: " + error);
      },
    );
  },

  // Plays the music (once decoded), stopping every other.
  play: function (id) {
    const audio = KorvandelAudio.current;
    for (const other in audio.music) {
      const music = audio.music[other];
      music.wanted = false;
      if (music.source) {
        music.source.stop();
        music.source = null;
      }
    }
    const music = audio.music[id];
    music.wanted = true;
    if (music.buffer) {
      KorvandelAudio.start(id);
    }
  },

  setLooping: function (id, looping) {
    const music = KorvandelAudio.current.music[id];
    music.loop = looping;
    if (music.source) {
      music.source.loop = looping;
    }
  },

  forget: function (id) {
    const audio = KorvandelAudio.current;
    const music = audio.music[id];
    if (music && music.source) {
      music.source.stop();
    }
    delete audio.music[id];
  },
};
