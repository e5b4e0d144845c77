// full_screen.js: the page's control that asks for full screen, in the margin the field leaves. Runs
// before main (as a pre-js); fit.js places it whenever it fits the field.
//
// It is shown only where it helps: not where the browser has no full screen for a page (iOS on a phone),
// not while the page is full screen already, and not where the page runs installed, as an app on its
// own; and only where the margin beside or below the field holds it, so it never covers the field.

var KorvandelFullScreen = {
  SIZE: 44, // CSS pixels: a fingertip's target
  GAP: 8, // CSS pixels from the page's corner
  button: null,
  room: false, // whether the last fit left a margin that holds the control

  available: function () {
    return !!(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  },

  // True while the page fills the screen already, or runs as an installed app.
  already: function () {
    const query = (mode) => window.matchMedia && window.matchMedia("(display-mode: " + mode + ")").matches;
    return !!(document.fullscreenElement || document.webkitFullscreenElement) || query("fullscreen") || query("standalone");
  },

  update: function () {
    const button = KorvandelFullScreen.button;
    if (button) {
      button.hidden = !(KorvandelFullScreen.room && KorvandelFullScreen.available() && !KorvandelFullScreen.already());
    }
  },

  // Called after each fit with the page's size and the field's box, in CSS pixels.
  place: function (width, height, left, top, side) {
    const needed = KorvandelFullScreen.SIZE + 2 * KorvandelFullScreen.GAP;
    KorvandelFullScreen.room = width - (left + side) >= needed || height - (top + side) >= needed;
    KorvandelFullScreen.update();
  },

  start: function (button) {
    if (!button) {
      return;
    }
    KorvandelFullScreen.button = button;
    KorvandelPointer.ownTaps.push(button); // a tap on it is not a tap on the game
    button.addEventListener("click", () => {
      const page = document.documentElement;
      const request = page.requestFullscreen || page.webkitRequestFullscreen;
      const asked = request.call(page, { navigationUI: "hide" });
      if (asked && asked.catch) {
        asked.catch((error) => console.warn("WARNING: PAGE: Full screen was refused: " + error));
      }
    });
    for (const change of ["fullscreenchange", "webkitfullscreenchange"]) {
      document.addEventListener(change, KorvandelFullScreen.update);
    }
    if (window.matchMedia) {
      for (const mode of ["fullscreen", "standalone"]) {
        window.matchMedia("(display-mode: " + mode + ")").addEventListener("change", KorvandelFullScreen.update);
      }
    }
  },
};

KorvandelFullScreen.start(document.getElementById("full-screen"));
