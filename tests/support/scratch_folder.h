// scratch_folder.h: fresh, empty folders for tests, for the game's unit tests and the layer's tests alike.
// The game reads and writes hs.txt in whatever folder it runs in, and the layer writes screenshots and
// recordings there, so each test gets a folder of its own and removes it whole afterwards.

#ifndef KORVANDEL_SCRATCH_FOLDER_H
#define KORVANDEL_SCRATCH_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A fresh, empty directory korvandel_test_<number> in the system's temporary folder (/tmp on Linux). Aborts
// the test program if it cannot be made, so a caller never works in (or later deletes) any other folder.
std::string MakeTempDir(void);

// Removes a directory made by MakeTempDir and all it holds, whatever permissions a test left on it;
// refuses any other path.
void RemoveTempDir(const std::string &dir);

// Runs each test in a fresh scratch folder as its working directory.
class InScratchFolder : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The whole content of a file in the scratch folder, or "(missing)".
    static std::string ReadFile(const char *name);

    static void WriteFile(const char *name, const std::string &content);

    std::filesystem::path folder;
    std::filesystem::path previous;
};

#endif // KORVANDEL_SCRATCH_FOLDER_H
