var KorvandelFullScreen = { place: function () {} };
