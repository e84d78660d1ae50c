// Declared functions: bound by name on the first call and kept, errors at the
// call for a missing library or entry, a search that never looks in the
// current directory, and substitution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declared_function.h"
#include "error_of.h"
#include "runtime_error.h"
#include "windows_test_helpers.h"

namespace {

using velmora::runtime::DeclaredFunction;
using velmora::runtime::RuntimeError;
using velmora::runtime::ScopedSubstitute;

using velmora::test::errorOf;

// A copy of Grayscale.dll named `file` in a folder of its own, made the
// current directory for the object's lifetime.
class LibraryPlantedInTheCurrentDirectory {
public:
    // folder_ is constructed before this body runs, so its file path can be copied into; passing
    // FALSE as the last argument lets the copy overwrite a file of the same name.
    explicit LibraryPlantedInTheCurrentDirectory(const std::wstring& file) {
        CopyFileW(velmora::test::besideTheTests(L"Grayscale.dll").c_str(), folder_.file(file).c_str(), FALSE);
        // The old directory is saved before switching, so the destructor can return to it; the
        // buffer holds MAX_PATH wide characters.
        GetCurrentDirectoryW(MAX_PATH, previous_);
        SetCurrentDirectoryW(folder_.path().c_str());
    }
    // The destructor body runs before folder_ is destroyed, so the process has left the folder by
    // the time the folder goes.
    ~LibraryPlantedInTheCurrentDirectory() { SetCurrentDirectoryW(previous_); }

private:
    velmora::test::TemporaryDirectory folder_;
    wchar_t previous_[MAX_PATH] = {};
};

TEST(DeclaredFunction, BindsOnTheFirstCallAndKeepsTheBinding) {
    // Constructing a declared function loads nothing: it stays unbound, with zero resolutions,
    // until its first call.
    DeclaredFunction<DWORD()> getTickCount{"kernel32", "GetTickCount"};
    EXPECT_FALSE(getTickCount.isBound());
    EXPECT_EQ(getTickCount.resolutions(), 0);
    // A hundred calls but one resolution: the first call binds, and every later call reuses the
    // stored entry.
    for (int i = 0; i < 100; ++i) getTickCount();
    EXPECT_TRUE(getTickCount.isBound());
    EXPECT_EQ(getTickCount.resolutions(), 1);
    // real() hands back the bound entry, which must be the same address the system reports for
    // kernel32's export.
    EXPECT_EQ(reinterpret_cast<void*>(getTickCount.real()),
              reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "GetTickCount")));
}

TEST(DeclaredFunction, AMissingLibraryRaisesFileNotFoundAtTheCall) {
    DeclaredFunction<int(int)> missing{"velmora_no_such_library.dll", "Anything"};
    // errorOf runs the call and hands back the RuntimeError it raised; the library is looked for
    // only now, not at construction.
    const RuntimeError error = errorOf([&] { missing(1); });
    EXPECT_EQ(error.number(), 53);
    EXPECT_EQ(error.description(), L"File not found: velmora_no_such_library.dll");
    // A failed call leaves the function unbound, so the error is not a one-off.
    EXPECT_FALSE(missing.isBound());
    EXPECT_EQ(errorOf([&] { missing(1); }).number(), 53);  // raised again at the next call
}

TEST(DeclaredFunction, AMissingEntryRaisesEntryPointNotFound) {
    DeclaredFunction<int()> missing{"Grayscale.dll", "ConvertToColour"};
    const RuntimeError error = errorOf([&] { missing(); });
    // The library itself loads, so the error is 453 for the entry rather than 53 for the file.
    EXPECT_EQ(error.number(), 453);
    EXPECT_EQ(error.description(), L"Can't find DLL entry point ConvertToColour in Grayscale.dll");
}

TEST(DeclaredFunction, FindsLibrariesInTheProgramsFolder) {
    DeclaredFunction<std::int32_t(std::uint8_t*, std::int32_t, std::int32_t)> convert{"Grayscale.dll",
                                                                                     "ConvertToGray"};
    std::uint8_t pixel[4] = {0, 255, 0, 7};
    // The library is found beside the test executable; one 1 x 1 pixel is converted, the call is
    // expected to return 1, and pixel[0] to hold 149.
    EXPECT_EQ(convert(pixel, 1, 1), 1);
    EXPECT_EQ(pixel[0], 149);
}

TEST(DeclaredFunction, NeverLoadsALibraryFromTheCurrentDirectory) {
    // The copy lives only in the current directory, and it goes when `planted` is destroyed at the
    // end of the test.
    const LibraryPlantedInTheCurrentDirectory planted(L"velmora_planted.dll");

    // The standard search would find it there: the test can tell the difference.
    HMODULE found = LoadLibraryW(L"velmora_planted.dll");
    EXPECT_NE(found, nullptr);
    // The test's own reference is dropped before the declared function binds.
    if (found) FreeLibrary(found);

    DeclaredFunction<std::int32_t(std::uint8_t*, std::int32_t, std::int32_t)> plantedConvert{
        "velmora_planted.dll", "ConvertToGray"};
    // 53, file not found, even though a library of that name sits in the current directory.
    EXPECT_EQ(errorOf([&] { plantedConvert(nullptr, 0, 0); }).number(), 53);
}

