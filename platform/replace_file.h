#pragma once
// Replacing a file's contents atomically (POSIX): the bytes go to a temporary file beside the
// target, which is then renamed onto it, so a reader sees the old file or the new one and an
// interrupted write leaves nothing behind.
//
// A symbolic link is followed to its final target, which is replaced (the link stays a link). A
// target that exists and is not a regular file (a folder, a named pipe, a device) is refused. The
// temporary name is "NAME.tmpPID", with NAME shortened where that would not fit the file system's
// name length, so any name that fits can be written.
#ifndef _WIN32
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

// The file a write of path replaces: path itself, or the final target of the links it names. False
// with the reason (e.g. "it is a folder", "Permission denied") when that is not a regular file, a
// plain write to it would be refused, or the links do not end.
bool FxReplaceTarget(const std::string& path, std::string* target, std::string* reason);

// The temporary file a replacement of target (a FxReplaceTarget result) by this process writes.
std::string FxReplacementTempName(const std::string& target);

// Writes size bytes of data as the new contents of path (see above); durable: the bytes reach the
// disk before the rename. False with the reason on failure; nothing is changed then.
bool FxReplaceFile(const std::string& path, const void* data, std::size_t size, std::string* reason,
                   bool durable = false);

// A flag looked at just before a replacement is renamed into place: when it is set the temporary
// file is removed and the write fails with the reason "interrupted". Null (the start): none.
void FxStopReplacingWhen(const std::atomic<int>* flag);

// Removes the temporary file of a replacement in progress, if any. Async-signal-safe: for a
// program that must end at once in the middle of a write.
void FxRemoveReplacementInProgress();

// Makes FxRemoveReplacementInProgress remove the temporary file of a replacement of path made by
// another copy of this code in the process (a loaded module's, for its settings), whose progress
// this copy cannot see.
void FxRemoveWithReplacementInProgress(const std::string& path);

// Opens a regular file for reading without waiting, so a named pipe cannot hold the caller: the
// descriptor, or -1 with the reason ("it is a named pipe", "it is a folder", "Permission denied",
// ...); *missing (when given) tells that nothing is there.
int FxOpenForReading(const std::string& path, std::string* reason, bool* missing = nullptr);

// The same as a stream to read ("rb"), or null with the reason.
std::FILE* FxOpenFileForReading(const std::string& path, std::string* reason);
#endif
