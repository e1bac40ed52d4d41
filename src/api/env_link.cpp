#include "api/env_link.h"

namespace Vekton_Impl {

const char* const environmentEndedText = "Environment has been ended!\n";
const char* const termEmptyText = "Term is empty!\n";
const char* const inUserCallText = "An environment cannot be ended or solved from inside one of its callbacks!\n";

}  // namespace Vekton_Impl
