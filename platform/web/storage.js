// storage.js: the game's files mirrored between emscripten's file system and the page's local storage.
// Runs before main (as a pre-js): the stored text becomes the file, so the game reads it with its own rules.
//
// Local storage is shared by every tab of the page, the file is each tab's own. So whenever the game opens
// the file, it first takes what another tab may have stored since (the game's save reads the file again
// and keeps the higher number, as it does beside another copy on the desktop), and whenever the game
// closes a file, a change of it goes back to storage at once, before another tab can read a stale one.
// Storage that cannot be read leaves the file there but unreadable, as the desktop's unreadable hs.txt:
// the game keeps it and writes nothing over what storage may hold, until it can be read again.

var KorvandelStorage = {
  // The files the game keeps, each under the local storage key of its name.
  files: ["hs.txt"],
  // Per file: what was last written to (or read from) storage, the file's identity then, and whether
  // storage could not be read.
  known: {},
  // True while this side changes the files itself, so its own opening and closing start nothing.
  busy: false,
  // The files' permission bits while storage can be read, and while it cannot.
  READABLE: 0o666,
  UNREADABLE: 0,

  // The page's local storage, or null where the page may not use it at all.
  storage: function () {
    try {
      return window.localStorage;
    } catch (error) {
      return null;
    }
  },

  // Copies each stored key into its file before main runs, and starts following the game's files.
  load: function () {
    for (const name of KorvandelStorage.files) {
      KorvandelStorage.known[name] = { text: null, stamp: null, unreadable: false };
      KorvandelStorage.refresh(name);
    }
    const open = FS.open;
    FS.open = function (path) {
      const name = typeof path === "string" ? path.split("/").pop() : null;
      if (!KorvandelStorage.busy && KorvandelStorage.files.includes(name)) {
        KorvandelStorage.refresh(name);
      }
      return open.apply(this, arguments);
    };
    const close = FS.close;
    FS.close = function () {
      const result = close.apply(this, arguments);
      if (!KorvandelStorage.busy) {
        KorvandelStorage.mirror();
      }
      return result;
    };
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

  // Makes the file hold what storage holds, when that changed since this tab last looked; a storage that
  // cannot be read makes the file unreadable, with a warning the first time in a row.
  refresh: function (name) {
    const known = KorvandelStorage.known[name];
    let text;
    try {
      const storage = KorvandelStorage.storage();
      text = storage ? storage.getItem(name) : null;
    } catch (error) {
      if (!known.unreadable) {
        console.warn("WARNING: STORAGE: [" + name + "] could not be read, so it is kept: " + error);
        known.unreadable = true;
        KorvandelStorage.change(name, () => {
          if (KorvandelStorage.stamp(name) === null) {
            FS.writeFile(name, "");
          }
          FS.chmod(name, KorvandelStorage.UNREADABLE);
        });
      }
      return;
    }
    if (!known.unreadable && text === known.text) {
      return;
    }
    known.unreadable = false;
    known.text = text;
    KorvandelStorage.change(name, () => {
      if (text === null) {
        if (KorvandelStorage.stamp(name) !== null) {
          FS.unlink(name);
        }
        return;
      }
      if (KorvandelStorage.stamp(name) !== null) {
        FS.chmod(name, KorvandelStorage.READABLE);
      }
      FS.writeFile(name, text);
    });
  },

  // Runs `how`, a change of the file by this side, and takes the file's new identity as known.
  change: function (name, how) {
    KorvandelStorage.busy = true;
    try {
      how();
    } catch (error) {
      console.warn("WARNING: STORAGE: [" + name + "] could not be mirrored into the file: " + error);
    } finally {
      KorvandelStorage.busy = false;
    }
    KorvandelStorage.known[name].stamp = KorvandelStorage.stamp(name);
  },

  // Writes each file that changed back to its key. A storage that refuses (a private window, a full
  // quota) warns, and the game goes on; the next change of the file tries again. A key that could not be
  // read is never written.
  mirror: function () {
    for (const name of KorvandelStorage.files) {
      const known = KorvandelStorage.known[name];
      const stamp = KorvandelStorage.stamp(name);
      if (stamp === null || stamp === known.stamp || known.unreadable) {
        continue;
      }
      known.stamp = stamp;
      let text;
      KorvandelStorage.busy = true;
      try {
        text = FS.readFile(name, { encoding: "utf8" });
      } catch (error) {
        continue; // not a readable file: look again at its next change
      } finally {
        KorvandelStorage.busy = false;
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
