// The hasher of text-keyed hash maps. Keyed (base/keyed_hash), since their
// keys are ids and names that callers and policy authors choose; and it lets
// them be searched with a std::string_view without building a std::string.
#pragma once

#include "base/keyed_hash.hpp"

namespace hm {

using TextHash = base::KeyedStringHash;

}  // namespace hm
