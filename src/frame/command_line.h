#pragma once

// The command-line tail: what follows the program name in the process command
// line, a view into it, never an edited copy. The program name is skipped with
// the blanks and tabs around it; a quoted name ends at the next quotation mark
// or tab. Nothing else is unquoted or split.
const char* CommandLineTail(const char* commandLine);
