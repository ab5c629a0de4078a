// Making a newly created file's name durable: fdatasync puts a file's data on
// the disk but not the directory entry that finds it.
#pragma once

// Syncs the current directory; a failure ends the program with its I/O error.
void SyncCurrentDirectory();
