// The area menu: the areas of view.lst in a framed, numbered list, chosen by
// their digit; Q ends the session.
#pragma once

// Clears the screen, reads the area list afresh and draws the menu; sets AreaCount.
void DrawAreaMenu();

enum class AreaChoice { kArea, kQuit };

// Waits for the caller's choice. kArea: AreaLabel is set and ListingFile open
// at the chosen listing's first line. kQuit: the caller pressed Q, and ending
// the session is the session flow's to do.
AreaChoice ChooseArea();
