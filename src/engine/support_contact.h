#pragma once

#include "ZORBELIB/support_contact.h"

namespace Vekton_Impl {

// Where internal-error texts ask users to report the error code; one contact
// for the whole system.
using Corrobane::supportContact;

}  // namespace Vekton_Impl
