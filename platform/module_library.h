#pragma once
// The host program's own file and loading of further libraries (the framework's add-on library
// facility).
#include <cstdint>

// The folder separator of file paths on this system ('/' here, '\' on Windows).
char FxPathSeparator();
// The full path of the host program's file, cut to bufferSize - 1 characters and zero-terminated;
// answers the number of characters, 0 when it cannot be read (buffer then holds the empty text).
uint32_t FxGetProgramFileName(char* buffer, uint32_t bufferSize);

using LibraryHandle = void*;
// Loads the library at path; null when it cannot be loaded.
LibraryHandle FxLoadLibrary(const char* path);
// The address of the procedure name in library; null when there is none.
void* FxGetProcAddress(LibraryHandle library, const char* name);
// Unloads a library that FxLoadLibrary gave; true on success.
bool FxFreeLibrary(LibraryHandle library);
