// holder.cpp: hold_file.exe started with pipes of its own (see holder.h).

#include "holder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

static const int HOLDERS = 4; // running at once: a test needs one

// A running hold_file.exe and the pipe that keeps it holding.
struct Holder
{
    HANDLE process;
    HANDLE input; // closed: the holder lets go
};

// A pointer from Hold stays good for the next HOLDERS - 1 calls: the fifth call takes slot 4 % 4 =
// 0 again and overwrites the first holder's handles.
static Holder holders[HOLDERS];
static int used = 0;

Holder *Hold(const char *path, const char *sharing)
{
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    while (length > 0 && program[length - 1] != '\\' && program[length - 1] != '/')
    {
        length--;
    }
    program[length] = '\0';
    std::string command = std::string("\"") + program + "hold_file.exe\" " + path + " " + sharing;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    CreatePipe(&inputRead, &inputWrite, &inherited, 0);
    CreatePipe(&outputRead, &outputWrite, &inherited, 0);
    // The child must not inherit this end: holding a writer to its own input, it would never see
    // that input close.
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inputRead;
    start.hStdOutput = outputWrite;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    bool ok =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &started);
    // With the child's ends closed here, a child that exits without a word breaks the pipe, and
    // the read below fails instead of waiting forever.
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    EXPECT_TRUE(ok) << "could not start " << command;
    char said[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ok && ReadFile(outputRead, said, 5, &got, nullptr) && std::string(said, got) == "held\n")
        << "hold_file.exe did not hold " << path;
    CloseHandle(outputRead);
    CloseHandle(started.hThread);
    Holder *holder = &holders[used++ % HOLDERS];
    *holder = Holder{started.hProcess, inputWrite};
    return holder;
}

void LetGo(Holder *holder, bool wait)
{
    // Ends the child's read loop; it then closes the file and exits, so its exit proves the file
    // is free.
    CloseHandle(holder->input);
    if (wait)
    {
        EXPECT_EQ(WaitForSingleObject(holder->process, 10000), WAIT_OBJECT_0);
    }
}

void EndHolder(Holder *holder)
{
    // Without LetGo before it, this waits out the full ten seconds.
    WaitForSingleObject(holder->process, 10000);
    CloseHandle(holder->process);
}
