#!/usr/bin/env bash
# Builds the composer, renders the loop and encodes assets/goodmusic.mp3, then measures both files.
# Needs g++ and lame (Debian packages g++ and lame); nothing is downloaded.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
work="${MUSIC_WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/korvandel-music.XXXXXX")}"
echo "Working in $work"
mkdir -p "$work"

flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror)
g++ "${flags[@]}" -o "$work/compose_music" "$here/compose_music.cpp"
g++ "${flags[@]}" -o "$work/check_music" "$here/check_music.cpp"

"$work/compose_music" "$work/goodmusic.wav"

# CBR 160 kbit/s; lame's default Xing/LAME info frame carries the encoder delay and padding, which
# lets a gapless-aware decoder return exactly the rendered frames, so the loop stays seamless.
lame --quiet -b 160 --cbr -q 2 -m j "$work/goodmusic.wav" "$repo/assets/goodmusic.mp3"

echo "== rendered WAV"
"$work/check_music" "$work/goodmusic.wav"
echo "== MP3 decoded by lame (honours the gapless info)"
lame --quiet --decode "$repo/assets/goodmusic.mp3" "$work/decoded.wav"
"$work/check_music" "$work/decoded.wav" --against "$work/goodmusic.wav"
if command -v mpg123 >/dev/null; then
    echo "== MP3 decoded by mpg123"
    mpg123 -q -w "$work/decoded_mpg123.wav" "$repo/assets/goodmusic.mp3"
    "$work/check_music" "$work/decoded_mpg123.wav" --against "$work/goodmusic.wav"
fi
ls -l "$repo/assets/goodmusic.mp3"
