#include "RingtonesFixture.h"

TEST_F(RingtonesTest, Placeholder) {}
