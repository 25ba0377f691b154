// FieldText: bounded copies into the fixed text fields of the host records.
#include "win32/dll/FieldText.h"

#include <string.h>

void CopyFieldText(char* field, size_t fieldSize, const char* text) {
    const size_t limit = fieldSize - 1;
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    memmove(field, text, length);  // the text may be the field's own
    memset(field + length, 0, fieldSize - length);
}
