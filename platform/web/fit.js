// fit.js: the field as the largest square the page's visible area holds, centred, following resizes,
// rotation and changes of the device's pixel ratio. Runs before main (as a pre-js), on the page's canvas.
//
// The square covers whole device pixels from a device pixel's edge, and the page shows the canvas without
// smoothing (index.html), so every device pixel shows one of the game's pixels, never a blend of two: the
// picture stays 800 x 800 wherever the game puts its pixels, and only its colours reach the screen.

var KorvandelFit = {
  ratio: 0, // the devicePixelRatio the last fit was for

  fit: function (canvas) {
    const scale = window.devicePixelRatio || 1;
    // The layout viewport, which fixed boxes are placed in: a pinch that zooms into the page moves the
    // view over the field, it does not refit it.
    const width = window.innerWidth;
    const height = window.innerHeight;
    const side = Math.floor(Math.min(width, height) * scale);
    const left = Math.floor((width * scale - side) / 2);
    const top = Math.floor((height * scale - side) / 2);
    // Layout places boxes in 64ths of a CSS pixel, so at a ratio such as 1.5 a box cannot start or end on
    // every device pixel's edge, and its edge rows would be drawn blended with the page. A transform is
    // placed exactly: the canvas is laid out at its own size from the corner and moved and scaled there.
    const size = canvas.width;
    canvas.style.width = size + "px";
    canvas.style.height = canvas.height + "px";
    const k = side / scale / size;
    canvas.style.transform = "matrix(" + [k, 0, 0, k, left / scale, top / scale].join(", ") + ")";
    KorvandelFullScreen.place(width, height, left / scale, top / scale, side / scale);
    if (scale !== KorvandelFit.ratio && window.matchMedia) {
      // A window moved to another screen, or the browser's zoom, changes the ratio; no resize may follow.
      KorvandelFit.ratio = scale;
      const query = window.matchMedia("(resolution: " + scale + "dppx)");
      query.addEventListener("change", () => KorvandelFit.fit(canvas), { once: true });
    }
  },

  start: function (canvas) {
    if (!canvas) {
      return; // the window's opening says so
    }
    const fit = () => KorvandelFit.fit(canvas);
    window.addEventListener("resize", fit); // rotation too
    fit();
  },
};

KorvandelFit.start(Module["canvas"] || document.getElementById("canvas"));
