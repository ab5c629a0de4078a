// One run of flaglist, from opening the printer to the final clear screen.
#pragma once

void RunFlaglist();

// flaglist --print: the log printed and archived as P does, with no
// question and no screen, for cron; one line says what was done.
void PrintUnattended();
