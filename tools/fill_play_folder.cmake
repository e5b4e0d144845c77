# Copies the game's assets into the play folder: the music always (when it changed), the high-score
# file only when the play folder has none yet, so a player's best score survives every rebuild.
file(MAKE_DIRECTORY "${DST}")
if(EXISTS "${SRC}/goodmusic.mp3")
    file(COPY_FILE "${SRC}/goodmusic.mp3" "${DST}/goodmusic.mp3" ONLY_IF_DIFFERENT)
endif()
if(NOT EXISTS "${DST}/hs.txt")
    file(COPY_FILE "${SRC}/hs.txt" "${DST}/hs.txt")
endif()
