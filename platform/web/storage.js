// storage.js: the game's files mirrored between emscripten's file system and the page's local storage.
// Runs before main (as a pre-js): the stored text becomes the file, so the game reads it with its own rules.

var KorvandelStorage = {
  // The files the game keeps, each under the local storage key of its name.
  files: ["hs.txt"],
  // Per file: what was last written to (or read from) storage, and the file's identity then.
  known: {},

  // The page's local storage, or null where the page may not use it at all.
  storage: function () {
    try {
      return window.localStorage;
    } catch (error) {
      return null;
    }
  },

  // Copies each stored key into its file before main runs.
  load: function () {
    const storage = KorvandelStorage.storage();
    for (const name of KorvandelStorage.files) {
      let text = null;
      try {
        text = storage ? storage.getItem(name) : null;
      } catch (error) {
        console.warn("WARNING: STORAGE: [" + name + "] could not be read: " + error);
      }
      if (text !== null) {
        FS.writeFile(name, text);
      }
      KorvandelStorage.known[name] = { text: text, stamp: KorvandelStorage.stamp(name) };
    }
  },

  // The file's node, size and time of last change, as a string; null if there is no such file.
  stamp: function (name) {
    try {
      const node = FS.lookupPath(name, { follow: false }).node;
      const stat = FS.stat(name, true);
      return node.id + ":" + stat.size + ":" + stat.mtime.getTime();
    } catch (error) {
      return null;
    }
  },

  // Writes each file that changed back to its key. A storage that refuses (a private window, a full
  // quota) warns, and the game goes on; the next change of the file tries again.
  mirror: function () {
    for (const name of KorvandelStorage.files) {
      const known = KorvandelStorage.known[name];
      const stamp = KorvandelStorage.stamp(name);
      if (stamp === null || stamp === known.stamp) {
        continue;
      }
      known.stamp = stamp;
      let text;
      try {
        text = FS.readFile(name, { encoding: "utf8" });
      } catch (error) {
        continue; // not a readable file: look again at its next change
      }
      if (text === known.text) {
        continue;
      }
      try {
        const storage = KorvandelStorage.storage();
        if (!storage) {
          throw new Error("local storage is not available");
        }
        storage.setItem(name, text);
        known.text = text;
      } catch (error) {
        console.warn("WARNING: STORAGE: [" + name + "] could not be saved: " + error);
      }
    }
  },
};

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(KorvandelStorage.load);
