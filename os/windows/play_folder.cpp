// windows/play_folder.cpp: the Windows game plays in its own folder, or in the player's folder for its
// data where its own cannot be written (see play_folder.h).

#include "os/play_folder.h"
#include "windows_io.h"

#include <shlobj.h>
#include <wchar.h>

static const wchar_t DATA_FOLDER_NAME[] = L"Korvandel vIvazod"; // under %LOCALAPPDATA%
static const wchar_t SCORE_FILE_NAME[] = L"hs.txt";
static const DWORD LONGEST_PATH = 32768; // Windows' own limit for a path

// The program's own folder, kept for reading files from beside it while the game plays elsewhere.
static wchar_t programFolder[LONGEST_PATH];
static bool playsElsewhere = false;

// Whether a new file can be made in the folder: one is made, and goes again as it is closed.
static bool TakesFiles(const wchar_t *folder)
{
    static wchar_t probe[LONGEST_PATH];
    swprintf(probe, LONGEST_PATH, L"%ls\\hs.txt.%lu-probe.new", folder, GetCurrentProcessId());
    HANDLE made = CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    CloseHandle(made);
    return true;
}

// The player's folder for the game's data, made where it is not there yet; false where there is none.
static bool DataFolder(wchar_t *folder)
{
    wchar_t local[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                         local) != S_OK)
    {
        return false;
    }
    swprintf(folder, LONGEST_PATH, L"%ls\\%ls", local, DATA_FOLDER_NAME);
    return CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void EnterPlayFolder(void)
{
    DWORD length = GetModuleFileNameW(nullptr, programFolder, LONGEST_PATH);
    if (length == 0 || length >= LONGEST_PATH)
    {
        return; // no name to go by: the working folder stays
    }
    while (length > 0 && programFolder[length - 1] != L'\\' && programFolder[length - 1] != L'/')
    {
        length--;
    }
    programFolder[length > 0 ? length - 1 : 0] = L'\0';
    static wchar_t data[LONGEST_PATH];
    if (TakesFiles(programFolder) || !DataFolder(data))
    {
        SetCurrentDirectoryW(programFolder);
        return;
    }
    // The score beside the program comes along the first time; the program's folder keeps its copy, as
    // nothing may be removed there.
    static wchar_t from[LONGEST_PATH];
    static wchar_t to[LONGEST_PATH];
    swprintf(from, LONGEST_PATH, L"%ls\\%ls", programFolder, SCORE_FILE_NAME);
    swprintf(to, LONGEST_PATH, L"%ls\\%ls", data, SCORE_FILE_NAME);
    CopyFileW(from, to, TRUE); // never over a score already there
    playsElsewhere = SetCurrentDirectoryW(data) != 0;
    if (!playsElsewhere)
    {
        SetCurrentDirectoryW(programFolder);
    }
}

bool ProgramFolderPath(const char *name, wchar_t *path, int pathSize)
{
    if (!playsElsewhere || name[0] == '\0' || name[0] == '\\' || name[0] == '/' || name[1] == ':')
    {
        return false; // playing beside the program, or a name that says its own folder
    }
    int written = swprintf(path, static_cast<size_t>(pathSize), L"%ls\\", programFolder);
    return written > 0 && MultiByteToWideChar(CP_ACP, 0, name, -1, path + written, pathSize - written) > 0;
}
