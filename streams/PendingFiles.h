#pragma once

// The temporary files of outputs not yet given their names, removed when a signal ends the
// program (SIGINT, SIGTERM, SIGHUP, SIGPIPE), so that an interrupted run leaves nothing
// beside its outputs. The list is a fixed table filled before any signal can need it: the
// handler only reads it and calls unlink, as a signal handler may.
//
// SIGXFSZ, sent when a write passes the file size limit, is ignored instead: the write then
// fails with EFBIG, which the program reports and cleans up after like any write error.

// Installs the handlers; once, at the start of the program.
void RemovePendingFilesOnSignals();

// Adds a temporary file's name; false when the table is full or the name too long, when the
// caller should not make the file.
bool AddPendingFile(const char* APath);
// Takes a name off once the file has its final name or is removed.
void RemovePendingFile(const char* APath);
