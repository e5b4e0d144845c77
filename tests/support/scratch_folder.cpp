// scratch_folder.cpp: the scratch folders, made and removed so that no other path is ever touched.

#include "scratch_folder.h"

#include <fstream>
#include <iterator>
#include <random>

#include <stdio.h>
#include <stdlib.h>

static const char TEMP_DIR_PREFIX[] = "korvandel_test_";
static const int TEMP_DIR_TRIES = 100;

// Where the scratch folders go: the system's temporary folder (/tmp, or Windows' own) and the prefix.
static std::string TempDirPrefix(void)
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    return ((error ? std::filesystem::path("/tmp") : base) / TEMP_DIR_PREFIX).string();
}

// create_directory makes a name that is already taken fail, as mkdtemp does, on every system.
std::string MakeTempDir(void)
{
    std::random_device random;
    const std::string prefix = TempDirPrefix();
    std::error_code error;
    for (int attempt = 0; attempt < TEMP_DIR_TRIES; ++attempt)
    {
        const std::string candidate = prefix + std::to_string(random());
        if (std::filesystem::create_directory(candidate, error))
        {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
            return candidate;
        }
    }
    // No fallback to a shared folder: the tests fill their folder and then delete it whole.
    fprintf(stderr, "MakeTempDir: no folder %s... could be made: %s\n", prefix.c_str(),
            error.message().c_str());
    abort();
}

void RemoveTempDir(const std::string &dir)
{
    if (dir.rfind(TempDirPrefix(), 0) != 0 || dir.find("..") != std::string::npos)
    {
        fprintf(stderr, "RemoveTempDir: refusing to remove '%s'\n", dir.c_str());
        return;
    }
    std::error_code error;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, error); // a test may lock it
    std::filesystem::remove_all(dir, error);
    if (error)
    {
        fprintf(stderr, "RemoveTempDir: %s: %s\n", dir.c_str(), error.message().c_str());
    }
}

void InScratchFolder::SetUp()
{
    folder = MakeTempDir();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
}

void InScratchFolder::TearDown()
{
    std::filesystem::current_path(previous);
    RemoveTempDir(folder.string());
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return "(missing)";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}
