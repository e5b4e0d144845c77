// pointer.js: the page's pointer events (mouse, pen and touch) folded into the one pending record that the
// frame's gather takes, in the game's pixels however large the canvas is shown.
// Runs before main (as a pre-js); the window's opening calls listen once the canvas is known.
//
// The mouse and a pen put the disc where they point, as on the desktop. A finger would cover the disc it
// put under itself, so a finger moves the disc by its own movement instead, as on a touchpad: from
// wherever the disc is, the same distance on the screen as the finger went (TOUCH_RATIO), kept inside the
// field, with the finger anywhere on the page. Putting a finger down moves nothing, so a tap starts a game
// where the disc already is.

var KorvandelPointer = {
  // Since the last gather: the latest position inside the canvas, and the buttons pressed, in raylib's
  // order (left, right, middle).
  input: { x: 0, y: 0, pressed: [0, 0, 0] },

  // Screen distance the disc goes per screen distance the finger goes.
  TOUCH_RATIO: 1,

  // raylib's button for the browser's button number (left 0, middle 1, right 2), and the bit of each in a
  // pointer event's `buttons`.
  buttons: [0, 2, 1],
  bits: [1, 4, 2],

  // Elements of the page that take their own taps (the full-screen control), not the game's.
  ownTaps: [],

  listen: function (canvas) {
    const input = KorvandelPointer.input;
    // No pointer is known before its first event: the disc starts in the middle of the field, and a finger
    // steers it from there.
    input.x = canvas.width / 2;
    input.y = canvas.height / 2;
    let finger = null; // the steering finger's last point on the page, in CSS pixels
    const gamePixelsPerCss = () => canvas.width / canvas.getBoundingClientRect().width;
    const ownTap = (event) => KorvandelPointer.ownTaps.some((element) => element.contains(event.target));
    // A mouse or pen position outside the canvas is not taken: the game keeps the last one inside, as a
    // desktop window does once the cursor has left it.
    const point = (event) => {
      const box = canvas.getBoundingClientRect();
      const x = ((event.clientX - box.left) * canvas.width) / box.width;
      const y = ((event.clientY - box.top) * canvas.height) / box.height;
      if (x >= 0 && x < canvas.width && y >= 0 && y < canvas.height) {
        input.x = x;
        input.y = y;
      }
    };
    const steer = (event) => {
      const scale = gamePixelsPerCss() * KorvandelPointer.TOUCH_RATIO;
      const clamp = (value, size) => Math.min(Math.max(value, 0), size - 1);
      input.x = clamp(input.x + (event.clientX - finger.x) * scale, canvas.width);
      input.y = clamp(input.y + (event.clientY - finger.y) * scale, canvas.height);
      finger = { x: event.clientX, y: event.clientY };
    };
    // A press is a button going down: the first of a contact comes as pointerdown, one added while
    // another is held as a pointermove that names it.
    const press = (event) => {
      const button = KorvandelPointer.buttons[event.button];
      if (button !== undefined && event.buttons & KorvandelPointer.bits[event.button]) {
        input.pressed[button] = 1;
      }
    };
    const touch = (event) => event.pointerType === "touch";
    // Only pointer events: the mouse events a browser makes up after a touch would press a second time.
    // A finger anywhere on the page counts, the mouse and a pen on the canvas.
    window.addEventListener("pointerdown", (event) => {
      if (ownTap(event) || (!touch(event) && event.target !== canvas)) {
        return;
      }
      if (touch(event)) {
        if (event.isPrimary) {
          finger = { x: event.clientX, y: event.clientY };
        }
      } else if (event.isPrimary) {
        point(event);
      }
      press(event);
    });
    window.addEventListener("pointermove", (event) => {
      if (!event.isPrimary) {
        return; // a second finger presses, but the disc follows the first
      }
      if (touch(event)) {
        if (finger !== null) {
          steer(event);
        }
        return;
      }
      point(event);
      if (event.button >= 0 && event.target === canvas) {
        press(event);
      }
    });
    const lift = (event) => {
      if (touch(event) && event.isPrimary) {
        finger = null;
      }
    };
    window.addEventListener("pointerup", lift);
    window.addEventListener("pointercancel", lift);
    // The page is the game: a long press opens no menu on it.
    window.addEventListener("contextmenu", (event) => event.preventDefault());
  },
};
