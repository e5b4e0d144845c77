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

// The whole content of a file, byte for byte, or "(missing)" where it cannot be opened.
std::string ReadFile(const std::string &path);

// Writes `bytes` as the whole content of a file; true on success.
bool WriteFile(const std::string &path, const std::string &bytes);

// Runs each test in a fresh scratch folder as its working directory.
class InScratchFolder : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path folder;
    std::filesystem::path previous;
};

#endif // KORVANDEL_SCRATCH_FOLDER_H
