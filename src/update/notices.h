#pragma once

#include "classlib/AnsiString.h"

// A modal information box with no owner and one OK button, captioned
// "Information"; returns when it has been dismissed.
void ShowInformation(const AnsiString& text);
