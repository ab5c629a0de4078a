// The one question flaglist asks: screen or printer.
#pragma once

enum class ListingChoice { kScreen, kPrinter, kNone };

// Clears the screen, asks "<S>creen or <P>rinter ?:" at column 29 of row 10
// and waits for one key: S or s, P or p, anything else is no listing.
ListingChoice AskForListing();
