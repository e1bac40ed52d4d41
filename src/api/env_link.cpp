#include "api/env_link.h"

namespace Vekton_Impl {

const char* const environmentEndedText = "Environment has been ended!\n";
const char* const termEmptyText = "Term is empty!\n";

}  // namespace Vekton_Impl
