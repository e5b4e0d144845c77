// scratch_folder.cpp: the scratch folders, made and removed so that no other path is ever touched.

#include "scratch_folder.h"

#include <fstream>
#include <iterator>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char TEMP_DIR_PREFIX[] = "/tmp/korvandel_test_";

std::string MakeTempDir(void)
{
    std::string pattern = std::string(TEMP_DIR_PREFIX) + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        // No fallback to a shared folder: the tests fill their folder and then delete it whole.
        fprintf(stderr, "MakeTempDir: mkdtemp(%s) failed: %s\n", pattern.c_str(), strerror(errno));
        abort();
    }
    return pattern;
}

void RemoveTempDir(const std::string &dir)
{
    if (dir.rfind(TEMP_DIR_PREFIX, 0) != 0 || dir.find("/..") != std::string::npos)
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

std::string InScratchFolder::ReadFile(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
    {
        return "(missing)";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void InScratchFolder::WriteFile(const char *name, const std::string &content)
{
    std::ofstream(name, std::ios::binary) << content;
}
