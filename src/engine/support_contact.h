#pragma once

namespace Vekton_Impl {

// Where internal-error texts ask users to report the error code.
inline constexpr const char* supportContact = "zentrivox-support@example.org";

}  // namespace Vekton_Impl
