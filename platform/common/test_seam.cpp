// test_seam.cpp: the seams' settings, in the tests' build of the layer only (test_seam.h).

#include "test_seam.h"

TestSeam testSeam = {};
