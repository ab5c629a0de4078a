// The command line, the configuration file, and then either the local logon
// or the drop-file reader the BBS type names.
#pragma once

void DoorReadConfig();
