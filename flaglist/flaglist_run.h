// One run of flaglist, from opening the printer to the final clear screen.
#pragma once

void RunFlaglist();
