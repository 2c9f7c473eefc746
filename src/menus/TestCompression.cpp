/*
 * Both overrides are empty, so starting and updating change nothing.
 */
#include "menus/TestCompression.hpp"

void TestCompression::start() {}
void TestCompression::update() {}
