// bench_support.h: what the pacing and start-up benchmarks share: the clock, and a working folder that
// holds copies of the game's assets, as a player's play folder does.

#ifndef KORVANDEL_BENCH_SUPPORT_H
#define KORVANDEL_BENCH_SUPPORT_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// The time on CLOCK_MONOTONIC in nanoseconds.
inline int64_t MonotonicNs(void)
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Makes a fresh folder under the system's temporary folder (/tmp) holding copies of goodmusic.mp3 and hs.txt
// from `assets`; false (with a message naming `who`) if it cannot.
inline bool MakeWorkFolder(const char *who, const std::string &assets, std::string *folder)
{
    std::random_device random;
    std::error_code made;
    folder->clear();
    for (int attempt = 0; attempt < 100 && folder->empty(); ++attempt)
    {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path(made) /
            (std::string("korvandel-") + who + "-" + std::to_string(random()));
        if (!made && std::filesystem::create_directory(candidate, made))
        {
            *folder = candidate.string();
        }
    }
    if (folder->empty())
    {
        fprintf(stderr, "%s: cannot make a working folder: %s\n", who, made.message().c_str());
        return false;
    }
    for (const char *name : {"goodmusic.mp3", "hs.txt"})
    {
        std::error_code error;
        std::filesystem::copy_file(assets + "/" + name, *folder + "/" + name, error);
        if (error)
        {
            fprintf(stderr, "%s: cannot copy %s/%s: %s\n", who, assets.c_str(), name,
                    error.message().c_str());
            return false;
        }
    }
    return true;
}

// Removes a folder made by MakeWorkFolder with whatever the game left in it.
inline void RemoveWorkFolder(const std::string &folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

#endif // KORVANDEL_BENCH_SUPPORT_H