// A system without the search flags (Vista, Windows 7 before its update):
// it refuses them, as LoadLibraryExW there does, and loads the rest.
class SystemWithoutSearchFlags {
public:
    // substituteLibraryLoader installs the lambda as the runtime's loader and returns the one it
    // replaces, which is kept in previous_ for the destructor. files is declared first, so it
    // exists before the lambda can push into it.
    SystemWithoutSearchFlags()
        : previous_(velmora::runtime::substituteLibraryLoader([this](const std::wstring& file, DWORD flags) {
              // Any call that asks for the program-folder or System32 search is refused as an
              // invalid parameter; only calls without those flags reach LoadLibraryExW and are
              // recorded.
              if (flags & (LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32)) {
                  SetLastError(ERROR_INVALID_PARAMETER);
                  return HMODULE{};
              }
              files.push_back(file);
              return LoadLibraryExW(file.c_str(), nullptr, flags);
          })) {}
    // The saved loader goes back in, so later tests see the loader that was there before.
    ~SystemWithoutSearchFlags() { velmora::runtime::substituteLibraryLoader(std::move(previous_)); }

    std::vector<std::wstring> files;  // what was loaded by full path, in order

private:
    velmora::runtime::LibraryLoader previous_;
};

std::wstring systemFolder() {
    wchar_t path[MAX_PATH];
    // GetSystemDirectoryW returns the number of characters written, without the terminator, so the
    // string takes exactly the folder's characters; a failure returns 0 and gives an empty string.
    return std::wstring(path, GetSystemDirectoryW(path, MAX_PATH));
}

TEST(DeclaredFunctionWithoutSearchFlags, LoadsFromTheProgramsFolderByFullPath) {
    SystemWithoutSearchFlags system;
    DeclaredFunction<std::int32_t(std::uint8_t*, std::int32_t, std::int32_t)> convert{"Grayscale.dll",
                                                                                     "ConvertToGray"};
    std::uint8_t pixel[4] = {0, 0, 255, 7};
    // This is the same call as in the program-folder test, but the pixel's value is in byte 2
    // instead of byte 1, so 76 is expected rather than 149.
    EXPECT_EQ(convert(pixel, 1, 1), 1);
    EXPECT_EQ(pixel[0], 76);
    // Once its search flags are refused, the runtime loads by full path; one entry means the
    // program's folder succeeded and nothing else was tried.
    EXPECT_EQ(system.files, std::vector<std::wstring>{velmora::test::executableDirectory() + L"\\Grayscale.dll"});
}

TEST(DeclaredFunctionWithoutSearchFlags, LoadsSystemLibrariesFromTheSystemFolder) {
    SystemWithoutSearchFlags system;
    DeclaredFunction<DWORD()> getTickCount{"kernel32", "GetTickCount"};
    EXPECT_GT(getTickCount(), 0u);
    // kernel32 is tried in the program's folder first and then in the system folder, each by full
    // path, so both attempts are recorded in that order.
    EXPECT_EQ(system.files, (std::vector<std::wstring>{velmora::test::executableDirectory() + L"\\kernel32.dll",
                                                        systemFolder() + L"\\kernel32.dll"}));
}

TEST(DeclaredFunctionWithoutSearchFlags, StillNeverLoadsFromTheCurrentDirectory) {
    SystemWithoutSearchFlags system;
    const LibraryPlantedInTheCurrentDirectory planted(L"velmora_planted.dll");
    DeclaredFunction<std::int32_t(std::uint8_t*, std::int32_t, std::int32_t)> plantedConvert{
        "velmora_planted.dll", "ConvertToGray"};
    // On the fallback path the current directory is not among the full paths tried either, so the
    // call still gives 53.
    EXPECT_EQ(errorOf([&] { plantedConvert(nullptr, 0, 0); }).number(), 53);
}

TEST(DeclaredFunction, ASubstituteSeesEveryCallUntilItIsRemoved) {
    // The library does not exist, so any call that reaches the real binding raises 53.
    DeclaredFunction<int(int, int)> add{"velmora_no_such_library.dll", "Add"};
    std::vector<std::pair<int, int>> calls;
    {
        // While the substitute lives, every call goes to the lambda, which records its arguments
        // and returns their sum.
        ScopedSubstitute substitute(add, [&](int a, int b) {
            calls.emplace_back(a, b);
            return a + b;
        });
        EXPECT_EQ(add(6, 7), 13);
        EXPECT_EQ(add(1, 2), 3);
        EXPECT_FALSE(add.isBound());  // the library was never needed
    }
    // The calls are recorded in the order made: (6, 7), then (1, 2).
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{6, 7}, {1, 2}}));
    EXPECT_EQ(errorOf([&] { add(1, 1); }).number(), 53);  // the real binding again
}

TEST(DeclaredFunction, NestedSubstitutesRestoreTheOuterOne) {
    DeclaredFunction<DWORD()> getTickCount{"kernel32", "GetTickCount"};
    ScopedSubstitute outer(getTickCount, [] { return DWORD{1}; });
    {
        // The inner substitute shadows the outer one; destroying it hands calls back to the outer
        // substitute, not to the real GetTickCount.
        ScopedSubstitute inner(getTickCount, [] { return DWORD{2}; });
        EXPECT_EQ(getTickCount(), 2u);
    }
    EXPECT_EQ(getTickCount(), 1u);
}

}  // namespace
