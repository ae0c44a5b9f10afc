#pragma once
// The host program's name, as the add-on library facility of the framework kit reports it.
#include "text_object.h"

// The host program's file name without folder and extension; the empty text when the program's
// file name cannot be read.
void GetHostAppName(CString* text);

// The file name of path without its folder (everything up to the last separator) and without its
// extension (from the last dot of the file name on). A dot inside a folder name is no extension.
CString AppNameFromPath(const char* path, char separator);
