// LPT1 for flaglist: opened in raw mode at the start of every run, and the
// log printed on it.
#pragma once
#include <string_view>

// Opens LPT1 and switches it to raw mode: the device word is read and written
// back with bit 5 set and the high byte cleared.
void OpenPrinterRaw();
// Every line of the log (a log taken out of flagged.dat) followed by CR LF;
// an empty log prints one empty line.
void PrintLog(std::string_view log_name);
// Ends the print job. A printer or spooler that failed ends the program here,
// before the log is archived, so the same log can be printed again.
void FinishPrinting();
