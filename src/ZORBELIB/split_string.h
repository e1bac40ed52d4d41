#pragma once

#include <string>
#include <vector>

namespace Corrobane {

// Appends to `out` the pieces of `text` between occurrences of `delimiter`:
// consecutive delimiters give empty pieces, a final delimiter gives no empty
// last piece, an empty text gives none.
void splitString(const std::string& text, char delimiter, std::vector<std::string>& out);

}  // namespace Corrobane
