// How many requests a log holds, for the line an unattended print ends with.
#pragma once
#include <cstdint>
#include <string_view>

// The log's lines that are requests: every line but the empty ones, the
// preamble's title and rule, and the header lines over each caller's block.
uint64_t CountRequests(std::string_view log_name);
