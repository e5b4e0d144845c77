// scratch_folder.h: runs each test in a fresh, empty working directory, since the game reads and writes
// hs.txt in whatever folder it runs in.

#ifndef KORVANDEL_SCRATCH_FOLDER_H
#define KORVANDEL_SCRATCH_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class InScratchFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder = MakeFolder();
        ASSERT_FALSE(folder.empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }

    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder, ignored);
    }

    // A new folder of our own under the system's temporary folder (on every system, as mkdtemp would),
    // or an empty path.
    static std::filesystem::path MakeFolder()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            std::error_code error;
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path(error) / ("korvandel-test-" + std::to_string(random()));
            if (!error && std::filesystem::create_directory(candidate, error))
            {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
                return candidate;
            }
        }
        return {};
    }

    // The whole content of a file in the scratch folder, or "(missing)".
    static std::string ReadFile(const char *name)
    {
        std::ifstream in(name, std::ios::binary);
        if (!in)
        {
            return "(missing)";
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteFile(const char *name, const std::string &content)
    {
        std::ofstream(name, std::ios::binary) << content;
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
};

#endif // KORVANDEL_SCRATCH_FOLDER_H
