// FieldText: filling a fixed-size text field of the host records from a
// zero-terminated text, so that the field always ends with a terminator.
#ifndef WIN32_DLL_FIELDTEXT_H
#define WIN32_DLL_FIELDTEXT_H

#include <stddef.h>

// Copies at most fieldSize - 1 bytes of `text` (up to its terminator) into
// `field` and fills the rest of the field with zero bytes; a longer text is
// cut.  Reads no byte of `text` past the cut; `text` may overlap `field`.  fieldSize must be at least 1
// and `text` must not be null.
void CopyFieldText(char* field, size_t fieldSize, const char* text);

#endif
