// hold_file.exe PATH SHARING: another program holding a file, as editors, backup tools and .NET's
// File.OpenRead do. Opens PATH for reading, sharing only reading ("read") or nothing ("none"), says "held"
// on its standard output, and holds the file until its standard input closes. Status 1 if it could not.

#include <windows.h>

#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        return 2;
    }
    const DWORD sharing = strcmp(argv[2], "read") == 0 ? FILE_SHARE_READ : 0;
    HANDLE file =
        CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return 1;
    }
    DWORD count = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &count, nullptr);
    char got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &got, 1, &count, nullptr) && count > 0)
    {
    }
    CloseHandle(file);
    return 0;
}
