// An authorization request: who asks to do what to which resource, and the
// context record.
#pragma once

#include "cedar/entity_uid.hpp"
#include "cedar/value.hpp"

namespace cedar {

struct Request {
    EntityUid principal;
    EntityUid action;
    EntityUid resource;
    Record context;
};

}  // namespace cedar
