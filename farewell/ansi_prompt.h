// The question asked when the drop file did not report ANSI: turn it on, or leave.
#pragma once

// Returns at once when AnsiEnabled is true. T turns ANSI on, E ends the
// program with exit code 0, any other key goes on in plain text.
void AskAnsi();
