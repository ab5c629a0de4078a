// The area menu: the areas of view.lst in a framed, numbered list, chosen by
// their digit; Q ends the session.
#pragma once

// Clears the screen, reads the area list afresh and draws the menu; sets AreaCount.
void DrawAreaMenu();

// Waits for the caller's choice; returns with AreaLabel set and ListingFile
// open at the chosen listing's first line. Q calls EndSession.
void ChooseArea();
