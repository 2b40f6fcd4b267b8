#pragma once
// The version the programs were built from (git describe, or the project's version where
// there is no git). Linked into the two programs only; the core does not depend on it.
#include <string_view>

namespace kelvora {

std::string_view ProgramVersion();

}  // namespace kelvora
