// board_page.js: the page and the world board. Runs before main (as a pre-js).
//
// Where the page is served by a board (korvandel-board --page), or the player gave a board's address in
// the page's settings (the "Board" control), the page asks the board for a ticket before each game (its
// seed is the game's) and tells it at the click that the game has started, so the board can count real
// time. A finished game is only offered: it is sent, under the name the player typed once (kept in the
// page's storage), only when they ask. The page then shows the rank, or says plainly why the board did not
// rank it. Every request is fetch(), which never holds up a frame. (The replays themselves, kept, offered
// for download and played, are replays.js's.)

var KorvandelPage = {
  NAME_KEY: "korvandel/board-name", // local storage: the player's name on the board
  ADDRESS_KEY: "korvandel/board-address", // local storage: a board's address given in the settings
  MARGIN_WIDTH: 80, // CSS pixels beside the field, or above it, that the control needs
  MARGIN_HEIGHT: 40,
  FIRST_RETRY_MS: 2000,
  LONGEST_RETRY_MS: 60000,

  board: null, // the board's address, ending in "/", once the page knows one
  ticket: null, // { ticket, seed } ready for the next game
  asking: false,
  retryMs: 0,
  offered: null, // the finished game the page offers: { bytes }
  el: {},

  // Local storage's value for key, or "" where it cannot be read.
  stored: function (key) {
    try {
      return window.localStorage.getItem(key) || "";
    } catch (error) {
      return "";
    }
  },
  store: function (key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch (error) {
      console.warn("WARNING: PAGE: [" + key + "] could not be kept: " + error);
    }
  },

  // An address of the board's: path is relative to the board's own.
  at: function (path) {
    return new URL(path, KorvandelPage.board).href;
  },

  // --- The board ---

  // Called by the game at start-up: finds the board (the settings' one, or the page's own server if it is
  // a board), then asks for the first ticket. True: the game may take tickets.
  startBoard: function () {
    const given = KorvandelPage.stored(KorvandelPage.ADDRESS_KEY);
    const candidate = given !== "" ? given : new URL("./", location.href).href;
    let address;
    try {
      address = new URL(candidate.endsWith("/") ? candidate : candidate + "/");
    } catch (error) {
      KorvandelPage.say("The board's address " + given + " is not an address.");
      return false;
    }
    if (address.protocol !== "http:" && address.protocol !== "https:") {
      return false;
    }
    fetch(new URL("api/board?limit=1", address).href, { cache: "no-store" })
      .then((response) => (response.ok ? response.json() : null))
      .then((answer) => {
        if (answer && Array.isArray(answer.games)) {
          KorvandelPage.board = address.href;
          KorvandelPage.el.boardLink.href = KorvandelPage.at("board");
          KorvandelPage.el.boardPart.hidden = false;
          KorvandelPage.fetchTicket();
        } else if (given !== "") {
          KorvandelPage.say("No board answers at " + given + ".");
        }
      })
      .catch(() => {
        if (given !== "") {
          KorvandelPage.say("No board answers at " + given + ".");
        }
      });
    return true;
  },

  fetchTicket: function () {
    if (KorvandelPage.board === null || KorvandelPage.ticket !== null || KorvandelPage.asking) {
      return;
    }
    KorvandelPage.asking = true;
    const failed = () => {
      KorvandelPage.asking = false;
      const page = KorvandelPage;
      page.retryMs = page.retryMs === 0 ? page.FIRST_RETRY_MS : Math.min(2 * page.retryMs, page.LONGEST_RETRY_MS);
      setTimeout(KorvandelPage.fetchTicket, page.retryMs);
    };
    fetch(KorvandelPage.at("api/tickets"), { method: "POST", cache: "no-store" })
      .then((response) => (response.ok ? response.json() : null))
      .then((answer) => {
        const good =
          answer &&
          typeof answer.ticket === "string" &&
          /^[A-Za-z0-9_-]{1,64}$/.test(answer.ticket) &&
          Number.isInteger(answer.seed) &&
          answer.seed >= 0 &&
          answer.seed <= 4294967295;
        if (!good) {
          failed();
          return;
        }
        KorvandelPage.asking = false;
        KorvandelPage.retryMs = 0;
        // Kept until two minutes before the board's window for starting its game closes.
        const within = Number.isInteger(answer.start_within_seconds) ? answer.start_within_seconds : 3600;
        const keepMs = (within > 240 ? within - 120 : within / 2) * 1000;
        KorvandelPage.ticket = { ticket: answer.ticket, seed: answer.seed, until: Date.now() + keepMs };
      })
      .catch(failed);
  },

  // Called by the game at the click that starts a game: the ticket into the game's memory, if one is here.
  takeTicket: function (seedAddress, ticketAddress, capacity) {
    const ticket = KorvandelPage.ticket;
    KorvandelPage.ticket = null;
    KorvandelPage.hideOffer();
    if (ticket === null || Date.now() >= ticket.until || ticket.ticket.length + 1 > capacity) {
      KorvandelPage.fetchTicket();
      return false;
    }
    HEAPU32[seedAddress >> 2] = ticket.seed;
    for (let i = 0; i < ticket.ticket.length; i++) {
      HEAPU8[ticketAddress + i] = ticket.ticket.charCodeAt(i);
    }
    HEAPU8[ticketAddress + ticket.ticket.length] = 0;
    KorvandelPage.fetchTicket(); // for the game after this one
    return true;
  },

  // Called by the game right after: the board counts real time from now. Nobody waits for the answer.
  noteStart: function (ticket) {
    if (KorvandelPage.board !== null && /^[A-Za-z0-9_-]{1,64}$/.test(ticket)) {
      fetch(KorvandelPage.at("api/tickets/" + ticket + "/start"), { method: "POST", cache: "no-store" }).catch(
        () => {},
      );
    }
  },

  // Called by the game when a game played on a ticket ends: offered to the player, not sent.
  offerGame: function (address, size) {
    if (KorvandelPage.board === null) {
      return;
    }
    KorvandelPage.offered = { bytes: HEAPU8.slice(address, address + size) };
    const el = KorvandelPage.el;
    el.name.value = KorvandelPage.stored(KorvandelPage.NAME_KEY);
    el.send.disabled = false;
    el.result.textContent = "";
    el.offer.hidden = false;
  },

  hideOffer: function () {
    KorvandelPage.offered = null;
    KorvandelPage.el.offer.hidden = true;
  },

  // The player asked: the offered game goes to the board under their name.
  sendGame: function () {
    const el = KorvandelPage.el;
    const name = el.name.value.trim();
    const game = KorvandelPage.offered;
    if (game === null) {
      return;
    }
    if (name === "") {
      el.result.textContent = "Type the name to put the game on the board under.";
      return;
    }
    KorvandelPage.store(KorvandelPage.NAME_KEY, name);
    el.send.disabled = true;
    el.result.textContent = "Sending…";
    fetch(KorvandelPage.at("api/games?name=" + encodeURIComponent(name)), {
      method: "POST",
      body: game.bytes,
      headers: { "Content-Type": "application/octet-stream" },
      cache: "no-store",
    })
      .then((response) =>
        response.text().then((text) => {
          let answer = null;
          try {
            answer = JSON.parse(text);
          } catch (error) {
            // a proxy's page, say: only the status tells
          }
          return { status: response.status, answer };
        }),
      )
      .then(({ status, answer }) => {
        if (status === 201 && answer && Number.isInteger(answer.rank)) {
          el.result.textContent = "Ranked " + answer.rank + " on the board with " + answer.score + " points. ";
          KorvandelPage.offered = null;
        } else {
          const why = answer && typeof answer.error === "string" ? answer.error : "the board answered " + status;
          el.result.textContent = "Not ranked: " + why + ". ";
          el.send.disabled = status < 500; // a refusal is final; a board (or proxy) that failed may take it later
        }
        el.result.appendChild(KorvandelPage.el.boardLink.cloneNode(true));
      })
      .catch((error) => {
        el.result.textContent = "The board cannot be reached, so the game is not ranked: " + error.message;
        el.send.disabled = false;
      });
  },

  say: function (text) {
    KorvandelPage.el.said.textContent = text;
    KorvandelPage.el.panel.hidden = false;
  },

  // --- The page's controls ---

  make: function (tag, properties, parent) {
    const element = Object.assign(document.createElement(tag), properties || {});
    if (parent) {
      parent.appendChild(element);
    }
    return element;
  },

  // The control shows only where the margin above or beside the field holds it, never over the field
  // (the score is drawn in that corner); the offer after a game shows wherever the page is.
  place: function () {
    const canvas = document.querySelector("canvas");
    const toggle = KorvandelPage.el.toggle;
    if (!canvas || !toggle) {
      return;
    }
    const box = canvas.getBoundingClientRect();
    toggle.hidden = !(box.left >= KorvandelPage.MARGIN_WIDTH || box.top >= KorvandelPage.MARGIN_HEIGHT);
  },

  build: function () {
    const make = KorvandelPage.make;
    const el = KorvandelPage.el;
    const style = make("style", {
      textContent:
        "#korvandel-page{position:fixed;left:8px;top:8px;max-width:calc(100% - 16px);font:14px/1.4 sans-serif;" +
        "color:#d0d0d0;z-index:2}#korvandel-page [hidden]{display:none!important}" +
        "#korvandel-page .box{background:rgba(30,30,30,.94);padding:8px 10px;margin-top:6px;border-radius:4px;" +
        "max-width:360px}#korvandel-page a{color:#8fc0ff;display:block}#korvandel-page button{font:inherit}" +
        // In the page's own colours, as the full-screen control is.
        "#korvandel-board-toggle{display:block;border:0;margin:0;padding:6px 4px;background:transparent;" +
        "color:#707070;cursor:pointer;overflow:hidden}" +
        "#korvandel-page input{font:inherit;width:12em}",
    });
    document.head.appendChild(style);
    const root = make("div", { id: "korvandel-page" }, document.body);
    el.root = root;
    el.panel = make("div", { className: "box", id: "korvandel-board-settings", hidden: true }, root);
    el.said = make("p", { id: "korvandel-said" }, el.panel);
    const settings = make("label", { textContent: "Board address: " }, make("p", {}, el.panel));
    el.address = make("input", {
      type: "url",
      id: "korvandel-board-address",
      placeholder: "this page's own",
      value: KorvandelPage.stored(KorvandelPage.ADDRESS_KEY),
    }, settings);
    el.address.addEventListener("change", () => {
      KorvandelPage.store(KorvandelPage.ADDRESS_KEY, el.address.value.trim());
      KorvandelPage.say("The board's address is used from the next load of the page.");
    });
    el.boardPart = make("p", { hidden: true }, el.panel);
    el.boardLink = make("a", { textContent: "See the board", target: "_blank", rel: "noopener" }, el.boardPart);

    el.offer = make("div", { className: "box", id: "korvandel-offer", hidden: true }, root);
    const label = make("label", { textContent: "Put this game on the board as " }, el.offer);
    el.name = make("input", { type: "text", id: "korvandel-board-name", maxLength: 64, autocomplete: "nickname" }, label);
    el.send = make("button", { type: "button", id: "korvandel-send", textContent: "Put it on the board" }, el.offer);
    el.send.addEventListener("click", KorvandelPage.sendGame);
    el.name.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        KorvandelPage.sendGame();
      }
    });
    el.result = make("p", { id: "korvandel-result" }, el.offer);

    el.toggle = make("button", { type: "button", id: "korvandel-board-toggle", textContent: "Board" }, root);
    root.insertBefore(el.toggle, el.panel);
    el.toggle.addEventListener("click", () => {
      el.panel.hidden = !el.panel.hidden;
    });
    KorvandelPage.place();
    window.addEventListener("resize", KorvandelPage.place);
    setInterval(KorvandelPage.place, 1000); // the field is fitted again after the page's own changes too
    // A tap or click on the controls is not one on the game.
    if (typeof KorvandelPointer !== "undefined") {
      KorvandelPointer.ownTaps.push(root);
    }
  },
};

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(KorvandelPage.build);
