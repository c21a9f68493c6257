#pragma once
// The "Open Quillforge Here" verb on every folder and drive: two keys each under
// HKEY_CLASSES_ROOT, "Directory\shell\Quillforge" and "Drive\shell\Quillforge", whose
// default value is the menu text, each with a "command" subkey whose default value is
// the command line a desktop runs for the verb, %1 standing for the folder.

#include <string>

namespace qf {

// True when the folder verb's key opens with full access; the drive keys do not count.
bool IsExplorerVerbRegistered();

// The verb's command line: the program's path and %1, each in double quotes. Empty
// when the path is not absolute or holds a character that a desktop would read as
// more than a path inside quotes (a double quote, a backslash, a percent sign or a
// control character), so that such a path is never registered.
std::string VerbCommandLine(const std::string& programPath);

// Creates the four keys in turn, folder verb first, each key before its "command"
// subkey, writing each default value. Stops at the first key that cannot be created,
// leaving the keys made before it. True when all four were created. Writes nothing
// and returns false when VerbCommandLine of the path is empty.
bool RegisterExplorerVerb(const std::string& programPath);

// Deletes each verb's "command" subkey and then the verb's key, folder verb first.
// Stops at the first parent key that cannot be opened, leaving what was deleted
// before. True when all four parent keys were opened.
bool UnregisterExplorerVerb();

// The path of the running program's executable; empty when it cannot be found.
std::string ProgramPath();

}  // namespace qf
