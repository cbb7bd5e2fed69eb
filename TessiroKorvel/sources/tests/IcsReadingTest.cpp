#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
