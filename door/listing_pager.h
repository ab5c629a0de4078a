// The listing pager: an area's listing a page of 18 lines at a time, in four
// colour bands, and the flag prompt under it (F flag a file, X exit, C continue).
#pragma once
#include <cstdint>

// Shows the next page of ListingFile on rows 2-19 and the page's prompt line.
void ShowListingPage();

// Lets the caller flag files; returns the C or X that ended it (also kept in
// PromptKey).
uint8_t FlagPrompt();
