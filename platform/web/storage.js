// storage.js: the game's working folder kept in the page's local storage. Runs before main (as a pre-js):
// the stored files become files of emscripten's file system, so the game reads them with its own rules.
//
// Every regular file the game writes in its working folder (opened for writing, or renamed there from
// one it wrote) is kept, whatever its name, up to MAX_BYTES for all of them together: each under the
// local storage key of its name, its bytes one character each, and the list of the names under INDEX_KEY,
// which no file can have since it holds a "/". A file the game removes is removed from storage. Files the
// game only reads (the packed music) are never copied.
//
// Local storage is shared by every tab of the page, the files are each tab's own. So whenever the game
// opens a kept file, it first takes what another tab may have stored since (the game's own rules then
// decide, as they do beside another copy on the desktop), and at the end of each animation frame, in the
// same task as the game's writes, every change goes back to storage, before another tab can read a stale
// one. Storage that cannot be read leaves the file there but unreadable: the game keeps it and nothing
// is written over what storage may hold, until it can be read again.

var KorvandelStorage = {
  INDEX_KEY: "korvandel/files",
  // Pages before the list of names kept one file, under its own name: it is kept on, so a player's score
  // survives the update.
  EARLIER_FILES: ["hs.txt"],
  MAX_BYTES: 1048576, // all the kept files together, in bytes

  // Per file the game wrote or storage holds: what was last written to (or read from) storage, the file's
  // identity then, and whether storage could not be read.
  known: {},
  // True while this side changes the files itself, so its own opening starts nothing.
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

  // The names storage lists; those of the earlier pages where it lists none, or cannot be read.
  storedNames: function () {
    try {
      const storage = KorvandelStorage.storage();
      const index = storage ? JSON.parse(storage.getItem(KorvandelStorage.INDEX_KEY)) : null;
      if (Array.isArray(index)) {
        return index.filter((name) => typeof name === "string" && KorvandelStorage.fileName(name) === name);
      }
    } catch (error) {
      // read as if nothing were listed
    }
    return KorvandelStorage.EARLIER_FILES.slice();
  },

  // The name within the working folder that path gives, or null for a path elsewhere.
  fileName: function (path) {
    if (typeof path !== "string") {
      return null;
    }
    const folder = FS.cwd() === "/" ? "/" : FS.cwd() + "/";
    let name = path.startsWith("./") ? path.slice(2) : path;
    if (name.startsWith(folder)) {
      name = name.slice(folder.length);
    }
    return name !== "" && name !== "." && name !== ".." && !name.includes("/") ? name : null;
  },

  follow: function (name) {
    if (!KorvandelStorage.known[name]) {
      KorvandelStorage.known[name] = { text: null, stamp: null, unreadable: false };
    }
    return KorvandelStorage.known[name];
  },

  // Copies each stored file into the working folder before main runs, and starts following the game's
  // files: which it writes, renames and removes, and which it opens.
  load: function () {
    for (const name of KorvandelStorage.storedNames()) {
      KorvandelStorage.follow(name);
      KorvandelStorage.refresh(name);
    }
    const WRITES = 0o3 | 0o100 | 0o1000; // O_WRONLY or O_RDWR, O_CREAT, O_TRUNC
    const open = FS.open;
    FS.open = function (path, flags) {
      const name = KorvandelStorage.fileName(path);
      if (!KorvandelStorage.busy && name !== null) {
        if (!KorvandelStorage.known[name] && KorvandelStorage.storedNames().includes(name)) {
          KorvandelStorage.follow(name); // another tab kept it since this one started
        }
        if (KorvandelStorage.known[name]) {
          KorvandelStorage.refresh(name);
        }
        const numeric = typeof flags === "number" ? flags : 0;
        if (numeric & WRITES || (typeof flags === "string" && /[wa+]/.test(flags))) {
          KorvandelStorage.follow(name);
        }
      }
      return open.apply(this, arguments);
    };
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      const source = KorvandelStorage.fileName(from);
      const target = KorvandelStorage.fileName(to);
      if (!KorvandelStorage.busy && target !== null && source !== null && KorvandelStorage.known[source]) {
        KorvandelStorage.follow(target);
      }
      return result;
    };
  },

  // The file's node, size and time of last change, as a string; null if there is no such regular file.
  stamp: function (name) {
    try {
      const node = FS.lookupPath(name, { follow: false }).node;
      const stat = FS.stat(name, true);
      return FS.isFile(stat.mode) ? node.id + ":" + stat.size + ":" + stat.mtime.getTime() : null;
    } catch (error) {
      return null;
    }
  },

  // Bytes as stored text, one character each, and back. Text stored by earlier pages that holds other
  // characters was the file's UTF-8.
  toText: function (bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 4096) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    }
    return text;
  },
  toBytes: function (text) {
    if (/[^\u0000-\u00ff]/.test(text)) {
      return new TextEncoder().encode(text);
    }
    return Uint8Array.from(text, (character) => character.charCodeAt(0));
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
      FS.writeFile(name, KorvandelStorage.toBytes(text));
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

  // The bytes every kept file but `name` takes in storage.
  othersBytes: function (name) {
    let bytes = 0;
    for (const other in KorvandelStorage.known) {
      const text = KorvandelStorage.known[other].text;
      bytes += other !== name && text !== null ? text.length : 0;
    }
    return bytes;
  },

  // Writes each file that changed back to its key, and removes the key of each file the game removed. A
  // storage that refuses (a private window, a full quota), or a file past the size kept, warns, and the
  // game goes on; the next change of the file tries again. A key that could not be read is never written.
  mirror: function () {
    const storage = KorvandelStorage.storage();
    let listed = false;
    for (const name in KorvandelStorage.known) {
      const known = KorvandelStorage.known[name];
      const stamp = KorvandelStorage.stamp(name);
      if (stamp === known.stamp || known.unreadable) {
        continue;
      }
      known.stamp = stamp;
      let text = null;
      if (stamp !== null) {
        KorvandelStorage.busy = true;
        try {
          text = KorvandelStorage.toText(FS.readFile(name));
        } catch (error) {
          continue; // not a readable file: look again at its next change
        } finally {
          KorvandelStorage.busy = false;
        }
      }
      if (text === known.text) {
        continue;
      }
      try {
        if (!storage) {
          throw new Error("local storage is not available");
        }
        if (text === null) {
          storage.removeItem(name);
        } else if (text.length + KorvandelStorage.othersBytes(name) > KorvandelStorage.MAX_BYTES) {
          throw new Error("the page keeps at most " + KorvandelStorage.MAX_BYTES + " bytes of the game's files");
        } else {
          if (!listed) {
            KorvandelStorage.list(storage, name);
            listed = true;
          }
          storage.setItem(name, text);
        }
        known.text = text;
      } catch (error) {
        console.warn("WARNING: STORAGE: [" + name + "] could not be saved: " + error);
      }
    }
    if (listed) {
      KorvandelStorage.list(storage, null);
    }
  },

  // Stores the list of names: those kept, and `adding` (listed before its key is written, so no tab can
  // find a key it does not know as a file).
  list: function (storage, adding) {
    const present = (name) => {
      try {
        return storage.getItem(name) !== null;
      } catch (error) {
        return true; // unreadable, so kept as it is
      }
    };
    const names = KorvandelStorage.storedNames().filter((name) => present(name) || name === adding);
    for (const name in KorvandelStorage.known) {
      if (!names.includes(name) && (KorvandelStorage.known[name].text !== null || name === adding)) {
        names.push(name);
      }
    }
    storage.setItem(KorvandelStorage.INDEX_KEY, JSON.stringify(names.sort()));
  },
};

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(KorvandelStorage.load);
