// The four Cedar extension value types, for callers that use them all.
#pragma once

#include "cedar/ext/datetime.hpp"
#include "cedar/ext/decimal.hpp"
#include "cedar/ext/duration.hpp"
#include "cedar/ext/ipaddr.hpp"
