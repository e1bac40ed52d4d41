/*
 * Splits by reading the text as a stream, so getline's end-of-input rule decides the trailing
 * pieces.
 */
#include "ZORBELIB/split_string.h"

#include <sstream>

namespace Corrobane {

void splitString(const std::string& text, char delimiter, std::vector<std::string>& out) {
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) out.push_back(piece);
}

}  // namespace Corrobane
