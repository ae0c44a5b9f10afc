#pragma once
// File helpers of the Windows host.
#include <cstdint>
#include <string>
#include <vector>

// Writes bytes to a temporary file beside path and moves it into place (replacing what is there),
// so a failure leaves no partial file. False with a message on failure.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
