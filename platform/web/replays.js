// replays.js: the page's replays. Runs before main (as a pre-js).
//
// The game keeps its last game and its best as replay-last.rep and replay-best.rep in its working folder,
// which storage.js keeps in local storage. Once there is one, links in the margin beside the field offer
// them for download (only where the margin holds them, so they never cover the field). A replay file
// dropped on the page, or chosen with "Play a replay", is played: the page reloads with the file in the
// tab's session storage, and the game starts with --replay on it (outside the kept folder, so it is not
// stored); a reload after it plays again.

var KorvandelReplays = {
  SESSION_KEY: "korvandel/replay-to-play",
  FILE: "/tmp/replay-to-play.rep",
  KEPT: [
    ["replay-last.rep", "Last game", "korvandel-last.rep"],
    ["replay-best.rep", "Best game", "korvandel-best.rep"],
  ],
  MARGIN: 160, // CSS pixels of margin beside or below the field that the links need
  bar: null,

  // The file a reload was asked to play, taken out of session storage; null when none.
  takeQueued: function () {
    try {
      const text = sessionStorage.getItem(KorvandelReplays.SESSION_KEY);
      if (text !== null) {
        sessionStorage.removeItem(KorvandelReplays.SESSION_KEY);
      }
      return text;
    } catch (error) {
      return null;
    }
  },

  // Plays a file the player gave: through a reload, so the game starts afresh on it.
  play: function (file) {
    file
      .arrayBuffer()
      .then(function (buffer) {
        const bytes = new Uint8Array(buffer);
        if (String.fromCharCode.apply(null, bytes.subarray(0, 4)) !== "KVRP") {
          console.warn("WARNING: REPLAY: [" + file.name + "] is no replay of the game");
          return;
        }
        let text = "";
        for (let i = 0; i < bytes.length; i += 8192) {
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
        }
        sessionStorage.setItem(KorvandelReplays.SESSION_KEY, text);
        location.reload();
      })
      .catch(function (error) {
        console.warn("WARNING: REPLAY: [" + file.name + "] could not be played: " + error);
      });
  },

  // Offers a kept replay as a download.
  download: function (key, name) {
    const text = localStorage.getItem(key);
    if (text === null) {
      return;
    }
    const url = URL.createObjectURL(new Blob([Uint8Array.from(text, (c) => c.charCodeAt(0))], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(function () {
      URL.revokeObjectURL(url);
    }, 10000);
  },

  // Shows the links where a replay is kept and the margin holds them.
  update: function () {
    const bar = KorvandelReplays.bar;
    const canvas = document.querySelector("canvas");
    if (!bar || !canvas) {
      return;
    }
    let kept = false;
    try {
      for (const entry of KorvandelReplays.KEPT) {
        const key = entry[0];
        const shown = localStorage.getItem(key) !== null;
        bar.querySelector('[data-key="' + key + '"]').hidden = !shown;
        kept = kept || shown;
      }
    } catch (error) {
      kept = false;
    }
    const box = canvas.getBoundingClientRect();
    const room = box.left >= KorvandelReplays.MARGIN || window.innerHeight - box.bottom >= 32;
    bar.style.display = kept && room ? "flex" : "none"; // the style's display would win over `hidden`
  },

  start: function () {
    const bar = document.createElement("div");
    bar.id = "replays";
    bar.style.cssText =
      "position: fixed; left: 8px; bottom: 8px; font: 14px sans-serif; display: none; flex-direction: column; gap: 6px;";
    const style = "color: #9a9a9a; background: none; border: none; padding: 0; font: inherit; text-align: left; cursor: pointer; text-decoration: underline;";
    // Each kept file as [its key, its link's text, the downloaded file's name]; no destructuring, which
    // the page's build tools do not read.
    for (const kept of KorvandelReplays.KEPT) {
      const key = kept[0];
      const name = kept[2];
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = kept[1];
      button.dataset.key = key;
      button.style.cssText = style;
      button.addEventListener("click", () => KorvandelReplays.download(key, name));
      bar.appendChild(button);
    }
    const input = document.createElement("input");
    input.type = "file";
    input.accept = ".rep";
    input.hidden = true;
    input.addEventListener("change", () => input.files.length > 0 && KorvandelReplays.play(input.files[0]));
    const choose = document.createElement("button");
    choose.type = "button";
    choose.textContent = "Play a replay";
    choose.style.cssText = style;
    choose.addEventListener("click", () => input.click());
    bar.appendChild(choose);
    bar.appendChild(input);
    document.body.appendChild(bar);
    KorvandelReplays.bar = bar;
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      const files = event.dataTransfer && event.dataTransfer.files;
      if (files && files.length > 0) {
        KorvandelReplays.play(files[0]);
      }
    });
    KorvandelReplays.update();
    setInterval(KorvandelReplays.update, 1000);
    window.addEventListener("resize", KorvandelReplays.update);
  },
};

KorvandelReplays.queued = KorvandelReplays.takeQueued();
if (KorvandelReplays.queued !== null) {
  Module["arguments"] = ["--replay", KorvandelReplays.FILE];
  Module["preRun"] = Module["preRun"] || [];
  Module["preRun"].push(function () {
    FS.writeFile(KorvandelReplays.FILE, Uint8Array.from(KorvandelReplays.queued, (c) => c.charCodeAt(0)));
    KorvandelReplays.queued = null;
  });
}
if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", KorvandelReplays.start);
} else {
  KorvandelReplays.start();
}
