// pointer.js: the canvas's pointer events (mouse, pen and touch alike) folded into the one pending record
// that the frame's gather takes, in the game's pixels however large the canvas is shown.
// Runs before main (as a pre-js); the window's opening calls listen once the canvas is known.

var KorvandelPointer = {
  // Since the last gather: the latest position inside the canvas, and the buttons pressed, in raylib's
  // order (left, right, middle).
  input: { x: 0, y: 0, pressed: [0, 0, 0] },

  // raylib's button for the browser's button number (left 0, middle 1, right 2), and the bit of each in a
  // pointer event's `buttons`.
  buttons: [0, 2, 1],
  bits: [1, 4, 2],

  listen: function (canvas) {
    const input = KorvandelPointer.input;
    // A position outside the canvas (a finger dragged past its edge keeps sending them) is not taken: the
    // game keeps the last one inside, as a desktop window does once the cursor has left it.
    const place = (event) => {
      if (!event.isPrimary) {
        return; // a second finger presses, but the disc follows the first
      }
      const box = canvas.getBoundingClientRect();
      const x = ((event.clientX - box.left) * canvas.width) / box.width;
      const y = ((event.clientY - box.top) * canvas.height) / box.height;
      if (x >= 0 && x < canvas.width && y >= 0 && y < canvas.height) {
        input.x = x;
        input.y = y;
      }
    };
    // A press is a button going down: the first of a contact comes as pointerdown, one added while
    // another is held as a pointermove that names it.
    const press = (event) => {
      const button = KorvandelPointer.buttons[event.button];
      if (button !== undefined && event.buttons & KorvandelPointer.bits[event.button]) {
        input.pressed[button] = 1;
      }
    };
    // Only pointer events: the mouse events a browser makes up after a touch would press a second time.
    canvas.addEventListener("pointerdown", (event) => {
      place(event);
      press(event);
    });
    canvas.addEventListener("pointermove", (event) => {
      place(event);
      if (event.button >= 0) {
        press(event);
      }
    });
    // The page is the game: a long press opens no menu on it.
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  },
};
