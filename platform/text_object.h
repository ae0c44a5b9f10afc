#pragma once
// The class library's text object (CString): a growable zero-terminated text.
#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}

    const char* GetString() const { return text_.c_str(); }
    operator const char*() const { return text_.c_str(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    CString& operator=(const char* text)
    {
        text_ = text ? text : "";
        return *this;
    }

    // A writable buffer of at least minLength characters plus the terminating zero; the text
    // keeps what is written up to the first zero once ReleaseBuffer is called.
    char* GetBuffer(int minLength);
    void ReleaseBuffer();

    // printf-style formatting into the text (bounded by nothing but memory).
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

private:
    std::string text_;
};
