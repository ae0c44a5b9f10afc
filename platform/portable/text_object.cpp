/*
 * Lets callers write straight into CString's text, between GetBuffer and ReleaseBuffer, or replace
 * it with printf-style output.
 */
#include "text_object.h"

#include <cstdio>
#include <cstring>

char* CString::GetBuffer(int minLength)
{
    const std::size_t room = minLength > 0 ? static_cast<std::size_t>(minLength) : 0;
    if (text_.size() < room)
        text_.resize(room, '\0');
    return text_.data();
}

void CString::ReleaseBuffer()
{
    // Cuts the text at the first terminator, dropping unused room that GetBuffer added.
    text_.resize(std::strlen(text_.c_str()));
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    va_list copy;
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        text_.clear();
        return;
    }
    std::string result(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<std::size_t>(needed));
    text_ = std::move(result);
}
