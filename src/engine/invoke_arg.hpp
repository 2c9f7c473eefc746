#pragma once
// The argument an operation called by name may take: none, a text, a number
// or a flag (what a button, slider or input field passes to its listeners).
#include <string>
#include <variant>

namespace engine {

using InvokeArg = std::variant<std::monostate, std::string, float, int, bool>;

}  // namespace engine
